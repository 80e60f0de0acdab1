// The update check against a local nginx over HTTPS with a test authority the test trusts: the request
// and its query (the access log is the proof), the counting of the first check, a server whose
// certificate does not verify, cancelling, and a silent check that never shows its window.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTcpServer>

#include "core/Language.h"
#include "core/PortalSite.h"
#include "core/Reg3rk.h"
#include "dialogs/download/FastUpdateF.h"
#include "engine/list/DownloadFileData.h"
#include "mainwindow/ActionsFixture.h"
#include "mainwindow/ModalAnswers.h"
#include "peers/NginxPeer.h"

namespace {

// Each test first stores the site to ask, then calls Open, then starts a check through the main
// window. The checks run on the real download engine, and the outcome is read from the message
// boxes seen, the stored settings and the server's log.
class TFastUpdateFTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so that the base already finds the real engine chosen
        // when it prepares the test.
        FakeEngines = false;
        TActionsFixture::SetUp();
        ASSERT_TRUE(Server.isValid());
        ASSERT_TRUE(Authority.Make(Server.path()));
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        // The copy is taken before the test authority is added. The default configuration is
        // shared by the whole process, so TearDown puts this copy back to keep the authority from
        // being trusted in later tests.
        Original = trusted;
        trusted.addCaCertificates(Authority.CACert);
        QSslConfiguration::setDefaultConfiguration(trusted);
    }
    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(Original);
        TActionsFixture::TearDown();
    }
    // nginx over HTTPS answering the version script with a newer version.
    void StartHost(const Peers::TTestCA& certificate)
    {
        // The location answers any path under /kv/ with the same three lines, so a wrong script
        // name would still get a good answer. That is why the log format keeps the method and the
        // full request URI, which the tests compare as whole lines.
        ASSERT_TRUE(Host.Start(
            Server.path() + "/host",
            "access_log " + Server.path().toUtf8() +
                "/update.log update;\nlocation ~ ^/kv/ { default_type text/plain; "
                "return 200 '5.7.6.1300\\r\\nhttp://127.0.0.1:1/setup.bin\\r\\nFaster lists\\r\\n'; }",
            &certificate, "log_format update '$request_method $request_uri';"));
        UseSite("https://127.0.0.1:" + QString::number(Host.Port));
    }
    void UseSite(const QString& site) { T3RKRegistry("Kelvane").WriteSetting("UpdateSite", site); }
    TFastUpdateForm& Open()
    {
        // Start comes first because the update window needs the main form as its parent and the
        // form's registry. The two hooks then lead the form's check requests and its news of
        // stopped jobs to this window.
        Start().show();
        Window = new TFastUpdateForm(Form.get(), Form->Registry());
        Form->StartVersionCheck = [this](bool silent) { Window->StartVersionCheck(silent); };
        Form->UpdateJobStopped = [this] { Window->JobStopped(); };
        return *Window;
    }
    QStringList Requests() const
    {
        // Dropping empty parts keeps the line break at the end of the log from counting as one
        // more request.
        return QString::fromUtf8(TestEnv::ReadFile(Server.path() + "/update.log"))
            .split('\n', Qt::SkipEmptyParts);
    }
    QString Stored(const char* name) { return Form->Registry()->ReadSetting(QString::fromLatin1(name)); }
    bool JobEnded()
    {
        // A window without a job counts as ended too, so this also returns true when no check was
        // started or its job is already gone.
        return TestEnv::WaitUntil([this] { return !Window->Job() || IsStopped(Window->Job()->State); },
                                  20000);
    }
    static bool IsStopped(TDownloadState state)
    {
        return state == dsComplete || state == dsError || state == dsPaused;
    }

    QTemporaryDir Server;
    Peers::TTestCA Authority;
    Peers::TNginx Host;
    QSslConfiguration Original;
    TFastUpdateForm* Window = nullptr; // a child of the main window
};

TEST_F(TFastUpdateFTest, AskedCheckCountsTheFirstRunOnceAndOffersTheNewerVersion)
{
    StartHost(Authority);
    TFastUpdateForm& window = Open();
    // This value has to come back in the query of the first request, as yb=5.
    Form->Registry()->WriteSetting("yb", "5");
    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("No", &seen);
    Action("FastUpdateAction")->trigger();
    EXPECT_TRUE(window.isVisible());
    // Read straight after the trigger, before the wait below lets the answer come in and change
    // the window.
    EXPECT_EQ(window.InfoLabel->text(), "Asking for the version information...");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !seen.isEmpty(); }, 20000))
        << Requests().join('|').toStdString();
    EXPECT_EQ(Requests(), QStringList{"GET /kv/kvver.php?i=1&yb=5"});
    EXPECT_TRUE(seen[0].Text.contains("KV 5.7.6.1300")) << seen[0].Text.toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Stored("atinmb"), "1");
    EXPECT_EQ(Stored("inmb"), "1");
    EXPECT_EQ(Stored("yb_send"), "1");
    EXPECT_FALSE(QFile::exists(Form->TempFolder() + "version.txt"));

    // Counted once: the next check sends no query.
    seen.clear();
    ClickCaptionOnNextModal("No", &seen);
    Action("FastUpdateAction")->trigger();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !seen.isEmpty(); }, 20000));
    // value(1) gives an empty string when there is no second log line, so a missing request fails
    // the comparison instead of reading past the end.
    EXPECT_EQ(Requests().value(1), "GET /kv/kvver.php");
    EXPECT_EQ(Stored("inmb"), "1");
    EXPECT_EQ(PortalSite::UpdateAddress(true),
              "https://127.0.0.1:" + QString::number(Host.Port) + "/kv/kvver_portable.php");
}

TEST_F(TFastUpdateFTest, AHostWhoseCertificateDoesNotVerifyIsRefused)
{
    // SetUp adds just the fixture's own Authority to the trusted ones, so a certificate from this
    // second one fails to verify although the server itself works.
    Peers::TTestCA stranger; // an authority nobody trusts
    QTemporaryDir strangerDir;
    ASSERT_TRUE(stranger.Make(strangerDir.path()));
    StartHost(stranger);
    TFastUpdateForm& window = Open();
    // The silent check shows nothing at all.
    Form->PendingStartupUpdateCheck = true;
    Form->RunPendingUpdateCheck();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(JobEnded());
    EXPECT_EQ(window.Job()->State, dsError);
    // A message box could still arrive after the job has stopped, so the event loop gets a moment
    // to show it before the test concludes that there is none.
    TestEnv::Spin(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The check the user asked for says that it failed, and counts nothing.
    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("OK", &seen);
    Action("FastUpdateAction")->trigger();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !seen.isEmpty(); }, 20000));
    EXPECT_EQ(seen[0].Title, Form->InterfaceText(lsUserMessages, 14069));
    // The connection fails during the TLS handshake, before any HTTP request is sent, so the
    // server has nothing to log.
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_TRUE(Stored("atinmb").isEmpty());
    EXPECT_FALSE(QFile::exists(Form->TempFolder() + "version.txt"));
}

TEST_F(TFastUpdateFTest, CancelEndsTheRunningCheck)
{
    // A host that takes the connection and never answers.
    QTcpServer silentHost;
    ASSERT_TRUE(silentHost.listen(QHostAddress::LocalHost));
    UseSite("http://127.0.0.1:" + QString::number(silentHost.serverPort()));
    TFastUpdateForm& window = Open();
    Action("FastUpdateAction")->trigger();
    // Waiting for the connection makes sure that Cancel meets a check which is really under way.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return silentHost.hasPendingConnections(); }, 10000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.grab().save(ScreenshotPath("FastUpdateForm")));
    window.CancelSpeedButton->click();
    EXPECT_FALSE(window.isVisible());
    // After Cancel the window holds no job at all, unlike the refused check above, whose job stays
    // readable with the state dsError.
    EXPECT_EQ(window.Job(), nullptr);
}

} // namespace
