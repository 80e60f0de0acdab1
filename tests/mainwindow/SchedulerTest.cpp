// The scheduler on a driven clock: when the start and the stop fire, what they queue and pause, the
// once-options, the hint, and the prompts that follow a scheduled stop.
#include <QLocale>
#include <QPushButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"

namespace {

class SchedulerTest : public TMainFormHarness {
protected:
    // Sets the options after Start() and resets the scheduler last, so that it judges the new
    // values and carries nothing over from before.
    void StartWithSchedule(int mode, const QTime& start)
    {
        Start();
        Options().UseStartShedule = true;
        Options().SheduleMode = mode;
        Options().SheduleStartTime = start;
        Options().SheduleDays = "23456"; // Monday to Friday
        Form->ResetScheduler();
    }
    // Runs the start check once a second from `from` for `seconds` seconds; answers how often it fired.
    int StartsBetween(const QDateTime& from, int seconds)
    {
        int fired = 0;
        // Both ends are checked: 60 seconds make 61 checks, and 0 makes one.
        for (int second = 0; second <= seconds; ++second) {
            ClockTime = from.addSecs(second);
            // A fire is seen as the armed flag dropping during one check. While the flag stays
            // down, later checks in the same window add nothing.
            const bool armed = Form->StartArmed;
            Form->CheckScheduledStart();
            fired += armed && !Form->StartArmed;
        }
        return fired;
    }
};

// One moment on the clock and whether the start must fire then; the name labels a failed row.
struct TStartCase {
    const char* Name;
    int Mode;
    QDateTime Now;
    bool Fires;
};

TEST_F(SchedulerTest, TheStartFiresInItsWindowOnTheListedDays)
{
    const QTime eight(8, 0);
    // 8 January 2026 is a Thursday. The window is 20 seconds long with both ends included, so
    // 8:00:00 and 8:00:20 fire while 7:59:59 and 8:00:21 do not.
    const TStartCase cases[] = {
        {"weekday at the time", 1, QDateTime(QDate(2026, 1, 8), eight), true},
        {"weekday 20 s later", 1, QDateTime(QDate(2026, 1, 8), QTime(8, 0, 20)), true},
        {"weekday 21 s later", 1, QDateTime(QDate(2026, 1, 8), QTime(8, 0, 21)), false},
        {"weekday a second early", 1, QDateTime(QDate(2026, 1, 8), QTime(7, 59, 59)), false},
        {"Saturday", 1, QDateTime(QDate(2026, 1, 10), QTime(8, 0, 5)), false},
        {"Sunday", 1, QDateTime(QDate(2026, 1, 11), QTime(8, 0, 5)), false},
        {"daily on a Sunday", 2, QDateTime(QDate(2026, 1, 11), QTime(8, 0, 5)), true},
    };
    StartWithSchedule(1, eight);
    for (const TStartCase& c : cases) {
        Options().SheduleMode = c.Mode;
        // Without a reset for each row, a start fired by the row before could answer for this one.
        Form->ResetScheduler();
        ClockTime = c.Now;
        Form->CheckScheduledStart();
        EXPECT_EQ(Form->StartedBySchedule, c.Fires) << c.Name;
    }
}

TEST_F(SchedulerTest, AStartFiresOnceAWindowAndAgainTheNextDayAlsoJustBeforeMidnight)
{
    StartWithSchedule(2, QTime(8, 0));
    // Each run goes from 7:59:50 to 8:00:50 and so crosses the whole window. Nothing is reset
    // between the two days, so the checks themselves must arm the start again.
    EXPECT_EQ(StartsBetween(QDateTime(QDate(2026, 1, 8), QTime(7, 59, 50)), 60), 1);
    EXPECT_EQ(StartsBetween(QDateTime(QDate(2026, 1, 9), QTime(7, 59, 50)), 60), 1);

    // The window of 23:59:50 ends at midnight; the check is armed again for the next night.
    Options().SheduleStartTime = QTime(23, 59, 50);
    ClockTime = QDateTime(QDate(2026, 1, 9), QTime(23, 59, 40));
    Form->CheckScheduledStart();
    EXPECT_TRUE(Form->StartArmed);
    // This run goes from 23:59:40 to 0:00:20, from ten seconds before the window to well past
    // midnight, and must count one fire.
    EXPECT_EQ(StartsBetween(QDateTime(QDate(2026, 1, 9), QTime(23, 59, 40)), 40), 1);
    ClockTime = QDateTime(QDate(2026, 1, 10), QTime(0, 0, 5));
    Form->CheckScheduledStart();
    EXPECT_TRUE(Form->StartArmed) << "not fired after midnight, armed for the next window";
    // With 0 seconds the helper makes a single check, at 23:59:59, which lies inside the window.
    EXPECT_EQ(StartsBetween(QDateTime(QDate(2026, 1, 10), QTime(23, 59, 59)), 0), 1);

    // The reset clears the last fire, so the flag below can come only from the check at 0:00:03.
    // Counted across midnight that would be 13 seconds into the window, hence a fire.
    Form->ResetScheduler();
    ClockTime = QDateTime(QDate(2026, 1, 11), QTime(0, 0, 3));
    Form->CheckScheduledStart();
    EXPECT_FALSE(Form->StartedBySchedule) << "the window does not reach past midnight";
}

TEST_F(SchedulerTest, TheStartQueuesTheScheduledDownloadsOrAllPausedOnes)
{
    StartWithSchedule(2, QTime(8, 0));
    TDownloadFileData* scheduled = AddPaused("http://127.0.0.1:1/scheduled.bin", true);
    TDownloadFileData* other = AddPaused("http://127.0.0.1:1/other.bin");
    ASSERT_TRUE(scheduled && other);
    ClockTime = QDateTime(QDate(2026, 1, 8), QTime(8, 0, 1));
    Form->CheckScheduledStart();
    // The test asks only whether the record left the paused state, so the link need not lead to a
    // server.
    EXPECT_NE(scheduled->State, dsPaused);
    EXPECT_EQ(other->State, dsPaused);

    Options().UseSheduleForAllDownloads = true;
    Form->ResetScheduler();
    ClockTime = QDateTime(QDate(2026, 1, 9), QTime(8, 0, 1));
    Form->CheckScheduledStart();
    EXPECT_NE(other->State, dsPaused);
}

TEST_F(SchedulerTest, AOnceStartFiresOnItsDateAndSwitchesItselfOffSaved)
{
    StartWithSchedule(0, QTime(9, 30));
    Options().SheduleDate = QDate(2026, 1, 8);
    // Saved while the start is still on, so the "0" read back at the end must have been written by
    // the fire.
    Options().SaveOptions();
    // 7 January is a Wednesday, which the weekday list would allow. In mode 0 the date alone holds
    // the start back.
    ClockTime = QDateTime(QDate(2026, 1, 7), QTime(9, 30, 5));
    Form->CheckScheduledStart();
    EXPECT_FALSE(Form->StartedBySchedule) << "the day before";

    ClockTime = QDateTime(QDate(2026, 1, 8), QTime(9, 30, 5));
    Form->CheckScheduledStart();
    EXPECT_TRUE(Form->StartedBySchedule);
    EXPECT_FALSE(Options().UseStartShedule);
    EXPECT_EQ(Stored("UseStartShedule"), "0");
}

TEST_F(SchedulerTest, TheHintNamesTheNextStartAndADatePastSwitchesTheStartOff)
{
    StartWithSchedule(1, QTime(8, 0));
    // Eight o'clock has passed on Friday and the weekend is not listed, so the next start is
    // Monday the 12th.
    ClockTime = QDateTime(QDate(2026, 1, 9), QTime(20, 0)); // Friday evening
    const QString monday = QLocale::system().toString(QDate(2026, 1, 12), QLocale::ShortFormat);
    const QString hint = Form->ShedulerActionHint();
    EXPECT_TRUE(hint.contains(monday)) << hint.toStdString();
    EXPECT_TRUE(hint.startsWith(Form->InterfaceText(lsMainForm, 12041)));

    Options().SheduleMode = 0;
    Options().SheduleDate = QDate(2026, 1, 2);
    Options().SaveOptions();
    Form->ShedulerActionHint();
    EXPECT_FALSE(Options().UseStartShedule);
    EXPECT_EQ(Stored("UseStartShedule"), "1") << "the hint does not save";
    // Date and time now match the schedule, yet no start comes, because the hint has switched the
    // option off in memory.
    ClockTime = QDateTime(QDate(2026, 1, 2), QTime(8, 0, 5));
    Form->ResetScheduler();
    Form->CheckScheduledStart();
    EXPECT_FALSE(Form->StartedBySchedule);
}

TEST_F(SchedulerTest, TheStopPausesTheScheduledDownloadsAndItsShutDownRunsAfterTheSave)
{
    StartWithSchedule(2, QTime(8, 0));
    Options().UseStopShedule = true;
    Options().SheduleStopTime = QTime(18, 0);
    // A stop that is not an always-stop is used up when it fires; the stored "0" below shows that.
    Options().ShedulerAlwaysStop = false;
    Options().SheduledShutDown = true;
    // Makes the stop take the schedule mark off its downloads, seen below as Sheduled being 0.
    Options().SheduledUncheckFiles = true;
    TDownloadFileData* scheduled = AddPaused("http://127.0.0.1:1/scheduled.bin", true);
    TDownloadFileData* other = AddPaused("http://127.0.0.1:1/other.bin");
    ClockTime = QDateTime(QDate(2026, 1, 8), QTime(8, 0, 2));
    Form->CheckScheduledStart();
    // Queued by hand, this one runs without the schedule mark and so must outlive the stop.
    other->Enqueue();
    ASSERT_EQ(scheduled->State, dsDownloading);
    ASSERT_EQ(other->State, dsDownloading);

    ClockTime = QDateTime(QDate(2026, 1, 8), QTime(18, 0, 7));
    Form->CheckScheduledStop();
    EXPECT_EQ(scheduled->State, dsDownloading) << "past the 6-second window";
    // The clock is set back from 18:00:07 to 18:00:03, so the check that came too late must not
    // have used up the stop.
    ClockTime = QDateTime(QDate(2026, 1, 8), QTime(18, 0, 3));
    Form->CheckScheduledStop();
    EXPECT_EQ(scheduled->State, dsPaused);
    EXPECT_EQ(other->State, dsDownloading) << "only the scheduled ones stop without hang-up";
    EXPECT_EQ(scheduled->Sheduled, 0);
    EXPECT_FALSE(Form->StartedBySchedule);
    EXPECT_EQ(Stored("UseStopShedule"), "0");
    ASSERT_EQ(Form->PowerPrompt, 1);
    EXPECT_TRUE(Form->PowerPromptFromScheduler);

    // The stop has only left a request in PowerPrompt; the form's timer turns it into the
    // countdown notice.
    Form->TimerTimer();
    TMessageForm* notice = CountdownNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->SecondsLeft(), 10);
    notice->grab().save(ScreenshotPath("ScheduledShutDownNotice"));
    bool listWasSaved = false;
    // Looks at the list in the very moment of the power action. Looking after the loop could not
    // tell whether the save came before it.
    Power.OnAction = [&](TPowerAction) {
        listWasSaved =
            QFile(Form->DataFolder() + "lists/default.xml").size() > 0 && !Form->DownloadList()->Modified;
    };
    // Up to 13 ticks let the ten seconds run out, and the loop ends at the first action.
    for (int second = 0; second <= 12 && Power.Actions.isEmpty(); ++second)
        notice->TimerTimer();
    EXPECT_EQ(Power.Actions, QList<TPowerAction>{paPowerOff});
    EXPECT_TRUE(listWasSaved);
}

TEST_F(SchedulerTest, AnAlwaysStopComesEveryDay)
{
    Start();
    Options().UseStopShedule = true;
    Options().SheduleStopTime = QTime(23, 59, 58);
    Options().ShedulerAlwaysStop = true;
    Options().SheduledQuit = true;
    Form->ResetScheduler();
    int stops = 0;
    for (int day = 0; day < 3; ++day) {
        // The checks of a day run from 23:59:53 to 0:00:07, across the stop time and midnight.
        for (int second = -5; second < 10; ++second) {
            ClockTime = QDateTime(QDate(2026, 1, 8 + day), QTime(23, 59, 58)).addSecs(second);
            // Cleared before each check, so that a prompt is counted only for the check that
            // raised it.
            Form->QuitPrompt = false;
            Form->CheckScheduledStop();
            stops += Form->QuitPrompt;
        }
    }
    EXPECT_EQ(stops, 3);
    EXPECT_TRUE(Options().UseStopShedule);
}

} // namespace
