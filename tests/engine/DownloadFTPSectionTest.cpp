/*
 * Runs FTP download workers against live vsftpd and pyftpdlib servers, scripted servers and
 * proxies, and checks what each side saw. In the worker tests a fake engine holds the section
 * plan, options, received file and log; the test sets these up, adds a worker, calls Connect and
 * then waits until a condition holds or a timeout passes. Checks compare the commands the server
 * received, the log text and the engine's state, so a changed command order or log wording fails
 * here too. Two short tests use the data listener and the text helpers directly, without a worker.
 */
#include "engine/ftp/DownloadFTPSection.h"

#include "FTPFakes.h"
#include "PeerProcess.h"
#include "engine/ftp/FTPDataConnection.h"
#include "peers/FtpPeers.h"
#include "peers/NginxPeer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace FtpTest;
using Peers::TFtpPeer;

namespace {

// The commands a server saw, with the password of "PASS" left out (the servers mask it their own way).
QStringList Verbs(const QStringList& commands)
{
    // "PASV" does not start with "PASS", so it passes through unchanged and can still be compared.
    QStringList result;
    for (const QString& command : commands)
        result << (command.startsWith("PASS") ? QStringLiteral("PASS") : command);
    return result;
}

// One server setup. Name becomes the last part of the test's name, so it has to be unique among
// the cases and may hold only letters, digits and underscores.
struct TPeerCase {
    TFtpPeer::TKind Kind;
    TFtpPeer::TTls Tls;
    bool Passive;
    const char* Name;
};

// SetUp starts a fresh server for each case and sets the engine's TLS type and data mode from it.
// The tests then only plan sections and add workers.
class FTPPeerTest : public ::testing::TestWithParam<TPeerCase> {
protected:
    void SetUp() override
    {
        const TPeerCase& c = GetParam();
        // 3 * 1024 * 1024 + 17 is 3145745 bytes. The size is odd, so the last block is never a
        // full buffer, and ten sections cannot all be equally long.
        Payload = Peers::Payload(3 * 1024 * 1024 + 17);
        ASSERT_TRUE(Peer.AddFile("pub/data file.bin", Payload));
        ASSERT_TRUE(Peer.Start(c.Kind, c.Tls)) << Peer.Output().toStdString();
        // Without the test authority the worker would turn to the engine about the certificate
        // instead of logging in, as the certificate test further down shows.
        if (c.Tls != TFtpPeer::NoTls)
            Peers::TrustTestAuthority(Peer.Folder() + "/ca.pem");
        // FTPSSLType is 0 for plain FTP, 2 for "AUTH TLS" on the plain connection and 3 for TLS
        // from the first byte. The value 1, "AUTH SSL", appears only in the TLS switch test.
        Engine.State.FTPSSLType = c.Tls == TFtpPeer::ExplicitTls ? 2 : c.Tls == TFtpPeer::ImplicitTls ? 3 : 0;
        Engine.Opts.UseFTPPASVMode = c.Passive;
        Engine.TickEverySecond();
    }
    // The space is encoded in the URL, while the commands must carry it decoded, as in "RETR data
    // file.bin".
    QString FileURL() const { return Peer.BaseURL() + "/pub/data%20file.bin"; }

    QByteArray Payload;
    TFtpPeer Peer;
    TFakeEngine Engine;
};

TEST_P(FTPPeerTest, OneSectionArrivesWholeAfterTheListingProbe)
{
    const TPeerCase& c = GetParam();
    // A planned size of 0 means that the size is not known yet, so the worker has to probe the
    // server before it loads anything.
    Engine.PlanSections(1, 0);
    Engine.AddWorker(0, FileURL())->Connect();
    ASSERT_TRUE(Engine.RunUntilDone()) << Engine.LogText().toStdString();
    ASSERT_FALSE(Engine.Failed) << Engine.LogText().toStdString();
    // The plan said 0, so this size can only have come from the probe.
    EXPECT_EQ(Engine.Size, Payload.size());
    EXPECT_TRUE(Engine.File == Payload);
    // Set because the server accepted "REST 100"; the test for missing REST support covers the
    // opposite result.
    EXPECT_EQ(Engine.Resumable, 1);

    const QString data = c.Passive ? "PASV" : "PORT";
    // The list is built in the order of the dialog, since the comparison below is about order as
    // well as content. "AUTH TLS" and "PBSZ 0" must come before the login so that the user name
    // already travels encrypted.
    QStringList expected;
    if (c.Tls == TFtpPeer::ExplicitTls)
        expected << "AUTH TLS"
                 << "PBSZ 0";
    // vsftpd lets the anonymous user in at "USER" (230): no "PASS" follows.
    expected << "USER anonymous";
    if (c.Kind == TFtpPeer::Pyftpdlib)
        expected << "PASS";
    // "REST 100" tests whether the server can resume, and "REST 0" puts the offset back so that
    // the listing starts at the beginning. The first CWD tries the whole path as a folder; it is
    // refused because the path names a file, and the worker then enters the parent folder.
    expected << "SYST"
             << "TYPE I"
             << "REST 100"
             << "REST 0"
             << "CWD /pub/data file.bin"
             << "CWD /pub";
    // Implicit TLS needs this too: it covers only the control connection, and the data connections
    // have to be switched to TLS before the first of them opens.
    if (c.Tls != TFtpPeer::NoTls)
        expected << "PROT P";
    // FTP uses one data connection per transfer, so the listing and the file each need their own
    // PASV or PORT.
    expected << data << "LIST -la data file.bin";
    // pyftpdlib takes "-la" for part of the name and refuses the listing: the size comes from "SIZE".
    if (c.Kind == TFtpPeer::Pyftpdlib)
        expected << "SIZE data file.bin";
    expected << data << "REST 0"
             << "RETR data file.bin";
    // The arguments of PORT hold the address and a port that differs from run to run, so only the
    // verb is kept for comparison.
    QStringList seen = Verbs(Peer.Commands());
    for (QString& command : seen)
        if (command.startsWith("PORT "))
            command = "PORT";
    // Passive servers may see a closing QUIT or nothing after the transfer.
    seen.removeAll("QUIT");
    // Joining both lists into one string makes a failure print the two dialogs in full instead of
    // two list objects.
    EXPECT_EQ(seen.join(" | ").toStdString(), expected.join(" | ").toStdString())
        << Engine.LogText().toStdString();
    // The password never reaches the log; the user name is masked as well.
    if (c.Kind == TFtpPeer::Pyftpdlib) {
        // The leading "0" marks a sent line, where "1" marks a received one. The mask is seven
        // stars, as many as "fxpeer@" has characters. vsftpd gets no PASS here, so there is
        // nothing to look for in its log.
        EXPECT_TRUE(Engine.LogText().contains("0 PASS *******")) << Engine.LogText().toStdString();
    }
    EXPECT_FALSE(Engine.LogText().contains("fxpeer@"));
    EXPECT_FALSE(Engine.LogText().contains("anonymous"));
}

TEST_P(FTPPeerTest, TenSectionsArriveWholeAndSkipTheProbe)
{
    // A known size together with ListingDone is the state after a finished probe, so each worker
    // goes from the login straight to its own section.
    Engine.PlanSections(10, Payload.size());
    Engine.State.ListingDone = true;
    for (int i = 0; i < 10; ++i)
        Engine.AddWorker(i, FileURL())->Connect();
    ASSERT_TRUE(Engine.RunUntilDone(30000)) << Engine.LogText().toStdString() << "\n--- server log ---\n"
                                            << Peer.ProtocolLog().toStdString();
    ASSERT_FALSE(Engine.Failed) << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.File == Payload);
    const QStringList seen = Verbs(Peer.Commands());
    // Counting compares whole commands, so "CWD /pub" does not also count "CWD /pub/data
    // file.bin". One RETR per section means that no worker had to start over.
    EXPECT_EQ(seen.count("RETR data file.bin"), 10);
    EXPECT_EQ(seen.count("CWD /pub"), 10);
    EXPECT_EQ(seen.count("SYST"), 0);
    EXPECT_EQ(seen.filter(QRegularExpression("^LIST")).size(), 0);
    // Section 0 is left out because it starts at offset 0. The others must ask for exactly the
    // start that the table gives them, or their data would land in the wrong place.
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(seen.contains("REST " + QString::number(Engine.Table[i].Start)));
}

// The lambda takes the test's suffix from Name, giving for example
// "Servers/FTPPeerTest.TenSectionsArriveWholeAndSkipTheProbe/VsftpdPassive".
INSTANTIATE_TEST_SUITE_P(
    Servers, FTPPeerTest,
    ::testing::Values(TPeerCase{TFtpPeer::Vsftpd, TFtpPeer::NoTls, true, "VsftpdPassive"},
                      TPeerCase{TFtpPeer::Vsftpd, TFtpPeer::NoTls, false, "VsftpdActive"},
                      TPeerCase{TFtpPeer::Pyftpdlib, TFtpPeer::NoTls, true, "PyftpdlibPassive"},
                      TPeerCase{TFtpPeer::Pyftpdlib, TFtpPeer::NoTls, false, "PyftpdlibActive"},
                      TPeerCase{TFtpPeer::Vsftpd, TFtpPeer::ExplicitTls, true, "VsftpdExplicitTlsPassive"},
                      TPeerCase{TFtpPeer::Vsftpd, TFtpPeer::ExplicitTls, false, "VsftpdExplicitTlsActive"},
                      TPeerCase{TFtpPeer::Vsftpd, TFtpPeer::ImplicitTls, true, "VsftpdImplicitTlsPassive"}),
    [](const ::testing::TestParamInfo<TPeerCase>& info) { return info.param.Name; });

} // namespace

namespace {

// Answers by the longest matching command prefix; commands without a match get "500 unknown".
std::function<QByteArray(const QString&)> Script(const std::vector<std::pair<QString, QByteArray>>& rows)
{
    // The rows are captured by value, so the function stays valid after the temporary table built
    // by With is gone.
    return [rows](const QString& command) {
        qsizetype best = -1;
        QByteArray reply = "500 unknown\r\n";
        // With ">=" the later of two equally long prefixes wins, and that is how a test overrides
        // a login row. Given "PASS" with 230 and an appended "PASS" with 530, the answer is 530. A
        // longer prefix wins wherever it stands: "CWD /f.bin" beats "CWD".
        for (const auto& [prefix, answer] : rows)
            if (command.startsWith(prefix) && prefix.size() >= best) {
                best = prefix.size();
                reply = answer;
            }
        return reply;
    };
}

// A login that succeeds on a server that can resume. CWD, SIZE, PASV, PORT and RETR have no row,
// so they get "500 unknown" unless a test adds one or handles the command itself.
const std::vector<std::pair<QString, QByteArray>> LoginRows = {{"USER", "331 Password required\r\n"},
                                                               {"PASS", "230 Logged in\r\n"},
                                                               {"SYST", "215 UNIX\r\n"},
                                                               {"TYPE", "200 Binary\r\n"},
                                                               {"REST 100", "350 Restarting at 100.\r\n"},
                                                               {"REST 0", "350 Restarting at 0\r\n"}};

// The extra rows must go to the end, because Script lets the last of equal prefixes win. The table
// is taken by value, so LoginRows stays unchanged for the next test.
std::vector<std::pair<QString, QByteArray>> With(std::vector<std::pair<QString, QByteArray>> rows,
                                                 const std::vector<std::pair<QString, QByteArray>>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Pairs a worker with a server whose replies the test writes itself, for dialogs that a real
// server would not produce on demand. A test sets Server.Answer, and Server.Act where timing
// matters, before it calls Start.
class FTPReplyMachineTest : public ::testing::Test {
protected:
    void SetUp() override { Engine.TickEverySecond(); }
    TDownloadFTPSection* Start(const QString& path, int worker = 0)
    {
        // An end of 0 is taken as "nothing planned yet". A test that needs a known size must call
        // PlanSections before Start, and its plan is then kept.
        if (Engine.Table[0].End == 0)
            Engine.PlanSections(1, 0);
        TDownloadFTPSection* w = Engine.AddWorker(worker, Server.URL(path));
        // Only one section is planned in these tests, so a worker with index 1 has to be pointed
        // at section 0 as well.
        w->SectionIndex = 0;
        w->Connect();
        return w;
    }
    bool WaitFor(const QString& command, int timeoutMs = 5000)
    {
        // The match is on the whole command: waiting for "SIZE" alone would not find "SIZE
        // /a/b/file.bin".
        return TestEnv::WaitUntil([&] { return Server.Commands.contains(command); }, timeoutMs);
    }
    TScriptedServer Server;
    TFakeEngine Engine;
};

TEST_F(FTPReplyMachineTest, MultiLineGreetingInPiecesIsJudgedWhole)
{
    // The code of the final line is split from its text, and a continuation line from its code.
    Server.Greeting = {"220-Welcome\r\n22", "0-more text\r\n", "220", " ready\r\n"};
    // The refused password gives the test a definite end: the worker asks the engine for a login
    // and the download counts as failed.
    Server.Answer = Script(With(LoginRows, {{"PASS", "530 Login incorrect.\r\n"}}));
    Start("/f.bin");
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Failed; }, 5000)) << Engine.LogText().toStdString();
    // A single USER shows that the pieces were taken as one greeting; judging a "220-" line by
    // itself would have started the login early or twice.
    EXPECT_EQ(Server.Commands, (QStringList{"USER anonymous", "PASS fxpeer@"}));
    // The whole greeting is one log entry. The number in brackets is the worker's index plus one,
    // so worker 0 logs as "[1]".
    EXPECT_TRUE(Engine.LogText().contains("1 220-Welcome\r\n220-more text\r\n220 ready [1]"));
    EXPECT_EQ(Engine.LoginRequests, QStringList{"530 Login incorrect."});
}

struct TRefusal {
    const char* Verb;
    const char* Reply;
    bool LoginDialog; // false: the server is taken to refuse more connections, the worker retries
};

class FTPLoginRefusalTest : public FTPReplyMachineTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(FTPLoginRefusalTest, TooManyRetriesOtherwiseAsksForTheLogin)
{
    const TRefusal& c = GetParam();
    // The row replaces the login row with the same verb, so the dialog runs normally up to the
    // refused command.
    Server.Answer = Script(With(LoginRows, {{c.Verb, QByteArray(c.Reply) + "\r\n"}}));
    Start("/f.bin");
    if (c.LoginDialog) {
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.Failed; }, 5000))
            << Engine.LogText().toStdString();
        EXPECT_EQ(Engine.LoginRequests.size(), 1);
    } else {
        // A second connection is the proof of a retry. The limit has to leave room for the one
        // second pause before it.
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return Server.Connections >= 2; }, 6000))
            << Engine.LogText().toStdString();
        EXPECT_FALSE(Engine.Failed);
        EXPECT_TRUE(Engine.LoginRequests.isEmpty());
        // Further retries may already have failed by the time of this check, so only a lower bound
        // holds.
        EXPECT_GE(Engine.Errors, 1);
        EXPECT_TRUE(Engine.LogText().contains("Try start again after pause 1 seconds [1]"));
    }
}

// The text decides along with the code: at PASS, "530 Login incorrect." asks for a login while
// "530 TOO MANY users" retries, whatever the letter case. The command counts as well: "only one
// time per host" means a retry after PASS but a login request after USER.
INSTANTIATE_TEST_SUITE_P(Replies, FTPLoginRefusalTest,
                         ::testing::Values(TRefusal{"PASS", "530 TOO MANY users, try later", false},
                                           TRefusal{"PASS", "530 Login incorrect.", true},
                                           TRefusal{"PASS", "530 only one time per host", false},
                                           TRefusal{"USER", "530 only one time per host", true},
                                           TRefusal{"USER", "530 Maximum clients reached", false},
                                           TRefusal{"USER", "421 Too many connections", false}));

TEST_F(FTPReplyMachineTest, FailedCwdFallsBackToTheFolderThenToSize)
{
    Server.Answer = Script(With(LoginRows, {{"CWD", "550 No such directory\r\n"}, {"SIZE", "550 nope\r\n"}}));
    Start("/a/b/file.bin");
    ASSERT_TRUE(WaitFor("SIZE /a/b/file.bin")) << Engine.LogText().toStdString();
    // SIZE carries the full path because neither CWD succeeded. In the pyftpdlib run above, where
    // the folder was entered, it is "SIZE data file.bin".
    const QStringList expected = {
        "USER anonymous", "PASS fxpeer@",      "SYST", "TYPE I", "REST 100", "REST 0", "CWD /a/b/file.bin",
        "CWD /a/b",       "SIZE /a/b/file.bin"};
    // Only the beginning is compared; what the worker does after the refused SIZE is left open
    // here.
    EXPECT_EQ(Server.Commands.mid(0, expected.size()), expected);
}

TEST_F(FTPReplyMachineTest, MissingRestSupportMarksTheDownloadNotResumable)
{
    // The second reply has the success code 350 but names offset 0 instead of 100. It must count
    // as missing support, so the worker cannot go by the code alone.
    for (const QByteArray& reply :
         {QByteArray("502 REST not implemented\r\n"), QByteArray("350 Restarting at 0\r\n")}) {
        // Each reply gets its own server and engine, since the command list and the Resumable
        // value of the first round would otherwise decide the second.
        TScriptedServer server;
        TFakeEngine engine;
        server.Answer = Script(With(LoginRows, {{"REST 100", reply}, {"CWD", "550 no\r\n"}}));
        engine.PlanSections(1, 0);
        engine.AddWorker(0, server.URL("/f.bin"))->Connect();
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return server.Commands.contains("CWD /f.bin"); }, 5000))
            << engine.LogText().toStdString();
        EXPECT_EQ(engine.Resumable, 0) << reply.toStdString();
        // CWD follows the REST steps, so once it has arrived a "REST 0" can no longer be on its
        // way.
        EXPECT_FALSE(server.Commands.contains("REST 0"));
    }
}

TEST_F(FTPReplyMachineTest, PassiveReplyCannotAimTheDataConnectionElsewhere)
{
    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress::LocalHost));
    const int port = data.serverPort();
    const QByteArray pasv = "227 Entering Passive Mode (10,1,2,3," + QByteArray::number(port / 256) + "," +
                            QByteArray::number(port % 256) + ")\r\n";
    // The longer row refuses the path as a folder, while the shorter one accepts its parent. The
    // worker then gets as far as the listing, which needs a data connection.
    Server.Answer =
        Script(With(LoginRows, {{"CWD /f.bin", "550 no\r\n"}, {"CWD", "250 ok\r\n"}, {"PASV", pasv}}));
    Start("/f.bin");
    // A connection at this local listener shows that the worker took the port from the reply but
    // not the address.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return data.hasPendingConnections(); }, 5000))
        << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.LogText().contains("PASV reply names 10.1.2.3; using the control connection's peer"));
}

TEST_F(FTPReplyMachineTest, RetrNotFoundTriesBothPathFormsThenReports)
{
    QTcpServer data;
    ASSERT_TRUE(data.listen(QHostAddress::LocalHost));
    const int port = data.serverPort();
    const QByteArray pasv = "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," +
                            QByteArray::number(port % 256) + ")\r\n";
    Server.Answer =
        Script(With(LoginRows, {{"CWD", "250 ok\r\n"}, {"PASV", pasv}, {"RETR", "550 not found\r\n"}}));
    Engine.State.ListingDone = true;
    // Planned before Start, which would otherwise plan a section of unknown size.
    Engine.PlanSections(1, 1000);
    Start("/a/f.bin", 1);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Engine.NotFound != 0; }, 5000))
        << Engine.LogText().toStdString();
    // The name relative to the entered folder comes first, then the full path with and without its
    // leading slash. The missing file is reported only after all three were refused.
    EXPECT_EQ(Server.Commands.filter("RETR"), (QStringList{"RETR f.bin", "RETR /a/f.bin", "RETR a/f.bin"}));
    EXPECT_EQ(Engine.NotFound, 1);
}

// How the server orders the data connection and its replies around one transfer.
struct TOrder {
    const char* Name;
    bool Passive;
    // Active mode: milliseconds between connecting and "200"; negative: "200" first, the connection after.
    int PortDelay;
    // Normal sends 150, the data, then 226. DataBefore150 sends the data ahead of both replies,
    // Early226 sends both replies ahead of the data, and Aborted sends more than was asked for and
    // ends with 426.
    enum TTransfer { Normal, DataBefore150, Early226, Aborted } Transfer;
};

// Answers the transfer commands through Act, with real data connections and chosen delays, and
// leaves the login to the scripted rows. Payload has to be filled before the worker starts,
// because Retr sends it.
class FTPEventOrderTest : public FTPReplyMachineTest, public ::testing::WithParamInterface<TOrder> {
protected:
    // The server's side of "PASV", "PORT" and "RETR" in the order of the case.
    bool Act(const QString& command, QTcpSocket* control)
    {
        const TOrder& c = GetParam();
        // The control socket is the timer's context object, so a pending step is dropped when the
        // socket is destroyed. The reply lambdas keep a bare pointer to that socket and rely on
        // this.
        const auto later = [control](int ms, const std::function<void()>& step) {
            QTimer::singleShot(ms, control, step);
        };
        const auto reply = [control](const QByteArray& text) { control->write(text); };
        if (command == "PASV") {
            reply(Data.Listen());
        } else if (command.startsWith("PORT ")) {
            const QByteArray ok = "200 Active data connection established.\r\n";
            // A delay of -300 sends "200" now and connects 300 ms later. The command is copied
            // into the lambda because the reference will not be valid by then.
            if (c.PortDelay < 0) {
                reply(ok);
                later(-c.PortDelay, [this, command] { Data.ConnectTo(command); });
            } else {
                Data.ConnectTo(command);
                // With 0 the connection attempt and the "200" start in the same turn of the event
                // loop, so the worker may notice either of them first.
                c.PortDelay == 0 ? reply(ok) : later(c.PortDelay, [reply, ok] { reply(ok); });
            }
        } else if (command.startsWith("RETR ")) {
            Retr(c.Transfer, later, reply);
        } else {
            // Not a transfer command: false leaves it to the rows in Server.Answer.
            return false;
        }
        return true;
    }

    template <typename TLater, typename TReply>
    void Retr(TOrder::TTransfer transfer, TLater later, TReply reply)
    {
        const QByteArray opening = "150 Opening BINARY mode data connection.\r\n";
        const QByteArray done = "226 Transfer complete.\r\n";
        switch (transfer) {
        case TOrder::Normal:
            reply(opening);
            Data.SendAndClose(Payload);
            later(200, [reply, done] { reply(done); });
            break;
        case TOrder::DataBefore150:
            Data.SendAndClose(Payload);
            // Both replies go out in one write, so the worker has to split them and find the end
            // of the transfer in the second.
            later(200, [reply, opening, done] { reply(opening + done); });
            break;
        case TOrder::Early226:
            reply(opening + done);
            // The 226 is out 300 ms before the first data byte, so the worker must not take it as
            // the end of the data. With a PortDelay of -300 the connection opens 300 ms after
            // PORT; RETR comes after PORT, so this step still falls behind the connection attempt.
            later(300, [this] { Data.SendAndClose(Payload); });
            break;
        case TOrder::Aborted:
            // More than the section: the worker closes the data connection, and the server reports the abort.
            reply(opening);
            // That is 100000 + 262144 = 362144 bytes for a section of 100000, so the worker has to
            // stop in the middle of the stream.
            Data.SendAndClose(Payload + QByteArray(256 * 1024, 'x'));
            later(300, [reply] { reply("426 Transfer aborted; 65536 bytes transmitted.\r\n"); });
            break;
        }
    }

    QByteArray Payload;
    TScriptedData Data;
};

TEST_P(FTPEventOrderTest, TransferEndsWholeInEveryOrder)
{
    const TOrder& c = GetParam();
    Payload = QByteArray(100000, '\0');
    // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern so that a misplaced
    // block shows up. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cut to eight
    // bits.
    for (int i = 0; i < Payload.size(); ++i)
        Payload[i] = char(i * 7 + i / 251);
    Server.Answer = Script(LoginRows);
    Server.Act = [this](const QString& command, QTcpSocket* control) { return Act(command, control); };
    Engine.Opts.UseFTPPASVMode = c.Passive;
    Engine.State.ListingDone = true;
    Engine.PlanSections(1, Payload.size());
    Start("/f.bin", 1);
    ASSERT_TRUE(Engine.RunUntilDone(10000)) << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.File == Payload);
    // Section 0 must be reported complete exactly once, even when the 226 and the end of the data
    // arrive far apart.
    EXPECT_EQ(Engine.Completed, QList<int>{0});
    EXPECT_EQ(Server.Commands.filter(c.Passive ? "PASV" : "PORT").size(), 1);
    EXPECT_TRUE(Server.Commands.contains("RETR f.bin")) << Server.Commands.join(" | ").toStdString();
    // The wait is meant to run out. Its 2500 ms cover the 426, which comes 300 ms after RETR, and
    // the one second pause that a mistaken restart would take. The log check after it depends on
    // this wait, as the transfer can be done before the 426 arrives.
    if (c.Transfer == TOrder::Aborted) {
        // The abort of the rest the worker did not want ends nothing but that rest: no new login follows.
        EXPECT_FALSE(TestEnv::WaitUntil([&] { return Server.Connections > 1; }, 2500))
            << Engine.LogText().toStdString();
        EXPECT_TRUE(Engine.LogText().contains("426 Transfer aborted"));
    }
    EXPECT_EQ(Server.Connections, 1);
    EXPECT_EQ(Engine.Errors, 0) << Engine.LogText().toStdString();
    EXPECT_EQ(Engine.WorkerErrors, 0);
}

// The passive cases carry a PortDelay of 0 only to fill the field; Act reads it for PORT alone.
INSTANTIATE_TEST_SUITE_P(
    Orders, FTPEventOrderTest,
    ::testing::Values(TOrder{"ActiveConnectAnd200InOneGo", false, 0, TOrder::Normal},
                      TOrder{"Active200FirstConnectLater", false, -300, TOrder::Normal},
                      TOrder{"ActiveConnectFirst200Later", false, 300, TOrder::Normal},
                      TOrder{"ActiveDataBefore150", false, 0, TOrder::DataBefore150},
                      TOrder{"Active226BeforeTheConnection", false, -300, TOrder::Early226},
                      TOrder{"PassiveDataBefore150", true, 0, TOrder::DataBefore150},
                      TOrder{"Passive226BeforeDataEnd", true, 0, TOrder::Early226},
                      TOrder{"ActiveAbortAfterTheSectionIsFull", false, 0, TOrder::Aborted},
                      TOrder{"PassiveAbortAfterTheSectionIsFull", true, 0, TOrder::Aborted}),
    [](const ::testing::TestParamInfo<TOrder>& info) { return info.param.Name; });

TEST_F(FTPReplyMachineTest, ServerThatNeverConfirmsTheActiveConnectionIsLoggedIntoAgain)
{
    // A server that missed its own connection's completion answers "PORT" only when its wait runs out
    // (pyftpdlib: "421" after 30 seconds); the worker waits meanwhile and then starts over.
    TScriptedData data;
    Server.Answer = Script(LoginRows);
    Server.Act = [&](const QString& command, QTcpSocket* control) {
        if (!command.startsWith("PORT "))
            return false;
        // The data connection does open, so only the missing "200" holds the worker back. The 421
        // follows after 300 ms to keep the test short.
        data.ConnectTo(command);
        QTimer::singleShot(300, control,
                           [control] { control->write("421 Active data channel timed out.\r\n"); });
        return true;
    };
    Engine.Opts.UseFTPPASVMode = false;
    Engine.State.ListingDone = true;
    Engine.PlanSections(1, 1000);
    Start("/f.bin", 1);
    // A second control connection means that the worker gave up the first and is logging in again.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Server.Connections >= 2; }, 5000))
        << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.LogText().contains("Data client connected to port"));
    // "[2]" is worker 1, the index passed to Start.
    EXPECT_TRUE(Engine.LogText().contains("Try start again after pause 1 seconds [2]"))
        << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.Deleted.isEmpty());
}

TEST_F(FTPReplyMachineTest, LineBreakInThePathIsRefusedBeforeAnyCommand)
{
    Server.Answer = Script(LoginRows);
    Engine.PlanSections(1, 0);
    // Decoded, "%0d%0a" is a line end. Put into a command, the path would become two lines, the
    // second being "DELE x".
    Engine.AddWorker(0, Server.URL("/a%0d%0aDELE%20x"))->Connect();
    // No event marks a connection that is not made, so the test lets the event loop run for a
    // while and then looks.
    TestEnv::Spin(300);
    EXPECT_TRUE(Engine.Failed);
    EXPECT_EQ(Server.Connections, 0);
}

TEST(FTPDataConnectionTest, ListenerTakesOnlyTheControlPeerAndOnlyOnce)
{
    TFTPDataConnection listener(false, "127.0.0.1", {});
    quint16 port = TestEnv::FreePort();
    // The last argument is the only peer address the listener accepts, here that of the control
    // connection.
    ASSERT_TRUE(listener.Listen(QHostAddress::LocalHost, port, QHostAddress::LocalHost));
    QStringList refused;
    int connected = 0;
    QObject::connect(&listener, &TFTPDataConnection::Refused,
                     [&](const QString& address) { refused << address; });
    QObject::connect(&listener, &TFTPDataConnection::Connected, [&] { ++connected; });

    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2")));
    stranger.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !refused.isEmpty(); }, 3000));
    EXPECT_EQ(refused.first(), "127.0.0.2");
    EXPECT_EQ(connected, 0);

    // The refused stranger must not use up the listener: the right peer still gets in afterwards.
    // After that even the right address is turned away, because one listener serves one transfer.
    QTcpSocket server, second;
    server.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return connected == 1; }, 3000));
    second.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return refused.size() == 2; }, 3000));
    EXPECT_EQ(connected, 1);
}

TEST(FTPSectionTextsTest, ProxyUserNameFollowsTheProxysAnnouncedForm)
{
    // The proxy's greeting decides how the port is attached: with a colon, with a space, or, for
    // "[ port]", with a space only when it is not 21. A greeting that names no form gives a colon
    // and likewise leaves out port 21.
    struct {
        const char* Greeting;
        int Port;
        const char* Expected;
    } cases[] = {{"220 use USER user@host:port", 2121, "joe@ftp.x:2121"},
                 {"220 USER user@host port please", 2121, "joe@ftp.x 2121"},
                 {"220 login as user@host[ port]", 2121, "joe@ftp.x 2121"},
                 {"220 login as user@host[ port]", 21, "joe@ftp.x"},
                 {"220 proxy ready", 21, "joe@ftp.x"},
                 {"220 proxy ready", 2121, "joe@ftp.x:2121"}};
    for (const auto& c : cases)
        EXPECT_EQ(TDownloadFTPSection::BuildProxyUserName(c.Greeting, "joe", "ftp.x", c.Port), c.Expected)
            << c.Greeting;
    // The folder comes without a closing slash, except for the root, which stays "/". A path that
    // ends in a slash has an empty file name.
    EXPECT_EQ(TDownloadFTPSection::UrlFolder("/a/b.bin"), "/a");
    EXPECT_EQ(TDownloadFTPSection::UrlFolder("/b.bin"), "/");
    EXPECT_EQ(TDownloadFTPSection::UrlFileName("/a/"), "");
}

} // namespace

namespace {

struct TProxyCase {
    unsigned char Type;
    const char* Name;
};

class FTPProxyTest : public ::testing::TestWithParam<TProxyCase> {};

// Control and data connections both go through the proxy; the file still arrives whole.
TEST_P(FTPProxyTest, FileArrivesThroughTheProxy)
{
    QTemporaryDir dir;
    const quint16 proxyPort = TestEnv::FreePort();
    Peers::TPeerProcess proxy;
    // Each program speaks one of the two protocols: microsocks SOCKS5 and tinyproxy HTTP CONNECT.
    if (GetParam().Type == ptSocks5) {
        ASSERT_TRUE(
            proxy.Start("microsocks", {"-i", "127.0.0.1", "-p", QString::number(proxyPort)}, proxyPort));
    } else {
        // There is no ConnectPort line, so tinyproxy allows CONNECT to any port. The data
        // connections need that, as their ports change with each transfer.
        TestEnv::WriteFile(dir.path() + "/tinyproxy.conf",
                           "Port " + QByteArray::number(proxyPort) + "\nListen 127.0.0.1\nAllow 127.0.0.1\n");
        // "-d" keeps tinyproxy in the foreground, so the started process is the proxy itself and
        // not a parent that exits at once.
        ASSERT_TRUE(proxy.Start("tinyproxy", {"-d", "-c", dir.path() + "/tinyproxy.conf"}, proxyPort));
    }
    TFtpPeer peer;
    const QByteArray payload = Peers::Payload(1024 * 1024 + 3);
    ASSERT_TRUE(peer.AddFile("p.bin", payload));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TProxySettings settings;
    settings.SetValues("127.0.0.1", proxyPort, {}, {}, 0, GetParam().Type, 0, 1);
    TFakeEngine engine;
    engine.TickEverySecond();
    engine.PlanSections(1, 0);
    engine.AddWorker(0, peer.BaseURL() + "/p.bin", &settings)->Connect();
    ASSERT_TRUE(engine.RunUntilDone()) << engine.LogText().toStdString();
    ASSERT_FALSE(engine.Failed) << engine.LogText().toStdString();
    EXPECT_TRUE(engine.File == payload);
    // The server is also reachable directly, so a file that arrives whole does not prove that the
    // proxy was used; the log line does.
    EXPECT_TRUE(
        engine.LogText().contains(GetParam().Type == ptSocks5 ? "Connected to SOCKS server" : "0 CONNECT "));
}

INSTANTIATE_TEST_SUITE_P(Proxies, FTPProxyTest,
                         ::testing::Values(TProxyCase{ptSocks5, "Socks5"},
                                           TProxyCase{ptHTTPConnect, "HttpConnect"}),
                         [](const ::testing::TestParamInfo<TProxyCase>& info) { return info.param.Name; });

} // namespace

namespace {

// A server whose certificate no trusted authority signed: the engine is asked, and its refusal stops the
// worker before any command goes out over TLS.
TEST(FTPCertificateTest, UntrustedServerCertificateGoesToTheEnginesQuestion)
{
    TFtpPeer peer;
    ASSERT_TRUE(peer.AddFile("c.bin", "secret"));
    // The peer's ca.pem is not passed to TrustTestAuthority here, and that makes its certificate
    // one of an unknown authority.
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd, TFtpPeer::ImplicitTls));
    TFakeEngine engine;
    engine.State.FTPSSLType = 3;
    engine.PlanSections(1, 0);
    engine.AddWorker(0, peer.BaseURL() + "/c.bin")->Connect();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !engine.CertificateFlags.isEmpty(); }, 10000))
        << engine.LogText().toStdString();
    EXPECT_EQ(engine.CertificateFlags.first().at(5), '1') << "unknown authority";
    // Gives a wrongly sent USER time to reach the server, since its absence is what the next check
    // is about.
    TestEnv::Spin(300);
    EXPECT_FALSE(peer.Commands().contains("USER anonymous"));
    EXPECT_TRUE(engine.File.isEmpty() || engine.File != "secret");
}

} // namespace

namespace {

// Implicit TLS through a SOCKS5 or an HTTP tunnel: the proxy step comes first, TLS then runs inside the
// tunnel, and the file arrives whole over TLS data connections that go through the proxy too.
TEST(FTPImplicitTlsProxyTest, FileArrivesThroughSocksAndHttpTunnels)
{
    TFtpPeer peer;
    const QByteArray payload = Peers::Payload(256 * 1024 + 3);
    ASSERT_TRUE(peer.AddFile("pub/t.bin", payload));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd, TFtpPeer::ImplicitTls)) << peer.Output().toStdString();
    Peers::TrustTestAuthority(peer.Folder() + "/ca.pem");
    QTemporaryDir dir;
    Peers::TMicrosocks socks;
    ASSERT_TRUE(socks.Start("kvuser", "kvpass"));
    Peers::TTinyproxy http;
    ASSERT_TRUE(http.Start(dir.path(), 0, "kvuser", "kvpass"));
    // The table is built after both proxies have started because it copies their ports.
    const struct {
        const char* Name;
        unsigned char Type;
        quint16 Port;
    } cases[] = {{"SOCKS5", ptSocks5, socks.Port}, {"HTTP CONNECT", ptHTTPConnect, http.Port}};
    for (const auto& c : cases) {
        // A new engine per proxy keeps the file and log of the first round from satisfying the
        // checks of the second.
        TFakeEngine engine;
        engine.State.FTPSSLType = 3;
        engine.Opts.UseFTPPASVMode = true;
        engine.TickEverySecond();
        TProxySettings proxy;
        proxy.SetValues("127.0.0.1", c.Port, "kvuser", "kvpass", 0, c.Type, 0, 1);
        engine.PlanSections(1, 0);
        engine.AddWorker(0, peer.BaseURL() + "/pub/t.bin", &proxy)->Connect();
        ASSERT_TRUE(engine.RunUntilDone()) << c.Name << "\n" << engine.LogText().toStdString();
        EXPECT_FALSE(engine.Failed) << c.Name;
        EXPECT_TRUE(engine.File == payload) << c.Name << "\n" << engine.LogText().toStdString();
        // This line is logged between the proxy step and the TLS handshake, so it shows that TLS
        // did not start towards the proxy itself.
        EXPECT_TRUE(engine.LogText().contains("Tunnel open, starting TLS")) << c.Name;
    }
    EXPECT_TRUE(TestEnv::ReadFile(dir.path() + "/tinyproxy.log").contains("CONNECT"));
}

// A proxy that refuses the tunnel ends the connection at once with its answer in the log.
TEST_F(FTPReplyMachineTest, RefusedTunnelIsLoggedAndDropped)
{
    // The scripted server plays the proxy, and its greeting serves as the answer to the tunnel
    // request. The host in the URL is never contacted.
    Server.Greeting = {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"};
    TProxySettings proxy;
    proxy.SetValues("127.0.0.1", Server.Port(), {}, {}, 0, ptHTTPConnect, 0, 1);
    Engine.State.FTPSSLType = 3;
    Engine.PlanSections(1, 0);
    Engine.AddWorker(0, "ftp://files.example/f.bin", &proxy)->Connect();
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return Engine.LogText().contains("The proxy refused the tunnel: HTTP/1.0 407"); }, 5000))
        << Engine.LogText().toStdString();
}

TEST_F(FTPReplyMachineTest, FtpProxyLogsInWithUserAtHost)
{
    // The greeting names no login form, so the default applies: user@host, with ":2121" added
    // because the port is not 21.
    Server.Greeting = {"220 proxy ready\r\n"};
    Server.Answer = Script(With(LoginRows, {{"PASS", "530 no\r\n"}}));
    TProxySettings proxy;
    proxy.SetValues("127.0.0.1", Server.Port(), {}, {}, 0, ptFTP, 0, 1);
    Engine.PlanSections(1, 0);
    Engine.AddWorker(0, "ftp://joe:pw@files.example:2121/f.bin", &proxy)->Connect();
    // PASS comes after USER, so once it has arrived the command list is not empty and its first
    // entry is the login name.
    ASSERT_TRUE(WaitFor("PASS pw")) << Engine.LogText().toStdString();
    EXPECT_EQ(Server.Commands.first(), "USER joe@files.example:2121");
    // The proxy's login name is shown, the password is not.
    EXPECT_TRUE(Engine.LogText().contains("0 USER joe@files.example:2121"));
    EXPECT_TRUE(Engine.LogText().contains("0 PASS **"));
}

// A refused command and the TLS type the worker should move to: 0 is plain, 1 is "AUTH SSL" and 2
// is "AUTH TLS". Restarted tells whether the engine is asked to start the download anew.
struct TTlsSwitch {
    int Type;         // FTPSSLType before
    const char* Verb; // the command the server refuses
    const char* Reply;
    int TypeAfter;
    bool Restarted;
};

class FTPTlsSwitchTest : public FTPReplyMachineTest, public ::testing::WithParamInterface<TTlsSwitch> {};

TEST_P(FTPTlsSwitchTest, RefusalsChooseTheOtherTlsForm)
{
    const TTlsSwitch& c = GetParam();
    Engine.State.FTPSSLType = c.Type;
    Server.Answer = Script(With(LoginRows, {{c.Verb, QByteArray(c.Reply) + "\r\n"}}));
    Start("/f.bin");
    // Where the type should stay the same, the first half is true from the start; the command
    // count makes the test wait for the dialog to begin. The short spin afterwards leaves time for
    // an unwanted change to show.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return Engine.State.FTPSSLType == c.TypeAfter && Server.Commands.size() > 0; }, 5000))
        << Engine.LogText().toStdString();
    TestEnv::Spin(200);
    EXPECT_EQ(Engine.State.FTPSSLType, c.TypeAfter);
    EXPECT_EQ(!Engine.Restarts.isEmpty(), c.Restarted);
}

// A refused AUTH switches to the other form without a restart. On a plain login the reply's text
// decides: one that mentions TLS leads to 2 and one that mentions SSL to 1, both with a restart,
// while "503 bad sequence" names neither and changes nothing.
INSTANTIATE_TEST_SUITE_P(Replies, FTPTlsSwitchTest,
                         ::testing::Values(TTlsSwitch{2, "AUTH TLS", "504 not understood", 1, false},
                                           TTlsSwitch{1, "AUTH SSL", "534 policy", 2, false},
                                           TTlsSwitch{0, "USER", "503 Use AUTH TLS first", 2, true},
                                           TTlsSwitch{0, "USER", "530 SSL required", 1, true},
                                           TTlsSwitch{0, "USER", "503 bad sequence", 0, false}));

} // namespace
