#include "engine/DownloadFTPSection.h"

#include "FTPFakes.h"
#include "PeerProcess.h"
#include "engine/FTPDataConnection.h"
#include "peers/FtpPeers.h"

#include <gtest/gtest.h>

using namespace FtpTest;
using Peers::TFtpPeer;

namespace {

// The commands a server saw, with the password of "PASS" left out (the servers mask it their own way).
QStringList Verbs(const QStringList& commands)
{
    QStringList result;
    for (const QString& command : commands)
        result << (command.startsWith("PASS") ? QStringLiteral("PASS") : command);
    return result;
}

struct TPeerCase {
    TFtpPeer::TKind Kind;
    TFtpPeer::TTls Tls;
    bool Passive;
    const char* Name;
};

class FTPPeerTest : public ::testing::TestWithParam<TPeerCase> {
protected:
    void SetUp() override
    {
        const TPeerCase& c = GetParam();
        Payload = Peers::Payload(3 * 1024 * 1024 + 17);
        ASSERT_TRUE(Peer.AddFile("pub/data file.bin", Payload));
        ASSERT_TRUE(Peer.Start(c.Kind, c.Tls)) << Peer.Output().toStdString();
        if (c.Tls != TFtpPeer::NoTls)
            Peers::TrustTestAuthority(Peer.Folder() + "/ca.pem");
        Engine.State.FTPSSLType = c.Tls == TFtpPeer::ExplicitTls ? 2 : c.Tls == TFtpPeer::ImplicitTls ? 3 : 0;
        Engine.Opts.UseFTPPASVMode = c.Passive;
        Engine.TickEverySecond();
    }
    QString FileURL() const { return Peer.BaseURL() + "/pub/data%20file.bin"; }

    QByteArray Payload;
    TFtpPeer Peer;
    TFakeEngine Engine;
};

TEST_P(FTPPeerTest, OneSectionArrivesWholeAfterTheListingProbe)
{
    const TPeerCase& c = GetParam();
    Engine.PlanSections(1, 0);
    Engine.AddWorker(0, FileURL())->Connect();
    ASSERT_TRUE(Engine.RunUntilDone()) << Engine.LogText().toStdString();
    ASSERT_FALSE(Engine.Failed) << Engine.LogText().toStdString();
    EXPECT_EQ(Engine.Size, Payload.size());
    EXPECT_TRUE(Engine.File == Payload);
    EXPECT_EQ(Engine.Resumable, 1);

    const QString data = c.Passive ? "PASV" : "PORT";
    QStringList expected;
    if (c.Tls == TFtpPeer::ExplicitTls)
        expected << "AUTH TLS"
                 << "PBSZ 0";
    // vsftpd lets the anonymous user in at "USER" (230): no "PASS" follows.
    expected << "USER anonymous";
    if (c.Kind == TFtpPeer::Pyftpdlib)
        expected << "PASS";
    expected << "SYST"
             << "TYPE I"
             << "REST 100"
             << "REST 0"
             << "CWD /pub/data file.bin"
             << "CWD /pub";
    if (c.Tls != TFtpPeer::NoTls)
        expected << "PROT P";
    expected << data << "LIST -la data file.bin";
    // pyftpdlib takes "-la" for part of the name and refuses the listing: the size comes from "SIZE".
    if (c.Kind == TFtpPeer::Pyftpdlib)
        expected << "SIZE data file.bin";
    expected << data << "REST 0"
             << "RETR data file.bin";
    QStringList seen = Verbs(Peer.Commands());
    for (QString& command : seen)
        if (command.startsWith("PORT "))
            command = "PORT";
    // Passive servers may see a closing QUIT or nothing after the transfer.
    seen.removeAll("QUIT");
    EXPECT_EQ(seen.join(" | ").toStdString(), expected.join(" | ").toStdString())
        << Engine.LogText().toStdString();
    // The password never reaches the log; the user name is masked as well.
    if (c.Kind == TFtpPeer::Pyftpdlib)
        EXPECT_TRUE(Engine.LogText().contains("0 PASS *******")) << Engine.LogText().toStdString();
    EXPECT_FALSE(Engine.LogText().contains("fxpeer@"));
    EXPECT_FALSE(Engine.LogText().contains("anonymous"));
}

TEST_P(FTPPeerTest, TenSectionsArriveWholeAndSkipTheProbe)
{
    Engine.PlanSections(10, Payload.size());
    Engine.State.ListingDone = true;
    for (int i = 0; i < 10; ++i)
        Engine.AddWorker(i, FileURL())->Connect();
    ASSERT_TRUE(Engine.RunUntilDone(30000)) << Engine.LogText().toStdString();
    ASSERT_FALSE(Engine.Failed) << Engine.LogText().toStdString();
    EXPECT_TRUE(Engine.File == Payload);
    const QStringList seen = Verbs(Peer.Commands());
    EXPECT_EQ(seen.count("RETR data file.bin"), 10);
    EXPECT_EQ(seen.count("CWD /pub"), 10);
    EXPECT_EQ(seen.count("SYST"), 0);
    EXPECT_EQ(seen.filter(QRegularExpression("^LIST")).size(), 0);
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(seen.contains("REST " + QString::number(Engine.Table[i].Start)));
}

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
