#include "engine/sections/SocksEngine.h"

#include "PeerProcess.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Drives one engine over a socket to the proxy, as a section worker does.
class TSocksClient {
public:
    TSocksClient(quint8 version, QString host, quint16 port, QString user = {}, QString password = {})
        : Host(std::move(host)), Port(port), User(std::move(user)), Password(std::move(password))
    {
        Engine.Reset(version);
        QObject::connect(&Socket, &QTcpSocket::connected, [this] { Begin(); });
        QObject::connect(&Socket, &QTcpSocket::readyRead, [this] { OnRead(); });
    }

    // Runs the handshake; true when it completed.
    bool Run(quint16 proxyPort)
    {
        Socket.connectToHost(QHostAddress::LocalHost, proxyPort);
        return TestEnv::WaitUntil([this] { return Result >= 0; }, 10000) && Result == 0;
    }

    QTcpSocket Socket;
    TSOCKSEngine Engine;
    QStringList Log;
    int Result = -1;

private:
    void Begin()
    {
        int level = 0;
        QString text;
        const QByteArray request = Engine.BuildRequest(
            Host, Port, User, Password, &Socket,
            [this](TSOCKSEngine*, QTcpSocket* socket) {
                if (socket)
                    Begin();
                else
                    Fail("SOCKS4 DNS ERROR. Can't resolve domain name", 1);
            },
            level, text);
        if (level > 0)
            return Fail(text, level);
        if (!request.isEmpty())
            Send(request, text);
    }

    void OnRead()
    {
        while (Result < 0 && Engine.HandshakeStep != 4) {
            const QByteArray reply = Engine.ReadReply(Socket);
            if (reply.isEmpty())
                return;
            Log << Engine.ReplyLogText(reply);
            QString text;
            QByteArray next;
            if (const int result = Engine.ParseReply(reply, text, next))
                return Fail(text, result);
            if (Engine.HandshakeStep == 4)
                Result = 0;
            else if (!next.isEmpty())
                Send(next, text);
        }
    }

    void Send(const QByteArray& request, const QString& logText)
    {
        Socket.write(request);
        Log << logText;
    }

    void Fail(const QString& text, int result)
    {
        Log << text;
        Result = result;
    }

    QString Host;
    quint16 Port;
    QString User;
    QString Password;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct TStep {
    QByteArray Reply;
    int Result;
    const char* Text;
    QByteArray Next;
};

QByteArray FirstRequest(TSOCKSEngine& engine, const QString& host, const QString& user,
                        const QString& password, int& level, QString& text)
{
    return engine.BuildRequest(host, 8080, user, password, nullptr, {}, level, text);
}

TEST(SocksEngineTest, Socks5MessagesAndSteps)
{
    const QByteArray host255(255, 'h');
    const struct {
        const char* host;
        QString user;
        QByteArray greeting;
        const char* greetingLog;
        std::vector<TStep> steps;
    } cases[] = {
        {"files.example",
         "",
         Bytes({5, 1, 0}),
         "SOCKS5: 5 1",
         {{Bytes({5, 0}), 0, "SOCKS5: 5 1",
           Bytes({5, 1, 0, 3, 13}) + "files.example" + Bytes({0x1F, 0x90})}}},
        {"10.1.2.3",
         "bob",
         Bytes({5, 2, 0, 2}),
         "SOCKS5: 5 2",
         {{Bytes({5, 2}), 0, "SOCKS5: 5 - Username/Password Authentication",
           Bytes({1, 3}) + "bob" + Bytes({2}) + "pw"},
          {Bytes({1, 0}), 0, "SOCKS5: 5 1", Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0x1F, 0x90})},
          {Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}), 0, "", {}}}},
        // A server that answers method 0 to a login offer skips the login step.
        {"10.1.2.3",
         "bob",
         Bytes({5, 2, 0, 2}),
         "SOCKS5: 5 2",
         {{Bytes({5, 0}), 0, "SOCKS5: 5 1", Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0x1F, 0x90})}}},
        {"h",
         "bob",
         Bytes({5, 2, 0, 2}),
         "SOCKS5: 5 2",
         {{Bytes({5, 2}), 0, "SOCKS5: 5 - Username/Password Authentication", {}},
          {Bytes({1, 1}), 2, "SOCKS5 AUTHORIZATION ERROR", {}}}},
        {"h",
         "",
         Bytes({5, 1, 0}),
         "SOCKS5: 5 1",
         {{Bytes({5, 255}), 2, "SOCKS5 ERROR. NO ACCEPTABLE METHODS", {}}}},
        {"h",
         "",
         Bytes({5, 1, 0}),
         "SOCKS5: 5 1",
         {{Bytes({5, 1}), 1, "SOCKS ERROR. Unknown server answer", {}}}},
        {"h",
         "",
         Bytes({5, 1, 0}),
         "SOCKS5: 5 1",
         {{Bytes({5}), 1, "SOCKS ERROR. Unknown server answer", {}}}},
        {host255.constData(), "", Bytes({5, 1, 0}), "SOCKS5: 5 1", {}},
    };
    for (const auto& c : cases) {
        TSOCKSEngine engine;
        engine.Reset(3);
        int level = -1;
        QString text;
        EXPECT_EQ(engine.BuildRequest(c.host, 8080, c.user, "pw", nullptr, {}, level, text), c.greeting);
        EXPECT_EQ(level, 0);
        EXPECT_EQ(text, c.greetingLog);
        for (const TStep& step : c.steps) {
            QByteArray next;
            EXPECT_EQ(engine.ParseReply(step.Reply, text, next), step.Result) << c.host;
            EXPECT_EQ(text, step.Text);
            if (!step.Next.isEmpty() || step.Result) {
                EXPECT_EQ(next, step.Next);
            }
        }
        EXPECT_EQ(engine.HandshakeStep == 4, !c.steps.empty() && c.steps.back().Next.isEmpty() &&
                                                 !c.steps.back().Result &&
                                                 QByteArray(c.steps.back().Text).isEmpty());
    }
}

TEST(SocksEngineTest, Socks5ConnectReplyCodes)
{
    const char* texts[] = {"",
                           "SOCKS5 ERROR. General SOCKS server failure",
                           "SOCKS5 ERROR. Connection not allowed by ruleset",
                           "SOCKS5 ERROR. Network unreachable",
                           "SOCKS5 ERROR. Host unreachable",
                           "SOCKS5 ERROR. Connection refused",
                           "SOCKS5 ERROR. TTL expired",
                           "SOCKS5 ERROR. Command not supported",
                           "SOCKS5 ERROR. Address type not supported",
                           "SOCKS ERROR. Unknown server answer"};
    const int results[] = {0, 1, 1, 1, 1, 1, 1, 2, 2, 1};
    for (int code = 0; code <= 9; ++code) {
        TSOCKSEngine engine;
        engine.Reset(3);
        engine.HandshakeStep = 3;
        QString text;
        QByteArray next;
        EXPECT_EQ(engine.ParseReply(Bytes({5, code, 0, 1, 1, 2, 3, 4, 0, 80}), text, next), results[code]);
        EXPECT_EQ(text, texts[code]);
        EXPECT_EQ(engine.HandshakeStep, code == 0 ? 4 : 3);
        EXPECT_EQ(engine.ReplyLogText(Bytes({5, code})), QString("SOCKS5: 5 %1").arg(code));
    }
}

TEST(SocksEngineTest, Socks4RequestAndReplyCodes)
{
    TSOCKSEngine engine;
    engine.Reset(2);
    int level = -1;
    QString text;
    EXPECT_EQ(FirstRequest(engine, "192.168.0.7", "joe", "unused", level, text),
              Bytes({4, 1, 0x1F, 0x90, 192, 168, 0, 7}) + "joe" + Bytes({0}));
    EXPECT_EQ(text, "SOCKS4: 4 1");
    EXPECT_EQ(engine.HandshakeStep, 3);
    EXPECT_TRUE(FirstRequest(engine, "192.168.0.7", "joe", "", level, text).isEmpty()) << "only at step 0";

    const struct {
        int code, result;
        const char* text;
    } cases[] = {
        {90, 0, ""},
        {91, 1, "SOCKS4 ERROR. Request rejected or failed"},
        {92, 2, "SOCKS4 ERROR. Request rejected because SOCKS server cannot connect to identd on the client"},
        {93, 2,
         "SOCKS4 ERROR. Request rejected because the client program and identd report different user-ids"},
        {94, 1, "SOCKS ERROR. Unknown server answer"},
    };
    for (const auto& c : cases) {
        engine.HandshakeStep = 3;
        QByteArray next;
        EXPECT_EQ(engine.ParseReply(Bytes({0, c.code, 0, 0, 0, 0, 0, 0}), text, next), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(engine.ReplyLogText(Bytes({0, c.code})), QString("SOCKS4: 0 %1").arg(c.code));
    }
    EXPECT_TRUE(engine.ReplyLogText(Bytes({0})).isEmpty());
}

TEST(SocksEngineTest, FieldsLongerThan255BytesAreRefusedNotCut)
{
    const QString longText(256, u'x');
    const struct {
        QString host, user, password;
    } cases[] = {{longText, "u", "p"}, {"h", longText, "p"}, {"h", "u", longText}};
    for (const auto& c : cases) {
        TSOCKSEngine engine;
        engine.Reset(3);
        int level = 0;
        QString text;
        EXPECT_TRUE(FirstRequest(engine, c.host, c.user, c.password, level, text).isEmpty());
        EXPECT_EQ(level, 2);
        EXPECT_EQ(text, "SOCKS5 ERROR. Host name, user name or password longer than 255 bytes");
        EXPECT_EQ(engine.HandshakeStep, 0);
    }
}

TEST(SocksEngineTest, Socks4NameIsResolvedOnTheClient)
{
    TSOCKSEngine engine;
    engine.Reset(2);
    QStringList asked;
    engine.HostLookup = [&asked](const QString& host) {
        asked << host;
        return QList<QHostAddress>{QHostAddress("10.9.8.7")};
    };
    // The owner's socket must still be connected when the answer comes back.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(socket.waitForConnected(3000));

    int calls = 0;
    int level = -1;
    QString text;
    EXPECT_TRUE(engine
                    .BuildRequest(
                        "files.example", 21, "", "", &socket,
                        [&](TSOCKSEngine* e, QTcpSocket* s) {
                            ++calls;
                            EXPECT_EQ(e, &engine);
                            EXPECT_EQ(s, &socket);
                        },
                        level, text)
                    .isEmpty());
    EXPECT_EQ(level, 0);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return calls == 1; }, 3000));
    EXPECT_EQ(asked, QStringList{"files.example"});
    EXPECT_EQ(engine.BuildRequest("files.example", 21, "", "", &socket, {}, level, text),
              Bytes({4, 1, 0, 21, 10, 9, 8, 7, 0}));
}

TEST(SocksEngineTest, FailedLookupCallsBackWithoutSocket)
{
    TSOCKSEngine engine;
    engine.Reset(2);
    engine.HostLookup = [](const QString&) { return QList<QHostAddress>{}; };
    bool failed = false;
    int level = 0;
    QString text;
    engine.BuildRequest(
        "nowhere.example", 80, "", "", nullptr, [&](TSOCKSEngine* e, QTcpSocket* s) { failed = !e && !s; },
        level, text);
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return failed; }, 3000));
}

TEST(SocksEngineTest, LookupResultNeverReachesAnEngineThatIsGone)
{
    bool called = false;
    std::atomic<bool> lookupDone = false;
    {
        TSOCKSEngine engine;
        engine.Reset(2);
        engine.HostLookup = [&lookupDone](const QString&) {
            QThread::msleep(200);
            lookupDone = true;
            return QList<QHostAddress>{};
        };
        int level = 0;
        QString text;
        engine.BuildRequest(
            "slow.example", 80, "", "", nullptr, [&](TSOCKSEngine*, QTcpSocket*) { called = true; }, level,
            text);
    }
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return lookupDone.load(); }, 3000));
    TestEnv::Spin(200);
    EXPECT_FALSE(called);
}

// A scripted SOCKS5 proxy that sends its replies one byte at a time and the tunnel's first bytes in the
// same stream as the CONNECT reply.
TEST(SocksEngineTest, ReplyIsReadWholeAndTunnelBytesStayInTheSocket)
{
    QTcpServer proxy;
    proxy.listen(QHostAddress::LocalHost);
    QTcpSocket* peer = nullptr;
    QByteArray received;
    QObject::connect(&proxy, &QTcpServer::newConnection, [&] {
        peer = proxy.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            received += peer->readAll();
            auto dribble = [&](const QByteArray& bytes) {
                for (char c : bytes) {
                    peer->write(&c, 1);
                    peer->flush();
                    TestEnv::Spin(5);
                }
            };
            if (received == Bytes({5, 1, 0})) {
                dribble(Bytes({5}));
                TestEnv::Spin(30);
                peer->write(Bytes({0}));
            } else if (received.size() > 3 && received.endsWith(Bytes({0, 80}))) {
                // Domain-form bound address, then the tunnelled greeting in the same write.
                dribble(Bytes({5, 0, 0, 3, 4}) + "bnd." + Bytes({0, 80}));
                peer->write("TUNNEL-DATA");
            }
        });
    });
    TSocksClient client(3, "origin.example", 80);
    ASSERT_TRUE(client.Run(proxy.serverPort())) << client.Log.join("|").toStdString();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return client.Socket.bytesAvailable() >= 11; }, 3000));
    EXPECT_EQ(client.Socket.readAll(), "TUNNEL-DATA");
    EXPECT_EQ(client.Log, QStringList({"SOCKS5: 5 1", "SOCKS5: 5 0", "SOCKS5: 5 1", "SOCKS5: 5 0"}));
}

// Real proxies on 127.0.0.1, tunnelling to an origin server inside the test.
class SocksPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ProxyPort = TestEnv::FreePort();
    }

    bool StartMicrosocks()
    {
        return Proxy.Start(
            "/usr/bin/microsocks",
            {"-i", "127.0.0.1", "-p", QString::number(ProxyPort), "-u", "kvuser", "-P", "kv-secret"},
            ProxyPort);
    }

    bool StartDante()
    {
        const QString conf = Dir.path() + "/danted.conf";
        TestEnv::WriteFile(conf, QString("logoutput: %1/danted.log\n"
                                         "internal: 127.0.0.1 port = %2\n"
                                         "external: 127.0.0.1\n"
                                         "clientmethod: none\n"
                                         "socksmethod: none\n"
                                         "user.privileged: root\n"
                                         "user.unprivileged: nobody\n"
                                         "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                         "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n")
                                     .arg(Dir.path())
                                     .arg(ProxyPort)
                                     .toUtf8());
        return Proxy.Start("/usr/sbin/danted", {"-f", conf}, ProxyPort);
    }

    // The handshake, then a request through the tunnel whose reply must be the origin's page.
    void ExpectPageThrough(TSocksClient& client)
    {
        ASSERT_TRUE(client.Run(ProxyPort)) << client.Log.join(" | ").toStdString();
        client.Socket.write("GET /page HTTP/1.0\r\n\r\n");
        Peers::THttpReply reply;
        ASSERT_TRUE(Peers::ReadHttpReply(client.Socket, reply));
        EXPECT_TRUE(reply.Header.startsWith("HTTP/1.0 200"));
        EXPECT_TRUE(reply.Body == Page);
        for (const QString& line : client.Log)
            EXPECT_FALSE(line.contains("kv-secret") || line.contains("kvuser")) << line.toStdString();
    }

    QTemporaryDir Dir;
    quint16 ProxyPort = 0;
    Peers::TPeerProcess Proxy;
    QByteArray Page = Peers::Payload(1 << 20);
    Peers::TOriginServer Origin{Page};
};

TEST_F(SocksPeerTest, MicrosocksWithLogin)
{
    ASSERT_TRUE(StartMicrosocks());
    TSocksClient client(3, "127.0.0.1", Origin.Port(), "kvuser", "kv-secret");
    ExpectPageThrough(client);
    EXPECT_EQ(client.Log,
              QStringList({"SOCKS5: 5 2", "SOCKS5: 5 2", "SOCKS5: 5 - Username/Password Authentication",
                           "SOCKS5: 1 0", "SOCKS5: 5 1", "SOCKS5: 5 0"}));

    TSocksClient byName(3, "localhost", Origin.Port(), "kvuser", "kv-secret");
    ExpectPageThrough(byName);
}

TEST_F(SocksPeerTest, MicrosocksRefusesAWrongPassword)
{
    ASSERT_TRUE(StartMicrosocks());
    TSocksClient client(3, "127.0.0.1", Origin.Port(), "kvuser", "wrong");
    EXPECT_FALSE(client.Run(ProxyPort));
    EXPECT_EQ(client.Result, 2);
    EXPECT_EQ(client.Log.last(), "SOCKS5 AUTHORIZATION ERROR");
}

TEST_F(SocksPeerTest, DanteSocks4ByAddressAndByLookup)
{
    ASSERT_TRUE(StartDante());
    TSocksClient byAddress(2, "127.0.0.1", Origin.Port(), "kvuser");
    ExpectPageThrough(byAddress);
    EXPECT_EQ(byAddress.Log, QStringList({"SOCKS4: 4 1", "SOCKS4: 0 90"}));

    // "localhost" comes from the hosts file: the lookup thread needs no name server.
    TSocksClient byName(2, "localhost", Origin.Port());
    ExpectPageThrough(byName);
    EXPECT_EQ(byName.Engine.ResolvedHost, QHostAddress(QHostAddress::LocalHost));
}

TEST_F(SocksPeerTest, DanteSocks5)
{
    ASSERT_TRUE(StartDante());
    TSocksClient client(3, "127.0.0.1", Origin.Port());
    ExpectPageThrough(client);
    TSocksClient byName(3, "localhost", Origin.Port());
    ExpectPageThrough(byName);
}

TEST_F(SocksPeerTest, RefusedConnectionGivesTheErrorTexts)
{
    ASSERT_TRUE(StartDante());
    const quint16 closedPort = TestEnv::FreePort();
    TSocksClient socks5(3, "127.0.0.1", closedPort);
    EXPECT_FALSE(socks5.Run(ProxyPort));
    EXPECT_EQ(socks5.Log.last(), "SOCKS5 ERROR. Connection refused");
    TSocksClient socks4(2, "127.0.0.1", closedPort);
    EXPECT_FALSE(socks4.Run(ProxyPort));
    EXPECT_EQ(socks4.Log.last(), "SOCKS4 ERROR. Request rejected or failed");
}

} // namespace
