#include "core/TextLines.h"

#include <gtest/gtest.h>

// The one-pass readers give what the chains of replacements they stand in for gave.
TEST(TextLines, LinesAndLineBreaksAsTheReplacementChainsGaveThem)
{
    const QStringList texts = {"",         "a",        "a\r\nb", "a\nb\rc", "a\r\r\nb",    "\r\n\n\r",
                               "a\n\r\nb", "ends\r\n", "ends\r", "\r",      "x\ry\r\nz\n", "\n\r\r\n"};
    for (const QString& text : texts) {
        QString any = text;
        any.replace("\r\n", "\n").replace(u'\r', u'\n');
        QString lineFeed = text;
        lineFeed.replace("\r\n", "\n");
        QString crLf = any;
        crLf.replace("\n", "\r\n");
        const QByteArray shown = text.toUtf8().toPercentEncoding();
        EXPECT_EQ(SplitTextLines(text, TLineBreaks::Any), any.split(u'\n')) << shown.constData();
        EXPECT_EQ(SplitTextLines(text, TLineBreaks::LineFeed), lineFeed.split(u'\n')) << shown.constData();
        EXPECT_EQ(WithCrLfLineBreaks(text), crLf) << shown.constData();
    }
}
