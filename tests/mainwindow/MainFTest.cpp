// The real main window on a temporary home: what start-up builds and loads, what the timer does on a
// driven clock, and what exit writes.
#include "mainwindow/MainF.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/ConnectionTypes.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/plugins/PluginManager.h"
#include "mainwindow/tray/MessageF.h"
#include "platform/FileWriteQueue.h"
#include "platform/NamedMutex.h"
#include "platform/RecordingShellLauncher.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

namespace {

QString Setting(const QString& name)
{
    T3RKRegistry store("Kelvane");
    return store.ReadSetting(name);
}

// Visible buttons, check boxes and actions without a caption, and hints that are set but blank.
QStringList EmptyTexts(QWidget* window)
{
    QStringList empty;
    if (window->windowTitle().trimmed().isEmpty())
        empty << window->objectName() + ": caption";
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().trimmed().isEmpty() && button->icon().isNull())
            empty << button->objectName();
    for (QAction* action : window->findChildren<QAction*>()) {
        // Qt's own overflow menu of the menu bar has no title.
        const bool overflowMenu = action->menu() && action->menu()->objectName().isEmpty();
        if (action->isVisible() && !action->isSeparator() && !overflowMenu && action->text().trimmed().isEmpty())
            empty << action->objectName();
    }
    return empty;
}

class TMainFormTest : public TMainFormHarness {
protected:
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
            Form->TimerTimer();
    }
    QString ListFile() const { return Form->DataFolder() + "lists/default.xml"; }
};

TEST_F(TMainFormTest, StartUpBuildsTheFoldersSettingsAndServices)
{
    TMainForm& form = Start();
    const QString data = Home.path() + "/data/Kelvane/";
    EXPECT_EQ(form.DataFolder(), data);
    EXPECT_EQ(form.TempFolder(), data + "temp/");
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& folder : {data, data + "temp/", data + "temp/Preview/"})
        EXPECT_EQ(QFile::permissions(folder) & others, QFile::Permissions()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(data + "lists").isDir());
    EXPECT_TRUE(QFileInfo(data + "logs").isDir());
    EXPECT_TRUE(QFile::exists(data + "nodelist.xml"));
    EXPECT_EQ(Setting("TempDir"), data + "temp/");
    EXPECT_FALSE(Setting("MaxNumberSections").isEmpty()); // the settings object wrote its defaults
    EXPECT_NE(Setting("ApplicationHandle"), "0");
    EXPECT_FALSE(Setting("ApplicationHandle").isEmpty());
    EXPECT_EQ(form.windowTitle(), "Kelvane 5.7.6.1233");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(MainWindowServices()->IsPresent());
    EXPECT_EQ(DownloadFileList(), form.DownloadList());
    EXPECT_EQ(MyNodeList(), form.Nodes());
    EXPECT_FALSE(form.IsStartingUp());
}

TEST_F(TMainFormTest, ItsMessageWindowIsPublishedAndTheCommandLineSettingsPairsApply)
{
    TMainForm& form = Start({"p=SpeedMode", "v=2", "p=URLClipboardMonitoring", "v=1"});
    EXPECT_EQ(form.Options()->SpeedMode, 2);
    EXPECT_TRUE(form.Options()->URLClipboardMonitoring);
    EXPECT_EQ(Setting("SpeedMode"), "2");
    const TWindowHandle handle = Setting("ApplicationHandle").toULongLong();
    ASSERT_NE(TMessageWindow::Find(handle), nullptr)
        << "ApplicationHandle names the main window's message window";
    EXPECT_EQ(TMessageWindow::Find(handle)->ClassName(), "TMainForm");
    EXPECT_EQ(form.minimumSize(), QSize(470, 200));
}

TEST_F(TMainFormTest, ExitWritesTheListHandleAndPlacementAndTheNextStartLoadsThem)
{
    Start();
    AddPaused("http://127.0.0.1:1/a.bin");
    AddPaused("http://127.0.0.1:1/b.bin");
    Form->resize(700, 500);
    QFile::copy(ListFile(), ListFile() + ".stale"); // nothing about the exit depends on a timer tick
    Form.reset();
    EXPECT_EQ(Setting("ApplicationHandle"), "0");
    EXPECT_EQ(Setting("MainFormWidth"), "700");
    EXPECT_EQ(Setting("MainFormHeight"), "500");
    EXPECT_EQ(MainWindowServices()->IsPresent(), false);
    const QByteArray written = TestEnv::ReadFile(Home.path() + "/data/Kelvane/lists/default.xml");
    EXPECT_TRUE(written.contains("b.bin"));

    Start();
    ASSERT_EQ(Form->DownloadList()->Count(), 2);
    EXPECT_EQ(Form->size(), QSize(700, 500));
    auto* view = Form->findChild<QTableView*>("ListView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 2);
}

TEST_F(TMainFormTest, DownloadRunningAtTheLastExitResumesAfterTheQuestion)
{
    Start();
    AddPaused("http://127.0.0.1:1/running.bin")->State = dsDownloading;
    Form->DownloadList()->Save();
    Form.reset();

    QList<TSeenBox> seen;
    ClickOnNextModal("BitBtn1", &seen); // YES
    Start();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Buttons, (QStringList{"Yes", "No"}));
    EXPECT_TRUE(seen[0].Text.contains("running"));
    EXPECT_EQ(Factory.Created, 1);
    EXPECT_EQ(Form->DownloadList()->At(0)->State, dsDownloading);
}

TEST_F(TMainFormTest, StopAllOnTheCommandLinePausesWhatRanWithoutAsking)
{
    Start();
    AddPaused("http://127.0.0.1:1/running.bin")->State = dsDownloading;
    Form->DownloadList()->Save();
    Form.reset();

    Start({"-stopall"});
    EXPECT_EQ(Factory.Created, 0);
    EXPECT_EQ(Form->DownloadList()->At(0)->State, dsPaused);
}

TEST_F(TMainFormTest, AutorunKeepsTheWindowHiddenAndFiresTheFirstTickAtOnce)
{
    TMainForm& form = Start({"-autorun"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.MainTimer()->interval(), 2);
    Tick(1);
    EXPECT_EQ(form.MainTimer()->interval(), 1000);
    // No tray here: the window becomes reachable instead of staying hidden.
    EXPECT_TRUE(form.isMinimized());
}

TEST_F(TMainFormTest, ListIsSavedWithinTwoSecondsOfAChange)
{
    Start();
    Tick(2);
    AddPaused("http://127.0.0.1:1/late.bin");
    Tick(1); // T = 3: odd, not yet
    FileWriteQueue().WaitForIdle();
    EXPECT_FALSE(TestEnv::ReadFile(ListFile()).contains("late.bin"));
    Tick(1); // T = 4
    FileWriteQueue().WaitForIdle(); // written off the event loop
    EXPECT_TRUE(TestEnv::ReadFile(ListFile()).contains("late.bin"));
}

TEST_F(TMainFormTest, StoppedEnginesAreFreedWithinFiveSecondsButNotUnderAnOpenQuestion)
{
    Start();
    TDownloadFileData* record = AddPaused("http://127.0.0.1:1/x.bin");
    record->Enqueue();
    Form->DownloadList()->StartNext(false);
    ASSERT_TRUE(record->Engine);
    record->Pause();
    ASSERT_EQ(record->State, dsPaused);
    const int destroyed = TFakeEngine::Destroyed();

    Form->OpenMessageDialogs = 1;
    Tick(5); // T = 4 passes while a question is open
    EXPECT_TRUE(record->Engine);
    Form->OpenMessageDialogs = 0;
    Tick(4); // T = 9
    EXPECT_FALSE(record->Engine);
    EXPECT_EQ(TFakeEngine::Destroyed(), destroyed + 1);
}

TEST_F(TMainFormTest, BackupsAndReserveTablesComeAtTheirSeconds)
{
    Start();
    for (int i = 0; i < 300; ++i) // a backup of an almost empty list is not worth keeping
        AddPaused(QString("http://127.0.0.1:1/other%1.bin").arg(i));
    TDownloadFileData* record = AddPaused("http://127.0.0.1:1/big.bin");
    record->Enqueue();
    Form->DownloadList()->StartNext(false);
    ASSERT_TRUE(record->Engine);
    record->Size = 20 * 1048576;
    record->DownloadedSize = 3 * 1048576;
    auto& engine = static_cast<TFakeEngine&>(*record->Engine);
    const QString listBackup = Form->DataFolder() + "lists/default.~ml";
    const QString treeBackup = Form->Nodes()->BackupFileName();
    QFile::remove(listBackup);
    QFile::remove(treeBackup);

    Tick(198);
    EXPECT_FALSE(engine.Calls.contains("Reserve"));
    Tick(1);
    EXPECT_EQ(engine.Calls.count("Reserve"), 1);
    Tick(399); // T = 598
    EXPECT_FALSE(QFile::exists(listBackup));
    EXPECT_FALSE(QFile::exists(treeBackup));
    Tick(1);
    EXPECT_TRUE(QFile::exists(listBackup));
    EXPECT_TRUE(QFile::exists(treeBackup));
    EXPECT_EQ(engine.Calls.count("Reserve"), 3); // 199, 399, 599
}

TEST_F(TMainFormTest, FirstTickClearsTheCrashMarkAndRecordsTheVersion)
{
    {
        T3RKRegistry store("Kelvane");
        store.WriteSetting("HadError", "yes");
    }
    Start();
    EXPECT_EQ(Setting("HadError"), "yes"); // the list loader reads it before the first tick
    Tick(1);
    FileWriteQueue().WaitForIdle(); // written off the event loop
    EXPECT_EQ(Setting("HadError"), "");
    EXPECT_EQ(Setting("Version"), "5.7.6.1233");
    EXPECT_EQ(Setting("ai"), "1");
    EXPECT_TRUE(Events.contains("1:kv_start"));
    EXPECT_TRUE(TNamedMutex::Exists("KelvaneAddNewUrl")) << "the browser add-ins may send links now";
}

TEST_F(TMainFormTest, PluginTimerEventsFollowTheirPhases)
{
    Start();
    Tick(23);
    QStringList fives, tens;
    for (const QString& event : Events) {
        if (event.endsWith(":kv_timer_5"))
            fives << event.section(':', 0, 0);
        if (event.endsWith(":kv_timer_10"))
            tens << event.section(':', 0, 0);
    }
    EXPECT_EQ(fives, (QStringList{"3", "8", "13", "18", "23"}));
    EXPECT_EQ(tens, (QStringList{"3", "13", "23"}));
}

// After each "kv_timer_60" the next comes (62 - W) mod 60 ticks later, W the ISO week; 0 means 60.
TEST_F(TMainFormTest, MinuteEventFollowsTheWeekNumber)
{
    const struct {
        QDate Day;
        int Week;
        int Interval;
    } cases[] = {
        {QDate(2026, 1, 8), 2, 60},
        {QDate(2026, 1, 1), 1, 1},
        {QDate(2026, 12, 24), 52, 10},
        {QDate(2026, 12, 31), 53, 9},
    };
    for (const auto& c : cases) {
        ClockTime = QDateTime(c.Day, QTime(12, 0));
        ASSERT_EQ(TMainForm::IsoWeek(c.Day), c.Week);
        Events.clear();
        Start();
        Tick(200);
        QList<int> at;
        for (const QString& event : Events)
            if (event.endsWith(":kv_timer_60"))
                at << event.section(':', 0, 0).toInt();
        ASSERT_GE(at.size(), 2) << c.Week;
        EXPECT_EQ(at[0] - 1, c.Interval) << c.Week;
        for (int i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i] - at[i - 1], c.Interval) << c.Week;
        Form.reset();
    }
}

TEST_F(TMainFormTest, DeferredRequestsAreCarriedOutByTheNextTick)
{
    Start();
    TDownloadFileData* record = AddPaused("http://127.0.0.1:1/q.bin");
    record->State = dsWaiting; // waiting without a queue run of its own
    Form->DownloadList()->InvalidateCounters();
    Form->RunQueue = true;
    Form->Options()->MaxNumberSections = 7;
    Form->SaveOptionsPending = true;
    Tick(1);
    EXPECT_EQ(Factory.Created, 1);
    EXPECT_FALSE(Form->RunQueue);
    FileWriteQueue().WaitForIdle(); // written off the event loop
    EXPECT_EQ(Setting("MaxNumberSections"), "7");

    bool ended = false;
    QObject::connect(Form.get(), &TMainForm::ProgramExit, [&] { ended = true; });
    Form->ExitRequested = true;
    Tick(1);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(Form->isVisible());
}

// Every other minute the logs nobody looks at leave memory; the log the panel shows stays whole.
TEST_F(TMainFormTest, ReleasingHiddenLogsSparesTheShownOne)
{
    T3RKRegistry("Kelvane").WriteSetting("UseLog", "1");
    Start();
    QList<TDownloadFileData*> records;
    for (int n = 0; n < 8; ++n) {
        records << AddPaused(QString("http://127.0.0.1:1/log%1.bin").arg(n));
        records.last()->Log->Add(0, lkInfo, "an old line");
        records.last()->Log->Items.back().Time = QDateTime::currentDateTime().addDays(-2);
    }
    Form->FillDownloadListViewNow();
    Form->SelectDownloadListItem(records[3]->ID);
    ASSERT_EQ(Form->Log()->ShownID(), records[3]->ID);
    Tick(59);
    EXPECT_EQ(records[0]->Log->Count(), 1);
    Tick(1);
    EXPECT_EQ(records[3]->Log->Count(), 1) << "shown in the log panel";
    EXPECT_EQ(records[0]->Log->Count(), 0);
    EXPECT_EQ(records[7]->Log->Count(), 0);
}

// A mass pause holds the queue until the stop-all command has been brought up to date once.
TEST_F(TMainFormTest, TheTickAfterAMassPauseLetsTheQueueRunThroughTheStopAllCommand)
{
    Start();
    AddPaused("http://127.0.0.1:1/held.bin");
    QAction* stopAll = Form->MainActionList()->Action("StopAllAction");
    stopAll->setEnabled(true);
    stopAll->setText("stale");
    Form->DownloadList()->QueueSuspended = true;
    Tick(1);
    EXPECT_FALSE(Form->DownloadList()->QueueSuspended);
    EXPECT_FALSE(stopAll->isEnabled());
    EXPECT_EQ(stopAll->text(), Form->InterfaceText(lsMainMenu, 11042));
}

// Without a tray to come back from, neither the close box nor minimising may hide the window.
TEST_F(TMainFormTest, WithoutATrayTheWindowIsNeverHiddenForGood)
{
    {
        T3RKRegistry store("Kelvane");
        store.WriteSetting("UseMinimizeToTrayOnClose", "1");
    }
    Start();
    ASSERT_TRUE(Form->Options()->UseMinimizeToTrayOnClose);
    ASSERT_FALSE(Form->TrayUsable());
    bool ended = false;
    QObject::connect(Form.get(), &TMainForm::ProgramExit, [&] { ended = true; });
    Form->close();
    TestEnv::Spin(20);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->isMinimized());
    Form->showNormal();
    Form->showMinimized();
    TestEnv::Spin(20);
    EXPECT_TRUE(Form->isVisible());
    Form->ExitActionExecute();
    EXPECT_TRUE(ended);
}

// With the shipped language file, no window shows a blank caption or button, and the message box takes
// its button captions from the file rather than its built-in ones.
TEST_F(TMainFormTest, WindowsShowNoEmptyTexts)
{
    Start();
    AddPaused("http://127.0.0.1:1/first.iso");
    EXPECT_EQ(EmptyTexts(Form.get()), QStringList());
    auto* view = Form->findChild<QTableView*>("ListView");
    for (int column = 0; column < view->model()->columnCount(); ++column)
        EXPECT_FALSE(view->model()->headerData(column, Qt::Horizontal).toString().trimmed().isEmpty()) << column;
    for (int id : {13011, 13012, 13013, 13014, 13089, 13090, 13201, 13202, 13203})
        EXPECT_FALSE(Form->Texts()->GetText(lsGeneralMessages, id).isEmpty()) << id;

    const char* combinations[] = {"OK", "OK CANCEL", "YES NO", "YES CANCEL", "YES NO CANCEL",
                                  "REPLACE RENAME CANCEL"};
    for (const char* buttons : combinations) {
        TMessageForm box(Form.get());
        QStringList empty;
        OnNextModal([&](QWidget* shown) {
            empty = EmptyTexts(shown);
            shown->findChild<QPushButton*>("BitBtn3")->isVisible()
                ? shown->findChild<QPushButton*>("BitBtn3")->click()
                : shown->findChild<QPushButton*>("BitBtn2")->click();
        });
        box.ShowMessage(3, "Question", "Text", 0, buttons, "OK YES REPLACE");
        EXPECT_EQ(empty, QStringList()) << buttons;
    }
    TMessageForm linkBox(Form.get());
    QStringList linkEmpty;
    QString url = "http://127.0.0.1:1/page";
    OnNextModal([&](QWidget* shown) {
        linkEmpty = EmptyTexts(shown);
        shown->findChild<QPushButton*>("BitBtn4")->click();
    });
    linkBox.AskIgnoredURL(1, "Not a file", "Text", 0, url);
    EXPECT_EQ(linkEmpty, QStringList());
}

TEST_F(TMainFormTest, AntivirusGetsTheFileAsOneArgumentInPlaceOfThePlaceholder)
{
    Start();
    TProgrammOptions& options = *Form->Options();
    options.AntivirusFileName = "/bin/true";
    options.UseAntiVirusForFollowingExtentions = true;
    options.AntiVirusForFollowingExtentions = "EXE COM DLL";
    const QString folder = Home.path() + "/files/";
    QDir().mkpath(folder);
    const QString setup = folder + "my setup;rm -rf ~.exe";
    const QString archive = folder + "archive.zip";
    TestEnv::WriteFile(setup, "x");
    TestEnv::WriteFile(archive, "x");
    const struct {
        QString Parameters;
        QString File;
        QStringList Expected; // empty: not started
    } cases[] = {
        {"--scan \"[fIlEnAmE]\" --log=scan.txt", setup, {"/bin/true", "--scan", setup, "--log=scan.txt"}},
        {"--file=[FileName] -q", setup, {"/bin/true", "--file=" + setup, "-q"}},
        {"", setup, {"/bin/true", setup}},
        {"--all", setup, {"/bin/true", setup}}, // no placeholder: the file alone
        {"--scan [FileName]", archive, {}},     // not among the extensions
        {"--scan [FileName]", folder + "missing.exe", {}},
    };
    for (const auto& c : cases) {
        Launcher.Started.clear();
        options.AntivirusFileNameParameters = c.Parameters;
        Form->CheckFileWithAntivirus(c.File);
        if (c.Expected.isEmpty())
            EXPECT_TRUE(Launcher.Started.isEmpty()) << c.Parameters.toStdString();
        else
            EXPECT_EQ(Launcher.Started, QList<QStringList>{c.Expected}) << c.Parameters.toStdString();
    }
}

TEST_F(TMainFormTest, SocketErrorsTheEnginesHandleAreDroppedAndOthersReportTheLoss)
{
    Start();
    TDownloadFileData* record = AddPaused("http://127.0.0.1:1/lost.bin");
    record->Enqueue();
    Form->DownloadList()->StartNext(false);
    ASSERT_EQ(record->State, dsDownloading);
    Form->AppException("Socket Error # 10022", true);
    EXPECT_EQ(record->State, dsDownloading);

    QList<TSeenBox> seen;
    ClickOnNextModal("BitBtn2", &seen);
    Form->AppException("Socket Error # 10055", true);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "Connection lost");
    EXPECT_EQ(seen[0].Text, Form->Texts()->GetText(lsUserMessages, 14090));
    EXPECT_EQ(record->State, dsPaused);
}

TEST_F(TMainFormTest, OfferedVersionsCompareByTheirFirstSecondAndFourthNumbers)
{
    const struct {
        const char* Offered;
        bool Newer;
    } cases[] = {
        {"5.7.6.1233", false}, {"5.7.9.1233", false}, {"5.7.6.1234", true}, {"5.8.0.0", true},
        {"6.0.0.0", true},     {"5.7.6.1232", false}, {"4.9.9.9999", false}, {" 5.7.6.1300 ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMainForm::IsNewerVersion(c.Offered, "5.7.6.1233"), c.Newer) << c.Offered;
}

TEST_F(TMainFormTest, VersionFileOffersANewerVersionAndSaysWhenThereIsNone)
{
    Start();
    const QString versionFile = Form->TempFolder() + "version.txt";
    // The older form: 3-character lines are dropped and "110" joins a line with the next one.
    TestEnv::WriteFile(versionFile, "200\r\n5.7.6.1300\r\nhttp://127.0.0.1:1/setup.bin\r\nFaster\r\n110\r\n"
                                    " lists.\r\n<5C42F775-11D7-4C16-ABFE-70711922D519>banner"
                                    "</5C42F775-11D7-4C16-ABFE-70711922D519>\r\n");
    QList<TSeenBox> seen;
    ClickOnNextModal("BitBtn3", &seen); // NO
    Form->ProcessUpdateCheckResult(true, false);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains("KV 5.7.6.1300")) << seen[0].Text.toStdString();
    EXPECT_TRUE(seen[0].Text.contains("Faster lists.")) << seen[0].Text.toStdString();
    EXPECT_FALSE(seen[0].Text.contains("banner"));
    EXPECT_EQ(Form->UpdateURL, "http://127.0.0.1:1/setup.bin");
    EXPECT_EQ(Setting("DSB"), "banner");
    EXPECT_FALSE(QFile::exists(versionFile));
    EXPECT_FALSE(Setting("LastFUDate").isEmpty());

    // Nothing newer: silent at start-up, a message for a check the user asked for.
    TestEnv::WriteFile(versionFile, "5.7.9.1233\r\nhttp://127.0.0.1:1/setup.bin\r\n");
    Form->ProcessUpdateCheckResult(true, true);
    TestEnv::WriteFile(versionFile, "5.7.9.1233\r\nhttp://127.0.0.1:1/setup.bin\r\n");
    seen.clear();
    ClickOnNextModal("BitBtn2", &seen);
    Form->ProcessUpdateCheckResult(true, false);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, "You have the newest version.");

    // No readable file: a failure message for a manual check only.
    seen.clear();
    ClickOnNextModal("BitBtn2", &seen);
    Form->ProcessUpdateCheckResult(true, false);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "Update check");
    EXPECT_EQ(Setting("inmb"), "1"); // counted once per run
}

TEST_F(TMainFormTest, FocusingARowShowsItsDownloadsLog)
{
    Start();
    AddPaused("http://127.0.0.1:1/first.iso");
    TDownloadFileData* second = AddPaused("http://127.0.0.1:1/second.zip");
    second->Log->Add(0, lkInfo, "resolving 127.0.0.1");
    Form->FillDownloadListViewNow();
    auto* view = Form->findChild<QTableView*>("ListView");
    int row = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == "second.zip")
            row = r;
    ASSERT_GE(row, 0);
    view->setCurrentIndex(view->model()->index(row, 0));
    EXPECT_EQ(Form->Log()->ShownID(), second->ID);
    auto* log = Form->findChild<QTreeWidget*>("LogListView");
    ASSERT_NE(log, nullptr);
    ASSERT_GE(log->topLevelItemCount(), 1);
    EXPECT_EQ(log->topLevelItem(log->topLevelItemCount() - 1)->text(2), "resolving 127.0.0.1");
    for (int column = 0; column < 3; ++column)
        EXPECT_FALSE(log->headerItem()->text(column).isEmpty()) << column;
    EXPECT_EQ(Form->findChild<QTabBar*>("LogTabBar")->tabText(0), "All sections");
}

TEST_F(TMainFormTest, ScreenshotAfterStartUp)
{
    Start();
    AddPaused("http://127.0.0.1:1/first.iso");
    AddPaused("http://127.0.0.1:1/second.zip");
    Form->FillDownloadListView();
    Form->resize(900, 500);
    TestEnv::Spin(50);
    auto* view = Form->findChild<QTableView*>("ListView");
    ASSERT_NE(view, nullptr);
    for (int column = 0; column < view->model()->columnCount(); ++column)
        EXPECT_FALSE(view->model()->headerData(column, Qt::Horizontal).toString().isEmpty()) << column;
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("MainForm")));
}

} // namespace

TEST_F(TMainFormTest, ExitAfterASettingsImportKeepsTheImportedValues)
{
    Start();
    Form->resize(700, 500);
    QTemporaryDir folder;
    const QString path = folder.path() + "/";
    ASSERT_TRUE(Form->ExportSettings("1100000", path));
    QByteArray kvr = TestEnv::ReadFile(path + "options.kvr");
    kvr.append("\r\n[HKEY_CURRENT_USER\\Software\\3rk\\Kelvane]\r\n\"MainFormWidth\"=\"321\"\r\n");
    TestEnv::WriteFile(path + "options.kvr", kvr);

    ASSERT_TRUE(Form->ImportSettings("1100000", path)) << Form->SettingsTransferError().toStdString();
    Form.reset();
    EXPECT_EQ(Setting("MainFormWidth"), "321");
}
