/*
 * Checks the NTLM login from the bottom up: the password responses, the exact bytes of the
 * messages, the handshake that picks the message for each request, and the hiding of credentials
 * in logged requests. The handshake starts on an offer in a reply, sends the negotiate message,
 * takes the challenge from the next reply and answers it with the authenticate message; anything
 * unusable ends it. The last part runs these steps against a real squid over one connection, and
 * is skipped where squid is not installed.
 */
#include "engine/http/NtlmMsgs.h"

#include "PeerProcess.h"
#include "engine/http/Encryption.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray ServerChallenge = QByteArray::fromHex("0123456789abcdef");

// Records a failure when the text is not Base64, so a broken message is not mistaken for wrong
// bytes.
QByteArray Decoded(const QByteArray& base64)
{
    QByteArray bytes;
    EXPECT_TRUE(TEncryption().Base64Decode(base64, bytes));
    return bytes;
}

// The blanks only group the fields of a message for the reader and are removed first.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A type 2 message of `size` bytes with the published server challenge at bytes 24 to 31.
QByteArray ChallengeMessage(int size)
{
    // The length is given because the text holds zero bytes, at which a plain conversion would
    // stop.
    QByteArray message = QByteArray("NTLMSSP\0\x02\0\0\0", 12) + QByteArray(size, '\0');
    message.replace(24, 8, ServerChallenge);
    // The cut comes last, so the challenge can be placed for any size. At 39 bytes it is still
    // complete, which means a refusal rests on the length alone.
    return TEncryption().Base64Encode(message.left(size));
}

TEST(NtlmMsgsTest, ResponsesMatchThePublishedExample)
{
    TNTLM ntlm;
    EXPECT_EQ(ntlm.ComputeLMResponse("SecREt01", ServerChallenge).toHex(),
              "c337cd5cbd44fc9782a667af6d427c6de67c20c2d3e77c56");
    EXPECT_EQ(ntlm.ComputeNTResponse("SecREt01", ServerChallenge).toHex(),
              "25a98c1c31e81847466b29b2df4680f39958fb8c213a9cc6");
}

TEST(NtlmMsgsTest, LMResponseUsesOnlyTheFirst14PasswordCharacters)
{
    TNTLM ntlm;
    // The LM response also ignores case, so both passwords come down to the same 14 capitals. The
    // NT response uses the whole password and must differ.
    EXPECT_EQ(ntlm.ComputeLMResponse("abcdefghijklmnXYZ", ServerChallenge),
              ntlm.ComputeLMResponse("ABCDEFGHIJKLMN", ServerChallenge));
    EXPECT_NE(ntlm.ComputeNTResponse("abcdefghijklmnXYZ", ServerChallenge),
              ntlm.ComputeNTResponse("abcdefghijklmn", ServerChallenge));
    // The challenge has to be 8 bytes long; otherwise the response is empty.
    EXPECT_TRUE(ntlm.ComputeNTResponse("x", "short").isEmpty());
}

TEST(NtlmMsgsTest, NegotiateMessageIsByteExact)
{
    TNTLM ntlm;
    // The fixed part takes 32 bytes (hex 20). The workstation follows there, and the domain at hex
    // 23 behind its three letters, although the domain's length and offset come first in the
    // message. Names are trimmed and put in upper case.
    EXPECT_EQ(Decoded(ntlm.BuildNegotiateMessage(" ws1 ", "dom", false)),
              Hex("4e544c4d53535000 01000000 03b20000 0300 0300 23000000 0300 0300 20000000") + "WS1DOM");
    // An empty domain has length 0 but keeps an offset, the end of the message. The last argument,
    // for squid, changes only the flags.
    EXPECT_EQ(Decoded(ntlm.BuildNegotiateMessage("Box", "", true)),
              Hex("4e544c4d53535000 01000000 07b208a0 0000 0000 23000000 0300 0300 20000000") + "BOX");
}

TEST(NtlmMsgsTest, AuthenticateMessageIsByteExact)
{
    TNTLM ntlm;
    // The names start at hex 40, followed by the LM and the NT response of 24 bytes each. With
    // widened names that is 6, 8 and 4 bytes, so the responses lie at hex 52 and 6a and the
    // message ends at 82. With 8-bit names it is 3, 4 and 2 bytes, which gives 49, 61 and 79.
    const QByteArray responses = Hex("c337cd5cbd44fc9782a667af6d427c6de67c20c2d3e77c56"
                                     "25a98c1c31e81847466b29b2df4680f39958fb8c213a9cc6");
    // Toward a server: names widened, domain and workstation upper case, the user name as given.
    EXPECT_EQ(
        Decoded(ntlm.BuildAuthenticateMessage(" Dom", "ws ", "User", "SecREt01", ServerChallenge, false)),
        Hex("4e544c4d53535000 03000000 1800 1800 52000000 1800 1800 6a000000 0600 0600 40000000"
            "0800 0800 46000000 0400 0400 4e000000 0000 0000 82000000 01820000"
            "44004f004d00 5500730065007200 57005300") +
            responses);
    // Toward squid: 8-bit names, and the OEM bit in the flags.
    EXPECT_EQ(Decoded(ntlm.BuildAuthenticateMessage("Dom", "ws", "User", "SecREt01", ServerChallenge, true)),
              Hex("4e544c4d53535000 03000000 1800 1800 49000000 1800 1800 61000000 0300 0300 40000000"
                  "0400 0400 43000000 0200 0200 47000000 0000 0000 79000000 03820000") +
                  "DOMUserWS" + responses);
    // A challenge of 7 bytes gives no message at all, not one with empty responses.
    EXPECT_TRUE(ntlm.BuildAuthenticateMessage("d", "w", "u", "p", "1234567", false).isEmpty());
}

TEST(NtlmMsgsTest, ChallengeShorterThan40BytesOrNotBase64IsRefused)
{
    TNTLM ntlm;
    QByteArray challenge;
    EXPECT_TRUE(ntlm.DecodeChallenge(ChallengeMessage(48), challenge));
    // What comes back is the start of the message, cut to 40 bytes, and not just the 8 challenge
    // bytes. Callers find those at offset 24.
    EXPECT_EQ(challenge.size(), 40);
    EXPECT_EQ(challenge.mid(24, 8), ServerChallenge);
    EXPECT_FALSE(ntlm.DecodeChallenge(ChallengeMessage(39), challenge));
    // A refusal also clears the result of the earlier success, so an old challenge cannot be used
    // again.
    EXPECT_TRUE(challenge.isEmpty());
    // One blank inside the text is enough for the strict decoding to refuse it.
    EXPECT_FALSE(ntlm.DecodeChallenge("TlRMTVNT UAACAAAA", challenge));
}

TEST(NtlmMsgsTest, HandshakeStartsOnlyOnTheExactOffer)
{
    // The offer must read NTLM in capitals. The 8-bit form of names is expected only where the
    // Server line names squid.
    const struct {
        const char* header;
        bool starts, proxy, oem;
    } cases[] = {
        {"HTTP/1.1 407 Proxy Authentication Required\r\nServer: squid/5.7\r\nProxy-Authenticate: "
         "NTLM\r\n\r\n",
         true, true, true},
        {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM\r\nServer: IIS\r\n\r\n", true, false, false},
        {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: ntlm\r\n\r\n", false, false, false},
        {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n", false, false, false},
    };
    for (const auto& c : cases) {
        TNTLMHandShake handshake;
        EXPECT_EQ(handshake.Start(c.header), c.starts) << c.header;
        EXPECT_EQ(handshake.Active, c.starts);
        if (!c.starts)
            continue;
        EXPECT_EQ(handshake.Step, 1);
        EXPECT_EQ(handshake.ForProxy, c.proxy);
        EXPECT_EQ(handshake.UseOEM, c.oem);
        // A second offer during a handshake must not throw it back to the first step.
        EXPECT_FALSE(handshake.Start(c.header)) << "an active handshake is not restarted";
    }
}

TEST(NtlmMsgsTest, RequestLinesFollowTheSteps)
{
    TNTLMHandShake server;
    server.Start("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM\r\n\r\n");
    const QByteArray negotiate = server.RequestLines("alice", "office", "BOX", "bob", "pw");
    // Toward a server the first argument serves as the workstation and the computer name is not
    // used. The lines end with their own line break, so they can be put straight into a request.
    EXPECT_EQ(negotiate, "Authorization: NTLM " + TNTLM().BuildNegotiateMessage("alice", "office", false) +
                             "\r\nConnection: Keep-Alive\r\n");
    // Taking the challenge moves the handshake to step 2, so the same RequestLines call now gives
    // the authenticate message. Unlike the offer, the challenge is found in lower case as well.
    ASSERT_TRUE(server.TakeChallenge("HTTP/1.1 401 x\r\nwww-authenticate: ntlm " + ChallengeMessage(56) +
                                     "\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(server.Step, 2);
    EXPECT_EQ(server.RequestLines("alice", "office", "BOX", "bob", "pw"),
              "Authorization: NTLM " +
                  TNTLM().BuildAuthenticateMessage("office", "alice", "bob", "pw", ServerChallenge, false) +
                  "\r\n");

    // Toward squid the workstation is the computer name and both steps keep the proxy connection.
    TNTLMHandShake squid;
    squid.Start("HTTP/1.0 407 x\r\nServer: squid\r\nProxy-Authenticate: NTLM\r\n\r\n");
    EXPECT_EQ(squid.RequestLines("alice", "office", "box", "bob", "pw"),
              "Proxy-Authorization: NTLM " + TNTLM().BuildNegotiateMessage("box", "office", true) +
                  "\r\nProxy-Connection: Keep-Alive\r\n");
    // 40 bytes is the shortest challenge accepted.
    ASSERT_TRUE(
        squid.TakeChallenge("HTTP/1.0 407 x\r\nProxy-Authenticate: NTLM " + ChallengeMessage(40) + "\r\n"));
    EXPECT_EQ(squid.RequestLines("alice", "office", "box", "bob", "pw"),
              "Proxy-Authorization: NTLM " +
                  TNTLM().BuildAuthenticateMessage("office", "box", "bob", "pw", ServerChallenge, true) +
                  "\r\nProxy-Connection: Keep-Alive\r\n");
}

TEST(NtlmMsgsTest, UnusableChallengeEndsTheHandshake)
{
    // Each reply meets a fresh handshake with a server that waits for its challenge. The last one
    // holds a usable challenge, but in the proxy's header, and so must not be taken.
    const QByteArray replies[] = {
        "HTTP/1.1 401 x\r\nWWW-Authenticate: NTLM\r\n\r\n",                                // no challenge
        "HTTP/1.1 401 x\r\nWWW-Authenticate: NTLM " + ChallengeMessage(39) + "\r\n\r\n",   // too short
        "HTTP/1.1 401 x\r\nWWW-Authenticate: NTLM %%notbase64%%\r\n\r\n",                  // not Base64
        "HTTP/1.1 401 x\r\nProxy-Authenticate: NTLM " + ChallengeMessage(48) + "\r\n\r\n", // the proxy's
    };
    for (const QByteArray& reply : replies) {
        TNTLMHandShake handshake;
        handshake.Start("HTTP/1.1 401 x\r\nWWW-Authenticate: NTLM\r\n\r\n");
        EXPECT_FALSE(handshake.TakeChallenge(reply)) << reply.constData();
        EXPECT_FALSE(handshake.Active);
        // Once ended, the handshake adds no lines to a request, so nothing more of the login is
        // sent.
        EXPECT_TRUE(handshake.RequestLines("a", "b", "c", "d", "e").isEmpty());
    }
    EXPECT_STREQ(NTLMFailedText, "NTLM-Authorization failed");
}

TEST(NtlmMsgsTest, LoggedRequestsHideCredentials)
{
    // The scheme stays readable and what follows it is hidden. A value without a scheme is hidden
    // whole, and header names match in any case.
    const QByteArray request =
        "GET / HTTP/1.1\r\nHost: h\r\nAuthorization: Basic Ym9iOnNlY3JldA==\r\n"
        "proxy-authorization: NTLM TlRMTVNTUAADAAAA\r\nAuthorization: Ym9iOnNlY3JldA==\r\n\r\n";
    EXPECT_EQ(HideAuthorizationValues(request),
              "GET / HTTP/1.1\r\nHost: h\r\nAuthorization: Basic ***\r\nproxy-authorization: NTLM ***\r\n"
              "Authorization: ***\r\n\r\n");
}

// squid with its fake NTLM helper checks the message exchange (the crypto is checked above).
class SquidNtlmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running.
        if (!QFile::exists("/usr/sbin/squid") || !QFile::exists("/usr/lib/squid/ntlm_fake_auth"))
            GTEST_SKIP() << "squid or its fake NTLM helper is not installed";
        ASSERT_TRUE(Dir.isValid());
        Port = TestEnv::FreePort();
        const QString dir = Dir.path();
        // The port and the folder go into the configuration, so both must be known by now. Caching
        // is off and every request needs a login, so the first one is answered with 407. The logs
        // lie in the test's own folder.
        ASSERT_TRUE(TestEnv::WriteFile(dir + "/squid.conf",
                                       QString("http_port 127.0.0.1:%1\n"
                                               "pid_filename %2/squid.pid\n"
                                               "cache deny all\n"
                                               "cache_dir null /tmp\n"
                                               "access_log %2/access.log\n"
                                               "cache_log %2/cache.log\n"
                                               "cache_effective_user proxy\n"
                                               "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
                                               "auth_param ntlm children 2\n"
                                               "acl authed proxy_auth REQUIRED\n"
                                               "http_access allow authed\n"
                                               "http_access deny all\n"
                                               "coredump_dir %2\n"
                                               "shutdown_lifetime 0 seconds\n")
                                           .arg(Port)
                                           .arg(dir)
                                           .toUtf8()));
        // Squid runs as the user proxy and has to write its logs here. This comes after the
        // configuration is written, so that file changes hands too, and it needs the right to
        // change owners.
        ASSERT_EQ(QProcess::execute("chown", {"-R", "proxy", dir}), 0);
        // With -N squid stays in the foreground and is itself the process held by Squid, not one
        // that has forked away.
        ASSERT_TRUE(Squid.Start("/usr/sbin/squid", {"-f", dir + "/squid.conf", "-N"}, Port, 30000))
            << Squid.Output().constData();
    }

    // Sends `request` plus `lines` and the blank line, reads one reply.
    Peers::THttpReply Send(QTcpSocket& socket, const QByteArray& lines)
    {
        // NTLM logs in a connection and not a single request, so the steps have to share one
        // socket. A new connection is made only when the old one is gone.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.abort();
            socket.connectToHost(QHostAddress::LocalHost, Port);
            EXPECT_TRUE(socket.waitForConnected(5000));
        }
        socket.write(Request + lines + "\r\n");
        Peers::THttpReply reply;
        EXPECT_TRUE(Peers::ReadHttpReply(socket, reply));
        return reply;
    }

    QTemporaryDir Dir{"/tmp/kvsquid-XXXXXX"};
    quint16 Port = 0;
    // Destroyed before Dir, so the folder is removed only after this object is gone.
    Peers::TPeerProcess Squid;
    QByteArray Request;
};

TEST_F(SquidNtlmTest, HandshakeCompletesAndThePageArrives)
{
    const QByteArray page = Peers::Payload(100000);
    Peers::TOriginServer origin(page);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(origin.Port()) + "/file.bin";
    // A proxy needs the whole address in the request line. Request ends after the Host line, and
    // Send adds the login lines and the blank line.
    Request = "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(origin.Port()) + "\r\n";

    TNTLMHandShake handshake;
    QTcpSocket socket;
    Peers::THttpReply reply = Send(socket, {});
    ASSERT_TRUE(reply.Header.startsWith("HTTP/1.1 407")) << reply.Header.constData();
    ASSERT_TRUE(handshake.Start(reply.Header)) << reply.Header.constData();
    EXPECT_TRUE(handshake.ForProxy);
    EXPECT_TRUE(handshake.UseOEM);

    // This request carries the negotiate message, and its reply must hold the challenge. Without
    // it there is nothing to answer in the next request.
    reply = Send(socket, handshake.RequestLines("alice", "office", "kvbox", "bob", "secret"));
    ASSERT_TRUE(handshake.TakeChallenge(reply.Header)) << reply.Header.constData();

    // The arguments are the same as before; only the step reached makes this the authenticate
    // message.
    reply = Send(socket, handshake.RequestLines("alice", "office", "kvbox", "bob", "secret"));
    ASSERT_TRUE(reply.Header.startsWith("HTTP/1.1 200"))
        << reply.Header.constData() << TestEnv::ReadFile(Dir.path() + "/cache.log").constData();
    // Compared inside EXPECT_TRUE, so a mismatch does not print 100,000 bytes.
    EXPECT_TRUE(reply.Body == page);
}

} // namespace
