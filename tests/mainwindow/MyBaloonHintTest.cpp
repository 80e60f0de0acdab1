// The program's own notification pop-up: its closing rules on a driven cursor and timer, its layout, and
// the pop-ups the real main window shows for downloads from nginx that complete or fail, and for the
// all-done notice on a desktop without a tray.
#include "mainwindow/tray/MyBaloonHint.h"
#include "mainwindow/MainF.h"
#include "mainwindow/tray/HintF.h"
#include "support/ProgramForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "peers/NginxPeer.h"
#include "platform/RecordingShellLauncher.h"
#include "support/InputEvents.h"
#include "support/TestEnv.h"

namespace {

// Shows a pop-up on a cursor the test moves, and runs its timer by hand.
struct TDrivenHint {
    // Public, so the tests can read its widgets and place directly once Show has run.
    THintForm Form;
    QPoint Cursor{5, 5};
    TDrivenHint()
    {
        // The function holds `this`, so the struct must stay where it was built. The form sees a
        // new Cursor value the next time it asks, with no event sent.
        Form.CursorPos = [this] { return Cursor; };
    }
    void Show(int displayMs, bool closeOnTime)
    {
        THintRequest request;
        request.Info = "text";
        request.DisplayTimeMs = displayMs;
        request.CloseOnTime = closeOnTime;
        Form.ShowHint(request);
        // Stopped after ShowHint, so that no tick from the event loop adds to those Ticks counts
        // out.
        Form.Timer->stop(); // the test ticks
    }
    // Runs at most `count` ticks: it ends early once the pop-up has closed, so a closed form is
    // not ticked further.
    void Ticks(int count)
    {
        for (int i = 0; i < count && Form.isVisible(); ++i)
            Form.TimerTimer();
    }
};

void Screenshot(const QString& name, QWidget* window)
{
    // Without KV_BINARY_DIR the variable reads as empty and the folder becomes /screenshots at the
    // file system's root.
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + name + ".png");
}

} // namespace

TEST(THintFormTest, ClosesOnceItsTimeIsUpAndTheMouseMovedOrWhenToldTo)
{
    // 1000 ms is four ticks: the fifth tick finds the time up.
    {
        SCOPED_TRACE("mouse still, no close-on-time: stays past its time, closes after the mouse moved");
        TDrivenHint hint;
        hint.Show(1000, false);
        // Twenty ticks are four full counts of five, so the next tick begins a fresh count.
        hint.Ticks(20);
        EXPECT_TRUE(hint.Form.isVisible());
        // The points used here all lie off the pop-up, because a cursor resting on it would stop
        // the time. A move alone does not close it; the time must also run out.
        hint.Cursor = {7, 9};
        hint.Ticks(1);
        EXPECT_TRUE(hint.Form.isVisible()) << "the count began again when the time was up";
        hint.Cursor = {3, 4};
        hint.Ticks(5);
        EXPECT_FALSE(hint.Form.isVisible());
    }
    {
        SCOPED_TRACE("close-on-time: closes when the time is up");
        TDrivenHint hint;
        hint.Show(1000, true);
        // The boundary from both sides: still open after the fourth tick, closed by the fifth.
        hint.Ticks(4);
        EXPECT_TRUE(hint.Form.isVisible());
        hint.Ticks(1);
        EXPECT_FALSE(hint.Form.isVisible());
    }
    {
        SCOPED_TRACE("the cursor resting on the window stops the time");
        TDrivenHint hint;
        hint.Show(1000, true);
        // Read only after Show, which gives the window its place.
        hint.Cursor = hint.Form.frameGeometry().center();
        // Forty ticks would use up the time eight times over if it were running.
        hint.Ticks(40);
        EXPECT_TRUE(hint.Form.isVisible());
        hint.Cursor = {1, 1};
        // One tick more than a full count of five, so the result does not hang on the exact tick
        // at which counting resumes.
        hint.Ticks(6);
        EXPECT_FALSE(hint.Form.isVisible());
    }
}

TEST(THintFormTest, WidthHeaderAndPlaceFollowTheirRules)
{
    TMyBaloonHint balloons;
    // 31 characters get the wide window, 30 the standard one. The longer text comes first, so a
    // width left over from it would fail the second check.
    balloons.ShowText(QString(31, 'n'), 10, false);
    EXPECT_EQ(balloons.Window()->width(), 300);
    balloons.ShowText(QString(30, 'n'), 10, false);
    EXPECT_EQ(balloons.Window()->width(), THintForm::StandardWidth);

    TDrivenHint hint;
    // 60 characters, none repeated, so the end of the shortened header can match the original in
    // one way only.
    const QString header = QString("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").left(60);
    THintRequest request;
    request.Header = header;
    request.Position = THintRequest::AtCursor;
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Set before ShowHint, which places the window by it. Ten pixels from the corner leave no room
    // for the pop-up on the lower right side.
    hint.Cursor = desktop.bottomRight() - QPoint(10, 10);
    hint.Form.ShowHint(request);
    const QString shown = hint.Form.InfoHeader->text();
    EXPECT_TRUE(shown.startsWith("0123456789...")) << shown.toStdString();
    // Ten leading characters and three dots make 13, so mid(13) is what was kept of the header's
    // end.
    EXPECT_TRUE(header.endsWith(shown.mid(13))) << shown.toStdString();
    EXPECT_LT(shown.size(), header.size());
    // Its lower right corner would leave the desktop: it goes to the other side of the cursor.
    EXPECT_EQ(hint.Form.pos(), hint.Cursor - QPoint(hint.Form.width(), hint.Form.height()));
}

// Runs the real main window in a temporary home, with a recording launcher in place of the
// desktop's, so opened files and addresses can be checked.
class TMainFormPopupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The home is set first, then the services, then the form, as each step may use the one
        // before. A failed ASSERT here skips the test body, but TearDown still runs.
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.ConnectionTypeChooser = &KeepDefault;
        host.ShellLauncher = &Launcher;
        Services = std::make_unique<TServiceScope>(host);
        TMainFormParameters parameters;
        parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
        parameters.StartTimer = false;
        Form.Start(parameters);
        Form->Options()->ShowDownloadCompleteDialog = false;
        Form->Options()->IShowInfoWhenError = false;
    }
    void TearDown() override
    {
        // The form goes before the services it was started with. Launcher and KeepDefault, to
        // which the host holds pointers, are members and outlive both.
        Form.reset();
        Services.reset();
    }
    TDownloadFileData* Download(const QString& url)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Home.path() + "/files/";
        Form->DownloadList()->AddDownload(parameters);
        TDownloadFileData* record = Form->DownloadList()->FindByURL(url, QString());
        // EXPECT, because ASSERT cannot be used in a function that returns a value; hence the null
        // check below.
        EXPECT_TRUE(record);
        // Adding may already have started the download; it is started here only if not.
        if (record && record->State != dsDownloading)
            record->StartEngine();
        return record;
    }
    THintForm* Popup() const { return Form->BaloonHint()->Window(); }
    bool WaitForPopup(const QString& text)
    {
        // The same window can show one notice after another, so being visible is not enough: the
        // text tells which notice it is.
        return TestEnv::WaitUntil(
            [&] { return Popup()->isVisible() && Popup()->InfoText->text().contains(text); }, 20000);
    }
    QString T(int section, int id) const { return Language()->GetText(section, id); }

    QTemporaryDir Home;
    TRecordingShellLauncher Launcher;
    TNoWindowConnectionTypeChooser KeepDefault;
    std::unique_ptr<TServiceScope> Services;
    TProgramForm Form;
};

TEST_F(TMainFormPopupsTest, CompletedAndFailedDownloadsAndTheAllDoneNoticePopUp)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Home.path() + "/nginx"));
    // 300000 / 1024 = 292.97, which the pop-up shows as 293.0 KB.
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/done.zip", 300000));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/quiet.bin", 1000));
    TProgrammOptions& options = *Form->Options();
    options.BaloonTrayDownloadComplete = options.BaloonTrayDownloadError = true;
    options.BaloonTrayAllDownloadComplete = true;
    options.IReadType = 0; // opening marks a download read

    TDownloadFileData* done = Download(nginx.Url("done.zip"));
    ASSERT_TRUE(WaitForPopup(T(lsOtherForms, 32305)));
    EXPECT_EQ(Popup()->InfoHeader->text(), "done.zip");
    EXPECT_TRUE(Popup()->InfoText->text().contains("293.0 KB"));
    EXPECT_EQ(Popup()->Button1->text(), T(lsOtherForms, 30014));
    // Compared with the available width, not the right edge, so this presumes a primary screen
    // whose available area starts at x = 0.
    EXPECT_EQ(Popup()->x() + Popup()->width(),
              QGuiApplication::primaryScreen()->availableGeometry().width() - 15);
    Screenshot("HintForm-complete", Popup());
    // Set by hand, so that the false checked below can come only from the click.
    done->NotRead = true;
    Popup()->Button1->click();
    EXPECT_FALSE(Popup()->isVisible());
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(Launcher.Opened[0].toLocalFile(), done->TargetPath);
    EXPECT_FALSE(done->NotRead);

    // No such file was written to the server's root, so the request fails.
    TDownloadFileData* missing = Download(nginx.Url("missing.bin"));
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return missing->State == dsError; }, 20000));
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return Popup()->isVisible() && Popup()->InfoHeader->text() == "missing.bin"; }, 5000));
    EXPECT_EQ(Popup()->windowTitle(), "Kelvane - " + T(lsGeneralMessages, 13053));
    Screenshot("HintForm-failed", Popup());
    // Closed so that the next wait cannot be met by a pop-up still standing.
    Popup()->close();

    // Without a tray the all-done notice comes in the pop-up.
    options.BaloonTrayDownloadComplete = false;
    // With the completion pop-up off, this download's end can bring only the all-done notice,
    // which comes although the failed download is still in the list.
    Download(nginx.Url("quiet.bin"));
    ASSERT_TRUE(WaitForPopup(T(lsOptionsForm, 15427)));
    EXPECT_EQ(Popup()->CaptionLabel->text(), "Kelvane");
}

TEST_F(TMainFormPopupsTest, TheOptionsButtonOpensTheNotificationSettingsAndTheMoreLinkItsTarget)
{
    QList<int> pages;
    // Stands in for the modal dialog, which would block the test, and notes the page asked for. It
    // holds `pages` by reference and must not be called after the test body ends.
    Form->SetOptionsDialogRunner([&pages](QWidget*, TProgrammOptions&, int page) {
        pages << page;
        return 0;
    });
    TAddDownloadParameters parameters;
    parameters.URL = "http://127.0.0.1:9/failed.bin";
    parameters.SaveDir = Home.path() + "/files/";
    // Paused, so nothing connects to the address; the record is needed just for its ID.
    parameters.AddPaused = true;
    Form->DownloadList()->AddDownload(parameters);
    const int id = Form->DownloadList()->FindByURL(parameters.URL, QString())->ID;
    Form->Options()->BaloonTrayDownloadError = true;
    // A web address opens as it is. A help target loses its part from "::" on and opens as a file
    // in the program folder. A path leading out of that folder opens nothing, yet the pop-up still
    // closes.
    const struct {
        QString target;
        QString opened;
    } cases[] = {
        {"http://127.0.0.1:9/why.html", "http://127.0.0.1:9/why.html"},
        {"kv_rus.chm::/errors.htm", QUrl::fromLocalFile(Form->Folders().Program + "kv_rus.chm").toString()},
        {"../elsewhere.chm", ""},
    };
    // The build's own help file lies in the program folder; it is never written over.
    if (!QFile::exists(Form->Folders().Program + "kv_rus.chm"))
        TestEnv::WriteFile(Form->Folders().Program + "kv_rus.chm", "help");
    for (const auto& c : cases) {
        // Cleared for each case, or first() would return the address opened by the case before.
        Launcher.Opened.clear();
        Form->BaloonHint()->ShowDownloadMessage(id, 0, "It failed", "More", c.target, 0, false);
        ASSERT_TRUE(Popup()->isVisible());
        InputEvents::Click(Popup()->moreLabel);
        EXPECT_FALSE(Popup()->isVisible()) << c.target.toStdString();
        EXPECT_EQ(Launcher.Opened.isEmpty() ? QString() : Launcher.Opened.first().toString(), c.opened)
            << c.target.toStdString();
    }
    Form->BaloonHint()->ShowDownloadMessage(id, 0, "It failed", "More", QString(), 0, false);
    Popup()->OptionsSpeedButton->click();
    // The whole list is compared, so this also shows that the link clicks above opened no settings
    // page.
    EXPECT_EQ(pages, QList<int>{13});
    EXPECT_TRUE(Popup()->isVisible()) << "the options button leaves the pop-up open";
}
