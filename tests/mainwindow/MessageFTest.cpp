// The program's message box driven as a user would: the buttons each word combination shows, the answers
// of every button, Esc and the count-down, the check-box variants, the count-down notice and the link
// question.
#include "mainwindow/tray/MessageF.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "platform/RecordingShellLauncher.h"
#include "support/TestEnv.h"

namespace {

// Drives the message box from inside and reads back its answers. For a blocking call, a test first
// hands OnNextModal a function that clicks, ticks or presses Esc in the open box; it has to be
// registered before the call, which returns only once the box is answered. Boxes shown without
// blocking are worked on directly afterwards. Count-downs advance by calling TimerTimer, so no
// test waits for real seconds. Settings go to a temporary home, and links opened in the browser
// end up in the launcher's list.
QString Setting(const QString& name)
{
    T3RKRegistry store("Kelvane");
    return store.ReadSetting(name);
}

// Gives "name=caption" for each visible button. The expected lists are compared in order, so they
// depend on the order VisibleButtons returns.
QStringList ShownNames(QWidget* box)
{
    QStringList names;
    for (QPushButton* button : VisibleButtons(box))
        names << button->objectName() + "=" + button->text();
    return names;
}

void PressEscape(QWidget* box)
{
    // Sent straight to the box, so it needs no keyboard focus and has been handled when the call
    // returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

class TMessageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test's body, so no test runs with settings outside
        // the temporary home.
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
    }
    // The handler is static and outlives the form. The one set below refers to a local list of its
    // test, so it must be removed before that list is gone.
    void TearDown() override { TMessageForm::SetActionHandler({}); }

    QTemporaryDir Home;
    TRecordingShellLauncher Launcher;
};

TEST_F(TMessageFormTest, EachButtonCombinationShowsItsButtonsAndAnswers)
{
    const struct {
        const char* Buttons;
        const char* Default;
        const char* Click;
        QStringList Shown;
        // The answers are 1 for OK, 2 for Cancel or closing, 6 for Yes or Replace and 7 for
        // Rename. OK alone sits on BitBtn2 but moves to BitBtn1 when CANCEL joins it. NO and
        // CANCEL share BitBtn3, so "YES NO CANCEL" shows only Yes and Cancel.
        int Result;
    } cases[] = {
        {"OK", "OK", "BitBtn2", {"BitBtn2=Ok"}, 1},
        {"OK CANCEL", "OK", "BitBtn1", {"BitBtn1=Ok", "BitBtn3=Cancel"}, 1},
        {"OK CANCEL", "OK", "BitBtn3", {"BitBtn1=Ok", "BitBtn3=Cancel"}, 2},
        {"YES NO", "YES", "BitBtn1", {"BitBtn1=Yes", "BitBtn3=No"}, 6},
        {"YES NO", "YES", "BitBtn3", {"BitBtn1=Yes", "BitBtn3=No"}, 2}, // a click on NO closes
        {"YES CANCEL", "CANCEL", "BitBtn3", {"BitBtn1=Yes", "BitBtn3=Cancel"}, 2},
        {"YES NO CANCEL", "YES", "BitBtn3", {"BitBtn1=Yes", "BitBtn3=Cancel"}, 2},
        {"REPLACE RENAME CANCEL", "RENAME", "BitBtn1", {"BitBtn1=Replace", "BitBtn2=Rename", "BitBtn3=Cancel"}, 6},
        {"REPLACE RENAME CANCEL", "RENAME", "BitBtn2", {"BitBtn1=Replace", "BitBtn2=Rename", "BitBtn3=Cancel"}, 7},
        {"REPLACE RENAME CANCEL", "RENAME", "BitBtn3", {"BitBtn1=Replace", "BitBtn2=Rename", "BitBtn3=Cancel"}, 2},
    };
    for (const auto& c : cases) {
        const QString label = QString("%1 / %2").arg(c.Buttons, c.Click);
        TMessageForm form;
        QStringList shown;
        int width = 0;
        QString focused;
        OnNextModal([&](QWidget* box) {
            // What the open box shows is noted before the click that closes it, and compared once
            // ShowMessage has returned.
            shown = ShownNames(box);
            width = box->findChild<QPushButton*>("BitBtn1")->width();
            focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
            box->findChild<QPushButton*>(c.Click)->click();
        });
        EXPECT_EQ(form.ShowMessage(3, "Title", "Text", 0, c.Buttons, c.Default), c.Result) << label.toStdString();
        EXPECT_EQ(shown, c.Shown) << label.toStdString();
        // Buttons are 145 wide when REPLACE is among the words and 100 otherwise. BitBtn1 is
        // measured even for "OK", where it is hidden.
        EXPECT_EQ(width, QString(c.Buttons).contains("REPLACE") ? 145 : 100) << label.toStdString();
        EXPECT_EQ(form.windowTitle(), "Title");
        // The focus must start on the button that carries the default word: Rename on BitBtn2,
        // Cancel on BitBtn3, a lone OK on BitBtn2, and the rest on BitBtn1, such as OK in "OK
        // CANCEL".
        const char* defaultName = QString(c.Default) == "RENAME" ? "BitBtn2"
                                  : QString(c.Default) == "CANCEL" ? "BitBtn3"
                                  : QString(c.Buttons) == "OK"    ? "BitBtn2"
                                                                   : "BitBtn1";
        EXPECT_EQ(focused, defaultName) << label.toStdString();
    }
}

// The button that has the focus, the one Enter presses, shows its caption in bold.
TEST_F(TMessageFormTest, TheFocusedButtonIsBold)
{
    TMessageForm form;
    // Each flag starts as the opposite of what is expected, so the test fails if the function
    // below never runs.
    bool defaultBold = false, otherBold = true, movedBold = false, leftBold = true;
    OnNextModal([&](QWidget* box) {
        // Qt gives a widget the focus only in the active window, so the box is activated before
        // setFocus.
        QApplication::setActiveWindow(box);
        auto* yes = box->findChild<QPushButton*>("BitBtn1");
        auto* no = box->findChild<QPushButton*>("BitBtn3");
        yes->setFocus(Qt::OtherFocusReason);
        defaultBold = yes->font().bold();
        otherBold = no->font().bold();
        no->setFocus(Qt::TabFocusReason);
        movedBold = no->font().bold();
        leftBold = yes->font().bold();
        no->click();
    });
    form.ShowMessage(3, "Title", "Text", 0, "YES NO", "YES");
    EXPECT_TRUE(defaultBold);
    EXPECT_FALSE(otherBold);
    EXPECT_TRUE(movedBold) << "the focus moved with Tab";
    EXPECT_FALSE(leftBold);
}

TEST_F(TMessageFormTest, CaptionsOfYesAndRenameCanBeReplaced)
{
    TMessageForm form;
    QStringList shown;
    OnNextModal([&](QWidget* box) {
        shown = ShownNames(box);
        box->findChild<QPushButton*>("BitBtn2")->click();
    });
    // Only the captions change: the second button still answers 7, as Rename does.
    EXPECT_EQ(form.ShowMessage(3, "T", "x", 0, "REPLACE RENAME CANCEL", "REPLACE", false, "Overwrite", "Keep both"),
              7);
    EXPECT_EQ(shown, (QStringList{"BitBtn1=Overwrite", "BitBtn2=Keep both", "BitBtn3=Cancel"}));
}

TEST_F(TMessageFormTest, TextsOverAHundredCharactersWidenTheBox)
{
    // The limit lies between the two lengths: 100 characters keep the width of 334, 101 widen the
    // box to 501.
    for (int length : {100, 101}) {
        TMessageForm form;
        // The last argument, true, makes the call return with the box still open, so no answer is
        // registered and the test closes it itself.
        form.ShowMessage(2, "T", QString(length, 'a'), 0, "OK", "OK", true);
        EXPECT_EQ(form.width(), length > 100 ? 501 : 334) << length;
        form.close();
    }
    TMessageForm form;
    form.ShowMessage(2, "T", "short", 0, "REPLACE RENAME CANCEL", "REPLACE", true);
    // REPLACE needs the wide box even for a short text, because of its three wide buttons.
    EXPECT_EQ(form.width(), 501);
    const auto* middle = form.findChild<QPushButton*>("BitBtn2");
    // The middle button is centred in whole numbers: 250 - 72 = 178.
    EXPECT_EQ(middle->x(), 501 / 2 - 145 / 2);
    form.close();
}

// A count-down of n shows n down to 0 on the default button and answers with it on the next tick.
TEST_F(TMessageFormTest, CountdownRunsOutOnTheDefaultAnswer)
{
    const struct {
        const char* Buttons;
        const char* Default;
        const char* Button;
        const char* Caption;
        int Result;
    } cases[] = {
        {"YES NO", "YES", "BitBtn1", "Yes", 6},
        {"YES NO", "NO", "BitBtn3", "No", 7}, // NO by the count-down answers 7, by a click 2
        {"OK", "OK", "BitBtn2", "Ok", 1},
        {"YES CANCEL", "CANCEL", "BitBtn3", "Cancel", 2},
    };
    for (const auto& c : cases) {
        TMessageForm form;
        QStringList captions;
        OnNextModal([&](QWidget*) {
            auto* button = form.findChild<QPushButton*>(c.Button);
            // The first tick already shows 30, not 29, so it takes 31 ticks to reach 0; the one
            // after the loop gives the answer.
            for (int i = 0; i <= 30; ++i) {
                form.TimerTimer();
                captions << button->text();
            }
            form.TimerTimer();
        });
        EXPECT_EQ(form.ShowMessage(3, "T", "x", 30, c.Buttons, c.Default), c.Result) << c.Default;
        // Stops here on a wrong count, because first and last must not be called on an empty list.
        ASSERT_EQ(captions.size(), 31);
        EXPECT_EQ(captions.first(), QString("%1 (30)").arg(c.Caption));
        EXPECT_EQ(captions.last(), QString("%1 (0)").arg(c.Caption));
    }
}

TEST_F(TMessageFormTest, EscapeOnlyLeavesABoxWithAThirdButton)
{
    TMessageForm okOnly;
    bool stillOpen = false;
    OnNextModal([&](QWidget* box) {
        PressEscape(box);
        stillOpen = box->isVisible();
        // Esc has no effect on this box, so a click has to end it or ShowMessage would not return.
        box->findChild<QPushButton*>("BitBtn2")->click();
    });
    EXPECT_EQ(okOnly.ShowMessage(2, "T", "x", 0, "OK", "OK"), 1);
    EXPECT_TRUE(stillOpen);

    TMessageForm question;
    OnNextModal([](QWidget* box) { PressEscape(box); });
    // Here BitBtn3 is shown and Esc gives its answer, the same 2 as a click on No.
    EXPECT_EQ(question.ShowMessage(3, "T", "x", 0, "YES NO", "YES"), 2);
}

TEST_F(TMessageFormTest, TickedOptionCheckClearsTheOptionAndSavesTheSettings)
{
    TProgrammOptions options;
    // The box saves through this shared pointer. It points to a local object, so it is set back to
    // null further down, before the test ends.
    SetProgrammOptions(&options);
    options.UseMinimizeToTrayOnClose = true;
    options.SaveOptions();
    // The store holds "1" beforehand, so the "0" read later can only have been written by the box.
    ASSERT_EQ(Setting("UseMinimizeToTrayOnClose"), "1");
    TMessageForm form;
    OnNextModal([](QWidget* box) {
        auto* check = box->findChild<QCheckBox*>("DontShowCheckBox");
        ASSERT_TRUE(check->isVisible());
        ASSERT_TRUE(check->isEnabled());
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(check->text(), "Do not ask");
        check->setChecked(true);
        box->findChild<QPushButton*>("BitBtn1")->click();
    });
    // The option goes in by reference: the tick turns the variable itself off, while the answer
    // stays that of the clicked button.
    EXPECT_EQ(form.ShowWithOptionCheck(3, "T", "x", 0, "YES NO", "YES", "Do not ask", options.UseMinimizeToTrayOnClose),
              6);
    EXPECT_FALSE(options.UseMinimizeToTrayOnClose);
    EXPECT_EQ(Setting("UseMinimizeToTrayOnClose"), "0");
    SetProgrammOptions(nullptr);

    // An option already off offers no check box and stays off.
    bool off = false;
    TMessageForm other;
    bool checkShown = true;
    OnNextModal([&](QWidget* box) {
        checkShown = box->findChild<QCheckBox*>("DontShowCheckBox")->isVisible();
        box->findChild<QPushButton*>("BitBtn2")->click();
    });
    other.ShowWithOptionCheck(2, "T", "x", 0, "OK", "OK", "Do not ask", off);
    EXPECT_FALSE(checkShown);
    EXPECT_FALSE(off);
}

TEST_F(TMessageFormTest, CheckBoxVariantStartsTickedAndReportsItsState)
{
    // Unlike the option variant, the flag here follows the box: ticked gives true, unticked gives
    // false. It starts as true in both rounds, so the false must come from the call.
    for (bool untick : {false, true}) {
        bool ticked = true;
        TMessageForm form;
        OnNextModal([&](QWidget* box) {
            auto* check = box->findChild<QCheckBox*>("DontShowCheckBox");
            EXPECT_TRUE(check->isChecked());
            if (untick)
                check->setChecked(false);
            box->findChild<QPushButton*>("BitBtn2")->click();
        });
        form.ShowWithCheckBox(2, "T", "x", 0, "OK", "OK", "Remember", ticked);
        EXPECT_EQ(ticked, !untick);
    }
}

TEST_F(TMessageFormTest, CountdownNoticeActsWhenItRunsOutOrOnOkAndNotWhenCancelled)
{
    QList<int> actions;
    TMessageForm::SetActionHandler([&](int action) { actions << action; });
    TMessageForm form;

    // A link question first moves the buttons elsewhere; the notice still shows OK and Cancel whole.
    form.ShowMessage(3, "Replace", QString(150, 'x'), 0, "REPLACE RENAME CANCEL", "REPLACE", true);
    // The same form is used again on purpose, so that the notice has to lay out buttons and width
    // anew after the wide box.
    form.ShowCountdownAction(1, "Exit", "The program ends", 3, caExit);
    ASSERT_TRUE(form.isVisible());
    const QRect ok = form.findChild<QPushButton*>("BitBtn1")->geometry();
    const QRect cancel = form.findChild<QPushButton*>("BitBtn3")->geometry();
    // A button that reached past the form's edge would be cut off, so its whole rectangle has to
    // lie inside.
    EXPECT_TRUE(form.rect().contains(ok)) << ok.x() << "," << ok.y() << " in " << form.width();
    EXPECT_TRUE(form.rect().contains(cancel));
    EXPECT_FALSE(ok.intersects(cancel));
    const QPoint start = form.pos();
    // A count of 3 uses four ticks to show 3, 2, 1 and 0; only the fifth, below, runs the action
    // and hides the notice.
    for (int i = 0; i < 4; ++i)
        form.TimerTimer();
    EXPECT_TRUE(actions.isEmpty());
    if (!form.isActiveWindow()) { // an inactive notice creeps down and right each second
        // Four ticks move the notice by 28 each way, 7 a tick. Whether the window is active
        // depends on the desktop, so this is checked only when it is not.
        EXPECT_EQ(form.pos(), start + QPoint(28, 28));
    }
    form.TimerTimer();
    EXPECT_EQ(actions, (QList<int>{caExit}));
    EXPECT_FALSE(form.isVisible());

    form.ShowCountdownAction(1, "Hibernate", "x", 30, caHibernate);
    // OK acts at once, with the count-down of 30 still to run.
    form.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(actions, (QList<int>{caExit, caHibernate}));

    form.ShowCountdownAction(1, "Shut down", "x", 1, caShutDown);
    // Esc and Cancel both close the notice without adding to the actions.
    PressEscape(&form);
    EXPECT_FALSE(form.isVisible());
    form.ShowCountdownAction(1, "Shut down", "x", 1, caShutDown);
    form.findChild<QPushButton*>("BitBtn3")->click();
    EXPECT_FALSE(form.isVisible());
    // A running count of 1 would act on the third tick, after showing 1 and 0, so three ticks are
    // enough to reveal one that was left running.
    for (int i = 0; i < 3; ++i)
        form.TimerTimer(); // a closed notice's count-down never acts later
    EXPECT_EQ(actions.size(), 2);
}

TEST_F(TMessageFormTest, LinkQuestionOpensReplacesAndForgetsTheLink)
{
    TMessageForm form;
    QString url = "http://127.0.0.1:1/page";
    QStringList shown;
    QString ignoringWhileOpen;
    bool openAfterBrowser = false;
    OnNextModal([&](QWidget* box) {
        shown = ShownNames(box);
        box->findChild<QPushButton*>("BitBtn1")->click(); // open in the browser: the question stays
        openAfterBrowser = box->isVisible();
        // The link is kept in the settings while the question is open; after the answer the
        // setting reads empty again.
        ignoringWhileOpen = Setting("IgnoringURL");
        box->findChild<QPushButton*>("BitBtn4")->click();
    });
    // Cancel is on BitBtn4 here and answers 2, as it does in the other boxes. The link is passed
    // by reference but stays unchanged.
    EXPECT_EQ(form.AskIgnoredURL(1, "Not a file", "x", 0, url), 2);
    EXPECT_EQ(shown, (QStringList{"BitBtn1=Open in browser", "BitBtn2=Replace link", "BitBtn3=Download as HTML",
                                  "BitBtn4=Cancel"}));
    EXPECT_TRUE(openAfterBrowser);
    EXPECT_EQ(ignoringWhileOpen, url);
    EXPECT_EQ(Setting("IgnoringURL"), "");
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(Launcher.Opened[0], QUrl(url));
    EXPECT_EQ(url, "http://127.0.0.1:1/page");

    OnNextModal([&](QWidget* box) { box->findChild<QPushButton*>("BitBtn3")->click(); });
    // Downloading as HTML answers 6 and is the third button, where the plain boxes have No or
    // Cancel.
    EXPECT_EQ(form.AskIgnoredURL(1, "Not a file", "x", 0, url), 6);

    // ReplaceLink ends the open question by itself: the answer is 1 and the caller's variable
    // holds the new link.
    OnNextModal([&](QWidget*) { form.ReplaceLink("http://127.0.0.1:1/file.bin"); });
    EXPECT_EQ(form.AskIgnoredURL(1, "Not a file", "x", 0, url), 1);
    EXPECT_EQ(url, "http://127.0.0.1:1/file.bin");

    OnNextModal([&](QWidget* box) {
        PressEscape(box); // taken and ignored
        for (int i = 0; i < 3; ++i)
            form.TimerTimer();
    });
    // No button is clicked in this round; the question, started with a count-down of 2, ends with
    // the same answer as Cancel.
    EXPECT_EQ(form.AskIgnoredURL(1, "Not a file", "x", 2, url), 2);
}

// The open-in-browser button hands only web addresses to the desktop's opener.
TEST_F(TMessageFormTest, LinkQuestionOpensOnlyWebAddresses)
{
    for (const QString link : {"file:///etc/passwd", "javascript:alert(1)", "/home/user/x.desktop"}) {
        TMessageForm form;
        // The question may write a new link into its argument, so it gets a copy that can be
        // changed.
        QString url = link;
        OnNextModal([&](QWidget* box) {
            // This click leaves the question open whether or not the link is opened, so Cancel has
            // to follow to end it.
            box->findChild<QPushButton*>("BitBtn1")->click();
            box->findChild<QPushButton*>("BitBtn4")->click();
        });
        form.AskIgnoredURL(1, "Not a file", "x", 0, url);
    }
    // Checked once after the loop, for all three kinds: a file address, a script and a bare path
    // without a scheme.
    EXPECT_TRUE(Launcher.Opened.isEmpty());
}

} // namespace
