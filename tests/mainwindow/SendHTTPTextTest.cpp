// The text sender against nginx, whose access log records what arrived: the request line, the lines of the
// header and the body, and the request's length in bytes.
#include "mainwindow/actions/SendHTTPText.h"

#include "peers/NginxPeer.h"
#include "support/TestEnv.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One log line per request: what the sender must send, and what it must not.
const QByteArray LogFormat =
    "log_format sent '$request|$http_host|$http_content_length|$content_type|$http_user_agent|$http_referer|"
    "$http_cookie|$request_length|$request_body';";
// /report is passed on to /sink on the same server because nginx has $request_body to log only
// where it reads the body, as proxy_pass makes it do. SetUp() fills in ${DIR}.
const QByteArray Locations =
    "access_log off;\n"
    "location = /report { access_log ${DIR}/sent.log sent; proxy_pass http://127.0.0.1:$server_port/sink; }\n"
    "location = /sink { return 200 'thanks'; }\n"
    "location /stat/ { access_log ${DIR}/sent.log sent; return 200 'counted'; }\n";

class SendHTTPTextTest : public ::testing::Test {
protected:
    // Declared before Nginx, so the folder is removed only after the server object is gone.
    QTemporaryDir Home;
    Peers::TNginx Nginx;
    void SetUp() override
    {
        const QString dir = Home.path() + "/nginx";
        QByteArray locations = Locations;
        locations.replace("${DIR}", dir.toUtf8());
        ASSERT_TRUE(Nginx.Start(dir, locations, nullptr, LogFormat));
    }
    QList<QByteArray> LogLines()
    {
        QList<QByteArray> lines = TestEnv::ReadFile(Nginx.Dir + "/sent.log").split('\n');
        // The line break at the end of the log leaves an empty piece after the split; without it
        // the size is the number of requests.
        lines.removeAll(QByteArray());
        return lines;
    }
    // Sends and waits until the server has answered and closed.
    QString Exchange(TSendHTTPText& sender, const QString& url, const QString& post)
    {
        QString answer;
        EXPECT_TRUE(sender.IsIdle());
        sender.Send(url, post, [&answer](const QString& piece) { answer += piece; });
        // Idle alone would not do, since a failed request ends idle as well. The blank line shows
        // that a whole header arrived.
        EXPECT_TRUE(
            TestEnv::WaitUntil([&] { return sender.IsIdle() && answer.contains("\r\n\r\n"); }, 10000));
        return answer;
    }
};

} // namespace

TEST_F(SendHTTPTextTest, APostAndAGetCarryExactlyTheirLines)
{
    TSendHTTPText sender;
    const QString answer = Exchange(sender, Nginx.Url("report"), "a=1&b=2");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("thanks"));
    const QByteArray header = "POST /report HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    EXPECT_EQ(sender.RequestHeader(), header);

    // Without post data the sender makes a GET. The blank becomes %20 and the stray percent sign
    // of %zz becomes %25, while the valid %41 stays as it is.
    Exchange(sender, Nginx.Url("stat/a b%zz?x=%41"), QString());
    const QList<QByteArray> lines = LogLines();
    // The logged length covers request line, header and body, here the header plus the 7 bytes of
    // a=1&b=2, so one extra header line would show.
    ASSERT_EQ(lines.size(), 2);
    // The Host line has no port although the server listens on another than 80; nothing else was sent.
    EXPECT_EQ(lines[0], "POST /report HTTP/1.0|127.0.0.1|7|application/x-www-form-urlencoded|-|-|-|" +
                            QByteArray::number(header.size() + 7) + "|a=1&b=2");
    const QByteArray get = "GET /stat/a%20b%25zz?x=%41 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(lines[1], "GET /stat/a%20b%25zz?x=%41 HTTP/1.0|127.0.0.1|-|-|-|-|-|" +
                            QByteArray::number(get.size()) + "|-");
}

TEST_F(SendHTTPTextTest, ASilentServerIsCutOffAfterAMinuteAndARefusedOneLeavesItIdle)
{
    // Accepts the connection but sends nothing, so only the time limit can end the request.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSendHTTPText sender;
    sender.Send(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()), QString(), {});
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = silent.nextPendingConnection();
    // Once the request has arrived, the sender is waiting for an answer.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return peer->bytesAvailable() > 0; }, 5000));

    // Moving StartTime back replaces a minute of waiting: 59 seconds are within the limit, 61 are
    // past it.
    sender.StartTime = QDateTime::currentDateTime().addSecs(-59);
    EXPECT_FALSE(sender.IsIdle());
    TestEnv::Spin(50);
    EXPECT_EQ(peer->state(), QAbstractSocket::ConnectedState);
    sender.StartTime = QDateTime::currentDateTime().addSecs(-61);
    // Asking is what cuts the request off: past the limit this call still answers false while it
    // ends the connection, and the next one answers true.
    EXPECT_FALSE(sender.IsIdle());
    EXPECT_TRUE(sender.IsIdle());
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return peer->state() != QAbstractSocket::ConnectedState; }, 5000));

    // Nothing listens on a free port, so the connection is refused.
    sender.Send(QStringLiteral("http://127.0.0.1:%1/x").arg(TestEnv::FreePort()), "x=1", {});
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return sender.IsIdle(); }, 5000));
}
