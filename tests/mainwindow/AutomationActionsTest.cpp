// The main window's global switches and event sounds, driven by object name on the real window: the
// sound pacing with a player program on the PATH (and without one), the timed start on a driven clock,
// the number of downloads at once, the automatic-start switches, the size check, copy and move offered
// for finished selections, restore offered in the recycle bin, and the login autostart entry.
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/archives/ZIP.h"
#include "mainwindow/actions/AutomationActions.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/tray/EventSounds.h"
#include "platform/Autostart.h"

namespace {

// Runs the real main window in a temporary home and works its named actions, its sound queue and
// its main timer by hand. A test calls Start(), sets options or adds rows, triggers an action,
// then reads back the options, the stored settings, the row states or the commands recorded in
// Launcher. The clock, the PATH and the current folder are changed by tests, so the fixture drives
// the first and puts the other two back. An answer to a modal box has to be registered before the
// trigger that opens the box, because the trigger does not return until the box is closed.
class TAutomationActionsTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        // The lambda captures this rather than a value, so assigning ClockTime later in a test
        // moves the time the clock reports.
        Clock = [this] { return ClockTime; };
        TActionsFixture::SetUp();
        // The PATH and the current folder belong to the whole process. Without saving them here, a
        // test that changes them would affect the tests run after it.
        SavedPath = qgetenv("PATH");
        SavedFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        // Both go back before the base class cleans up, because a test may have made the temporary
        // home the current folder.
        qputenv("PATH", SavedPath);
        QDir::setCurrent(SavedFolder);
        TActionsFixture::TearDown();
    }
    // A PATH that holds only a player program named `player` (none when empty); answers its path.
    QString UsePlayer(const QString& player)
    {
        // "aplay" gives Home/bin-aplay, while an empty name gives the existing but empty folder
        // Home/bin-. The PATH is replaced and not extended, so a player installed on the machine
        // cannot be found by accident.
        const QString folder = Home.path() + "/bin-" + player;
        QDir().mkpath(folder);
        qputenv("PATH", folder.toUtf8());
        if (player.isEmpty())
            return {};
        const QString path = folder + "/" + player;
        TestEnv::WriteFile(path, "#!/bin/sh\n");
        // A lookup on the PATH passes over files that are not executable. The owner's execute bit
        // is added to the permissions already there.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    // Answers the next input dialog with this text, then runs `next` (the answer to what follows).
    static void AnswerInput(const QString& text, std::function<void()> next = {})
    {
        // The handler runs when the dialog opens, long after this function has returned, so the
        // text and the follow-up are captured by value.
        OnNextModal([text, next](QWidget* box) {
            if (auto* input = qobject_cast<QInputDialog*>(box)) {
                input->setTextValue(text);
                input->accept();
            }
            // accept() only ends the dialog's loop. A box that follows cannot open before this
            // handler returns, so registering its answer here is still in time.
            if (next)
                next();
        });
    }

    // Noon on a Thursday: half an hour later is still the same day, and a time such as 11:15 has
    // already passed.
    QDateTime ClockTime{QDate(2026, 1, 8), QTime(12, 0)};
    QByteArray SavedPath;
    QString SavedFolder;
};

// The settings' own sound files ship with the program: a new download plays the added sound as it is.
TEST_F(TAutomationActionsTest, TheDefaultSoundsAreShippedAndAnAddedDownloadPlaysOne)
{
    Start();
    const QString player = UsePlayer("aplay");
    TProgrammOptions& options = *Form->Options();
    // With sounds off by default nothing would be launched, and the wait below would fail without
    // showing why.
    ASSERT_TRUE(options.UseSounds);
    for (const QString* file :
         {&options.SndAddDownload, &options.SndFileCompleted, &options.SndAllDone, &options.SndError}) {
        const QByteArray wav = TestEnv::ReadFile(*file);
        // A WAV file has RIFF at offset 0, four bytes of length, then WAVE at offset 8. The size
        // check after it rules out a file that is little more than a header.
        EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE") << file->toStdString();
        EXPECT_GT(wav.size(), 2000) << file->toStdString();
    }
    TAddDownloadParameters parameters;
    parameters.URL = "http://127.0.0.1:1/new.zip";
    parameters.SaveDir = FilesFolder();
    // Added paused, the row has no reason to contact the address. The event under test is the
    // adding itself.
    parameters.AddPaused = true;
    List().AddDownload(parameters);
    // The sound timer is not called by hand here, unlike in the next test, so the launch comes
    // from the running event loop and has to be waited for.
    ASSERT_TRUE(WaitFor([this] { return !Launcher.Started.isEmpty(); }, 5000));
    EXPECT_EQ(Launcher.Started[0],
              QStringList({player, QFileInfo(options.SndAddDownload).absoluteFilePath()}));
}

TEST_F(TAutomationActionsTest, OneSoundPlaysForABurstOfEventsChosenByImportance)
{
    Start();
    TProgrammOptions& options = *Form->Options();
    options.UseSounds = true;
    // The index is the event number used throughout this test: 0 added, 1 file completed, 2 all
    // done, 3 error. The files list below has the same order.
    options.UsePartSounds = {true, true, true, true};
    QDir::setCurrent(Home.path());
    // Names relative to the current folder, one that would read as an option: the player gets absolute paths.
    const QStringList files = {"-added.wav", "complete.wav", "alldone.wav", "error.wav"};
    for (const QString& file : files)
        TestEnv::WriteFile(Home.path() + "/" + file, "RIFF");
    options.SndAddDownload = files[0];
    options.SndFileCompleted = files[1];
    options.SndAllDone = files[2];
    options.SndError = files[3];
    const QString player = UsePlayer("paplay");

    // One burst of events and its outcome. WatchArmed is written to the list's AnyStarted and
    // ErrorSoundOn to the switch of event 3.
    struct TCase {
        QList<int> Events;
        bool WatchArmed;
        bool ErrorSoundOn;
        int Played; // event whose file plays; -1 none
    };
    // With the watch armed the highest event number wins, whatever the order of queueing: {2, 1}
    // plays 2 and {3, 2} plays 3. Unarmed, event 1 loses its claim and {1, 0} plays 0. The choice
    // is made before the switch is looked at, so {3, 1, 0} with the error sound off ends in
    // silence and does not fall back to 1.
    const TCase cases[] = {
        {{1, 0}, false, true, 0}, // a finished download without the all-done watch: the added sound only
        {{1, 0}, true, true, 1},
        {{3, 1, 0}, true, false, -1}, // an error switched off still silences the
                                      // others
        {{3, 2}, true, true, 3},
        {{2, 1}, true, true, 2},
        {{0}, false, true, 0},
    };
    TEventSounds& sounds = *Form->EventSounds();
    for (const TCase& c : cases) {
        Launcher.Started.clear();
        // Playing a sound leaves this at 2, as asserted after the loop. Unless it is reset, the
        // next case would be held back by the pacing and play nothing.
        Form->SoundTimerTag = 0;
        List().AnyStarted = c.WatchArmed;
        options.UsePartSounds[3] = c.ErrorSoundOn;
        for (int event : c.Events)
            Form->QueueSound(event);
        EXPECT_TRUE(sounds.SoundTimer()->isActive());
        // The handler is called directly instead of waiting for the timeout. The line before has
        // shown that queueing did start the timer.
        sounds.SoundTimerTimer();
        // The -1 of a silent case must not reach files[], so it is turned into an empty list of
        // commands first.
        const QList<QStringList> expected =
            c.Played < 0 ? QList<QStringList>()
                         : QList<QStringList>{{player, Home.path() + "/" + files[c.Played]}};
        EXPECT_EQ(Launcher.Started, expected) << c.Events.size() << " events, played " << c.Played;
        // The events that lost the choice are cleared along with the one that played, otherwise
        // they would sound later as leftovers.
        for (int event = 0; event < 4; ++event)
            EXPECT_FALSE(Form->SoundPending(event));
        EXPECT_FALSE(sounds.SoundTimer()->isActive());
    }

    // Within two seconds of a sound the next waits, still pending, until the main timer has counted down.
    Launcher.Started.clear();
    // The last case has just played a sound, which sets the pause. The next steps depend on it,
    // hence an assertion that stops the test.
    ASSERT_EQ(Form->SoundTimerTag, 2);
    Form->QueueSound(0);
    sounds.SoundTimerTimer();
    EXPECT_TRUE(Launcher.Started.isEmpty());
    EXPECT_TRUE(Form->SoundPending(0));
    Form->SoundTimerTag = 0;
    sounds.SoundTimerTimer();
    EXPECT_EQ(Launcher.Started.size(), 1);

    // Without a player on the PATH nothing starts and nothing fails.
    UsePlayer(QString());
    Launcher.Started.clear();
    // The sound played just before has set the pause again. Without this reset the empty launcher
    // would prove the pacing and not the missing player.
    Form->SoundTimerTag = 0;
    Form->QueueSound(3);
    sounds.SoundTimerTimer();
    EXPECT_TRUE(Launcher.Started.isEmpty());
    // The event is dropped although nothing could play it, so it does not stay queued for a player
    // that may never come.
    EXPECT_FALSE(Form->SoundPending(3));

    // The sounds switch: nothing is queued while it is off.
    Action("UseSoundsAction")->trigger();
    EXPECT_FALSE(options.UseSounds);
    EXPECT_FALSE(Action("UseSoundsAction")->isChecked());
    Form->QueueSound(0);
    EXPECT_FALSE(Form->SoundPending(0));
}

TEST_F(TAutomationActionsTest, TheTimedStartReadsMinutesTimesAndDatesAndStartsAllWhenTheClockGetsThere)
{
    const QDateTime now(QDate(2026, 1, 8), QTime(12, 0));
    // An answer as typed and the moment it should give when read at `now`.
    struct TCase {
        const char* Answer;
        QDateTime Expected; // invalid: unreadable
    };
    // Plain digits are minutes: "30" is 1800 seconds, so 12:30. A time later than noon stays on 8
    // January, while 11:15 moves to the 9th. "12:99" has the shape of a time but no such minute
    // exists, so it counts as unreadable.
    const TCase cases[] = {
        {"30", now.addSecs(1800)},
        {"18:30", QDateTime(now.date(), QTime(18, 30))},
        {"11:15", QDateTime(now.date().addDays(1), QTime(11, 15))}, // passed today: tomorrow
        {"2026-02-01 9:05", QDateTime(QDate(2026, 2, 1), QTime(9, 5))},
        {"soon", QDateTime()},
        {"12:99", QDateTime()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TAutomationActions::ParseStartMoment(c.Answer, now), c.Expected) << c.Answer;

    Start();
    // Gives the timed start something to start. The row's state shows below whether the moment has
    // taken effect.
    TDownloadFileData* paused = Add("a.bin", dsPaused);
    QAction* action = Action("AutoStartAllOnTimeAction");
    EXPECT_FALSE(action->isChecked());
    QList<TSeenBox> seen;
    // Two boxes come in a row: the input dialog gets "later", and its follow-up then registers the
    // OK for the refusal.
    AnswerInput("later", [&seen] { ClickCaptionOnNextModal("OK", &seen); });
    action->trigger();
    ASSERT_EQ(seen.size(), 1) << "an unreadable answer is refused";
    EXPECT_EQ(seen.first().Text, Form->InterfaceText(lsUserMessages, 14242));
    EXPECT_FALSE(Form->AutoStartAllTime.isValid());

    AnswerInput("30");
    Action("AutoStartAllOnTimeAction")->trigger();
    ASSERT_EQ(Form->AutoStartAllTime, ClockTime.addSecs(1800));
    // The answer is stored as typed, next to the moment as a number. The number is checked against
    // a lower bound only, which tells a set moment from the "0" stored when it is cleared.
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("AutoStartAllDateTimeUserString"), "30");
    EXPECT_GT(T3RKRegistry("Kelvane").ReadSetting("TimeForAutoStartAllDateTime").toDouble(), 46000.0);
    EXPECT_TRUE(Action("AutoStartAllOnTimeAction")->isChecked());
    EXPECT_TRUE(Action("AutoStartAllOnTimeAction")->text().contains("12:30")) << "today: the time alone";

    // The main timer starts everything once the clock has passed the moment (after asking).
    for (int tick = 0; tick < 12; ++tick)
        Form->TimerTimer();
    EXPECT_EQ(paused->State, dsPaused);
    // The moment lies 1800 seconds ahead, so 1801 puts the clock one second past it.
    ClockTime = ClockTime.addSecs(1801);
    seen.clear();
    ClickCaptionOnNextModal("Yes", &seen);
    // The start need not come on the first tick, so up to twelve are given and the loop ends once
    // the row leaves the paused state.
    for (int tick = 0; tick < 12 && paused->State == dsPaused; ++tick)
        Form->TimerTimer();
    EXPECT_EQ(seen.size(), 1);
    EXPECT_NE(List().FindByID(paused->ID)->State, dsPaused);
    // The start is used up. If the moment stayed set, the clock would be past it on later ticks as
    // well.
    EXPECT_FALSE(Form->AutoStartAllTime.isValid());

    AnswerInput("45");
    Action("AutoStartAllOnTimeAction")->trigger();
    ASSERT_TRUE(Form->AutoStartAllTime.isValid());
    Action("AutoStartAllOnTimeAction")->trigger(); // checked: the click clears it
    EXPECT_FALSE(Form->AutoStartAllTime.isValid());
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("TimeForAutoStartAllDateTime"), "0");
}

TEST_F(TAutomationActionsTest, FewerDownloadsAtOnceSendTheLastOrdinaryOnesBackToTheQueue)
{
    Start();
    // Room for the five rows, so that they run together before the number is lowered.
    Form->Options()->MaxNumberSimultaneouslyDownloads = 5;
    QList<TDownloadFileData*> rows;
    QList<int> ids;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        rows << Add(name, dsPaused);
        ids << rows.last()->ID;
    }
    // Priority decides who keeps a place when the number falls, so the last row is set apart from
    // the four ordinary ones before the start.
    rows[4]->Priority = 1; // the last one is high priority
    List().StartDownloads(IDText(ids), false, false);
    ASSERT_EQ(List().GetActiveCount(), 5);
    QMenu* menu = Form->findChild<QMenu*>("MaxDownloadsPopupMenu");
    ASSERT_NE(menu, nullptr);
    // The menu is not opened on screen. Its handler is called by hand because it sets the check
    // mark for the current number.
    Form->AutomationCommands()->MaxDownloadsPopupMenuPopup();
    EXPECT_TRUE(menu->findChild<QAction*>("MaxDownloadsMenuItem5")->isChecked());
    menu->findChild<QAction*>("MaxDownloadsMenuItem2")->trigger();
    EXPECT_EQ(Form->Options()->MaxNumberSimultaneouslyDownloads, 2);
    // One digit per row in the order of adding, so a single comparison shows which rows kept their
    // place.
    QString states;
    for (TDownloadFileData* record : rows)
        states += QString::number(int(record->State));
    // Two places are left. Row e keeps one through its priority and row a, the first ordinary one,
    // keeps the other, both with state 3; b, c and d go to state 6.
    EXPECT_EQ(states, "36663");
    Form->AutomationCommands()->MaxDownloadsPopupMenuPopup();
    EXPECT_TRUE(menu->findChild<QAction*>("MaxDownloadsMenuItem2")->isChecked());
    EXPECT_FALSE(menu->findChild<QAction*>("MaxDownloadsMenuItem5")->isChecked());
    EXPECT_TRUE(Action("MaxNumberSimultaneouslyDownloadsAction")->toolTip().endsWith(" 2"));

    // Going from 2 to 4 opens two places, and two of the three queued rows fill them.
    menu->findChild<QAction*>("MaxDownloadsMenuItem4")->trigger();
    EXPECT_EQ(List().GetActiveCount(), 4) << "a larger number starts more from the queue";
    // Text that is not a number leaves the setting at 4.
    Form->AutomationCommands()->MaxDownloadsMenuItemClick("many");
    EXPECT_EQ(Form->Options()->MaxNumberSimultaneouslyDownloads, 4);
}

TEST_F(TAutomationActionsTest, TheAutomaticStartSwitchesAskOnceOrAlwaysAndReconnectFlips)
{
    Start();
    TProgrammOptions& options = *Form->Options();
    // Both switches start off, because it is switching on that asks the question.
    options.AutoStartAll = false;
    options.AutoStartAllOnInetFire = false;
    ClickCaptionOnNextModal(Form->InterfaceText(lsGeneralMessages, 13097)); // only next time
    Action("AutoStartAllAction")->trigger();
    EXPECT_TRUE(options.AutoStartAll);
    EXPECT_TRUE(options.AutoStartAllOnce);
    // The once-only mode shows in the caption, as the plain text followed by a note in brackets.
    // The every-time mode further down has the plain text alone.
    EXPECT_EQ(Action("AutoStartAllAction")->text(), Form->InterfaceText(lsMainMenu, 11065) + " (" +
                                                        Form->InterfaceText(lsGeneralMessages, 13099) + ")");
    EXPECT_TRUE(Action("AutoStartAllAction")->isChecked());

    ClickCaptionOnNextModal("Cancel");
    Action("AutoStartAllOnInetFireAction")->trigger();
    EXPECT_FALSE(options.AutoStartAllOnInetFire) << "cancel leaves it off";
    // Set to false first, so the true expected below can only come from switching on.
    Form->WasOfflineForAutoStart = false;
    ClickCaptionOnNextModal(Form->InterfaceText(lsGeneralMessages, 13098)); // every time
    Action("AutoStartAllOnInetFireAction")->trigger();
    EXPECT_TRUE(options.AutoStartAllOnInetFire);
    EXPECT_FALSE(options.AutoStartAllOnInetFireOnce);
    EXPECT_TRUE(Form->WasOfflineForAutoStart) << "the online check is armed again";
    EXPECT_EQ(Action("AutoStartAllOnInetFireAction")->text(), Form->InterfaceText(lsMainMenu, 11067));

    // No answer is registered for this trigger, so a question appearing here would have nobody to
    // click it.
    Action("AutoStartAllAction")->trigger(); // switching off asks nothing
    EXPECT_FALSE(options.AutoStartAll);

    // The starting value is read and not assumed. The option and the check mark must both end up
    // as its opposite.
    const bool reconnect = options.AutoReconnect;
    Action("AutoReconnectAction")->trigger();
    EXPECT_EQ(options.AutoReconnect, !reconnect);
    EXPECT_EQ(Action("AutoReconnectAction")->isChecked(), !reconnect);
}

TEST_F(TAutomationActionsTest, SizeCheckCopyMoveAndRestoreAreOfferedForTheSelectionsTheyActOn)
{
    Start();
    TDownloadFileData* unknown = Add("a.bin", dsPaused);
    TDownloadFileData* sized = Add("b.bin", dsPaused);
    // A known size is what separates this row from `unknown`; both are paused.
    sized->Size = 1000;
    TDownloadFileData* finished = Add("c.bin", dsComplete);
    TDownloadFileData* finished2 = Add("d.bin", dsComplete);
    TDownloadFileData* deleted = Add("e.bin", dsPaused, kRecycleBinNodeID);

    struct TCase {
        QList<TDownloadFileData*> Selection;
        bool SizeCheck;
        bool CopyMove;
    };
    // A single row without a size is enough for the size check, while copying and moving need the
    // whole selection finished. The mixed last row therefore offers the first and not the second.
    const TCase cases[] = {
        {{unknown}, true, false},
        {{sized}, false, false},
        {{finished, finished2}, false, true},
        {{finished, unknown}, true, false}, // one unfinished: no copying
    };
    for (const TCase& c : cases) {
        Select(c.Selection);
        EXPECT_EQ(Action("GetSizeAction")->isVisible(), c.SizeCheck);
        EXPECT_EQ(Action("GetSizeAction")->isEnabled(), c.SizeCheck);
        // The names ending in TB are separate actions for the same commands and must follow the
        // selection in the same way.
        for (const char* name :
             {"CopyFileAction", "CopyFileActionTB", "MoveFileAction", "MoveFileActionTB"}) {
            EXPECT_EQ(Action(name)->isEnabled(), c.CopyMove) << name;
            EXPECT_EQ(Action(name)->isVisible(), c.CopyMove) << name;
        }
    }
    Select({unknown, sized});
    Action("GetSizeAction")->trigger();
    EXPECT_TRUE(unknown->SizeProbe.Probe);
    EXPECT_FALSE(sized->SizeProbe.Probe) << "only the download without a size is probed";
    // The command narrows the selection to the row it acts on: two were selected and one is left.
    EXPECT_EQ(Form->SelectedDownloadIDs(), QList<int>{unknown->ID});

    Select({finished});
    EXPECT_FALSE(Action("RestoreDeletedAction")->isVisible());
    // Setting the ID alone does not refill the list, so FillDownloadListView() has to follow.
    // Restore is then visible, but disabled while no row is selected.
    Form->ShowingCategoryID = kRecycleBinNodeID;
    Form->FillDownloadListView();
    EXPECT_TRUE(Action("RestoreDeletedAction")->isVisible());
    EXPECT_FALSE(Action("RestoreDeletedAction")->isEnabled());
    Select({deleted});
    // Triggering a disabled action does nothing, so the test stops here instead of failing later
    // on the node.
    ASSERT_TRUE(Action("RestoreDeletedAction")->isEnabled());
    Action("RestoreDeletedAction")->trigger();
    EXPECT_EQ(List().FindByID(deleted->ID)->NodeID, 1);
}

TEST_F(TAutomationActionsTest, StartingWithTheDesktopSessionIsAnAutostartEntry)
{
    // A raw argument and the text it must become on the Exec line of a desktop entry.
    struct TCase {
        const char* Argument;
        const char* Exec;
    };
    // A space calls for quotes, and a percent sign is doubled because it introduces a field code.
    // Within quotes, `"` and `$` need a backslash, which the entry's own string rules double
    // again, giving two before each. An empty argument becomes a pair of quotes, or it would
    // vanish from the command line.
    const TCase cases[] = {
        {"/usr/bin/kelvane", "/usr/bin/kelvane"},
        {"/opt/my apps/kelvane", "\"/opt/my apps/kelvane\""},
        {"50%", "50%%"},
        {"a\"b$c", "\"a\\\\\"b\\\\$c\""},
        {"", "\"\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.Argument), c.Exec) << c.Argument;

    Start();
    const QString entry = AutostartEntryPath("kelvane");
    // The entry lies below the temporary home, so switching autostart on does not touch the
    // session of the user running the tests.
    EXPECT_TRUE(entry.startsWith(Home.path() + "/config/autostart/"));
    Form->SetRunAtLogon(true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides make this match a whole line and not part of a longer key or
    // value.
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=" + DesktopExecArgument(QCoreApplication::applicationFilePath()) +
                              " -autorun\n"));
    Form->SetRunAtLogon(false);
    EXPECT_FALSE(QFile::exists(entry));
    Form->SetRunAtLogon(false); // nothing to remove is no failure
}

TEST_F(TAutomationActionsTest, TheZipContentsCommandShowsAKnownDirectoryOrRestartsAZipForIt)
{
    Start();
    // Gives a row the ZIP state that a download in progress would have built up, without
    // transferring anything.
    const auto zipState = [](TDownloadFileData* record, int mode, qint64 offset, bool active) {
        record->Zip = std::make_shared<TZIP>();
        record->Zip->Mode = mode;
        record->Zip->DirectoryOffset = offset;
        record->Zip->Active = active;
    };
    // Prepare changes a fresh paused row. Caption is the number of the menu text expected while
    // the action is visible.
    struct TCase {
        const char* Name;
        std::function<void(TDownloadFileData*)> Prepare;
        bool Visible;
        bool Enabled;
        int Caption;
    };
    // A ZIP name is enough to offer the command, in either letter case, and a known directory
    // offers it even for known.bin, with its own caption. A running request or switched-off
    // handling only disables it. A pending file name, no resuming, a finished file, the recycle
    // bin or another extension hides it.
    const TCase cases[] = {
        {"plain.zip", [](TDownloadFileData*) {}, true, true, 11226},
        {"UPPER.ZIP", [](TDownloadFileData*) {}, true, true, 11226},
        {"known.bin", [&](TDownloadFileData* r) { zipState(r, TZIP::DirectoryKnown, 900, false); }, true,
         true, 11225},
        {"busy.zip", [&](TDownloadFileData* r) { zipState(r, TZIP::DirectoryRequested, 0, true); }, true,
         false, 11226},
        {"off.zip", [&](TDownloadFileData* r) { zipState(r, TZIP::Off, 0, false); }, true, false, 11226},
        {"pending.zip", [](TDownloadFileData* r) { r->PendingFileName = "x"; }, false, false, 11226},
        {"noresume.zip", [](TDownloadFileData* r) { r->ResumeMode = 1; }, false, false, 11226},
        {"done.zip", [](TDownloadFileData* r) { r->State = dsComplete; }, false, false, 11226},
        {"binned.zip", [](TDownloadFileData* r) { r->NodeID = kRecycleBinNodeID; }, false, false, 11226},
        {"plain.iso", [](TDownloadFileData*) {}, false, false, 11226},
    };
    for (const TCase& c : cases) {
        TDownloadFileData* record = Add(c.Name, dsPaused);
        // Prepared before the refill and the selection, so the actions are worked out from the
        // changed row.
        c.Prepare(record);
        Form->ShowingCategoryID = record->NodeID == kRecycleBinNodeID ? kRecycleBinNodeID : 1;
        Form->FillDownloadListView();
        Select({record});
        QAction* action = Action("ZIPPreviewAction");
        EXPECT_EQ(action->isVisible(), c.Visible) << c.Name;
        EXPECT_EQ(action->isEnabled(), c.Enabled) << c.Name;
        // Hidden actions are not held to a caption, so the number given in their rows is never
        // compared.
        if (c.Visible) {
            EXPECT_EQ(action->text(), Form->InterfaceText(lsMainMenu, c.Caption)) << c.Name;
        }
        EXPECT_EQ(Action("ZIPPreviewActionTB")->isEnabled(), c.Enabled) << c.Name;
    }
    Form->ShowingCategoryID = 1;
    Form->FillDownloadListView();

    // Little received: restarted for the directory at once; much received: only after a yes.
    TDownloadFileData* small = Add("small.zip", dsPaused);
    // 5000 bytes are given up without a question, 20000 are not. No answer is registered for this
    // first trigger.
    small->DownloadedSize = 5000;
    Select({small});
    Action("ZIPPreviewAction")->trigger();
    EXPECT_EQ(small->ZipContentsMode, 2);
    EXPECT_EQ(small->DownloadedSize, 0);

    TDownloadFileData* large = Add("large.zip", dsPaused);
    large->DownloadedSize = 20000;
    Select({large});
    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("No", &seen);
    Action("ZIPPreviewAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().Text, Form->InterfaceText(lsUserMessages, 14146));
    EXPECT_EQ(large->DownloadedSize, 20000) << "no keeps what arrived";
    // The same command on the same row, now confirmed: the 20000 bytes kept by the No are dropped
    // and the row starts again from 0.
    ClickCaptionOnNextModal("Yes");
    Action("ZIPPreviewAction")->trigger();
    EXPECT_EQ(large->ZipContentsMode, 2);
    EXPECT_EQ(large->DownloadedSize, 0);

    Select({small, large});
    EXPECT_FALSE(Action("ZIPPreviewAction")->isVisible()) << "one download at a time";
}

} // namespace
