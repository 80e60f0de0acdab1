// The dial-up window against a scripted dial-up service: the states it logs, redialling after errors
// with its count-down, the minimum speed, giving up, and what the main window does with the result.
#include "mainwindow/actions/DialUpF.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/Language.h"
#include "core/MyRas.h"
#include "platform/Shell.h"
#include "support/FakeRasApi.h"

namespace {

// Sets up a running main form with one phone book entry, three attempts and a two-second pause.
// Tests then play the service's part through Report and step the count-down by hand.
class DialUpFTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        // The entry and its stored login must be in place before Start, because the form looks for
        // dial-up support during its first update.
        Ras.Entries = {"Provider"};
        Ras.Stored["Provider"] = TRasDialParams{"Provider", "555-0100", "", "user", "secret", ""};
        Start();
        Options().UseDialUp = true;
        Options().DialUpConnectionName = "Provider";
        Options().DialUpNumberRedials = 3;
        Options().DialUpPauseBetweenRedial = 2;
        // The dial action's first update looked for the dial-up support and made it.
        ASSERT_TRUE(Form->DialUp());
        // Support already exists at this point, so a further call returns false and must leave the
        // option switched on.
        EXPECT_FALSE(Form->InitDialUp());
        EXPECT_TRUE(Options().UseDialUp);
    }
    // Dereferences without a check, so it may be used only once Form->Dial has made the window.
    TDialUpForm& Window() { return *Form->DialUpWindow(); }
    QString Log() { return Window().findChild<QPlainTextEdit*>("DialUpLogMemo")->toPlainText(); }
    QString Text(int id) { return Form->InterfaceText(lsDialUpForm, id); }
    // The service reports; the window hears it on its own thread's next round.
    void Report(int state, int error = 0)
    {
        Ras.Report(state, error);
        QCoreApplication::processEvents();
    }
    // Calls the timer's handler directly instead of waiting for real seconds. The number of ticks
    // is read once at the start, so the pause set by a new failure cannot prolong the loop; with 2
    // seconds left, the second tick dials again.
    void CountDown()
    {
        for (int second = Window().RedialSecondsLeft(); second > 0; --second)
            Window().RedialTimerTimer();
    }

    TFakeRasApi Ras;
};

TEST_F(DialUpFTest, ADialledLineResumesTheWaitingDownloadsAndClosesTheWindow)
{
    Form->Dial();
    ASSERT_TRUE(Form->DialUpWindow());
    ASSERT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().windowTitle(), FormatMessageText(Text(16000), "Provider"));
    ASSERT_EQ(Ras.Dialled.size(), 1);
    // The test never passes a user name; it comes from the login stored for the entry.
    EXPECT_EQ(Ras.Dialled[0].UserName, "user");
    Report(rasOpenPort);
    Report(rasDeviceConnected);
    EXPECT_TRUE(Log().contains(FormatMessageText(Text(16014), "1")));
    EXPECT_TRUE(Log().contains(Text(16018)));
    // The stored password must not reach the log, which the user can open and read.
    EXPECT_FALSE(Log().contains("secret"));
    Window().findChild<QPushButton*>("AdditionalSpeedButton")->click();
    EXPECT_TRUE(Window().LogShown());
    Window().grab().save(ScreenshotPath("DialUpForm"));

    Form->Dial(); // the window is busy: no second dial-up
    EXPECT_EQ(Ras.Dialled.size(), 1);
    Report(rasConnected);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Raised("kv_connect"));
    // A machine without a default route passes too, so the test does not depend on the network of
    // the computer it runs on.
    EXPECT_TRUE(Form->IsConnectionReady() || !ShellHasDefaultRoute());
    EXPECT_TRUE(Form->DialUp()->HasConnection());
}

TEST_F(DialUpFTest, AnErrorWithoutATextRedialsAfterTheCountDownUntilTheAttemptsRunOut)
{
    // The download must be running before the dialling starts, as its change to paused at the end
    // is what shows that giving up reached the main window.
    TDownloadFileData* waiting = AddPaused("http://127.0.0.1:1/waits.bin");
    waiting->Enqueue();
    ASSERT_EQ(waiting->State, dsDownloading);
    Ras.ErrorTexts[678] = "There is no answer.";
    Form->Dial();
    Report(rasOpenPort);
    Report(rasConnectDevice, 680); // no text for this code: a redial all the same
    // The window counts as dialling during the pause as well, although the failed attempt has
    // already been hung up.
    EXPECT_TRUE(Window().IsDialling());
    EXPECT_EQ(Window().RedialSecondsLeft(), 2);
    EXPECT_EQ(Ras.HungUp.size(), 1);
    CountDown();
    ASSERT_EQ(Ras.Dialled.size(), 2);

    Report(rasOpenPort, 678);
    EXPECT_TRUE(Log().contains("There is no answer."));
    // Set before the count-down, because its last tick places the call. The refused call still
    // counts: Dialled and Attempts both reach 3, the limit set in SetUp, so no further pause
    // begins.
    Ras.DialResults = {633}; // the third attempt is refused at once
    CountDown();
    EXPECT_EQ(Ras.Dialled.size(), 3);
    EXPECT_FALSE(Window().IsDialling());
    EXPECT_EQ(Window().Attempts(), 3);
    EXPECT_TRUE(Log().trimmed().endsWith(Text(16013)));
    EXPECT_EQ(waiting->State, dsPaused) << "giving up pauses the downloads";
}

TEST_F(DialUpFTest, ALineBelowTheMinimumSpeedIsHungUpAndRedialled)
{
    // 26400 is below the required 28800, so the connection is hung up and kv_connect is not
    // raised, even though the service reported success.
    Ras.Speed = 26400;
    Options().DialUpMinSpeed = 28800;
    Options().UseDialUpMinSpeed = true;
    Form->Dial();
    Report(rasConnected);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Log().contains(FormatMessageText(Text(16039), "26400", "28800")));
    EXPECT_EQ(Ras.HungUp.size(), 1);
    EXPECT_FALSE(Raised("kv_connect"));
    CountDown();
    // Switched off after the redial but before the report: the limit is consulted when the line
    // connects, so the same 26400 is now accepted.
    Options().UseDialUpMinSpeed = false;
    Report(rasConnected);
    EXPECT_TRUE(Raised("kv_connect"));
}

TEST_F(DialUpFTest, ClosingDuringTheCountDownGivesUpOnceAndLateReportsAreDropped)
{
    int gaveUp = 0;
    TDialUpForm window;
    window.OnGaveUp = [&] { ++gaveUp; };
    window.OnConnected = [&] { ADD_FAILURE() << "a report of a hung-up attempt arrived"; };
    // The numbers are the attempts allowed and the pause in seconds. With one attempt the first
    // error leads straight to giving up, without a count-down.
    window.Dial("Provider", Form->DialUp(), 1, 5, QString());
    Report(rasOpenPort, 678);
    EXPECT_EQ(gaveUp, 1) << "one attempt allowed: given up at once";

    window.Dial("Provider", Form->DialUp(), 5, 5, QString());
    // Keeps the callback of this attempt so that it can be called after the window has hung up and
    // closed, as a slow service might do.
    const IRasApi::TNotify first = Ras.Notify;
    Report(rasPortOpened, 678);
    ASSERT_GT(window.RedialSecondsLeft(), 0);
    window.findChild<QPushButton*>("CancelSpeedButton")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(gaveUp, 2);
    first(rasConnected, 0);
    // Reports are delivered through the event loop. Without this round the late one would still be
    // queued and the check would pass without testing anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(gaveUp, 2);
}

TEST(DialUpSupport, WithoutTheServiceDialUpSwitchesItselfOff)
{
    TProgrammOptions options;
    SetProgrammOptions(&options);
    TMyRas ras;
    EXPECT_FALSE(TMyRas::IsRasAvailable());
    // Starts with an entry so the test can tell that a failed call empties the list rather than
    // leaving old names in it.
    QStringList names{"left over"};
    EXPECT_FALSE(ras.GetEntryNames(names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(ras.Dial("Provider", {}, {}));
    EXPECT_EQ(ras.GetConnectSpeed(), 0);
    // The options object is local, so the global pointer to it has to be cleared before the test
    // returns.
    SetProgrammOptions(nullptr);
}

TEST(DialUpSupport, ThePhoneBookListsAtMost31EntriesAndAnEmptyConnectionListMeansDisconnected)
{
    // Nothing hands the fake to TMyRas; its existence is enough for the service to be found, so it
    // is made first.
    TFakeRasApi fake;
    for (int i = 0; i < 40; ++i)
        fake.Entries << QString("Entry %1").arg(i);
    TMyRas ras;
    QStringList names;
    ASSERT_TRUE(ras.GetEntryNames(names));
    EXPECT_EQ(names.size(), 31);
    EXPECT_TRUE(ras.SetEntryDialParams("Entry 1", "me", "pw"));
    QString user, password;
    ASSERT_TRUE(ras.GetEntryDialParams("Entry 1", user, password));
    EXPECT_EQ(user, "me");
    // An empty entry name is refused, even though the phone book can be read.
    EXPECT_FALSE(ras.GetEntryDialParams("", user, password));

    ASSERT_TRUE(ras.Dial("Entry 1", {}, "555-0199"));
    EXPECT_EQ(fake.Dialled.last().CallbackNumber, "555-0199");
    // An attempt under way is not yet a connection, but it must not be taken for a dropped line
    // either.
    EXPECT_FALSE(ras.IsDisconnected()) << "still dialling";
    fake.Report(rasConnected);
    EXPECT_TRUE(ras.FindRasConnection("Entry 1", false));
    EXPECT_FALSE(ras.FindRasConnection("entry 1", false)) << "names match exactly";
    EXPECT_FALSE(ras.IsDisconnected());
    fake.Drop();
    EXPECT_TRUE(ras.IsDisconnected());
    EXPECT_FALSE(ras.HasConnection());
}

} // namespace
