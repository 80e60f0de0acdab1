// When the queue runs empty: the after-done prompt that follows, the once-options, the count-down notice
// and what it carries out, and the menu commands that choose the after-done action.
#include <QAction>
#include <QPushButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "mainwindow/actions/SchedulerActions.h"

namespace {

// Drives the path from an empty queue to the after-done action on the real main form.
// AllDownloadsDone() or AllDownloadsFinished() leaves a prompt on the form, and the next
// TimerTimer(), called here by hand, turns it into a count-down notice. In that notice BitBtn1
// carries the action out and BitBtn3 cancels it. The menu tests go the other way: they trigger an
// action, answer its question and read the options, the stored settings and the menu texts that
// result.
class AfterDoneTest : public TMainFormHarness {
protected:
    TSchedulerActions& Actions() { return *Form->SchedulerActions(); }
    // Ticks the action as a click would (its check flips first) and answers the question with a button.
    void Trigger(QAction* action, const QString& answerButton)
    {
        // The answer is set up before the trigger, because a modal question holds the test inside
        // trigger() until it is closed. An empty name sets up nothing, for a tick that asks no
        // question.
        if (!answerButton.isEmpty())
            ClickOnNextModal(answerButton, &Seen);
        action->trigger();
        Actions().Update();
    }
    // Collects the boxes of the whole test in the order they came, so an index counts from the
    // test's start and not from the last trigger.
    QList<TSeenBox> Seen;
};

// One row: the options to set, then the message number and the seconds the notice must show.
// AutoShutDown is 0 for none, 1 for shut down, 2 for hibernate and 3 for stand by.
struct TAfterDoneCase {
    const char* Name;
    int AutoShutDown;
    bool AutoHangUp;
    bool AutoQuit;
    int NoticeText;
    int Seconds;
};

TEST_F(AfterDoneTest, TheFirstChosenActionIsPromptedAndAOnceChoiceSwitchesItselfOff)
{
    // Rows with several options on show the order of choice: a power action goes before hanging
    // up, and hanging up before quitting. The hang-up row also has quit on, yet expects the
    // hang-up text 14063.
    const TAfterDoneCase cases[] = {
        {"shut down", 1, true, true, 14060, 55}, {"hibernate", 2, false, false, 14163, 55},
        {"stand by", 3, false, true, 14164, 55}, {"hang up", 0, true, true, 14063, 55},
        {"quit", 0, false, true, 14098, 60},
    };
    Start();
    for (const TAfterDoneCase& c : cases) {
        TProgrammOptions& options = Options();
        options.AutoShutDown = c.AutoShutDown;
        options.AutoHangUp = c.AutoHangUp;
        options.AutoQuit = c.AutoQuit;
        // All three once-options are on in each row, so an option that was not prompted would show
        // if it were switched off as well.
        options.AutoShutDownOnce = options.AutoHangUpOnce = options.AutoQuitOnce = true;
        options.BaloonTrayAllDownloadComplete = true;
        Events.clear();
        Form->AllDownloadsDone();
        EXPECT_TRUE(Raised("kv_downloadall")) << c.Name;
        EXPECT_EQ(Form->PowerPrompt, c.AutoShutDown) << c.Name;
        // Only the prompted action's once-option was used up.
        EXPECT_EQ(options.AutoShutDown, 0) << c.Name;
        // The shut-down row keeps its hang-up option, as power was prompted; in the hang-up row
        // the option was the prompted one and must now be false.
        EXPECT_EQ(options.AutoHangUp, c.AutoShutDown == 0 ? false : c.AutoHangUp) << c.Name;
        EXPECT_EQ(Stored("AutoShutDown"), "0") << c.Name;

        Form->TimerTimer();
        TMessageForm* notice = CountdownNotice();
        ASSERT_TRUE(notice) << c.Name;
        EXPECT_EQ(notice->findChild<QLabel*>("InfoLabel")->text(),
                  FormatMessageText(Form->InterfaceText(lsUserMessages, c.NoticeText), "Kelvane"))
            << c.Name;
        EXPECT_EQ(notice->SecondsLeft(), c.Seconds) << c.Name;
        // The notice has to be gone before the next row, or CountdownNotice() could find the old
        // one there.
        notice->findChild<QPushButton*>("BitBtn3")->click(); // Cancel: nothing is carried out
        EXPECT_FALSE(CountdownNotice());
    }
    EXPECT_TRUE(Power.Actions.isEmpty());
}

TEST_F(AfterDoneTest, HibernateRunsOnlyOnceTheListSettingsAndCategoriesAreSaved)
{
    Start();
    Options().AutoShutDown = 2;
    AddPaused("http://127.0.0.1:1/late.bin");
    ASSERT_TRUE(Form->DownloadList()->Modified);
    const QString listFile = Form->DataFolder() + "lists/default.xml";
    QByteArray listAtAction;
    QString settingAtAction;
    // Runs at the moment the power action is asked for, so it catches what the list file and the
    // settings store hold by then. Reading them after the click would not show that saving came
    // first.
    Power.OnAction = [&](TPowerAction) {
        listAtAction = TestEnv::ReadFile(listFile);
        settingAtAction = Stored("AutoShutDown");
    };
    Form->AllDownloadsFinished();
    Form->TimerTimer();
    TMessageForm* notice = CountdownNotice();
    ASSERT_TRUE(notice);
    notice->grab().save(ScreenshotPath("HibernateNotice"));
    // Clicking carries the action out at once instead of waiting for the count-down.
    notice->findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(Power.Actions, QList<TPowerAction>{paHibernate});
    EXPECT_TRUE(listAtAction.contains("late.bin"));
    EXPECT_EQ(settingAtAction, "2") << "not a once choice: it stays";
    EXPECT_TRUE(QFile::exists(Form->DataFolder() + "nodelist.xml"));
}

TEST_F(AfterDoneTest, AScheduledRunThatRunsEmptyBringsTheScheduledStopsPrompt)
{
    Start();
    Options().SheduledHangUp = true;
    Options().SheduledQuit = true;
    // Set by hand in place of a real scheduled start; it makes the form follow the Sheduled
    // options, and finishing clears it again.
    Form->StartedBySchedule = true;
    Form->AllDownloadsFinished();
    EXPECT_FALSE(Form->StartedBySchedule);
    EXPECT_TRUE(Form->HangUpPrompt);
    EXPECT_TRUE(Form->PowerPromptFromScheduler);
    Form->TimerTimer();
    TMessageForm* notice = CountdownNotice();
    ASSERT_TRUE(notice);
    // The scheduler's notice counts from 10 seconds, not from the 55 or 60 of the after-done
    // options.
    EXPECT_EQ(notice->SecondsLeft(), 10);
    EXPECT_EQ(notice->findChild<QLabel*>("InfoLabel")->text(), Form->InterfaceText(lsUserMessages, 14061));
    notice->findChild<QPushButton*>("BitBtn3")->click();
}

TEST_F(AfterDoneTest, HibernateChosenOnceFromTheMenu)
{
    Start();
    // Quit is on beforehand to show that choosing hibernate switches it off: the menu leaves one
    // after-done action chosen.
    Options().AutoQuit = true;
    Trigger(Actions().AutoHibernateAction, "BitBtn1"); // the default: only next time
    ASSERT_EQ(Seen.size(), 1);
    EXPECT_EQ(Seen[0].Title, Form->InterfaceText(lsGeneralMessages, 13200));
    EXPECT_EQ(Options().AutoShutDown, 2);
    EXPECT_TRUE(Options().AutoShutDownOnce);
    EXPECT_FALSE(Options().AutoQuit);
    EXPECT_EQ(Stored("AutoShutDown"), "2");
    // The parent entry carries this suffix while the choice is for one time only; unticking below
    // brings the plain text back.
    const QString suffix = " (" + Form->InterfaceText(lsGeneralMessages, 13099) + ")";
    EXPECT_TRUE(Actions().AutoShutParentAction->text().endsWith(suffix));
    EXPECT_TRUE(Actions().AutoHibernateAction->isChecked());
    EXPECT_FALSE(Actions().AutoShutDownAction->isChecked()) << "shut down is the value 1 only";

    // Unticking hibernate, asked nothing, leaves no after-done action.
    Trigger(Actions().AutoHibernateAction, "");
    EXPECT_EQ(Options().AutoShutDown, 0);
    EXPECT_FALSE(Actions().AutoShutParentAction->isChecked());
    EXPECT_EQ(Actions().AutoShutParentAction->text(), Form->InterfaceText(lsMainMenu, 11096));
}

TEST_F(AfterDoneTest, CancellingTheQuitQuestionChangesNothingButTheOnceFlag)
{
    Start();
    // The flag is on beforehand, so the cancelled question is seen to clear it although quit
    // itself was never chosen.
    Options().AutoQuitOnce = true;
    Trigger(Actions().AutoQuitAction, "BitBtn3");
    EXPECT_FALSE(Actions().AutoQuitAction->isChecked());
    EXPECT_FALSE(Options().AutoQuit);
    EXPECT_FALSE(Options().AutoQuitOnce);

    Trigger(Actions().AutoQuitAction, "BitBtn2"); // every time
    EXPECT_TRUE(Options().AutoQuit);
    EXPECT_FALSE(Options().AutoQuitOnce);
    EXPECT_EQ(Actions().AutoQuitAction->text(), Form->InterfaceText(lsMainMenu, 11078));
}

TEST_F(AfterDoneTest, WithoutDialUpTheHangUpCannotBeChosenAndTheDialActionIsOff)
{
    Start();
    Options().UseDialUp = true;
    // With this at 0 the form counts as having no dial-up, and Update() then disables the action
    // and clears the option set above.
    Actions().DialTag = 0;
    Actions().Update();
    EXPECT_FALSE(Actions().DialAction->isEnabled());
    EXPECT_FALSE(Options().UseDialUp) << "the feature switches itself off";

    // Two boxes follow from one trigger, so both answers are set up first and the action is
    // triggered directly: Trigger() prepares only one.
    ClickOnNextModal("BitBtn2", &Seen); // every time; then the notice that it cannot be done
    OnNextModal([](QWidget* box) { box->findChild<QPushButton*>("BitBtn1")->click(); }, &Seen);
    Actions().AutoHangUpAction->trigger();
    ASSERT_EQ(Seen.size(), 2);
    EXPECT_EQ(Seen[1].Text, Form->InterfaceText(lsUserMessages, 14066));
    EXPECT_FALSE(Options().AutoHangUp);
    EXPECT_FALSE(Actions().AutoHangUpAction->isChecked());
}

} // namespace
