// The misc downloads page: every box reaches its setting, including the three stored with other pages'
// steps, and the boxes that depend on another follow it without losing their tick.
#include <gtest/gtest.h>

#include "OptionsPageDriver.h"

namespace {

// Checks the misc downloads page from a table that pairs each box with the setting it is stored
// under. One test ticks and then clears every box in the table, reading both the store and a
// reopened page after each pass. The other looks at a box that depends on another one: it is
// disabled with its master but keeps its own value.
const int MiscPage = 6;

class TOptionsMiscPageTest : public TTemporaryHome, public ::testing::Test {
protected:
    // Gives each test the same known starting values, whatever the settings object read when it
    // was built.
    void SetUp() override { Options.SetDefaults(false); }
    TProgrammOptions Options;
};

struct TMiscBox {
    // Object name of the check box, which can differ from the setting: UseDescriptIonFileCheckBox
    // is stored as UseUpdateDescriptIonFile.
    const char* Name;
    const char* Setting;
};
// The order matters: a box that depends on another stands after its master, as UseZIPFireMode does
// after UseZIP. Keep this when adding a row, since the test walks the table in both directions.
const TMiscBox MiscBoxes[] = {
    {"UseFileDateTimeFromServerCheckBox", "UseFileDateTimeFromServer"},
    {"UseDescriptIonFileCheckBox", "UseUpdateDescriptIonFile"},
    {"UseOEMForDescriptIonFileCheckBox", "UseOEMForDescriptIonFile"},
    {"UseTXTDescriptionFileCheckBox", "UseTXTDescriptionFile"},
    {"UseTXTDescriptionFileOnlyCheckBox", "UseTXTDescriptionFileOnly"},
    {"ShowDownloadsFromSubNodesCheckBox", "ShowDownloadsFromSubNodes"},
    {"UseAutoRenameFileCheckBox", "UseAutoRenameFile"},
    {"UseAutoRenameFileOnDiskCheckBox", "UseAutoRenameFileOnDisk"},
    {"UseAutoGetSizeCheckBox", "UseAutoGetSize"},
    {"UseZIPCheckBox", "UseZIP"},
    {"UseZIPFireModeCheckBox", "UseZIPFireMode"},
    {"UseSearchFileInHistoryCheckBox", "UseSearchFileInHistory"},
    {"UseCheckLastModifiedCheckBox", "UseCheckLastModified"},
    {"IAutomaticallyDeleteDownloadedCheckBox", "IAutomaticallyDeleteDownloaded"},
    {"UseGetImgSrcForTextHtmlFilesCheckBox", "UseGetImgSrcForTextHtmlFiles"},
    {"UseAskGetImgSrcForTextHtmlFilesCheckBox", "UseAskGetImgSrcForTextHtmlFiles"},
};

TEST_F(TOptionsMiscPageTest, EveryBoxIsShownAndStoredBothWays)
{
    TOptionsPageDriver dialog(Options);
    // Ticking comes first, so the clearing pass starts with every box ticked and must click each
    // one.
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        dialog.Run(
            MiscPage,
            [&] {
                // A dependent box is clicked while its master is ticked.
                const int count = int(std::size(MiscBoxes));
                // A click on a disabled box does nothing. Ticking therefore runs from row 0 to 15,
                // masters first, and clearing from row 15 to 0, dependents first.
                for (int i = 0; i < count; ++i)
                    dialog.SetBox(MiscBoxes[ticked ? i : count - 1 - i].Name, ticked);
            },
            ticked ? "OptionsMiscPage" : QString());
        for (const TMiscBox& box : MiscBoxes)
            EXPECT_EQ(dialog.Stored(box.Setting), ticked ? "1" : "0") << box.Name;
        // Opens the page again to see that the stored values also find their way back into the
        // boxes.
        dialog.Run(MiscPage, [&] {
            for (const TMiscBox& box : MiscBoxes)
                EXPECT_EQ(dialog.Box(box.Name)->isChecked(), ticked) << box.Name;
        });
    }
}

TEST_F(TOptionsMiscPageTest, ADependentBoxFollowsItsMasterAndKeepsItsTick)
{
    Options.UseZIP = true;
    Options.UseZIPFireMode = true;
    Options.UseUpdateDescriptIonFile = false;
    TOptionsPageDriver dialog(Options);
    dialog.Run(MiscPage, [&] {
        EXPECT_TRUE(dialog.Box("UseZIPFireModeCheckBox")->isEnabled());
        EXPECT_FALSE(dialog.Box("UseOEMForDescriptIonFileCheckBox")->isEnabled());
        dialog.SetBox("UseZIPCheckBox", false);
        EXPECT_FALSE(dialog.Box("UseZIPFireModeCheckBox")->isEnabled());
        EXPECT_TRUE(dialog.Box("UseZIPFireModeCheckBox")->isChecked());
        EXPECT_TRUE(dialog.Form->ApplySpeedButton->isEnabled());
    });
    EXPECT_FALSE(Options.UseZIP);
    // The dependent setting is stored by its tick, not by whether the box is enabled, so ticking
    // UseZIP again brings the earlier choice back.
    EXPECT_TRUE(Options.UseZIPFireMode);
}

} // namespace
