/*
 * Checks how a mirror list picks, retires and re-reads its addresses. Each test loads the list
 * from text, then compares the item states in list order: 0 can still be picked, 1 is the mirror
 * in use and 2 has been used. NextMirror turns the 1 into 2 and the next 0 into 1, and SetText
 * decides by URL whether the mirror in use survives new text.
 */
#include "core/Mirrors.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TMirrors Make(const QList<int>& states)
{
    TMirrors mirrors;
    QString text;
    for (int i = 0; i < states.size(); ++i)
        text += QString("http://m%1.example/f.zip\n").arg(i + 1);
    mirrors.SetText(text, false);
    // States are set after SetText because SetText creates the items; m1 is at index 0.
    for (int i = 0; i < states.size(); ++i)
        mirrors.Items[size_t(i)]->State = quint8(states[i]);
    return mirrors;
}

QList<int> States(const TMirrors& mirrors)
{
    QList<int> states;
    for (const auto& item : mirrors.Items)
        states << item->State;
    return states;
}

TEST(MirrorsTest, StateTransitions)
{
    // From {2, 1, 0, 0}, next retires the second item and makes the third current, so 3 is
    // returned; with no 0 left the current one is still retired and nothing is returned.
    const struct {
        QList<int> before;
        const char* op;
        QList<int> after;
        int returned; // 1-based position of the returned item, 0 for none
    } cases[] = {
        {{2, 1, 0, 0}, "next", {2, 2, 1, 0}, 3},
        {{2, 1}, "next", {2, 2}, 0},
        {{0, 0}, "next", {1, 0}, 1},
        {{2, 1, 2}, "reset", {0, 1, 0}, 0},
        {{2, 1, 2}, "current", {2, 1, 2}, 2},
        {{0, 2}, "current", {0, 2}, 0},
    };
    for (const auto& c : cases) {
        TMirrors mirrors = Make(c.before);
        TMirrorItem* returned = nullptr;
        if (QByteArray(c.op) == "next")
            returned = mirrors.NextMirror();
        else if (QByteArray(c.op) == "current")
            returned = mirrors.CurrentItem();
        else
            mirrors.ResetUsed();
        SCOPED_TRACE(c.op);
        EXPECT_EQ(States(mirrors), c.after);
        EXPECT_EQ(returned, c.returned ? mirrors.Items[size_t(c.returned - 1)].get() : nullptr);
    }
}

TEST(MirrorsTest, SetTextKeepsTheCurrentMirror)
{
    TMirrors mirrors = Make({2, 1, 0});
    // m2 was current and is now the third line, so the third state is 1; the lone carriage return
    // ends a line as well.
    mirrors.SetText("http://new.example/f.zip\r\nhttp://m3.example/f.zip\rhttp://m2.example/f.zip", true);
    EXPECT_EQ(States(mirrors), (QList<int>{0, 0, 1}));
    // With false the state is dropped even though m2 is still listed.
    mirrors.SetText("http://m2.example/f.zip\nhttp://m3.example/f.zip", false);
    EXPECT_EQ(States(mirrors), (QList<int>{0, 0}));
    EXPECT_EQ(mirrors.CurrentItem(), nullptr);
}

TEST(MirrorsTest, ARepeatedCurrentURLMakesOnlyItsFirstLineCurrent)
{
    TMirrors mirrors = Make({0, 1});
    mirrors.SetText("http://m2.example/f.zip\nhttp://m1.example/f.zip\nhttp://m2.example/f.zip", true);
    EXPECT_EQ(States(mirrors), (QList<int>{1, 0, 0}));
    // Retiring the one in use must not leave a second one in use.
    EXPECT_EQ(mirrors.NextMirror(), mirrors.Items[1].get());
    EXPECT_EQ(States(mirrors), (QList<int>{2, 1, 0}));
}

TEST(MirrorsTest, EmptyLinesNeverBecomeCurrent)
{
    TMirrors mirrors;
    mirrors.SetText("http://a.example/f\r\n\r\n   \r\nhttp://b.example/f\r\n", false);
    EXPECT_EQ(mirrors.Count(), 2);
    EXPECT_EQ(mirrors.CurrentItem(), nullptr);
    EXPECT_EQ(mirrors.NextMirror()->URL, "http://a.example/f");
    EXPECT_EQ(mirrors.NextMirror()->URL, "http://b.example/f");
    EXPECT_EQ(mirrors.NextMirror(), nullptr);
    mirrors.SetText("\r\n", true);
    EXPECT_EQ(mirrors.Count(), 0);
}

TEST(MirrorsTest, TextAndAddedLines)
{
    TMirrors mirrors;
    EXPECT_EQ(mirrors.GetText(), "");
    EXPECT_EQ(mirrors.AddLines(""), 0);
    mirrors.SetText(" http://a.example/f \nhttp://b.example/f", false);
    EXPECT_EQ(mirrors.Items[0]->URL, " http://a.example/f "); // lines are kept as written
    EXPECT_EQ(mirrors.GetText(), "http://a.example/f \r\nhttp://b.example/f");
    // b is already listed, so only c is added; when no line is new the result is -1, while empty
    // text gives 0.
    EXPECT_EQ(mirrors.AddLines("http://b.example/f\r\nhttp://c.example/f"), 1);
    EXPECT_EQ(mirrors.AddLines("http://b.example/f\nhttp://c.example/f"), -1);
    EXPECT_EQ(mirrors.Count(), 3);
    EXPECT_EQ(mirrors.Items[2]->State, TMirrorItem::NotTried);
    mirrors.Clear();
    EXPECT_EQ(mirrors.Count(), 0);
}

} // namespace
