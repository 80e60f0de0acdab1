#include "core/CompactText.h"

#include <gtest/gtest.h>

namespace {

// Whether the text holds a string of its own (an empty one reads the one shared empty string).
bool Holds(const TCompactText& text)
{
    static const TCompactText none;
    return &text.Text() != &none.Text();
}

TEST(CompactTextTest, HoldsAStringOnlyWhileNotEmpty)
{
    TCompactText text;
    EXPECT_FALSE(Holds(text));
    text = QStringLiteral("user");
    EXPECT_TRUE(Holds(text));
    EXPECT_EQ(text, QStringLiteral("user"));
    text = QString("");
    EXPECT_FALSE(Holds(text)) << "an empty text, even a non-null one, frees the string";
    EXPECT_TRUE(text.isEmpty());
    text += "a";
    text += QString();
    EXPECT_EQ(text, "a");
    text.clear();
    EXPECT_FALSE(Holds(text));
}

TEST(CompactTextTest, CopiesAreIndependentAndReadAsStrings)
{
    TCompactText first;
    first = QStringLiteral("Release notes");
    TCompactText second(first);
    second = QStringLiteral("other");
    EXPECT_EQ(first, "Release notes");
    const TCompactText& same = first;
    first = same;
    EXPECT_EQ(first.Text(), "Release notes");
    const QString& read = first;
    EXPECT_EQ(read.size(), first.size());
    EXPECT_TRUE(first == QLatin1String("Release notes"));
    EXPECT_TRUE(QStringLiteral("other") == second);
    EXPECT_NE(first, second);
    second = TCompactText();
    EXPECT_FALSE(Holds(second));
}

} // namespace
