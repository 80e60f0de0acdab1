// The main timer: every periodic job of the program, run by the seconds counter T.
#include "mainwindow/MainF.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/actions/NetworkActivity.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/plugins/PluginManager.h"
#include "mainwindow/toolbar/IndicatorPaintBox.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "mainwindow/tray/MessageF.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/NamedMutex.h"
#include "platform/Shell.h"

namespace {

// Every periodic job of the tick runs at one remainder of T; they all need the download list.
struct TPeriodicJob {
    // A job runs when T % Period equals Phase. With 60 and 58 that is at ticks 58, 118 and 178.
    int Period;
    // Must be from 0 to Period - 1; with any other value the job would never run.
    int Phase;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes as arguments.
    void (*Run)(TMainForm& form, TDownloadFileList& list);
};

const TPeriodicJob PeriodicJobs[] = {
    // While downloads run the system stays awake, and the list file's dates stay fresh.
    {60, 58,
     [](TMainForm& form, TDownloadFileList& list) {
         // This count is refreshed every fourth tick only, so it can be a few seconds old.
         if (form.ActiveCount > 0) {
             form.KeepSystemAwake();
             list.SetModified();
         }
     }},
    {600, 599,
     [](TMainForm& form, TDownloadFileList& list) {
         // Each tick of this job is also one of the last job, since 599 % 200 is 199. Jobs run in
         // table order, so this copy is written first.
         list.Save(QStringLiteral("reserve"));
         if (form.Nodes())
             form.Nodes()->SaveToFile(QStringLiteral("reserve"));
     }},
    {120, 60,
     [](TMainForm& form, TDownloadFileList& list) {
         const TDownloadFileData* shown = form.Log() ? list.FindByID(form.Log()->ShownID()) : nullptr;
         list.ReleaseHiddenLogs(shown ? shown->Log.Existing() : nullptr);
         list.RotateProgressBanners();
     }},
    {30, 1,
     [](TMainForm& form, TDownloadFileList&) {
         // Read again every 30 ticks, so a change of the setting is noticed without a restart. The
         // picture is saved earlier in the tick than this runs: a setting read at tick 1 first has
         // effect at tick 6.
         form.ExportIndicator = form.Registry()->ReadSetting(QStringLiteral("needExpIndicator")) == "1";
     }},
    {200, 199, [](TMainForm&, TDownloadFileList& list) { list.WriteReserveTables(); }},
};

} // namespace

int TMainForm::IsoWeek(const QDate& date)
{
    // Qt counts weeks by ISO 8601, from 1 to 53, so the first days of January can belong to week
    // 52 or 53. An invalid date gives 0.
    return date.weekNumber();
}

// One tick: waiting requests first, then the counter and the speed display, then the jobs that
// depend on the counter, and the questions to the user near the end. A question runs the event
// loop, so further ticks can run inside this one and the window can close. That is why flags are
// cleared before their work is done and Destroyed is tested again after the questions.
void TMainForm::TimerTimer()
{
    if (Destroyed)
        return;
    // Nothing else of the tick runs once an exit is wanted. The request is not cleared here, so a
    // later tick tries again if the window is still there.
    if (ExitRequested) {
        ExitActionExecute();
        return;
    }
    ShowPowerPrompts();
    // When both are wanted the refill comes first, and the recount keeps its flag for a later
    // tick.
    if (RefillListView) {
        RefillListView = false;
        FillDownloadListView();
    } else if (RecountCategories) {
        RecountCategories = false;
        if (TreeView)
            TreeView->CountCategoryDownloads();
    }
    // Without a list the request stays set and is carried out once there is one.
    if (RunQueue && List) {
        RunQueue = false;
        List->StartNext(false);
    }
    if (AutorunStart) {
        AutorunStart = false;
        // Started with the system: the window waits in the tray, or minimised where there is none.
        if (!TrayUsable())
            showMinimized();
    }
    // The stop-all command's update lets the queue run again once a mass pause has passed.
    if (List && List->QueueSuspended && ActionList)
        ActionList->Update(QStringLiteral("StopAllAction"));

    ++TimerTag;
    // A copy, because a tick nested in a dialog moves TimerTag on while this one still needs its
    // own number. The helper methods read TimerTag themselves.
    const int T = TimerTag;
    if (SpeedIndicator) {
        // The position wraps round at the width of the graph: with a width of 100, tick 205 writes
        // to position 5. The width must not be 0.
        SpeedIndicator->AddSample(CurrentTotalSpeed, T % SpeedIndicator->GetGraphWidth(), false);
        if (IndicatorPaintBox)
            IndicatorPaintBox->update();
        if (ExportIndicator && T % 5 == 1 && List)
            SpeedIndicator->GetPicture().save(FolderPaths.Temp + "indicator.bmp", "BMP");
    }
    if (OptionsObject && OptionsObject->IsToolbarInstalled && SpeedIndicator)
        SendSpeedToBands(CurrentTotalSpeed, SpeedIndicator->GetScale());
    UpdateToolBarPictures();
    LinkListActions->DropBasket().Feed();
    if (ParkedSocketCount > 0 && List) {
        // Cleared before the sockets are freed, so that one parked during the call is counted for
        // the next tick.
        ParkedSocketCount = 0;
        List->FreeClosedSockets();
    }
    if (T % 4 == 0 && T != LastCountTick && List) {
        LastCountTick = T;
        // CheckCategoryUpdates and the start question work with this stored number, not with a
        // fresh count.
        ActiveCount = List->GetActiveCount();
    }
    if (T % 2 == 0 && List)
        List->SaveIfModified();
    CheckScheduledStart();
    CheckScheduledStop();
    DetectUserActivity();
    CarryOutRequests();
    // Set on every tick, so a different interval set elsewhere lasts for one tick at most. From
    // here on a tick is a second, which is what lets the periods above be read as seconds.
    Timer->setInterval(1000);
    RunPeriodicJobs();
    if (TemporaryStartHold > 0)
        --TemporaryStartHold;
    RaisePluginTimerEvents();
    SendStatisticsStep();
    CheckNews();
    if (T == 1)
        FirstTick();
    // The first tick's notices let the window close meanwhile.
    if (Destroyed)
        return;
    if (SoundTimerTag > 0)
        --SoundTimerTag;
    RunCategoryTriggers();
    AskStartWhenOnline();
    AskStartAtTime();
    // An open question may belong to an engine: none is freed under it.
    if (Destroyed)
        return;
    if (T % 5 == 4 && OpenMessageDialogs == 0 && List)
        List->FreeIdleEngines();
    StepLogView(70);
}

// Turns the waiting power, hang-up and quit requests into countdown messages, all in one window
// made at first use. A power action goes before a hang-up and takes a waiting quit prompt with it.
// What the scheduler asked for gets a countdown of 10, the rest 55 or 60.
void TMainForm::ShowPowerPrompts()
{
    if (PowerPrompt <= 0 && !HangUpPrompt && !QuitPrompt)
        return;
    if (!TimerMessageForm)
        TimerMessageForm = std::make_unique<TMessageForm>();
    const QString title = InterfaceText(lsUserMessages, 14058);
    if (PowerPrompt > 0) {
        const int prompt = PowerPrompt;
        PowerPrompt = 0;
        // The scheduler's request is a shut-down whatever the number says. Otherwise 2 hibernates,
        // 3 stands by and any other positive number shuts down.
        if (PowerPromptFromScheduler)
            TimerMessageForm->ShowCountdownAction(2, title, InterfaceText(lsUserMessages, 14059), 10,
                                                  caShutDown);
        else if (prompt == 2)
            TimerMessageForm->ShowCountdownAction(2, title, InterfaceText(lsUserMessages, 14163), 55,
                                                  caHibernate);
        else if (prompt == 3)
            TimerMessageForm->ShowCountdownAction(2, title, InterfaceText(lsUserMessages, 14164), 55,
                                                  caStandBy);
        else
            TimerMessageForm->ShowCountdownAction(2, title, InterfaceText(lsUserMessages, 14060), 55,
                                                  caShutDown);
        PowerPromptFromScheduler = false;
        QuitPrompt = false;
    } else if (HangUpPrompt) {
        HangUpPrompt = false;
        // Whether the program also exits after hanging up comes from separate options for the
        // scheduler and for the automatic case.
        const bool quit = PowerPromptFromScheduler ? OptionsObject->SheduledQuit : OptionsObject->AutoQuit;
        const int text = PowerPromptFromScheduler ? (quit ? 14061 : 14062) : 14063;
        TimerMessageForm->ShowCountdownAction(2, title, InterfaceText(lsUserMessages, text),
                                              PowerPromptFromScheduler ? 10 : 55,
                                              quit ? caHangUpAndExit : caHangUp);
    }
    if (QuitPrompt) {
        QuitPrompt = false;
        const int text = PowerPromptFromScheduler ? 14065 : 14098;
        TimerMessageForm->ShowCountdownAction(
            2, InterfaceText(lsUserMessages, 14064) + ' ' + ApplicationTitle,
            FormatMessageText(InterfaceText(lsUserMessages, text), ApplicationTitle),
            PowerPromptFromScheduler ? 10 : 60, caExit);
        PowerPromptFromScheduler = false;
    }
}

// The smart speed mode limits the speed while the user is busy at the computer.
void TMainForm::DetectUserActivity()
{
    // Cleared first, so that no program name of an earlier tick stays when the mode is off or
    // nothing is found.
    ActiveProgramName.clear();
    if (!OptionsObject || OptionsObject->SpeedMode != 3)
        return;
    // During the hold nothing is measured and UserActive stays as it was, which keeps the speed
    // limit from switching on and off with every pause of the user.
    if (ActivityHold > 0) {
        --ActivityHold;
        ActiveProgramName = QStringLiteral("iexplore.exe");
        return;
    }
    // Without SmartType the network activity of the listed programs decides; with it, the mouse
    // and the system's idle time.
    if (!OptionsObject->SmartType) {
        UserActive = NetworkActivityOf(OptionsObject->SmartPrograms, ActiveProgramName);
        return;
    }
    const QPoint cursor = QCursor::pos();
    const int sum = cursor.x() + cursor.y();
    // The sum alone can miss a move: from (100, 200) to (150, 150) it stays 300. The idle time
    // covers that, since any input within the last 20 seconds counts as activity too.
    if (sum != CursorSum || GetIdleMilliseconds() < 20000) {
        UserActive = true;
        // Activity seen at tick 100 holds through ticks 101 to 130; the next measurement is at
        // tick 131.
        ActivityHold = 30;
        CursorSum = sum;
    } else {
        UserActive = false;
    }
}

// Carries out what other code has asked for by setting a flag or a text. Each request is taken and
// cleared before the work, so one that arrives during the work is kept for the next tick.
void TMainForm::CarryOutRequests()
{
    if (SaveOptionsPending) {
        SaveOptionsPending = false;
        OptionsObject->SaveOptionsLater();
    }
    if (FreeDropBasket) {
        FreeDropBasket = false;
        LinkListActions->DropBasket().FreeRetired();
    }
    if (!ClipboardText.isEmpty()) {
        const QString text = ClipboardText;
        ClipboardText.clear();
        ParseUrlListText(text);
    }
    // Without a list the IDs are kept. The list of IDs and the choice about files belong together
    // and are taken and cleared together.
    if (!PendingDeleteIDs.isEmpty() && List) {
        // As the delete command does: running downloads stop first, and "with file" takes the files too.
        const QString ids = PendingDeleteIDs;
        const bool withFiles = PendingDeleteFiles;
        PendingDeleteIDs.clear();
        PendingDeleteFiles = false;
        List->DeleteDownloads(ids, false, withFiles);
        FillDownloadListView();
    }
}

void TMainForm::RunPeriodicJobs()
{
    // Jobs that fall due while there is no list are not made up for; they wait for their next
    // turn.
    if (!List)
        return;
    for (const TPeriodicJob& job : PeriodicJobs)
        if (TimerTag % job.Period == job.Phase)
            job.Run(*this, *List);
}

void TMainForm::RaisePluginTimerEvents()
{
    const int T = TimerTag;
    // Both events come together at ticks 3, 13 and 23; at 8, 18 and 28 only this one does.
    if (T % 5 == 3)
        BroadcastPluginEvent(QStringLiteral("kv_timer_5"), QString());
    if (T % 10 == 3)
        BroadcastPluginEvent(QStringLiteral("kv_timer_10"), QString());
    // Tick 1 is left out because its phase is not set yet: FirstTick works it out later in that
    // same tick.
    if (T != 1 && T % 60 == Timer60Phase) {
        BroadcastPluginEvent(QStringLiteral("kv_timer_60"), QString());
        // The phase moves on after every event and depends on the week. At tick 53 in week 10 it
        // becomes (53 - 10 + 62) % 60 = 45, so the next event comes at tick 105.
        Timer60Phase = ((T - IsoWeek(Now().date()) + 62) % 60 + 60) % 60;
    }
}

// The start-up work that needs the window up and the list present. Settings are collected in one
// list and written together, then notices are shown, and only then are the downloads started or
// stopped and the plugins told of the start.
void TMainForm::FirstTick()
{
    if (PortableMode && PortableRoot != KVDLast) {
        // An empty last root means that none has been noted yet, so there is nothing to write
        // again. Only a real change of folder marks list, nodes and options for saving.
        if (!KVDLast.isEmpty()) {
            List->SetModified();
            if (NodeList)
                NodeList->SaveToFile();
            // This tick has already carried out its requests, so the options are saved on the next
            // one.
            SaveOptionsPending = true;
        }
        KVDLast = PortableRoot;
    }
    // While it exists the browser add-ins know that the program takes links; it goes with the window.
    AddNewUrlMutex = std::make_unique<TNamedMutex>();
    AddNewUrlMutex->Create(QStringLiteral("KelvaneAddNewUrl"), true);
    // In week 10 this gives (1 - 10 + 62) % 60 = 53, so the first event comes at tick 53.
    Timer60Phase = ((1 - IsoWeek(Now().date()) + 62) % 60 + 60) % 60;
    // Written in one replace, off the event loop: downloads may already be running.
    QList<QPair<QString, QString>> values = {{QStringLiteral("HadError"), QString()}};
    EnableTrayCompleteHintOnce();
    if (!PortableMode) {
        // No browser window of the old browser exists here to report its helper's work.
        values += {{QStringLiteral("IEHlpWorkDll"), QString()}, {QStringLiteral("IEBarHandle"), QString()}};
    }
    // Has to come before the write, because it adds its own values to the list.
    const QStringList toTell = FirstRunOfVersion(values);
    SettingsStore->WriteSettingsLater(values);
    // Told once the values are on their way: a notice waits for the user while further ticks run.
    TellPluginsReinstalled(toTell);
    if (Destroyed)
        return;
    const QString first = Argument(0);
    // The command line wins over the option: "-stopall" prevents the automatic start, and
    // "-startall" starts even with the option off.
    if ((OptionsObject->AutoStartAll && first != QLatin1String("-stopall")) ||
        first == QLatin1String("-startall")) {
        StartAllAction();
        // Clears the option if it was meant for one time only, so the next run does not start
        // everything again.
        ClearOnceOption(OptionsObject->AutoStartAllOnce, OptionsObject->AutoStartAll);
    } else if (first == QLatin1String("-stopall")) {
        StopAllAction();
    }
    // The desktop opens a video with this program while it was not running.
    if (first == QLatin1String("-playflv") && QFileInfo(Argument(1)).isFile())
        PlayFlvFile(Argument(1), QString());
    CheckCategoryUpdates(1);
    BroadcastPluginEvent(QStringLiteral("kv_start"), QString());
}

// Does the work due once per version and returns the plugins to tell the user about. It counts as
// done when the "ai" mark is set and the stored version equals this one. New settings are only
// added to values; the caller writes them.
QStringList TMainForm::FirstRunOfVersion(QList<QPair<QString, QString>>& values)
{
    if (!SettingsStore->ReadSetting(QStringLiteral("ai")).isEmpty() &&
        SettingsStore->ReadSetting(QStringLiteral("Version")) == VersionText)
        return {};
    values.append({QStringLiteral("ai"), QStringLiteral("1")});
    if (!PortableMode)
        SetRunAtLogon(OptionsObject->LaunchOnStartup);
    values.append({QStringLiteral("Version"), VersionText});
    if (!PortableMode) {
        values.append({QStringLiteral("ExeFile"), QCoreApplication::applicationFilePath()});
        // Only filled when empty, so a path stored earlier is kept, while the program file's path
        // is renewed with each version.
        if (SettingsStore->ReadSetting(QStringLiteral("InstallPath")).isEmpty())
            values.append({QStringLiteral("InstallPath"), QCoreApplication::applicationDirPath()});
        AddIEContextMenuEntries(true);
    }
    // Whoever has the completion window off gets the tray balloon instead, once. The mark keeps a
    // later version from switching the balloon on again after the user has turned it off.
    if (!OptionsObject->ShowDownloadCompleteDialog &&
        SettingsStore->ReadSetting(QStringLiteral("AlreadyCheckedBTrayDComplete")).isEmpty()) {
        OptionsObject->BaloonTrayDownloadComplete = true;
        values.append({QStringLiteral("AlreadyCheckedBTrayDComplete"), QStringLiteral("1")});
        SaveOptionsPending = true;
    }
    // A portable program leaves the browsers as they are, as its settings page does.
    if (PortableMode)
        return {};
    RefreshPluginCopies();
    return ReinstallChangedPlugins(values);
}

// Both flags are references into the options, so clearing them here changes the options, which are
// saved at once. Returns false, with nothing changed, when the option is not limited to one time.
bool TMainForm::ClearOnceOption(bool& once, bool& option)
{
    if (!once)
        return false;
    once = false;
    option = false;
    OptionsObject->SaveOptions();
    return true;
}

// Tells the categories what has happened: 0 is the regular check, 2 the first running download
// after none, 3 the connection coming back. FirstTick sends 1 for the start of the program.
void TMainForm::RunCategoryTriggers()
{
    const int T = TimerTag;
    if (T % 20 == 10) {
        CheckCategoryUpdates(0);
        // Nested because every such tick also fits the outer test: categories are checked at ticks
        // 10, 30, 50 and 70, the connection at 10, 70 and 130.
        if (T % 60 == 10) {
            const bool ready = IsConnectionReady();
            // Only the change from offline to online counts; a connection that stays up triggers
            // nothing more.
            if (ready && WasOffline) {
                WasOffline = false;
                CheckCategoryUpdates(3);
            } else if (!ready) {
                WasOffline = true;
            }
        }
    }
    // Works once for each change from no downloads to some. The count is taken every fourth tick,
    // so a gap between two counts goes unnoticed.
    if (WasIdleNoDownloads && ActiveCount > 0) {
        WasIdleNoDownloads = false;
        CheckCategoryUpdates(2);
    } else if (ActiveCount == 0) {
        WasIdleNoDownloads = true;
    }
}

void TMainForm::AskStartWhenOnline()
{
    // Looks at ticks 10, 40, 70 and so on. A set start time comes first: while it is waiting, this
    // question is not asked.
    if (TimerTag % 30 != 10 || !OptionsObject->AutoStartAllOnInetFire || ActiveCount != 0 ||
        AutoStartAllTime.isValid() || !List)
        return;
    if (!IsConnectionReady()) {
        WasOfflineForAutoStart = true;
        return;
    }
    if (WasOfflineForAutoStart && List->GetPausedCount() > 0) {
        const int answer = ShowMessageDialog({.Kind = mkQuestion,
                                              .Title = InterfaceText(lsGeneralMessages, 13054),
                                              .Text = InterfaceText(lsUserMessages, 14243),
                                              .Seconds = 10,
                                              .Buttons = "YES NO",
                                              .DefaultButton = "YES"});
        if (Destroyed)
            return;
        if (answer == mrYes) {
            // Set only around the call, so that the start can be told from one by the user.
            StartedByProgram = true;
            StartAllAction();
            StartedByProgram = false;
            ClearOnceOption(OptionsObject->AutoStartAllOnInetFireOnce, OptionsObject->AutoStartAllOnInetFire);
            return;
        }
    }
    // Also reached when the user declines or nothing is paused: a one-time option is used up by
    // the connection coming back, not by the answer.
    if (WasOfflineForAutoStart)
        ClearOnceOption(OptionsObject->AutoStartAllOnInetFireOnce, OptionsObject->AutoStartAllOnInetFire);
    WasOfflineForAutoStart = false;
}

void TMainForm::AskStartAtTime()
{
    // Checked every tenth tick, so the start can come up to about ten seconds after the set time.
    if (TimerTag % 10 != 1 || !AutoStartAllTime.isValid() || Now() <= AutoStartAllTime || !List)
        return;
    // The time is kept for the message and cleared before the question opens; otherwise ticks
    // running behind the question would ask it again.
    const QDateTime due = AutoStartAllTime;
    // With the time cleared, this flag is what keeps AskStartWhenOnline from putting its own
    // question over this one.
    WasOfflineForAutoStart = false;
    AutoStartAllTime = QDateTime();
    if (List->GetPausedCount() > 0) {
        const QString text = FormatMessageText(InterfaceText(lsUserMessages, 14244),
                                               QLocale::system().toString(due.time(), QLocale::ShortFormat));
        const int answer = ShowMessageDialog({.Kind = mkQuestion,
                                              .Title = InterfaceText(lsGeneralMessages, 13054),
                                              .Text = text,
                                              .Seconds = 10,
                                              .Buttons = "YES NO",
                                              .DefaultButton = "YES"});
        if (Destroyed)
            return;
        if (answer == mrYes) {
            StartedByProgram = true;
            StartAllAction();
            StartedByProgram = false;
        }
    }
    // From here on AskStartWhenOnline may ask at its next check with a ready connection, without
    // an offline spell in between.
    WasOfflineForAutoStart = true;
}

bool TMainForm::NetworkActivityOf(const QString& programs, QString& activeProgram)
{
    // Made at first use, so nothing is set up for users who never choose this kind of detection,
    // and then kept for the later ticks.
    if (!NetworkCheck)
        NetworkCheck = std::make_unique<TNetworkActivity>();
    return NetworkCheck->IsActive(programs, activeProgram);
}
