// The list colours of "lvcolors.cfg": defaults, the colour forms, comments and broken lines.
#include "mainwindow/listview/ListColors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

TEST(ListColorsTest, ColourValuesInEveryForm)
{
    // Numbers hold red in the lowest byte and blue in the third: 0x00112233 gives red 0x33, green
    // 0x22 and blue 0x11, and decimal 255 is pure red. Names ignore case. $01000000 needs more
    // than 24 bits and is refused.
    struct TCase {
        const char* Text;
        bool Ok;
        QColor Color;
    } const cases[] = {{"clYellow", true, QColor(255, 255, 0)},
                       {"CLRED", true, QColor(255, 0, 0)},
                       {"$00FF0000", true, QColor(0, 0, 255)},
                       {"$0000FF00", true, QColor(0, 255, 0)},
                       {"255", true, QColor(255, 0, 0)},
                       {"0x00112233", true, QColor(0x33, 0x22, 0x11)},
                       {"clNoSuch", false, {}},
                       {"$XYZ", false, {}},
                       {"$01000000", false, {}},
                       {"", false, {}}};
    for (const TCase& c : cases) {
        QColor color;
        EXPECT_EQ(ParseColorValue(c.Text, color), c.Ok) << c.Text;
        // The colour is compared only after a success, so nothing is promised about its value when
        // parsing fails.
        if (c.Ok) {
            EXPECT_EQ(color, c.Color) << c.Text;
        }
    }
}

TEST(ListColorsTest, FileLinesApplyInOrderAndBrokenOnesAreSkipped)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/lvcolors.cfg";
    // Covers blanks around the name and value, comments at the end of a line, an index in
    // brackets, a bad value, an unknown name and a line without "=". None of the bad lines may
    // stop the reading.
    TestEnv::WriteFile(path, "// list colours\n"
                             "  QueueColor = clYellow   // queued rows\n"
                             "ErrorColor=$000000FF\n"
                             "ErrorColor[2]=$0000FF00\n"
                             "PauseColor=not a colour\n"
                             "NoSuchColor=clRed\n"
                             "AlternateColor2\n");
    TListColors colors;
    colors.LoadListColors(path);
    EXPECT_EQ(colors.QueueColor, QColor(255, 255, 0));
    // The colour for waiting downloads comes from QueueColor, so a change in the file must show up
    // here too.
    EXPECT_EQ(colors.StateColor(dsWaiting), QColor(255, 255, 0));
    EXPECT_EQ(colors.ErrorColor, QColor(0, 255, 0)) << "a later line wins, the index is ignored";
    // A value that cannot be read leaves the default in place, which a fresh object supplies for
    // comparison.
    EXPECT_EQ(colors.PauseColor, TListColors().PauseColor);
    EXPECT_EQ(colors.AlternateColor1, QColor(Qt::white)) << "a file that keeps the window colour gets white";

    TListColors missing;
    // A file that does not exist is no error: the built-in defaults stay.
    missing.LoadListColors(folder.path() + "/none.cfg");
    EXPECT_EQ(missing.DownloadingColor, QColor(0xEA, 0xFF, 0xE5));
}

} // namespace
