// The scheduler page: what it shows of the stored schedule, the two checks on storing, the times reaching
// the main window's scheduler, and the advanced scheduler's button without its plug-in.
#include <QDateEdit>
#include <QListWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "MainWindowPageFixture.h"

namespace {

// Page number handed to Dialog->Run, so each test opens the dialog directly on this page.
const int SchedulerPage = 11;

class TOptionsSchedulerPageTest : public TMainWindowPageFixture {
protected:
    // Finds the list by object name on each call, so call it from inside a Run callback, while the
    // dialog exists.
    QListWidget* Days() const { return Dialog->Control<QListWidget>("DayShRxCheckListBox"); }
    // Turns the check marks into one string in row order, '1' for a ticked row and '0' for the
    // rest, so one comparison covers the whole week. With only the first and seventh rows ticked
    // it gives "1000001".
    QString Ticked() const
    {
        QString ticked;
        for (int i = 0; i < Days()->count(); ++i)
            ticked += Days()->item(i)->checkState() == Qt::Checked ? '1' : '0';
        return ticked;
    }
};

TEST_F(TOptionsSchedulerPageTest, TheStoredScheduleIsShownAndHangingUpStaysOffWithoutDialUp)
{
    Options().UseStartShedule = true;
    // Mode 1 is the weekday mode: the list of days shows and the date picker is hidden.
    Options().SheduleMode = 1;
    // The digits are day numbers counted from 1, so "17" ticks rows 0 and 6.
    Options().SheduleDays = "17";
    Options().SheduledHangUp = true;
    Dialog->Run(
        SchedulerPage,
        [&] {
            EXPECT_EQ(Ticked(), "1000001");
            EXPECT_TRUE(Days()->isVisible());
            EXPECT_FALSE(Dialog->Control<QDateEdit>("DateShPicker")->isVisible());
            EXPECT_FALSE(Dialog->Box("HangUpShCheckBox")->isEnabled());
            EXPECT_FALSE(Dialog->Box("HangUpShCheckBox")->isChecked());
            EXPECT_TRUE(Dialog->Box("QuitShCheckBox")->isEnabled());
            // The end actions depend on the start and the stop together. First only the stop is
            // left on, which keeps the quit box enabled; then both are off, which disables it.
            Dialog->SetBox("StartShCheckBox", false);
            Dialog->SetBox("StopShCheckBox", true);
            EXPECT_FALSE(Dialog->Box("HangUpShCheckBox")->isEnabled());
            EXPECT_TRUE(Dialog->Box("QuitShCheckBox")->isEnabled()) << "the stop alone keeps them";
            Dialog->SetBox("StopShCheckBox", false);
            EXPECT_FALSE(Dialog->Box("QuitShCheckBox")->isEnabled());
        },
        "OptionsSchedulerPage");
    // The page showed the hang-up box unticked although true was stored, and storing the dialog
    // wrote that state back.
    EXPECT_FALSE(Options().SheduledHangUp);
}

TEST_F(TOptionsSchedulerPageTest, WeekdaysWithoutADaySwitchTheStartOffQuietly)
{
    Options().UseStartShedule = true;
    Options().SheduleMode = 1;
    // Five days are ticked when the page opens, so the empty selection comes from the callback and
    // not from the stored schedule.
    Options().SheduleDays = "23456";
    EXPECT_EQ(Dialog->Run(SchedulerPage,
                          [&] {
                              for (int i = 0; i < Days()->count(); ++i)
                                  Days()->item(i)->setCheckState(Qt::Unchecked);
                          }),
              1);
    // The dialog is accepted with result 1, yet the start is stored as off, because a weekly start
    // without a day could never come due.
    EXPECT_EQ(Dialog->Stored("UseStartShedule"), "0");
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(TOptionsSchedulerPageTest, AOneTimeStartInThePastIsRefused)
{
    // Date and time are taken from one moment, so the test also holds just after midnight: at
    // 00:00:30 the past start is 23:59:30 of the day before.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    Options().UseStartShedule = true;
    Options().SheduleMode = 0;
    EXPECT_EQ(Dialog->Run(SchedulerPage,
                          [&] {
                              Dialog->Control<QDateEdit>("DateShPicker")->setDate(past.date());
                              Dialog->Control<QTimeEdit>("TimeStartShPicker")->setTime(past.time());
                              // Prepared before the callback returns, because the refusal appears
                              // only when the page is stored afterwards.
                              AnswerMessage();
                          }),
              0);
    // An assertion that ends the test, since the next check reads Messages[0].
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].Text.contains(QLocale().toString(past.time(), QLocale::ShortFormat)))
        << Messages[0].Text.toStdString();
    // The refusal keeps the dialog from being accepted and also leaves the start switched off,
    // both in the options and in the store.
    EXPECT_FALSE(Options().UseStartShedule);
    EXPECT_EQ(Dialog->Stored("UseStartShedule"), "0");

    // A stored start days ago is shown on its own date, not moved to today.
    const QDate daysAgo = QDate::currentDate().addDays(-3);
    // The refusal above switched the start off, so it has to be turned on again for the second
    // round.
    Options().UseStartShedule = true;
    Options().SheduleDate = daysAgo;
    Messages.clear();
    // No picker is touched here. A date three days back is past at whatever time of day, so the
    // stored date alone brings the message.
    EXPECT_EQ(Dialog->Run(SchedulerPage,
                          [&] {
                              EXPECT_EQ(Dialog->Control<QDateEdit>("DateShPicker")->date(), daysAgo);
                              AnswerMessage();
                          }),
              0);
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Options().SheduleDate, daysAgo);
}

TEST_F(TOptionsSchedulerPageTest, TheTimesSetReachTheScheduler)
{
    Options().UseStartShedule = false;
    // Cleared first, so that finding it true after Run shows that storing the dialog armed the
    // start.
    Form->StartArmed = false;
    Dialog->Run(SchedulerPage, [&] {
        Dialog->SetBox("StartShCheckBox", true);
        Dialog->List("ShedulerWhenComboBox")->setCurrentIndex(2);
        Dialog->Control<QTimeEdit>("TimeStartShPicker")->setTime(QTime(21, 30));
        Dialog->SetBox("StopShCheckBox", true);
        Dialog->Control<QTimeEdit>("TimeStopShPicker")->setTime(QTime(6, 15));
    });
    EXPECT_EQ(Dialog->Stored("SheduleMode"), "2");
    EXPECT_EQ(Options().SheduleStopTime, QTime(6, 15));
    EXPECT_TRUE(Form->StartArmed) << "the schedule is armed again";
    EXPECT_TRUE(Form->MainTimer()->isActive());
    Form->MainTimer()->stop(); // the test drives the checks itself
    // Ten seconds before the start time the check must do nothing; at 21:30:05, five seconds after
    // it, the same check must start. Only the time of the test's clock changes, the date stays.
    ClockTime = QDateTime(ClockTime.date(), QTime(21, 29, 50));
    Form->CheckScheduledStart();
    EXPECT_FALSE(Form->StartedBySchedule);
    ClockTime = QDateTime(ClockTime.date(), QTime(21, 30, 5));
    Form->CheckScheduledStart();
    EXPECT_TRUE(Form->StartedBySchedule);
}

TEST_F(TOptionsSchedulerPageTest, TheAdvancedSchedulerWithoutItsPlugInOffersTheWebSite)
{
    Dialog->Run(SchedulerPage, [&] {
        // The answer is prepared before the click, because the click brings up the message and
        // goes on only once it is answered.
        AnswerMessage(Language()->GetText(lsGeneralMessages, 13012));
        Dialog->Control<QPushButton>("AdvSchedulerBitBtn")->click();
    });
    ASSERT_EQ(Messages.size(), 1);
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(Launcher.Opened[0].path(), "/kv");
}

} // namespace
