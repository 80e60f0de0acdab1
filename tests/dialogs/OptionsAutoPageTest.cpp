// The automation page: the power action it does not edit survives, the update interval follows its box,
// and hanging up is refused where there is no dial-up.
#include <gtest/gtest.h>

#include "MainWindowPageFixture.h"
#include "core/ExtFunc.h"

namespace {

// Checks how the automation page maps its boxes and its interval list to the stored options, with
// a new Dialog->Run for each round of edits. Values the page cannot show are put straight into
// Options() first, to see what storing makes of them.
const int AutoPage = 8;

class TOptionsAutoPageTest : public TMainWindowPageFixture {};

TEST_F(TOptionsAutoPageTest, AnotherPowerActionSurvivesAndTheSwitchOffIsStoredAsOne)
{
    // The box stands for 0 and 1, so 2 shows as unticked, and storing an untouched box must not
    // turn it into 0.
    Options().AutoShutDown = 2;
    Dialog->Run(AutoPage, [&] { EXPECT_FALSE(Dialog->Box("AutoShutDownCheckBox")->isChecked()); }, "OptionsAutoPage");
    EXPECT_EQ(Options().AutoShutDown, 2);
    Dialog->Run(AutoPage, [&] { Dialog->SetBox("AutoShutDownCheckBox", true); });
    EXPECT_EQ(Dialog->Stored("AutoShutDown"), "1");
    // Once ticking has replaced the 2 with 1, unticking gives 0 and does not bring the 2 back.
    Dialog->Run(AutoPage, [&] { Dialog->SetBox("AutoShutDownCheckBox", false); });
    EXPECT_EQ(Dialog->Stored("AutoShutDown"), "0");
}

TEST_F(TOptionsAutoPageTest, TheBoxesAndTheUpdateIntervalAreStored)
{
    Options().UseAutoFU = true;
    Options().FUInterval = 7; // not an item
    Dialog->Run(AutoPage, [&] {
        EXPECT_TRUE(Dialog->List("FUIntervalComboBox")->isEnabled());
        EXPECT_EQ(Dialog->List("FUIntervalComboBox")->currentIndex(), -1);
        Dialog->SetBox("AutoStartAllCheckBox", true);
        Dialog->SetBox("AutoReconnectCheckBox", true);
        Dialog->SetBox("UseFastUpdateCheckBox", false);
        EXPECT_FALSE(Dialog->List("FUIntervalComboBox")->isEnabled());
    });
    EXPECT_EQ(Dialog->Stored("AutoStartAll"), "1");
    EXPECT_EQ(Dialog->Stored("AutoReconnect"), "1");
    EXPECT_EQ(Dialog->Stored("UseAutoFU"), "0");
    // The 7 left the list without a selection (index -1), and storing that falls back to 5, even
    // with the list disabled.
    EXPECT_EQ(Dialog->Stored("FUInterval"), "5");
    Dialog->Run(AutoPage, [&] {
        Dialog->SetBox("UseFastUpdateCheckBox", true);
        Dialog->Choose("FUIntervalComboBox", "15");
    });
    EXPECT_EQ(Options().FUInterval, 15);
}

TEST_F(TOptionsAutoPageTest, HangingUpCannotBeTickedWithoutDialUp)
{
    ASSERT_FALSE(IsRasAvailable()) << "this machine has no dial-up service";
    Dialog->Run(AutoPage, [&] {
        // Armed before the click, because the message comes up inside click() and would otherwise
        // wait for an answer.
        AnswerMessage();
        Dialog->Box("AutoHangUpCheckBox")->click();
        EXPECT_FALSE(Dialog->Box("AutoHangUpCheckBox")->isChecked());
    });
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.contains("no dial-up")) << Messages[0].Text.toStdString();
    EXPECT_EQ(Dialog->Stored("AutoHangUp"), "0");
}

} // namespace
