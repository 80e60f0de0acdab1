// Which picture of the skin's action strips each command takes, by the strip's size.
#include "mainwindow/toolbar/ActionPictures.h"

#include <gtest/gtest.h>

using namespace ActionPictures;

// Each row gives an action, the number of pictures in the strip and the expected index, where -1
// means no picture. One picture more can move a command: SiteManagerAction takes 19 in a strip of
// 39 but 38 in a strip of 40.
TEST(ActionPicturesTest, NewerCommandsMoveWithTheStripsSize)
{
    struct TCase {
        const char* Action;
        int Count, Expected;
    } cases[] = {
        {"MoveToTopAction", 39, 14},          {"MoveToTopAction", 40, 42},
        {"MoveToTopAction", 42, 44},          {"MoveToBottomAction", 41, 43},
        {"MoveToBottomAction", 46, 45},       {"TemporaryStartStopAction", 40, 43},
        {"TemporaryStartStopAction", 49, 48}, {"TemporaryStartStopAction", 39, -1},
        {"AutoHangUpAction", 41, -1},         {"AutoHangUpAction", 47, 46},
        {"SiteManagerAction", 39, 19},        {"SiteManagerAction", 40, 38},
        {"ZIPPreviewActionTB", 39, 23},       {"StartAction", 40, 1},
        {"ForumPageAction", 20, 34},          {"UnknownAction", 60, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ForAction(c.Action, c.Count), c.Expected) << c.Action << " " << c.Count;
}

TEST(ActionPicturesTest, SpeedModesLimitsAndTheCheckedBasket)
{
    EXPECT_EQ(ForSpeedMode(0, 50), 14);
    EXPECT_EQ(ForSpeedMode(3, 50), 17);
    EXPECT_EQ(ForSpeedMode(4, 37), 36);
    // Index 36 exists only from 37 pictures on, so a strip of 36 falls back to 14, the picture of
    // mode 0.
    EXPECT_EQ(ForSpeedMode(4, 36), 14);
    EXPECT_EQ(ForModeAction(4, 37), 31);
    EXPECT_EQ(ForModeAction(2, 37), 16);
    // The last ten pictures are the limits 1 to 10.
    EXPECT_EQ(ForDownloadLimit(1, 50), 40);
    // The limits start at the size less ten: 50 - 10 + 3 - 1 = 42.
    EXPECT_EQ(ForDownloadLimit(3, 50), 42);
    EXPECT_EQ(ForDownloadLimit(10, 50), 49);
    // Nine pictures cannot hold the ten limits, so there is none to take.
    EXPECT_EQ(ForDownloadLimit(3, 9), -1);
    EXPECT_EQ(ForCheckedAction("DropIndicatorAction", 40), 27);
    EXPECT_EQ(ForCheckedAction("DropIndicatorAction", 0), -1);
    EXPECT_EQ(ForCheckedAction("StartAction", 40), -1);
}
