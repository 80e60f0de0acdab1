// The downloads page: the limit lists and their fallbacks, the queue run when the limit is raised, and the
// default folder, normalised and carried into the category folders.
#include <QLabel>
#include <gtest/gtest.h>

#include "OptionsPageDriver.h"
#include "core/MyNodes.h"
#include "engine/DownloadListFakes.h"

namespace {

// Runs the downloads page with TOptionsPageDriver against bare options and a fake download list
// instead of the main window. The tests set options, let the driver edit and store the page, then
// read the registry, the states of the downloads or the category nodes. The download list and the
// node list are reached through global setters, so both are registered before the dialog runs and
// taken back before they are destroyed.
const int DownloadsPage = 5;

// TTemporaryHome is the first base, so the home is there before the list fixture is constructed
// and outlives it.
class TOptionsDownloadsPageTest : public TTemporaryHome, public ::testing::Test, public TDownloadListFixture {
protected:
    void SetUp() override { SetDownloadFileList(List.get()); }
    // Runs before the fixture's members are destroyed, so the global pointer does not outlive
    // List.
    void TearDown() override { SetDownloadFileList(nullptr); }
};

TEST_F(TOptionsDownloadsPageTest, ValuesOutsideTheListsFallBackOrAreBounded)
{
    Options.MaxNumberSections = 12;
    Options.MinSectionSize = 20000;
    Options.AttemptPause = 7;
    Options.MaxNumberRestartAttempt = 100;
    TOptionsPageDriver dialog(Options);
    dialog.Run(
        DownloadsPage,
        [&] {
            EXPECT_EQ(dialog.List("MaxSectionsComboBox")->currentIndex(), -1) << "12 is not an item";
            EXPECT_EQ(dialog.List("MinSectionSizeComboBox")->currentText(), "20000");
            EXPECT_EQ(dialog.List("AttemptPauseComboBox")->currentIndex(), -1);
            EXPECT_EQ(dialog.List("MaxSectionsComboBox")->count(), 8);
            dialog.Choose("MaxErrorsComboBox", "5000");
        },
        "OptionsDownloadsPage");
    // A list without a selection stores its fallback: 12 becomes 5 and the pause of 7 becomes 10.
    // The section size of 20000 can be shown, so it is kept.
    EXPECT_EQ(dialog.Stored("MaxNumberSections"), "5");
    EXPECT_EQ(dialog.Stored("AttemptPause"), "10");
    EXPECT_EQ(dialog.Stored("MaxNumberRestartAttempt"), "5000");
    EXPECT_EQ(Options.MinSectionSize, 20000);
}

TEST_F(TOptionsDownloadsPageTest, RaisingTheLimitStartsWaitingDownloadsAndLoweringStartsNothing)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Running(Add("http://a.test/1.zip"));
    for (const char* url : {"http://b.test/2.zip", "http://c.test/3.zip", "http://d.test/4.zip"})
        Add(url, dsWaiting);
    TOptionsPageDriver dialog(Options);
    dialog.Run(DownloadsPage, [&] { dialog.Choose("MaxDownloadsComboBox", "3"); });
    // One digit for each download, in list order. Raising the limit from 1 to 3 starts two of the
    // three waiting ones, and the last, 6, still waits.
    EXPECT_EQ(States(), "3336");
    EXPECT_EQ(dialog.Stored("MaxNumberSimultaneouslyDownloads"), "3");
    dialog.Run(DownloadsPage, [&] { dialog.Choose("MaxDownloadsComboBox", "2"); });
    EXPECT_EQ(States(), "3336") << "running downloads are left to finish";
    EXPECT_EQ(Options.MaxNumberSimultaneouslyDownloads, 2);
}

TEST_F(TOptionsDownloadsPageTest, TheFolderIsStoredWithItsSlashAndMovesTheCategoryFolders)
{
    // The nodes are created below /dl/, the same folder as the default set further down, so
    // storing a new default has an old prefix to replace.
    TMyNodeList nodes(Home.path() + "/nodelist.xml", "/dl/",
                      QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR")) + '/');
    SetMyNodeList(&nodes);
    ASSERT_NE(nodes.FindNode(51), nullptr);
    ASSERT_EQ(nodes.FindNode(51)->SaveTo, "/dl/Autoupdate/");
    Options.DefaultSaveFolder = "/dl/";
    Options.UseSubFolderType = 1;
    TOptionsPageDriver dialog(Options);
    dialog.Run(DownloadsPage, [&] {
        QComboBox* folder = dialog.List("SaveToComboBox");
        EXPECT_EQ(folder->currentText(), "/dl/");
        folder->setEditText("/files/new");
        // The example is joined from the text as typed, and the closing slash is added when the
        // folder is stored.
        EXPECT_TRUE(dialog.List("UseSubFolderTypeComboBox")->itemText(4).endsWith("(/files/newwww.example.com/download/)"));
        EXPECT_EQ(dialog.List("UseSubFolderTypeComboBox")->currentIndex(), 1) << "the examples keep the choice";
        dialog.List("UseSubFolderTypeComboBox")->setCurrentIndex(2);
    });
    // nodes is local to the test, so it is unregistered before it goes away. The last run below
    // works without a node list.
    SetMyNodeList(nullptr);
    EXPECT_EQ(dialog.Stored("DefaultSaveFolder"), "/files/new/");
    EXPECT_EQ(dialog.Stored("UseSubFolderType"), "2");
    // The /dl/ prefix is exchanged and the node's own subfolder, Autoupdate/, is kept.
    EXPECT_EQ(nodes.FindNode(51)->SaveTo, "/files/new/Autoupdate/");
    dialog.Run(DownloadsPage, [&] { EXPECT_EQ(dialog.List("SaveToComboBox")->currentText(), "/files/new/"); });
}

} // namespace
