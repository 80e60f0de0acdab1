#include "engine/http/DownloadHTTPSection.h"

#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/list/DownloadFileData.h"
#include "engine/sections/DownloadFile.h"
#include "engine/sections/SpeedLimit.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An HTTP engine without record: the base engine with its part file, and a reply analysis that answers the
// status code of the reply (or a scripted one) and records every header it saw.
class TTestEngine : public TDownloadFile, public IHTTPReplyAnalysis {
public:
    TTestEngine() : TDownloadFile(nullptr) {}

    QStringList LogLines;
    QList<QByteArray> Headers;
    int ScriptedCode = -1;
    bool Failed = false;

    TReplyVerdict AnalyseReply(int, const THTTPReplyHeader& header, qint64) override
    {
        Headers << header.Raw();
        return StatusVerdict(ScriptedCode >= 0 ? ScriptedCode : header.Status());
    }
    void AddLogLine(int, TLogKind kind, const QString& text) override
    {
        LogLines << QString::number(int(kind)) + QLatin1Char(' ') + text;
    }
    bool Logged(const QString& part) const
    {
        return std::any_of(LogLines.begin(), LogLines.end(),
                           [&](const QString& l) { return l.contains(part); });
    }

    void OnSectionTimer() override {}
    void DeleteSection(int) override {}
    void StopSections(int) override {}
    void RequestSections() override {}
    void SectionDone(int, bool) override {}
    void OnStatTimer() override {}
    bool HasRecentData() override { return false; }
    bool IsSectionServed(int) const override { return true; }
    bool RestartWithMirror(const QString&) override { return false; }
    void Pause(bool) override {}
    void Fail(bool) override { Failed = true; }
};

// Accepts connections on 127.0.0.1, keeps what each one sent and answers with scripted pieces, each written
// on its own after a short pause so that the client reads them separately.
class TCaptureServer : public QObject {
public:
    TCaptureServer()
    {
        Server.listen(QHostAddress::LocalHost);
        connect(&Server, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    quint16 Port() const { return Server.serverPort(); }
    // Replies per connection (the n-th connection gets Replies[n]); each reply is a list of pieces.
    QList<QList<QByteArray>> Replies;
    // A reply is sent once the request holds this many complete header blocks (and the POST body).
    QList<QByteArray> Received;
    int ExpectedBodyBytes = 0;
    bool CloseAfterReply = true;

private:
    QTcpServer Server;

    void Accept()
    {
        QTcpSocket* client = Server.nextPendingConnection();
        const int index = int(Received.size());
        Received << QByteArray();
        auto requests = std::make_shared<int>(0);
        connect(client, &QTcpSocket::readyRead, this, [this, client, index, requests] {
            Received[index] += client->readAll();
            const int complete = int(Received[index].count("\r\n\r\n"));
            if (complete <= *requests ||
                Received[index].size() - Received[index].lastIndexOf("\r\n\r\n") - 4 < ExpectedBodyBytes)
                return;
            *requests = complete;
            const int replyIndex = index + complete - 1;
            if (replyIndex < Replies.size())
                SendPieces(client, Replies[replyIndex], 0);
        });
    }
    void SendPieces(QTcpSocket* client, const QList<QByteArray>& pieces, int at)
    {
        if (at >= pieces.size()) {
            if (CloseAfterReply)
                client->disconnectFromHost();
            return;
        }
        client->write(pieces[at]);
        client->flush();
        QTimer::singleShot(40, client, [=, this] { SendPieces(client, pieces, at + 1); });
    }
};

class DownloadHTTPSectionTest : public ::testing::Test {
public:
    QTemporaryDir Dir;
    TCaptureServer Server;
    TTestEngine Engine;
    TProxySettings Proxy;
    std::unique_ptr<TDownloadHTTPSection> Worker;
    std::function<void(DownloadHTTPSectionTest&)> BeforeConnect; // runs after the engine took the URL

    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Server.Port()); }

    void Start(const QString& url, const QString& version = QStringLiteral("HTTP/1.1"), bool useProxy = false,
               const QString& cookies = {}, const QString& cookieOrigin = {}, const QString& referer = {})
    {
        Engine.SetURLAndTarget(TURL(url), useProxy ? &Proxy : nullptr, Dir.filePath("target.bin"), 0, {},
                               Engine.PostData, false);
        Engine.SetState(dsDownloading);
        if (BeforeConnect)
            BeforeConnect(*this);
        Worker = std::make_unique<TDownloadHTTPSection>(&Engine, &Engine, 0, 1, false);
        Worker->Setup(0, Engine.URL.get(), version, QStringLiteral("KV/5.7"), cookies, cookieOrigin, referer,
                      0, Engine.Proxy);
        Worker->Connect();
    }
    void UseProxyAt(unsigned char type, const QString& user = {}, const QString& password = {})
    {
        Proxy.SetValues(QStringLiteral("127.0.0.1"), Server.Port(), user, password, 0, type, 0, 0);
    }
    bool WaitRequests(int count)
    {
        return TestEnv::WaitUntil(
            [&] {
                QByteArray all;
                for (const QByteArray& r : Server.Received)
                    all += r;
                return all.count("\r\n\r\n") >= count;
            },
            5000);
    }
    QByteArray PartFileBytes()
    {
        TDownloadFileTestAccess::PartFile(Engine)->Flush();
        return TestEnv::ReadFile(Dir.filePath("target.bin.KVF"));
    }
};

struct TRequestCase {
    const char* Name;
    std::function<void(DownloadHTTPSectionTest&)> Prepare; // proxy settings, before the engine takes the URL
    std::function<void(DownloadHTTPSectionTest&)> Table;   // section table, after
    QString Path;
    QString Version;
    bool ThroughProxy;
    QByteArray Expected; // "%P" stands for the capture server's port
};

TEST_F(DownloadHTTPSectionTest, RequestBytesAreExact)
{
    const QList<TRequestCase> cases = {
        {"plain",
         {},
         {},
         "/dir/file.bin",
         "HTTP/1.1",
         false,
         "GET /dir/file.bin HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: 127.0.0.1:%P\r\n\r\n"},
        {"range",
         {},
         [](DownloadHTTPSectionTest& t) {
             t.Engine.Table[0] = {1000, 1500, UnknownEnd, 0};
         },
         "/f.bin",
         "HTTP/1.1",
         false,
         "GET /f.bin HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nRange: bytes=1500-\r\n"
         "Host: 127.0.0.1:%P\r\n\r\n"},
        {"zip suffix",
         {},
         [](DownloadHTTPSectionTest& t) {
             t.Engine.Table[0] = {ZipSuffixStart, ZipSuffixStart, UnknownEnd, 0};
         },
         "/a.zip",
         "HTTP/1.1",
         false,
         "GET /a.zip HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nRange: bytes=-22\r\n"
         "Host: 127.0.0.1:%P\r\n\r\n"},
        {"escaped path",
         {},
         {},
         "/a b%zz/c%41?q=1",
         "HTTP/1.1",
         false,
         "GET /a%20b%25zz/c%41?q=1 HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: "
         "127.0.0.1:%P\r\n\r\n"},
        {"absolute form through the proxy, no cache on HTTP/1.0",
         [](DownloadHTTPSectionTest& t) {
             t.UseProxyAt(ptHTTP, "pu", "pp");
             t.Proxy.NoCache = 1;
         },
         {},
         "",
         "HTTP/1.0",
         true,
         "GET http://files.test:8080/x/y.iso HTTP/1.0\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\n"
         "Pragma: no-cache\r\nCache-Control: no-cache\r\nHost: files.test:8080\r\n"
         "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n"},
        {"socks never changes the request",
         [](DownloadHTTPSectionTest& t) { t.UseProxyAt(ptSocks5); },
         {},
         "/s",
         "HTTP/1.1",
         false,
         "GET /s HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: 127.0.0.1:%P\r\n\r\n"},
    };
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Received.clear();
        Engine.Table.ResetSectionTable();
        Proxy = TProxySettings();
        if (c.Prepare)
            c.Prepare(*this);
        BeforeConnect = c.Table;
        const QString url =
            c.ThroughProxy ? QStringLiteral("http://files.test:8080/x/y.iso") : Base() + c.Path;
        // A SOCKS case keeps its proxy unused here: only the request text is compared.
        Start(url, c.Version, c.ThroughProxy);
        QByteArray expected = c.Expected;
        expected.replace("%P", QByteArray::number(Server.Port()));
        if (Proxy.ProxyType == ptSocks5) {
            Worker->UseProxy = true;
            Worker->Proxy = &Proxy;
            EXPECT_EQ(Worker->BuildRequest(), expected);
            continue;
        }
        ASSERT_TRUE(WaitRequests(1));
        EXPECT_EQ(Server.Received.value(0), expected);
        // The dialled address, also before the socket knows its peer: the server's or the proxy's port.
        const QString dialled = QStringLiteral("Connecting to 127.0.0.1:%1 [1]").arg(Server.Port());
        EXPECT_TRUE(Engine.Logged(dialled)) << Engine.LogLines.join('\n').toStdString();
        EXPECT_FALSE(Engine.Logged(QStringLiteral("127.0.0.1:0 ")));
        Engine.LogLines.clear();
        Worker.reset();
    }
}

TEST_F(DownloadHTTPSectionTest, PostBodyFollowsAsHTTP10AndIsLoggedByLength)
{
    Engine.PostData = QStringLiteral("user=a&pass=secret");
    Server.ExpectedBodyBytes = 18;
    Start(Base() + "/login", QStringLiteral("HTTP/1.1"));
    ASSERT_TRUE(WaitRequests(1));
    TestEnv::WaitUntil([&] { return Server.Received.value(0).endsWith("secret"); }, 3000);
    const QByteArray expected =
        "POST /login HTTP/1.0\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: 127.0.0.1:" +
        QByteArray::number(Server.Port()) +
        "\r\nContent-Length: 18\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
        "user=a&pass=secret";
    EXPECT_EQ(Server.Received.value(0), expected);
    EXPECT_TRUE(Engine.Logged("POST data: 18 bytes"));
    EXPECT_FALSE(Engine.Logged("secret"));
}

TEST_F(DownloadHTTPSectionTest, CredentialsNeverReachTheLogAndCookiesStayWithTheirHost)
{
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/f").arg(Server.Port());
    Start(url, QStringLiteral("HTTP/1.1"), false, QStringLiteral("sid=1\r\nX-Evil: 1"), Base() + "/",
          QStringLiteral("http://ru:rp@ref.test/page\r\nX-Injected: 1"));
    ASSERT_TRUE(WaitRequests(1));
    const QByteArray port = QByteArray::number(Server.Port());
    EXPECT_EQ(Server.Received.value(0),
              "GET /f HTTP/1.1\r\nUser-Agent: KV/5.7\r\nCookie: sid=1X-Evil: 1\r\nAccept: */*\r\n"
              "Referer: http://ref.test/pageX-Injected: 1\r\nHost: 127.0.0.1:" +
                  port + "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
    EXPECT_TRUE(Engine.Logged("Authorization: Basic ***"));
    EXPECT_FALSE(Engine.Logged("secret"));
    EXPECT_FALSE(Engine.Logged("dXNlcjpzZWNyZXQ="));

    // Cookies of another host are not sent.
    Worker->Setup(0, Engine.URL.get(), "HTTP/1.1", "KV/5.7", "sid=1", "http://other.test/", {}, 0, nullptr);
    EXPECT_FALSE(Worker->BuildRequest().contains("Cookie:"));
    Worker->Setup(0, Engine.URL.get(), "HTTP/1.1", "KV/5.7", "sid=1", "https://127.0.0.1/", {}, 0, nullptr);
    EXPECT_FALSE(Worker->BuildRequest().contains("Cookie:"));
}

TEST_F(DownloadHTTPSectionTest, ConnectTunnelThenPathOnlyRequest)
{
    UseProxyAt(ptHTTPConnect, "pu", "pp");
    Server.CloseAfterReply = false;
    Server.Replies = {{"HTTP/1.1 200 Connection established\r\n\r\n"}, {"HTTP/1.1 404 Not Found\r\n\r\n"}};
    Start(QStringLiteral("http://files.test/dir/f.bin"), QStringLiteral("HTTP/1.1"), true);
    ASSERT_TRUE(WaitRequests(2));
    EXPECT_EQ(Server.Received.value(0),
              "CONNECT files.test:80 HTTP/1.1\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n"
              "GET /dir/f.bin HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: files.test\r\n"
              "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n");
    EXPECT_EQ(Worker->TunnelState, 2);
    EXPECT_TRUE(Engine.Logged("Proxy-Authorization: Basic ***"));
    EXPECT_FALSE(Engine.Logged("cHU6cHA="));
}

TEST_F(DownloadHTTPSectionTest, HeaderEndSplitAcrossReadsIsFoundAndBodyArrives)
{
    Server.Replies = {{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r", "\nhello", " world"}};
    Start(Base() + "/f");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Logged("Section complete"); }, 5000));
    ASSERT_EQ(Engine.Headers.size(), 1);
    EXPECT_EQ(Engine.Headers[0], "HTTP/1.1 200 OK\r\nContent-Length: 11");
    EXPECT_EQ(PartFileBytes().left(11), "hello world");
}

TEST_F(DownloadHTTPSectionTest, OversizeHeaderIsABrokenConnection)
{
    QByteArray fill = "HTTP/1.1 200 OK\r\n";
    while (fill.size() <= TDownloadHTTPSection::HeaderCap)
        fill += "X-Fill: " + QByteArray(100, 'a') + "\r\n";
    Server.Replies = {{fill}};
    Server.CloseAfterReply = false;
    Start(Base() + "/f");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Logged("Header too long"); }, 5000));
    EXPECT_TRUE(Engine.Headers.isEmpty());
    EXPECT_EQ(Worker->StatusCode, TReplyVerdict::Retry);
    EXPECT_GT(Worker->RestartCountdown, 0);
    EXPECT_TRUE(Engine.Logged("Restart after pause"));
}

TEST_F(DownloadHTTPSectionTest, ChunkedBodyWithExtensionsAndGarbledSizeLine)
{
    Server.Replies = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=v\r\nhel",
                       "lo\r\n6\r\n world\r\n0\r\n\r\n"}};
    Start(Base() + "/c");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Logged("Section complete"); }, 5000));
    EXPECT_EQ(PartFileBytes().left(11), "hello world");
}

TEST_F(DownloadHTTPSectionTest, GarbledChunkIsASectionErrorNeverTheEnd)
{
    Server.Replies = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nmore\r\n"}};
    Start(Base() + "/c");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Logged("Section uncomplete"); }, 5000));
    EXPECT_TRUE(Engine.Logged("Chunked body broken"));
    EXPECT_FALSE(Engine.Logged("Section complete"));
    EXPECT_GT(Worker->RestartCountdown, 0);
}

class TFixedSpeed : public ISpeedLimitSource {
public:
    qint64 Speed = 1000;
    int CurrentLimit() const override { return 10; }
    qint64 TotalSpeed() const override { return Speed; }
};

// A worker held by the limiter leaves the body in its socket and reads it when resumed.
TEST_F(DownloadHTTPSectionTest, HeldWorkerReadsOnlyWhenResumed)
{
    TFixedSpeed speed;
    TSpeedLimit limiter(&speed);
    limiter.SetManualClock(true);
    auto engine = std::make_unique<TTestEngine>();
    engine->UseSpeedLimit(&limiter);
    Server.Replies = {{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", "hello world"}};
    Server.CloseAfterReply = false;
    engine->SetURLAndTarget(TURL(Base() + "/held"), nullptr, Dir.filePath("h.bin"), 0, {}, {}, false);
    engine->SetState(dsDownloading);
    auto worker = std::make_unique<TDownloadHTTPSection>(engine.get(), engine.get(), 0, 1, false);
    worker->Setup(0, engine->URL.get(), "HTTP/1.1", "KV/5.7", {}, {}, {}, 0, nullptr);
    worker->Connect();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return worker->Held; }, 5000));
    TestEnv::Spin(150);
    EXPECT_EQ(engine->Table[0].Current, 0);
    EXPECT_TRUE(limiter.IsQueued(worker.get()));
    speed.Speed = 0;
    limiter.OnLimitTimer();
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return engine->Table[0].Current == 11; }, 5000));
    worker.reset();
}

// A self-signed certificate is no silent pass: it goes through the certificate question, and only a
// certificate the user accepted for this host lets the request out.
TEST_F(DownloadHTTPSectionTest, SelfSignedCertificateGoesThroughTheQuestion)
{
    const QString key = Dir.filePath("key.pem");
    const QString cert = Dir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0);
    const QSslCertificate certificate(TestEnv::ReadFile(cert), QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(QSslKey(TestEnv::ReadFile(key), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    QByteArray received;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        QTcpSocket* client = server.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead,
                         [&received, client] { received += client->readAll(); });
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/secure.bin").arg(server.serverPort());
    const auto start = [&] {
        Engine.SetURLAndTarget(TURL(url), nullptr, Dir.filePath("s.bin"), 0, {}, {}, false);
        Engine.SetState(dsDownloading);
        Worker = std::make_unique<TDownloadHTTPSection>(&Engine, &Engine, 0, 1, true);
        Worker->Setup(0, Engine.URL.get(), "HTTP/1.1", "KV/5.7", {}, {}, {}, 0, nullptr);
        Worker->Connect();
    };

    start();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Worker->DeleteRequested; }, 10000));
    EXPECT_TRUE(Engine.Failed);
    EXPECT_TRUE(Engine.Logged("Certificate is self-signed"));
    EXPECT_TRUE(Engine.Logged("Certificate is signed by unknown Certificate Authority"));
    EXPECT_TRUE(Engine.CertificateQuestionPending);
    EXPECT_TRUE(received.isEmpty());

    AcceptCertificate("127.0.0.1", certificate.digest(QCryptographicHash::Sha256));
    start();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return received.contains("\r\n\r\n"); }, 10000));
    EXPECT_EQ(received, "GET /secure.bin HTTP/1.1\r\nUser-Agent: KV/5.7\r\nAccept: */*\r\nHost: 127.0.0.1:" +
                            QByteArray::number(server.serverPort()) + "\r\n\r\n");
    ClearAcceptedCertificates();
}

TEST(HTTPStatusCodeTest, ThreeDigitsAfterTheVersion)
{
    EXPECT_EQ(HTTPStatusCode("HTTP/1.1 206 Partial Content\r\n"), 206);
    EXPECT_EQ(HTTPStatusCode("HTTP/1.0 404\r\n"), 404);
    EXPECT_EQ(HTTPStatusCode("HTTP/1.1 500 see 200\r\n"), 500);
    EXPECT_EQ(HTTPStatusCode("HTTP/1.1 2000 OK\r\n"), -1);
    EXPECT_EQ(HTTPStatusCode("XHTTP/1.1 200 OK\r\n"), -1);
    EXPECT_EQ(StripURLLogin("http://u:p@h.test/a@b"), "http://h.test/a@b");
}

} // namespace
