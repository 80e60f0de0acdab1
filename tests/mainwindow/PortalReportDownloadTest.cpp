// A download from a real nginx finishes in the real main window, and its report reaches the same nginx
// standing in for the portal host, sent by the main timer: only once the user turned reports on.
#include "NginxDownloadFixture.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/portal/PortalReport.h"

namespace {

class PortalReportDownloadTest : public TNginxDownloadFixture {
protected:
    void SetUp() override
    {
        TNginxDownloadFixture::SetUp();
        const QByteArray log = Home.path().toUtf8() + "/nginx/sent.log";
        StartNginx("location = /shared/url/a.php { access_log " + log +
                       " sent; proxy_pass http://127.0.0.1:$server_port/sink; }\n"
                       "location = /sink { return 200 'ok'; }\n",
                   "log_format sent '$request|$request_body';");
        T3RKRegistry("Kelvane").WriteSetting("PortalHost", "127.0.0.1:" + QString::number(Nginx.Port));
    }
    QByteArray Sent() const { return TestEnv::ReadFile(Nginx.Dir + "/sent.log"); }
    // Ticks the main timer as it runs after a completion, giving each request time to arrive.
    void Tick()
    {
        for (int tick = 0; tick < 5; ++tick) {
            Form->TimerTimer();
            WaitFor([&] { return !Sent().isEmpty(); }, 400);
        }
    }
};

TEST_F(PortalReportDownloadTest, AFinishedDownloadIsReportedOnlyWhenTheUserTurnedReportsOn)
{
    Start();
    ASSERT_TRUE(Form->Options()->dontSendLinks) << "a new installation sends nothing";
    ASSERT_GE(Download("tool.bin", 300000), 0);
    Tick();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(Form->PortalReport()->QueuedIDs().isEmpty());
}

TEST_F(PortalReportDownloadTest, WithReportsOnTheFinishedDownloadReachesThePortalOnce)
{
    Start();
    Form->Options()->dontSendLinks = false;
    const int id = Download("tool.bin", 300000);
    ASSERT_GE(id, 0);
    Tick();
    // Every value percent-encoded, dots too.
    const QByteArray url = QUrl::toPercentEncoding(Nginx.Url("tool.bin"), {}, ".");
    EXPECT_EQ(Sent().toStdString(),
              "POST /shared/url/a.php HTTP/1.0|u=" + url.toStdString() + "&s=300000&f=tool%2Ebin\n");
    EXPECT_EQ(List().FindByID(id)->stodt, 1) << "marked as reported";
}

} // namespace
