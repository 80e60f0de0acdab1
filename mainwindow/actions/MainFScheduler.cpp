// The scheduler: the queue starts at a set time (once on a date, on listed weekdays or daily) and stops at
// a set time, after which the computer may shut down, the line hang up or the program quit.
#include "mainwindow/MainF.h"

#include <QLocale>
#include <QTimer>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/actions/DialUpF.h"

namespace {

constexpr int StartWindowSeconds = 20;
constexpr int StopWindowSeconds = 6;
constexpr qint64 LastMsOfDay = 24 * 3600 * 1000 - 1;

// The window of a time of day ends at midnight at the latest: a start at 23:59:50 fires only until
// 23:59:59, and the next day's window comes round again.
bool InDailyWindow(const QTime& now, const QTime& start, int seconds)
{
    const qint64 from = start.msecsSinceStartOfDay();
    const qint64 to = std::min(from + seconds * 1000LL, LastMsOfDay);
    const qint64 at = now.msecsSinceStartOfDay();
    return at >= from && at <= to;
}

bool InDateWindow(const QDateTime& now, const QDateTime& start, int seconds)
{
    return start.isValid() && now >= start && now <= start.addSecs(seconds);
}

// The weekday digit of the settings: 1 Sunday to 7 Saturday.
QChar WeekdayDigit(const QDate& date)
{
    return QChar('0' + date.dayOfWeek() % 7 + 1);
}

QDateTime ScheduledDate(const TProgrammOptions& options)
{
    return QDateTime(options.SheduleDate, options.SheduleStartTime);
}

bool StartWindowOpen(const TProgrammOptions& options, const QDateTime& now)
{
    switch (options.SheduleMode) {
    case 0:
        return InDateWindow(now, ScheduledDate(options), StartWindowSeconds);
    case 1:
        return InDailyWindow(now.time(), options.SheduleStartTime, StartWindowSeconds) &&
               options.SheduleDays.contains(WeekdayDigit(now.date()));
    case 2:
        return InDailyWindow(now.time(), options.SheduleStartTime, StartWindowSeconds);
    default:
        return false;
    }
}

// The next day on which a weekday schedule fires: today while its time is still ahead, else the first of
// the next seven days that is listed, else today.
QDate NextWeekdayStart(const TProgrammOptions& options, const QDateTime& now)
{
    const QDate today = now.date();
    if (options.SheduleDays.contains(WeekdayDigit(today)) && now.time() < options.SheduleStartTime)
        return today;
    for (int ahead = 1; ahead <= 7; ++ahead)
        if (options.SheduleDays.contains(WeekdayDigit(today.addDays(ahead))))
            return today.addDays(ahead);
    return today;
}

} // namespace

void TMainForm::ResetScheduler()
{
    StartArmed = true;
    StopArmed = true;
    StartedBySchedule = false;
}

void TMainForm::CheckScheduledStart()
{
    if (!OptionsObject)
        return;
    TProgrammOptions& options = *OptionsObject;
    const QDateTime now = Now();
    if (options.UseStartShedule && StartArmed) {
        if (!StartWindowOpen(options, now))
            return;
        StartScheduledDownloads();
        // Queuing may have asked about a file clash, and anything may have happened meanwhile.
        if (Destroyed)
            return;
        if (options.SheduleMode == 0) {
            options.UseStartShedule = false;
            options.SaveOptions();
        }
    } else if (!StartArmed && !(options.UseStartShedule && StartWindowOpen(options, now))) {
        // Armed again once its window has passed, so it fires once a window, every day.
        StartArmed = true;
    }
}

void TMainForm::CheckScheduledStop()
{
    if (!OptionsObject)
        return;
    const TProgrammOptions& options = *OptionsObject;
    const bool inWindow = InDailyWindow(Now().time(), options.SheduleStopTime, StopWindowSeconds);
    if (options.UseStopShedule && StopArmed) {
        if (inWindow)
            StopScheduledDownloads();
    } else if (!StopArmed && !(options.UseStopShedule && inWindow)) {
        StopArmed = true;
    }
}

void TMainForm::StartScheduledDownloads()
{
    StartArmed = false;
    StartedBySchedule = true;
    if (List)
        List->QueueAll(!OptionsObject->UseSheduleForAllDownloads, false);
}

void TMainForm::StopScheduledDownloads()
{
    StopArmed = false;
    StartedBySchedule = false;
    if (DialUpForm && DialUpForm->isVisible())
        DialUpForm->close();
    TProgrammOptions& options = *OptionsObject;
    if (!options.ShedulerAlwaysStop) {
        options.UseStopShedule = false;
        options.SaveOptions();
    }
    if (List && List->GetInProgressCount(false) > 0) {
        QString paused;
        List->PauseAll(false, !options.SheduledHangUp, paused);
    }
    if (List && options.SheduledUncheckFiles) {
        List->ClearScheduleFlags();
        FillDownloadListView();
    }
    if (options.SheduledShutDown)
        PowerPrompt = 1;
    else if (options.SheduledHangUp)
        HangUpPrompt = true;
    else if (options.SheduledQuit)
        QuitPrompt = true;
    else
        return;
    PowerPromptFromScheduler = true;
    if (Timer && !Timer->isActive() && Parameters.StartTimer)
        Timer->start();
}

QString TMainForm::ShedulerActionHint()
{
    if (!SchedulerPluginTitle.isEmpty())
        return SchedulerPluginTitle;
    TProgrammOptions& options = *OptionsObject;
    if (!options.UseStartShedule && !options.UseStopShedule && !StartedBySchedule)
        return InterfaceText(lsMainMenu, 11045);
    const QLocale locale = QLocale::system();
    const auto timeText = [&](const QTime& time) { return locale.toString(time, QLocale::ShortFormat); };
    const auto dateText = [&](const QDate& date) { return locale.toString(date, QLocale::ShortFormat); };
    QStringList lines{InterfaceText(lsMainForm, 12041)};
    const QString startLine = InterfaceText(lsMainForm, 12043);
    const QString startTime = timeText(options.SheduleStartTime);
    const QDateTime now = Now();
    if (StartedBySchedule) {
        lines << FormatMessageText(InterfaceText(lsMainForm, 12042), startTime);
    } else if (options.UseStartShedule) {
        if (options.SheduleMode == 0 && now <= ScheduledDate(options))
            lines << FormatMessageText(startLine, startTime) + ' ' + dateText(options.SheduleDate);
        else if (options.SheduleMode == 0)
            options.UseStartShedule = false; // a date gone by: not saved, the settings page shows it off
        else if (options.SheduleMode == 1)
            lines << FormatMessageText(startLine, startTime) + ' ' + dateText(NextWeekdayStart(options, now));
        else
            lines << FormatMessageText(startLine, startTime);
    }
    if (options.UseStopShedule)
        lines << FormatMessageText(InterfaceText(lsMainForm, 12044), timeText(options.SheduleStopTime));
    if (options.SheduledShutDown)
        lines << InterfaceText(lsMainForm, 12045);
    else if (options.SheduledHangUp && options.SheduledQuit)
        lines << InterfaceText(lsMainForm, 12046);
    else if (options.SheduledHangUp)
        lines << InterfaceText(lsMainForm, 12047);
    else if (options.SheduledQuit)
        lines << InterfaceText(lsMainForm, 12048);
    return lines.join(QStringLiteral("\r\n"));
}
