// The network check against the system's own TCP table: connections this test opens to a local nginx,
// with `ss -tnp` as the reference for states, ports and owners.
#include "mainwindow/actions/NetworkActivity.h"

#include "peers/NginxPeer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class NetworkActivityTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    Peers::TNginx Nginx;
    std::vector<std::unique_ptr<QTcpSocket>> Sockets;
    QString Self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();

    void SetUp() override
    {
        ASSERT_TRUE(Nginx.Start(Home.path() + "/nginx"));
        for (int i = 0; i < 2; ++i) {
            Sockets.push_back(std::make_unique<QTcpSocket>());
            Sockets.back()->connectToHost("127.0.0.1", Nginx.Port);
            ASSERT_TRUE(Sockets.back()->waitForConnected(5000));
        }
        TestEnv::Spin(100);
    }
    QString Port() const { return QString::number(Nginx.Port); }
};

struct TSsLine {
    quint16 Local, Remote;
    QList<qint64> Pids;
};

// ss's established IPv4 connections that touch `port`.
QList<TSsLine> SsConnections(quint16 port)
{
    QProcess ss;
    ss.start("ss", {"-H", "-tnp4", "state", "established"});
    ss.waitForFinished(10000);
    QList<TSsLine> result;
    static const QRegularExpression pidRe("pid=(\\d+)");
    for (const QString& line : QString::fromLocal8Bit(ss.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 5)
            continue;
        TSsLine c{quint16(f[2].section(':', -1).toUInt()), quint16(f[3].section(':', -1).toUInt()), {}};
        if (c.Local != port && c.Remote != port)
            continue;
        for (auto m = pidRe.globalMatch(f.mid(4).join(' ')); m.hasNext();)
            c.Pids.append(m.next().captured(1).toLongLong());
        result.append(c);
    }
    return result;
}

} // namespace

TEST_F(NetworkActivityTest, TheTableAgreesWithSs)
{
    const QList<TSsLine> reference = SsConnections(Nginx.Port);
    ASSERT_EQ(reference.size(), 4); // both ends of both connections
    const QList<TTcpConnection> table = TTcpTable().Connections();
    for (const TSsLine& s : reference) {
        bool found = false;
        for (const TTcpConnection& c : table)
            found = found || (c.LocalPort == s.Local && c.RemotePort == s.Remote && c.State == 5 &&
                              s.Pids.contains(c.OwningPid) && c.RemoteAddress == 0x7F000001);
        EXPECT_TRUE(found) << s.Local << " -> " << s.Remote;
    }
    bool listening = false;
    for (const TTcpConnection& c : table)
        listening = listening || (c.LocalPort == Nginx.Port && c.State == 2);
    EXPECT_TRUE(listening);
}

TEST_F(NetworkActivityTest, ListedProgramsMatchByNameByExeNameAndByRemotePort)
{
    const TNetworkActivity check;
    const struct {
        QString list;
        bool active;
        QString matched;
    } cases[] = {
        {"nginx", true, "nginx"},
        {"iexplore.exe NGINX.EXE opera.exe:80", true, "nginx.exe"},
        {Self + ":" + Port(), true, Self + ":" + Port()},
        {"x " + Self + ".exe:" + Port() + " y", true, Self + ".exe:" + Port()},
        {Self + ".exe:" + QString::number(Nginx.Port + 1), false, ""},
        // nginx's own side: its remote ports are the test's, and its listening socket does not count.
        {"nginx.exe:" + Port(), false, ""},
        {"no-such-program.exe firefox.exe:80", false, ""},
        {"   ", false, ""},
    };
    for (const auto& c : cases) {
        QString matched = "stale";
        EXPECT_EQ(check.IsActive(c.list, matched), c.active) << c.list.toStdString();
        EXPECT_EQ(matched, c.matched) << c.list.toStdString();
    }
    Sockets.clear();
    TestEnv::Spin(200);
    QString matched;
    EXPECT_FALSE(check.IsActive(Self, matched)); // its sockets are closing or closed now
}

TEST(NetworkActivityAbsentTest, WithoutATableEveryAnswerIsFalse)
{
    QTemporaryDir empty;
    const TNetworkActivity check(empty.path());
    QString matched;
    EXPECT_FALSE(check.IsActive("nginx init systemd", matched));
    EXPECT_TRUE(matched.isEmpty());
}
