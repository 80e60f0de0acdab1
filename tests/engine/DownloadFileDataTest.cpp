/*
 * Puts download records through changes of state, address, login and settings, and checks what
 * reaches the list, the main window and the engine. The fixture's tests create records with Add,
 * and Running gives a record a fake engine and hands that engine back for inspection. Effects are
 * read from MainWindow, which records sounds, events, balloons and window calls instead of showing
 * them. These records pile up over calls, so a test that needs the effect of one step clears them
 * or notes a starting value first. Window placement is a plain function and is tested without the
 * fixture.
 */
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "core/Mirrors.h"
#include "support/TestEnv.h"

namespace {

// Adds nothing of its own; it joins the GoogleTest base with the shared list fixture so that
// TEST_F can reach List, Options and MainWindow directly.
class DownloadFileDataTest : public ::testing::Test, public TDownloadListFixture {};

// One row of the state table. The effects are listed separately because they do not go together:
// going from dsErroring to dsError is a change and runs the queue, but the sound was already
// queued on entering dsErroring.
struct TTransition {
    TDownloadState From;
    TDownloadState To;
    bool Changes;     // modified mark, list refresh request and plug-in event
    bool RunsQueue;   // a waiting download starts afterwards
    int FailedSounds; // sound 3 queued
};

TEST_F(DownloadFileDataTest, StateChangesFanOut)
{
    // dsPausing and dsErroring still hold the download's place, so the queue runs on reaching
    // dsPaused, dsError or dsComplete. Setting dsPaused again is no change, yet it still runs the
    // queue.
    const TTransition table[] = {
        {dsDownloading, dsPausing, true, false, 0},  {dsPausing, dsPaused, true, true, 0},
        {dsDownloading, dsErroring, true, false, 1}, {dsErroring, dsError, true, true, 0},
        {dsDownloading, dsComplete, true, true, 0},  {dsPaused, dsWaiting, true, false, 0},
        {dsPaused, dsPaused, false, true, 0},
    };
    for (const TTransition& t : table) {
        SCOPED_TRACE(QString("%1 -> %2").arg(int(t.From)).arg(int(t.To)).toStdString());
        // Every row starts with an empty list and a new recorder, otherwise sounds and events of
        // earlier rows would be counted again.
        List->Clear();
        MainWindow = TRecordingMainWindow();
        // With a limit of one, the waiting record cannot start while the first one is still in
        // progress.
        Options.MaxNumberSimultaneouslyDownloads = 1;
        TDownloadFileData& record = Add("http://a.test/one.zip", t.From);
        TDownloadFileData& waiting = Add("http://a.test/two.zip", dsWaiting);
        record.ID = 17;
        // Reset after the records are set up, so that the mark can come only from the state change
        // under test.
        List->Modified = false;
        const int pausedBefore = List->GetPausedCount();

        record.SetState(t.To);

        EXPECT_EQ(record.State, t.To);
        // A queue run started the waiting download, which is a change of its own.
        EXPECT_EQ(List->Modified, t.Changes || t.RunsQueue);
        // Two causes add up: from dsPausing to dsPaused gives one refresh for the change itself
        // and one for the waiting download that starts, 2 in total.
        EXPECT_EQ(MainWindow.ListRefreshes, int(t.Changes) + int(t.RunsQueue));
        const QString event = "kv_download_state:17 " + QString::number(int(t.To));
        EXPECT_EQ(MainWindow.Events.filter("state:17 ").size(), t.Changes ? 1 : 0);
        EXPECT_EQ(MainWindow.Events.contains(event), t.Changes);
        // The row is redrawn even when the state stays the same, unlike the list refresh.
        EXPECT_TRUE(MainWindow.Rows.contains(record.ID));
        EXPECT_EQ(waiting.State == dsDownloading, t.RunsQueue);
        EXPECT_EQ(MainWindow.Sounds.count(3), t.FailedSounds);
        // Moving from dsPaused to dsWaiting lowers the count by one; from dsPaused to dsPaused
        // adds and subtracts one, leaving it as it was.
        EXPECT_EQ(List->GetPausedCount(), pausedBefore + (t.To == dsPaused) - (t.From == dsPaused));
    }
}

TEST_F(DownloadFileDataTest, ErrorInProgressShowsBalloonWhenAsked)
{
    Options.BaloonTrayDownloadError = true;
    TDownloadFileData& record = Add("http://a.test/file.bin", dsDownloading);
    record.SetState(dsErroring);
    // Asserted rather than expected, since the next line reads the first element and would fail on
    // an empty list.
    ASSERT_EQ(MainWindow.Balloons.size(), 1);
    EXPECT_TRUE(MainWindow.Balloons[0].endsWith(": file.bin"));

    TDownloadFileData& internal = Add("http://a.test/version.txt", dsDownloading);
    // An internal download fails silently. Both counts stay at 1, which is the balloon and the
    // sound of the first record.
    internal.IsInternal = true;
    internal.SetState(dsErroring);
    EXPECT_EQ(MainWindow.Balloons.size(), 1);
    EXPECT_EQ(MainWindow.Sounds.count(3), 1);
}

TEST_F(DownloadFileDataTest, CompletionOfAResolvedPageChangesNothing)
{
    TDownloadFileData& record = Add("http://a.test/page.html", dsDownloading);
    // With a resolved address present, dsComplete ends just the page and not the download: the
    // state stays dsDownloading and neither the list, the plug-ins nor the row hear of it.
    record.Attach().ResolvedURL = "http://a.test/media.flv";
    List->Modified = false;
    record.SetState(dsComplete);
    EXPECT_EQ(record.State, dsDownloading);
    EXPECT_FALSE(List->Modified);
    EXPECT_TRUE(MainWindow.Events.isEmpty());
    EXPECT_TRUE(MainWindow.Rows.isEmpty());
}

TEST_F(DownloadFileDataTest, NotReadSurvivesRequeueUntilTheNextChange)
{
    TDownloadFileData& record = Add("http://a.test/done.zip", dsComplete);
    record.NotRead = true;
    Options.MaxNumberSimultaneouslyDownloads = 0; // clamps to 1; keep the queue from starting it
    // This download takes the single place, so the requeued record stays in dsWaiting long enough
    // for NotRead to be checked before the next change clears it.
    Running(Add("http://a.test/busy.zip"));
    record.SetState(dsWaiting);
    EXPECT_TRUE(record.NotRead);
    record.SetState(dsDownloading);
    EXPECT_FALSE(record.NotRead);
}

TEST_F(DownloadFileDataTest, LeavingDownloadingRestoresPendingURLAndClearsMirrorSwitch)
{
    TDownloadFileData& record = Add("http://a.test/trial.zip", dsDownloading);
    // PendingURL holds the address to return to while URL is a temporary one. Leaving
    // dsDownloading copies it back into both the record and its link, then empties it so that it
    // is not applied twice.
    record.Attach().PendingURL = "http://a.test/original.zip";
    record.MirrorSwitched = true;
    record.SetState(dsPaused);
    EXPECT_EQ(record.URL, "http://a.test/original.zip");
    EXPECT_EQ(record.Link().URL, "http://a.test/original.zip");
    EXPECT_TRUE(record.Attached().PendingURL.isEmpty());
    EXPECT_FALSE(record.MirrorSwitched);
}

TEST_F(DownloadFileDataTest, WaitingWithProbePendingAsksTheMainTimerForAQueueRun)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    // While a probe is pending, the queue run is requested from the main window, where QueueRuns
    // counts the requests.
    List->ProbePending = true;
    record.SetState(dsWaiting);
    EXPECT_EQ(MainWindow.QueueRuns, 1);
}

TEST_F(DownloadFileDataTest, ProgressWindowShowsSubStateWithSectionNumber)
{
    // The arrays carry no keys, so a name belongs to a state by its position alone; reordering
    // them changes which text is shown.
    const QString states[7] = {"Paused", "Pausing",  "Complete", "Downloading",
                               "Error",  "Erroring", "Waiting"};
    const QString subStates[3] = {"Connecting", "Sending", "Receiving"};
    SetStateNames(states, subStates);
    TDownloadFileData& record = Add("http://a.test/x.zip");
    auto window = std::make_unique<TRecordingProgressWindow>();
    // The record takes ownership of the window two lines below, so this plain pointer is kept for
    // reading and is valid only while the record holds the window.
    TRecordingProgressWindow* shown = window.get();
    record.Attach().ProgressForm = std::move(window);
    // Sections count from 0 but are shown from 1, so section 0 appears as number 1. Receiving
    // shows no number even though section 3 is passed.
    record.SetState(dsDownloading, ssConnecting, 0);
    EXPECT_EQ(shown->StateText, QString("Connecting \u21161"));
    record.SetState(dsDownloading, ssReceiving, 3);
    EXPECT_EQ(shown->StateText, "Receiving");
    record.SetState(dsPaused);
    EXPECT_EQ(shown->StateText, "Paused");
}

TEST_F(DownloadFileDataTest, PauseWithoutEngineFallsBackToTheKeptFile)
{
    TDownloadFileData& record = Add("http://a.test/x.zip", dsWaiting);
    // A kept file turns the pause into a completion: its path becomes TargetPath and the pending
    // name is emptied. The second record has no such file and goes straight to dsPaused.
    record.PendingFileName = "/downloads/x.zip";
    record.Pause();
    EXPECT_EQ(record.State, dsComplete);
    EXPECT_EQ(record.TargetPath, "/downloads/x.zip");
    EXPECT_TRUE(record.PendingFileName.isEmpty());
    TDownloadFileData& plain = Add("http://a.test/y.zip", dsWaiting);
    plain.Pause(true);
    EXPECT_EQ(plain.State, dsPaused);
}

TEST_F(DownloadFileDataTest, StartNowIgnoresTheLimitButNotTenActive)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Running(Add("http://a.test/running.zip"));
    TDownloadFileData& record = Add("http://a.test/now.zip");
    record.StartNow();
    EXPECT_EQ(record.State, dsDownloading);
    // With the two downloads already active these eight make ten. StartNow passed the limit of 1
    // before, but it does not start an eleventh.
    for (int n = 0; n < 8; ++n)
        Running(Add(QString("http://b.test/%1.zip").arg(n)));
    TDownloadFileData& eleventh = Add("http://a.test/late.zip");
    eleventh.StartNow();
    EXPECT_EQ(eleventh.State, dsPaused);
}

TEST_F(DownloadFileDataTest, StartOrPauseFollowsTheState)
{
    TDownloadFileData& record = Add("http://a.test/x.zip", dsPaused);
    record.StartOrPause();
    EXPECT_EQ(record.State, dsDownloading);
    record.StartOrPause();
    EXPECT_EQ(record.State, dsPaused);
    // Assigned directly to skip the effects of SetState; a finished download must not react to the
    // toggle.
    record.State = dsComplete;
    record.StartOrPause();
    EXPECT_EQ(record.State, dsComplete);
}

TEST_F(DownloadFileDataTest, DelayedURLChangeKeepsTheFirstAddressPending)
{
    TDownloadFileData& record = Add("http://a.test/first.zip", dsDownloading);
    // The first switch stores the original address. Later switches leave it alone, otherwise the
    // third address would make the second one the place to return to.
    record.ChangeURLDelayed("http://mirror.test/second.zip");
    EXPECT_EQ(record.Attached().PendingURL, "http://a.test/first.zip");
    record.ChangeURLDelayed("http://mirror.test/third.zip");
    EXPECT_EQ(record.Attached().PendingURL, "http://a.test/first.zip");
    EXPECT_EQ(record.URL, "http://mirror.test/third.zip");
    // Going back to the stored address ends the detour, so nothing is left pending.
    record.ChangeURLDelayed("http://a.test/first.zip");
    EXPECT_TRUE(record.Attached().PendingURL.isEmpty());
    // The way back named by the record's own pending text, as the restart after the last mirror does.
    record.ChangeURLDelayed("http://mirror.test/fourth.zip");
    // The argument is the very string that the call empties. If it is taken by reference, the new
    // address has to be set before the pending text is cleared, or URL would end up empty.
    record.ChangeURLDelayed(record.Attached().PendingURL);
    EXPECT_EQ(record.URL, "http://a.test/first.zip");
    EXPECT_TRUE(record.Attached().PendingURL.isEmpty());
    // The delayed form leaves the restart to a timer, in contrast to ChangeURL, which restarts the
    // engine at once.
    ASSERT_TRUE(record.Attached().RestartTimer);
    EXPECT_TRUE(record.Attached().RestartTimer->isActive());
}

TEST_F(DownloadFileDataTest, ChangeURLInPlaceIsPermanent)
{
    TDownloadFileData& record = Add("http://a.test/first.zip");
    TFakeEngine& engine = Running(record);
    // An older address is planted to show that ChangeURL drops it; if it stayed, the next pause
    // would undo the permanent change.
    record.Attach().PendingURL = "http://a.test/older.zip";
    record.ChangeURL("http://a.test/moved.zip");
    EXPECT_EQ(record.URL, "http://a.test/moved.zip");
    EXPECT_TRUE(record.Attached().PendingURL.isEmpty());
    EXPECT_TRUE(engine.Calls.contains("Restart"));
    EXPECT_FALSE(record.Attached().RestartTimer);
}

TEST_F(DownloadFileDataTest, AddParametersKeepOrClearTheName)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    record.SaveAs = "chosen.zip";
    // The marker text in the name argument means "leave SaveAs as it is". An empty string is a
    // real value there and clears the name.
    record.ApplyAddParameters("", "", "", "_EMPTY_", 0, 0, "", "", "");
    EXPECT_EQ(record.SaveAs, "chosen.zip");
    record.ApplyAddParameters("", "", "", "", 0, 0, "", "", "");
    EXPECT_TRUE(record.SaveAs.isEmpty());
}

TEST_F(DownloadFileDataTest, PropertiesLoginOffKeepsAnOldListsLoginFlag)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    // Switching the login off leaves a 1 untouched but turns 999999, the value that SetLogin
    // stores, into 0.
    record.UseLogin = 1;
    record.ApplyProperties("http://a.test/x.zip", "", "", "", false, "u", "p", 0, 0, "", "", 0, 0, 1, "", 0);
    EXPECT_EQ(record.UseLogin, 1);
    record.UseLogin = 999999;
    record.ApplyProperties("http://a.test/x.zip", "", "", "", false, "u", "p", 0, 0, "", "", 0, 0, 1, "", 0);
    EXPECT_EQ(record.UseLogin, 0);
}

TEST_F(DownloadFileDataTest, PortalMarkRules)
{
    // A given 2 is taken over, and 0 clears a 2 but not a 1. A given 1 is ignored, and -1 is
    // accepted just for the group address, where it marks several downloads edited together.
    struct {
        int Before, Given;
        QString URL;
        int After;
    } const table[] = {
        {0, 2, "http://a.test/x.zip", 2}, {1, 0, "http://a.test/x.zip", 1},  {2, 0, "http://a.test/x.zip", 0},
        {0, 1, "http://a.test/x.zip", 0}, {0, -1, "http://a.test/x.zip", 0}, {0, -1, GroupPropertiesURL, -1},
    };
    for (const auto& row : table) {
        TDownloadFileData& record = Add("http://a.test/x.zip");
        record.stodt = row.Before;
        record.ApplyProperties(row.URL, "", "", "", false, "", "", 0, 0, "", "", 0, 0, 1, "", row.Given);
        EXPECT_EQ(record.stodt, row.After) << row.Before << " " << row.Given;
    }
}

TEST_F(DownloadFileDataTest, SetLoginWithEmptyUserSwitchesLoginOff)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    record.SetLogin("user", "secret", false);
    // The record keeps a number here while its link keeps a plain yes or no, and both have to
    // follow the same call.
    EXPECT_EQ(record.UseLogin, 999999);
    EXPECT_TRUE(record.Link().UseLogin);
    EXPECT_EQ(record.Link().Password, "secret");
    record.Pause();
    record.SetLogin("", "", false);
    EXPECT_EQ(record.UseLogin, 0);
    EXPECT_FALSE(record.Link().UseLogin);
}

TEST_F(DownloadFileDataTest, BusyEngineIsFreedOnlyOnceIdle)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    TFakeEngine& engine = Running(record);
    engine.Busy = true;
    // The count is shared by all fake engines, also those of earlier tests, so only the difference
    // from here is meaningful.
    const int destroyedBefore = TFakeEngine::Destroyed();
    // The busy engine is detached and moved to the retired ones instead of being destroyed, so the
    // reference held here stays usable. A new engine takes its place in the record.
    record.RestartTimerTimer();
    EXPECT_EQ(TFakeEngine::Destroyed(), destroyedBefore);
    EXPECT_EQ(RetiredEngineCount(), 1);
    EXPECT_TRUE(engine.Calls.contains("Detached"));
    EXPECT_NE(record.Engine.get(), &engine); // a fresh engine runs the download
    List->FreeIdleEngines();
    EXPECT_EQ(TFakeEngine::Destroyed(), destroyedBefore);
    engine.Busy = false;
    // This call destroys the idle engine, after which the reference must not be used any more.
    List->FreeIdleEngines();
    EXPECT_EQ(TFakeEngine::Destroyed(), destroyedBefore + 1);
    EXPECT_EQ(RetiredEngineCount(), 0);
}

TEST_F(DownloadFileDataTest, ServerValuesCannotCarryMarkup)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    // Angle brackets and line breaks are removed while the text between them stays, which is why
    // the tag names survive as ordinary letters.
    record.SetServerValues("text/html</ContentType><ID>9", "Mon, 01 Jan\r\n<x>");
    EXPECT_EQ(record.ContentType, "text/html/ContentTypeID9");
    EXPECT_EQ(record.LastModified, "Mon, 01 Janx");
    record.SaveDir = "/d/";
    const QString target = record.GetTargetPath("../../evil<name>.zip");
    EXPECT_TRUE(target.startsWith("/d/"));
    // The first three characters are the folder itself, so what remains is the file name, where no
    // slash may be left over from the leading dots.
    EXPECT_FALSE(target.mid(3).contains('/')); // a server's name never leaves the target folder
    EXPECT_FALSE(target.contains('<'));
}

TEST_F(DownloadFileDataTest, DisplayNameFallsBackInOrder)
{
    // Each step sets a name of higher rank without removing the lower ones: the name from the
    // address, then the server's, then the user's. The target path follows the same choice.
    TDownloadFileData& record = Add("http://a.test/dir/file.zip");
    EXPECT_EQ(record.GetDisplayName(), "file.zip");
    record.ServerFileName = "server.zip";
    EXPECT_EQ(record.GetDisplayName(), "server.zip");
    record.SaveAs = "mine.zip";
    EXPECT_EQ(record.GetDisplayName(), "mine.zip");
    record.SaveDir = "/d/";
    EXPECT_EQ(record.GetTargetPath(), "/d/mine.zip");
}

TEST_F(DownloadFileDataTest, MarkAsNewDatesAndMovesToWhereNewDownloadsAppear)
{
    for (const bool toTop : {false, true}) {
        SCOPED_TRACE(toTop ? "new at the top" : "new at the end");
        List->Clear();
        Options.IAddItemToBegin = toTop;
        Add("http://a.test/1");
        // Placed in the middle of three, so that a move to either end can be told from staying
        // put.
        TDownloadFileData& record = Add("http://a.test/2");
        Add("http://a.test/3");
        record.MarkNewOnData = true;
        // Dates are in days, so 1 is far in the past. The check below allows 1/1440 of a day, one
        // minute, for the time the test takes.
        record.Date = 1;
        List->Modified = false;
        record.MarkAsNew();
        EXPECT_FALSE(record.MarkNewOnData);
        EXPECT_NEAR(record.Date, DateTimeToDays(QDateTime::currentDateTime()), 1.0 / 1440);
        EXPECT_EQ(List->At(toTop ? 0 : 2), &record);
        EXPECT_TRUE(List->Modified);
    }
}

TEST_F(DownloadFileDataTest, MirrorsFlagFollowsTheLastMirrorLookup)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    EXPECT_FALSE(record.MirrorsFlag());
    record.Mirrors = std::make_unique<TMirrors>();
    // Having mirrors is not enough for the flag; it turns true after the first lookup. Two mirrors
    // give two true answers, and the third lookup finds the list exhausted.
    record.Mirrors->SetText("http://m1.test/x.zip\nhttp://m2.test/x.zip", false);
    EXPECT_FALSE(record.MirrorsFlag());
    const bool expected[] = {true, true, false}; // two mirrors, then the list is exhausted
    for (bool flag : expected) {
        record.Mirrors->NextMirror();
        EXPECT_EQ(record.MirrorsFlag(), flag);
    }
}

TEST_F(DownloadFileDataTest, AssignTargetPathHandsThePartFileToTheEngine)
{
    TDownloadFileData& first = Add("http://a.test/dir/file.zip");
    first.SaveDir = "/d/";
    // The engine has to be there before the target is assigned, because the part file name, the
    // target plus a suffix, is written to it.
    TFakeEngine& firstEngine = Running(first);
    first.AssignTargetPath();
    EXPECT_EQ(first.TargetPath, "/d/file.zip");
    EXPECT_EQ(firstEngine.PartFileName, "/d/file.zip.KVF");

    first.DownloadedSize = 10; // now it uses its target: the next one is renamed silently
    // The same file name from another host collides with the first target, so a number goes in
    // front of the extension and no question is asked.
    TDownloadFileData& second = Add("http://b.test/file.zip");
    second.SaveDir = "/d/";
    TFakeEngine& secondEngine = Running(second);
    second.AssignTargetPath();
    EXPECT_EQ(secondEngine.PartFileName, "/d/file[1].zip.KVF");
    EXPECT_TRUE(MainWindow.Dialogs.isEmpty());

    TDownloadFileData& named = Add("http://c.test/get?id=1");
    named.SaveDir = "/d/";
    TFakeEngine& namedEngine = Running(named);
    // The name passed in wins over the one from the address, which here would be a query.
    named.AssignTargetPath("report 2020.pdf");
    EXPECT_EQ(namedEngine.PartFileName, "/d/report 2020.pdf.KVF");
    named.AssignTargetPath("other.pdf"); // a fixed target stays
    EXPECT_EQ(named.TargetPath, "/d/report 2020.pdf");
}

TEST_F(DownloadFileDataTest, WindowsAreCreatedOnceAndTakeLanguageAndSkin)
{
    TDownloadFileData& record = Add("http://a.test/x.zip");
    record.ID = 7;
    record.ShowCompleteDialog("x.zip", "/d/x.zip", 1234, "http://a.test/x.zip");
    // Shown a second time without a second "new complete" in the list, so the window is reused.
    record.ShowCompleteDialog("x.zip", "/d/x.zip", 1234, "http://a.test/x.zip");
    record.ShowLoginDialog("401 Unauthorized");
    record.ShowProgressForm(false);
    const QString shown = "complete:7 x.zip 1234 /d/x.zip http://a.test/x.zip";
    EXPECT_EQ(MainWindow.Windows,
              QStringList({"new complete", shown, shown, "new login", "login:7 401 Unauthorized", "progress",
                           "progress:UpdateAll"}));
    // Emptied so that the next comparison lists the language calls alone. The progress window is
    // also updated in full after them, and the skin reaches the login and progress windows but not
    // the completion one.
    MainWindow.Windows.clear();
    List->ApplyLanguage();
    EXPECT_EQ(MainWindow.Windows, QStringList({"complete:Language", "login:Language", "progress:Language",
                                               "progress:UpdateAll"}));
    MainWindow.Windows.clear();
    List->ApplySkin();
    EXPECT_EQ(MainWindow.Windows, QStringList({"login:Skin", "progress:Skin"}));

    TDownloadFileData& explorer = Add("ftp://a.test/pub/", dsPaused);
    // This flag makes the login window the explorer kind.
    explorer.OwnLogCallback = true;
    MainWindow.Windows.clear();
    explorer.ShowLoginDialog("530 Login incorrect");
    // value(0) gives an empty string for an empty list, so a missing window fails the comparison
    // instead of the access.
    EXPECT_EQ(MainWindow.Windows.value(0), "new login (explorer)");
    MainWindow.PropertiesAnswer = 1;
    EXPECT_EQ(record.ShowPropertiesDialog(), 1);
}

TEST(ProgressWindowPlacement, CascadesWithinTheScreenOrCentresOnTheMainWindow)
{
    const QRect screen(0, 0, 1280, 1024);
    // QRect's centre rounds down: x is (100 + 899) / 2 = 499, and half the width of 400 taken off
    // gives 299. In the same way y is 399 - 150 = 249.
    const QRect mainWindow(100, 100, 800, 600);
    const QSize size(400, 300);
    // The step is 25 pixels. From 870 the right edge would be 870 + 25 + 400 = 1295, beyond 1280,
    // so x becomes 845. From 855 it is exactly 1280, which fits. Both axes are decided separately.
    struct {
        std::optional<QRect> Front;
        QPoint Expected;
    } const table[] = {
        {std::nullopt, {299, 249}},              // centred on the main window
        {QRect(100, 100, 400, 300), {125, 125}}, // below and right of the front window
        {QRect(870, 100, 400, 300), {845, 125}}, // would leave the screen on the right: left of it
        {QRect(100, 720, 400, 300), {125, 695}}, // would leave it at the bottom: above
        {QRect(880, 724, 400, 300), {855, 699}}, // both
        {QRect(855, 699, 400, 300), {880, 724}}, // exactly touching the edges still fits
    };
    for (const auto& row : table)
        EXPECT_EQ(PlaceProgressWindow(size, row.Front, mainWindow, screen), row.Expected);
}

TEST_F(DownloadFileDataTest, NewProgressWindowIsPlacedAndATogglingShowClosesIt)
{
    MainWindow.FrontWindow = QRect(100, 100, 400, 300);
    TDownloadFileData& record = Add("http://a.test/x.zip");
    record.ShowProgressForm(false);
    // The cast is unchecked and relies on the recording main window having created a window of
    // this type.
    auto* window = static_cast<TRecordingProgressWindow*>(record.Attached().ProgressForm.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Position, QPoint(125, 125));
    EXPECT_TRUE(window->IsVisible());
    // Cleared so that a second placement would show. The toggling call hides the visible window
    // but keeps the object, which is still read below.
    window->Position = {};
    record.ShowProgressForm(true);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->Position, QPoint()); // an existing window keeps its place
}

TEST_F(DownloadFileDataTest, ChangedDescriptionReachesTheDescriptionFiles)
{
    QTemporaryDir folder;
    TDownloadFileData& record = Add("http://a.test/x.zip", dsComplete);
    // The path from QTemporaryDir has no closing slash, and SaveDir is joined to file names
    // directly.
    record.SaveDir = folder.path() + "/";
    record.TargetPath = record.SaveDir + "x.zip";
    record.Comment = "old";
    // The old description runs over two lines. All text after its heading has to be replaced,
    // otherwise "more" would remain behind the new one.
    TestEnv::WriteFile(record.TargetPath + ".txt",
                       "Name: x.zip\r\nReferer: \r\nDescription: old\r\nmore\r\n");
    Options.UseTXTDescriptionFile = true;
    Options.UseUpdateDescriptIonFile = true;
    Options.UseOEMForDescriptIonFile = false;
    // Passes the record's own address and fixed values for the rest, so the description is what
    // differs between calls.
    const auto apply = [&](const QString& description) {
        record.ApplyProperties(record.URL, "", description, "", false, "", "", 0, 0, "", "", 0, 0, 1, "", 0);
    };
    apply("new\r\nlines");
    EXPECT_EQ(TestEnv::ReadFile(record.TargetPath + ".txt"),
              "Name: x.zip\r\nReferer: \r\nDescription: new\r\nlines");
    // This format has one line per file, so the line break in the description becomes a space,
    // whereas the text file keeps it.
    EXPECT_EQ(TestEnv::ReadFile(record.SaveDir + "descript.ion"),
              "x.zip new lines [http://a.test/x.zip]\r\n");

    // Deleted so that its return would reveal a rewrite, first for an unchanged description and
    // then for a changed one of an internal download.
    QFile::remove(record.SaveDir + "descript.ion");
    apply("new\r\nlines"); // unchanged: nothing is rewritten
    EXPECT_FALSE(QFile::exists(record.SaveDir + "descript.ion"));
    record.IsInternal = true;
    apply("internal");
    EXPECT_FALSE(QFile::exists(record.SaveDir + "descript.ion"));
}

} // namespace
