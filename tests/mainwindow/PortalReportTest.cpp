// The report of finished downloads against nginx standing in for the portal: its log records each
// request's line, header values, length in bytes and body. The MP3 files are made by lame and tagged by
// python3-mutagen and id3v2.
#include "mainwindow/portal/PortalReport.h"

#include "MainFormHarness.h"
#include "mainwindow/actions/SendHTTPText.h"
#include "peers/NginxPeer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QByteArray LogFormat = "log_format sent '$request|$http_host|$http_content_length|$content_type|"
                             "$http_user_agent|$http_referer|$request_length|$request_body';";

bool RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

class PortalReportTest : public TMainFormHarness {
protected:
    Peers::TNginx Nginx;

    void SetUp() override
    {
        TMainFormHarness::SetUp();
        const QString dir = Home.path() + "/nginx";
        const QByteArray locations = "access_log off;\nlocation = /shared/url/a.php { access_log " +
                                     dir.toUtf8() +
                                     "/sent.log sent; proxy_pass http://127.0.0.1:$server_port/sink; }\n"
                                     "location = /sink { return 200 'ok'; }\n";
        ASSERT_TRUE(Nginx.Start(dir, locations, nullptr, LogFormat));
        UsePortal("127.0.0.1:" + QString::number(Nginx.Port));
    }
    static void UsePortal(const QString& host) { T3RKRegistry("Kelvane").WriteSetting("PortalHost", host); }
    QList<QByteArray> Sent() const
    {
        QList<QByteArray> lines = TestEnv::ReadFile(Nginx.Dir + "/sent.log").split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    // An MP3 of `seconds` of a tone at lame's constant 128 kbit/s, with tags written by `tag` (a mutagen
    // script in which `path` names the file), or none.
    QString Mp3(const QString& name, int seconds, const QString& tag = {})
    {
        QByteArray pcm;
        for (int i = 0; i < 44100 * seconds; ++i) {
            const qint16 v = qint16(8000 * ((i / 50) % 2 ? 1 : -1));
            pcm.append(char(v & 0xFF)).append(char(v >> 8));
        }
        const QString raw = Home.filePath("tone.raw"), path = Home.filePath(name);
        EXPECT_TRUE(TestEnv::WriteFile(raw, pcm));
        EXPECT_TRUE(RunTool("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed",
                                     "--little-endian", "-m", "m", "-b", "128", "--cbr", raw, path}));
        if (!tag.isEmpty()) {
            EXPECT_TRUE(
                RunTool("/usr/bin/python3", {"-c",
                                             "import sys\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, "
                                             "TYER, TCON\npath=sys.argv[1]\n" +
                                                 tag,
                                             path}));
        }
        return path;
    }
    // A download of the list as the engine leaves a finished one, for a user who turned reports on.
    TDownloadFileData* Finished(const QString& url, const QString& path, qint64 size)
    {
        Options().dontSendLinks = false;
        TDownloadFileData* record = AddPaused(url);
        EXPECT_TRUE(record);
        if (!record)
            return nullptr;
        record->TargetPath = path;
        record->Size = record->DownloadedSize = size;
        record->ResumeMode = 2;
        record->State = dsComplete;
        return record;
    }
    bool SentCount(int n)
    {
        return TestEnv::WaitUntil(
            [&] { return Sent().size() >= n && Form->PortalReport()->Sender().IsIdle(); }, 10000);
    }
};

} // namespace

TEST_F(PortalReportTest, AFinishedMp3AndAZipAreReportedOneRequestATickWithExactlyTheirBytes)
{
    const QString song = Mp3("song.mp3", 20,
                             "t=ID3()\nt.add(TIT2(encoding=3, text='Night & Day'))\n"
                             "t.add(TPE1(encoding=3, text='Der Bär'))\nt.save(path, v2_version=3)\n");
    Start();
    TDownloadFileData* mp3 = Finished("http://music.example.org/a/song.mp3", song, QFileInfo(song).size());
    TDownloadFileData* zip =
        Finished("http://files.example.org/pack.zip", Home.filePath("none.zip"), 5242880);
    ASSERT_TRUE(mp3 && zip);
    // The completion's gate queues them; a second queueing of one ID is ignored.
    mp3->QueuePortalReportIfAllowed();
    zip->QueuePortalReportIfAllowed();
    Form->QueueDownloadReport(mp3->ID);
    EXPECT_EQ(Form->PortalReport()->QueuedIDs(),
              QStringList({QString::number(mp3->ID), QString::number(zip->ID)}));

    Form->TimerTimer();
    ASSERT_TRUE(SentCount(1));
    EXPECT_EQ(Form->PortalReport()->QueuedIDs().size(), 1);
    QList<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    const QList<QByteArray> fields = sent[0].split('|');
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(fields[0], "POST /shared/url/a.php HTTP/1.0");
    EXPECT_EQ(fields[1], "127.0.0.1");
    EXPECT_EQ(fields[3], "application/x-www-form-urlencoded");
    EXPECT_EQ(fields[4], "-"); // no user agent
    EXPECT_EQ(fields[5], "-"); // no referer
    const QByteArray body = fields[7];
    const QRegularExpression expected(
        "^u=http%3A%2F%2Fmusic%2Eexample%2Eorg%2Fa%2Fsong%2Emp3&s=" +
        QString::number(QFileInfo(song).size()) +
        "&f=song%2Emp3&st=Night%20%26%20Day&sa=Der%20B%C3%A4r&sl=(20|21)&sb=128$");
    EXPECT_TRUE(expected.match(QString::fromLatin1(body)).hasMatch()) << body.constData();
    const QByteArray header = "POST /shared/url/a.php HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              QByteArray::number(body.size()) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n";
    EXPECT_EQ(Form->PortalReport()->Sender().RequestHeader(), header);
    EXPECT_EQ(fields[2], QByteArray::number(body.size()));
    EXPECT_EQ(fields[6], QByteArray::number(header.size() + body.size())); // nothing else was sent
    // A finished MP3 with usable tags stays open to a later report; the ZIP is marked at its report.
    EXPECT_EQ(mp3->stodt, 0);

    Form->TimerTimer();
    ASSERT_TRUE(SentCount(2));
    sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[1].endsWith("|u=http%3A%2F%2Ffiles%2Eexample%2Eorg%2Fpack%2Ezip&s=5242880&f=pack%2Ezip"))
        << sent[1].constData();
    EXPECT_EQ(zip->stodt, 1);
    EXPECT_TRUE(Form->PortalReport()->QueuedIDs().isEmpty());
    // Reported: the gate now refuses it.
    EXPECT_FALSE(zip->CanReportToPortal(false));
}

TEST_F(PortalReportTest, TagFieldsFollowTheAddressAndFallbackRules)
{
    const struct {
        const char* Name;
        const char* Mutagen; // empty: no ID3v2 tag
        QStringList Id3v1;   // id3v2 -1 arguments; empty: no ID3v1 tag
        const char* Fields;
    } cases[] = {
        {"all.mp3",
         "t=ID3()\nt.add(TIT2(encoding=3, text='T'))\nt.add(TPE1(encoding=3, text='A'))\n"
         "t.add(TALB(encoding=3, text='Best of'))\nt.add(TYER(encoding=3, text='1999'))\n"
         "t.add(TCON(encoding=3, text='Rock'))\nt.save(path, v2_version=3)\n",
         {},
         "&st=T&sa=A&sal=Best%20of&sy=1999&sg=Rock"},
        {"spam.mp3",
         "t=ID3()\nt.add(TIT2(encoding=3, text='T'))\nt.add(TPE1(encoding=3, text='www.spam.example'))\n"
         "t.save(path, v2_version=3)\n",
         {},
         ""},
        {"albumlink.mp3",
         "t=ID3()\nt.add(TIT2(encoding=3, text='T'))\nt.add(TPE1(encoding=3, text='A'))\n"
         "t.add(TALB(encoding=3, text='get it at HTTP://x.example'))\nt.save(path, v2_version=3)\n",
         {},
         "&st=T&sa=A"},
        {"v1.mp3",
         "t=ID3()\nt.add(TIT2(encoding=3, text='T'))\nt.add(TPE1(encoding=3, text='http://a.example'))\n"
         "t.save(path, v2_version=3)\n",
         {"-1", "-t", "Old Title", "-a", "Old Artist", "-A", "Old Album", "-y", "1987"},
         "&st=Old%20Title&sa=Old%20Artist&sal=Old%20Album&sy=1987"},
        {"bare.mp3", "", {}, ""},
    };
    for (const auto& c : cases) {
        const QString path = Mp3(c.Name, 2, c.Mutagen);
        if (!c.Id3v1.isEmpty()) {
            ASSERT_TRUE(RunTool("id3v2", c.Id3v1 + QStringList{path}));
        }
        EXPECT_EQ(PortalTagFields(path), c.Fields) << c.Name;
    }
    EXPECT_EQ(PortalTagFields(Home.filePath("missing.mp3")), "");
    // No MPEG header in the first bytes: no length and no bit rate.
    TestEnv::WriteFile(Home.filePath("noise.mp3"), QByteArray(20000, 'x'));
    EXPECT_EQ(PortalMpegFields(Home.filePath("noise.mp3")), "");
    EXPECT_EQ(PortalMpegFields(Home.filePath("missing.mp3")), "");
    // A variable bit rate gives the length only.
    const QString vbr = Home.filePath("vbr.mp3");
    ASSERT_TRUE(RunTool("lame", {"--quiet", "-V", "4", Mp3("cbr.mp3", 3), vbr}));
    EXPECT_TRUE(QRegularExpression("^&sl=[34]$").match(PortalMpegFields(vbr)).hasMatch())
        << PortalMpegFields(vbr).toStdString();
}

TEST_F(PortalReportTest, ALoginNeverLeavesAndEveryFieldIsEncoded)
{
    const struct {
        const char* URL;
        const char* Without;
    } cases[] = {
        {"http://user:secret@host.example/a@b.zip", "http://host.example/a@b.zip"},
        {"ftp://user@host.example:21/x", "ftp://host.example:21/x"},
        {"http://host.example/path?mail=a@b", "http://host.example/path?mail=a@b"},
        {"http://host.example?mail=a@b", "http://host.example?mail=a@b"},
        {"http://u:p@host.example#a@b", "http://host.example#a@b"},
        {"host.example/file.zip", "host.example/file.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutLogin(c.URL), c.Without) << c.URL;

    Start();
    TDownloadFileData* record = Finished("http://user:secret@files.example.org/x&y=1.zip", "", 300000);
    ASSERT_TRUE(record);
    EXPECT_EQ(PortalReportBody(*record, ""),
              "u=http%3A%2F%2Ffiles%2Eexample%2Eorg%2Fx%26y%3D1%2Ezip&s=300000&f=x%26y%3D1%2Ezip");
}

TEST_F(PortalReportTest, IgnoredHostsAndTheOptOutAreNeverQueued)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelvane/";
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(TestEnv::WriteFile(data + "ignorekvtop.txt", "myhost.example\r\n\r\nCDN.Example\r\n"));
    Start();
    const struct {
        const char* Host;
        bool Ignored;
    } cases[] = {
        {"rapidshare.com", true},      {"RapidShare.COM", true}, {"dl3.rapidshare.com", true},
        {"dl3.RapidShare.com", false}, {"myhost.example", true}, {"dl.myhost.example", true},
        {"cdn.example", true},         {"a.cdn.example", false}, {"files.example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Form->IsIgnoredForPortalReport(c.Host), c.Ignored) << c.Host;
    EXPECT_TRUE(TPortalReport::FileHostList().size() == 12);

    TDownloadFileData* ignored = Finished("http://dl.myhost.example/big.zip", "", 300000);
    TDownloadFileData* small = Finished("http://files.example.org/small.zip", "", 150000);
    TDownloadFileData* optedOut = Finished("http://files.example.org/big.zip", "", 300000);
    ASSERT_TRUE(ignored && small && optedOut);
    ignored->QueuePortalReportIfAllowed();
    small->QueuePortalReportIfAllowed();
    Options().dontSendLinks = true;
    optedOut->QueuePortalReportIfAllowed();
    EXPECT_TRUE(Form->PortalReport()->QueuedIDs().isEmpty());
    // Queued before the opt-out, refused when its turn comes.
    Options().dontSendLinks = false;
    optedOut->QueuePortalReportIfAllowed();
    Options().dontSendLinks = true;
    Form->TimerTimer();
    EXPECT_TRUE(Form->PortalReport()->QueuedIDs().isEmpty());
    TestEnv::Spin(300);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(PortalReportTest, ABusySenderKeepsTheQueueUntilItsRequestIsCutAfterAMinute)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    UsePortal("127.0.0.1:" + QString::number(silent.serverPort()));
    Start();
    TDownloadFileData* first = Finished("http://files.example.org/one.zip", "", 300000);
    TDownloadFileData* second = Finished("http://files.example.org/two.zip", "", 300000);
    ASSERT_TRUE(first && second);
    Form->QueueDownloadReport(first->ID);
    Form->QueueDownloadReport(second->ID);
    Form->SendStatisticsStep();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = silent.nextPendingConnection();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return peer->bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(Form->PortalReport()->QueuedIDs(), QStringList{QString::number(second->ID)});

    Form->SendStatisticsStep();
    EXPECT_EQ(Form->PortalReport()->QueuedIDs().size(), 1);
    Form->PortalReport()->Sender().StartTime = QDateTime::currentDateTime().addSecs(-61);
    Form->SendStatisticsStep(); // the old request is cut; this step still sends nothing
    EXPECT_EQ(Form->PortalReport()->QueuedIDs().size(), 1);
    Form->SendStatisticsStep();
    EXPECT_TRUE(Form->PortalReport()->QueuedIDs().isEmpty());
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));
}
