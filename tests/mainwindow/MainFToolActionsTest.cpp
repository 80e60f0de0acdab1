// The antivirus commands, the browser-integration switch with its notice and the forum page, run from the
// real window's menus.
#include <QAction>
#include <QMenu>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"

namespace {

// Triggers the window's menu actions and checks three kinds of result: changed options, values
// written to the settings store, and the commands or pages handed to the recording launcher. Each
// test calls Start() first, because the form, its options and its actions are used from then on,
// and then sets the state that the rule under test depends on. Modal boxes and the settings dialog
// are answered by helpers installed before the trigger that opens them.
class TToolActionsTest : public TActionsFixture {
protected:
    // Writes a stub script into the temporary home, so the scanner option names a file that
    // exists. The launch is read back from Launcher.Started, so one shebang line is enough
    // content.
    QString Scanner()
    {
        const QString path = Home.path() + "/scanner";
        TestEnv::WriteFile(path, "#!/bin/sh\n");
        return path;
    }
    // A null menu counts as "not in the menu", so a findChild() without a match fails the
    // expectation and does not crash the test.
    static bool InMenu(QMenu* menu, QAction* action) { return menu && menu->actions().contains(action); }
};

TEST_F(TToolActionsTest, TheVirusCheckScansTheOneSelectedFinishedFile)
{
    Start();
    TDownloadFileData* done = Add("setup.exe", dsComplete);
    TDownloadFileData* paused = Add("other.exe", dsPaused);
    QAction* check = Action("AntiVirusAction");
    EXPECT_TRUE(InMenu(Form->findChild<QMenu*>("DownloadMenuItem"), check));
    EXPECT_FALSE(check->isVisible()) << "shown only while downloads are checked";

    Form->Options()->UseAntivirusCheckingWhenDownload = true;
    Form->Options()->AntivirusFileName = Scanner();
    Select({paused});
    EXPECT_TRUE(Action("AntiVirusAction")->isVisible());
    EXPECT_FALSE(check->isEnabled());
    // One finished file in the selection is not enough: a second selected record disables the
    // command.
    Select({done, paused});
    EXPECT_FALSE(Action("AntiVirusAction")->isEnabled());
    Select({done});
    // Fatal on purpose, as trigger() on a disabled action does nothing in Qt.
    ASSERT_TRUE(Action("AntiVirusAction")->isEnabled());
    check->trigger();
    ASSERT_EQ(Launcher.Started.size(), 1);
    EXPECT_EQ(Launcher.Started[0], QStringList({Form->Options()->AntivirusFileName, done->TargetPath}));
}

TEST_F(TToolActionsTest, CheckingEveryDownloadAsksForTheScannerWhenNoneIsSet)
{
    Start();
    QList<int> pages;
    // Stands in for the settings dialog: it notes the requested page and returns 0 without setting
    // a scanner. The check therefore stays switched on although no scanner was chosen.
    Form->SetOptionsDialogRunner([&pages](QWidget*, TProgrammOptions&, int page) {
        pages << page;
        return 0;
    });
    QAction* always = Action("AntiVirusCheckWhenDownloadAction");
    EXPECT_TRUE(InMenu(Form->findChild<QMenu*>("ToolsMenuItem"), always));
    always->trigger();
    EXPECT_TRUE(Form->Options()->UseAntivirusCheckingWhenDownload);
    EXPECT_EQ(pages, QList<int>{9}) << "the antivirus page of the settings";
    EXPECT_TRUE(Action("AntiVirusCheckWhenDownloadAction")->isChecked());

    // With a scanner named, switching off and on again must not ask for the settings, so pages
    // keeps its single entry.
    Form->Options()->AntivirusFileName = Scanner();
    always->trigger();
    EXPECT_FALSE(Form->Options()->UseAntivirusCheckingWhenDownload);
    always->trigger();
    EXPECT_TRUE(Form->Options()->UseAntivirusCheckingWhenDownload);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(Stored("UseAntivirusCheckingWhenDownload"), "1") << "saved at once";
}

TEST_F(TToolActionsTest, SwitchingBrowserIntegrationOffTellsWhyTheFirstTimeAndEveryTwentieth)
{
    Start();
    Form->Options()->IEInt = true;
    QAction* browser = Action("BrwIntAction");
    EXPECT_TRUE(InMenu(Form->findChild<QMenu*>("ToolsMenuItem"), browser));
    EXPECT_TRUE(browser->isChecked());
    EXPECT_EQ(browser->text(), Form->InterfaceText(lsMainMenu, 11283));

    QList<TSeenBox> seen;
    // The answer has to be armed first, since the notice opens inside trigger() and holds it until
    // OK is clicked.
    ClickCaptionOnNextModal("OK", &seen);
    browser->trigger();
    EXPECT_FALSE(Form->Options()->IEInt);
    EXPECT_EQ(Stored("IEInt"), "0");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains("Kelvane")) << seen[0].Text.toStdString();
    EXPECT_EQ(Stored("IntegrDisableCtrlInfo"), "1");
    EXPECT_FALSE(Action("BrwIntAction")->isChecked());
    EXPECT_EQ(browser->text(), Form->InterfaceText(lsMainMenu, 11018));

    // On again, then off with the counter at 19: no notice, 20; then the twentieth shows it.
    T3RKRegistry("Kelvane").WriteSetting("IntegrDisableCtrlInfo", "19");
    browser->trigger();
    EXPECT_TRUE(Form->Options()->IEInt);
    browser->trigger();
    EXPECT_EQ(Stored("IntegrDisableCtrlInfo"), "20");
    // Switching on leaves the counter alone. The next switch-off finds 20, shows the notice and
    // starts counting again at 1.
    browser->trigger();
    ClickCaptionOnNextModal("OK", &seen);
    browser->trigger();
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(Stored("IntegrDisableCtrlInfo"), "1");
}

TEST_F(TToolActionsTest, TheForumCommandOpensTheMakersForum)
{
    Start();
    QAction* forum = Action("ForumPageAction");
    EXPECT_TRUE(InMenu(Form->findChild<QMenu*>("HelpMenuItems"), forum));
    EXPECT_EQ(forum->text(), Form->InterfaceText(lsMainMenu, 11084) + " Kelvane");
    forum->trigger();
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(Launcher.Opened[0].toString(), TMainForm::ForumPage());
}

} // namespace
