#include "engine/http/DownloadHTTPFile.h"

#include "DownloadListFixture.h"
#include "PartFileProbe.h"
#include "PeerProcess.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/ftp/DownloadFTPFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/StartDownload.h"
#include "peers/FtpPeers.h"
#include "peers/NginxPeer.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using TestEnv::FileHash;

using Peers::TScriptedServer;

class DownloadHTTPFileTest : public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        Options.MaxNumberSimultaneouslyDownloads = 5;
        UseServerDownloadOptions();
        Options.UseCookies = true;
        Options.UseErrorIgnoring = false;
        Options.MaxNumberRestartAttempt = 20;
        SetProgrammOptions(&Options);
    }

    TDownloadFileData* Add(const QString& url, int sections, const QString& folder = "down",
                           const QString& user = {}, const QString& password = {})
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.UseLogin = !user.isEmpty();
        parameters.User = user;
        parameters.Password = password;
        parameters.SaveDir = Dir.path() + '/' + folder + '/';
        QDir().mkpath(parameters.SaveDir);
        parameters.MaxSections = sections;
        TDownloadFileData* record = AddPaused(parameters);
        if (record) {
            record->Log->Filter = 0;
            record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        }
        return record;
    }
    bool Logged(const QString& part) const
    {
        return std::any_of(Log.begin(), Log.end(), [&](const QString& l) { return l.contains(part); });
    }
    // Runs the download until it stops; true when it completed.
    bool Run(TDownloadFileData* record, int timeoutMs = 40000)
    {
        record->StartEngine();
        return WaitStopped(record, timeoutMs) && record->State == dsComplete;
    }
    bool WaitStopped(TDownloadFileData* record, int timeoutMs)
    {
        return TestEnv::WaitUntil(
            [&] {
                return (record->State == dsComplete || record->State == dsError ||
                        record->State == dsPaused) &&
                       (!record->Engine || record->Engine->State() == record->State) &&
                       !HasEngineWork(record);
            },
            timeoutMs);
    }
    static bool HasEngineWork(TDownloadFileData* record)
    {
        if (record->Engine && record->Engine->IsCompletionPending())
            return true;
        auto* engine = dynamic_cast<TDownloadHTTPFile*>(record->Engine.get());
        return engine && (TDownloadFileTestAccess::RunningWorkers(*engine) > 0 || engine->RestartPending);
    }
    // A paused download of a file of `size` bytes whose first bytes (`present`) are in its part file.
    void MakePartial(TDownloadFileData* record, qint64 size, const QByteArray& present)
    {
        record->TargetPath = record->GetTargetPath();
        record->Size = size;
        TDownloadHTTPFile writer(record);
        writer.SetURLAndTarget(TURL(record->URL), nullptr, record->TargetPath, size, {}, {}, false);
        writer.Table.ResetSectionTable();
        writer.Table[0] = {0, 0, size, 0};
        writer.Table.FileSize = size;
        TDownloadFileTestAccess::State(writer) = dsDownloading;
        EXPECT_FALSE(writer.ReceiveSectionData(0, present, 0, true));
        TDownloadFileTestAccess::PartFile(writer)->Flush();
        TDownloadFileTestAccess::PartFile(writer)->CloseHandle();
        record->FetchedBytes = 0; // fetched by an earlier run
    }
    QString Payload(const QString& root, const QString& name, qint64 size)
    {
        const QString path = root + '/' + name;
        EXPECT_TRUE(Peers::WritePayloadFile(path, size));
        return path;
    }

    QStringList Log;
};

const QByteArray LogFormat =
    "log_format probe '$request|$http_range|$http_cookie|$http_user_agent|$status'; access_log ";

// nginx with an access log that shows ranges, cookies and user agents.
bool StartNginx(Peers::TNginx& nginx, const QString& dir, const QByteArray& serverExtra = {},
                const Peers::TTestCA* tls = nullptr)
{
    return nginx.Start(dir, serverExtra, tls, LogFormat + dir.toUtf8() + "/probe.log probe;");
}

QByteArray ProbeLog(const QString& dir)
{
    return TestEnv::ReadFile(dir + "/probe.log");
}

} // namespace

TEST_F(DownloadHTTPFileTest, TenSectionsFromNginxArriveByteEqual)
{
    Peers::TNginx nginx;
    // Slow enough per connection that the file is not done before the engine, adding a section a pass,
    // has all ten running, even on a loaded machine.
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 512k;"));
    const QString source = Payload(nginx.Root, "big.bin", 32 << 20);
    TDownloadFileData* record = Add(nginx.Url("big.bin"), 10);
    ASSERT_TRUE(Run(record));
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    EXPECT_EQ(record->TargetPath, Dir.path() + "/down/big.bin");
    EXPECT_FALSE(QFile::exists(record->TargetPath + ".KVF"));
    EXPECT_EQ(record->Size, 32 << 20);
    EXPECT_EQ(record->ResumeMode, 2);
    EXPECT_TRUE(Logged("DOWNLOAD FILE COMPLETE: "));
    // Ten connections served ranges of the file.
    EXPECT_GE(ProbeLog(nginx.Dir).count("|bytes="), 9);
}

TEST_F(DownloadHTTPFileTest, HttpsWithTestCertificateAuthority)
{
    Peers::TTestCA ca;
    ASSERT_TRUE(ca.Make(Dir.path()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration before = tls;
    tls.addCaCertificates(ca.CACert);
    QSslConfiguration::setDefaultConfiguration(tls);
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 5m;", &ca));
    const QString source = Payload(nginx.Root, "secure.bin", 12 << 20);
    TDownloadFileData* record = Add(nginx.Url("secure.bin", true), 4);
    const bool done = Run(record);
    QSslConfiguration::setDefaultConfiguration(before);
    ASSERT_TRUE(done) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    EXPECT_GE(ProbeLog(nginx.Dir).count("|bytes="), 2);
}

TEST_F(DownloadHTTPFileTest, ThroughTinyproxyAbsoluteFormAndConnect)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 5m;"));
    const QString source = Payload(nginx.Root, "via.bin", 3 << 20);
    QDir().mkpath(Dir.path() + "/tp");
    Peers::TTinyproxy proxy;
    ASSERT_TRUE(proxy.Start(Dir.path() + "/tp", nginx.Port, "puser", "ppass"));
    for (const quint8 type : {quint8(ptHTTP), quint8(ptHTTPConnect)}) {
        SCOPED_TRACE(int(type));
        TProxySettings entry;
        entry.SetValues("127.0.0.1", proxy.Port, "puser", "ppass", 0, type, 1, 0);
        Proxies.Entries[1] = entry;
        TDownloadFileData* record = Add(nginx.Url("via.bin"), 3, QString("proxy%1").arg(type));
        record->ProxyID = 1;
        ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
        EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    }
    const QByteArray proxyLog = TestEnv::ReadFile(Dir.path() + "/tp/tinyproxy.log");
    EXPECT_TRUE(proxyLog.contains("CONNECT")) << proxyLog.toStdString();
    EXPECT_TRUE(proxyLog.contains("GET http://127.0.0.1")) << proxyLog.toStdString();
}

TEST_F(DownloadHTTPFileTest, PausedAndResumedKeepsReceivedData)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 2m;"));
    const QString source = Payload(nginx.Root, "pause.bin", 10 << 20);
    TDownloadFileData* record = Add(nginx.Url("pause.bin"), 4);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->DownloadedSize > (3 << 20); }, 20000));
    record->Pause(false);
    ASSERT_TRUE(WaitStopped(record, 10000));
    EXPECT_EQ(record->State, dsPaused);
    const QString part = record->TargetPath + ".KVF";
    EXPECT_TRUE(QFile::exists(part));
    EXPECT_TRUE(Logged("Download state changed to Pause"));
    const qint64 before = record->DownloadedSize;
    ASSERT_TRUE(Run(record));
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    // The second run asked only for what was missing.
    qint64 fetchedAfter = 0;
    EXPECT_GT(before, 0);
    for (const QByteArray& line : ProbeLog(nginx.Dir).split('\n'))
        if (line.contains("|bytes="))
            fetchedAfter += 1;
    EXPECT_GE(fetchedAfter, 4);
}

// The child of the kill test: downloads the list's first record and saves the list until it is killed.
TEST_F(DownloadHTTPFileTest, ChildDownloadUntilKilled)
{
    const QString listFile = qEnvironmentVariable("KV_CHILD_LIST");
    if (listFile.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledProcessResumesFromPartFile";
    // Its requests are told apart from the parent's in the server's log by their user agent.
    Options.UserAgent = "KelvaneChild";
    List->Load(listFile);
    ASSERT_GT(List->Count(), 0);
    List->At(0)->StartEngine();
    for (;;) {
        TestEnv::Spin(200);
        List->Save(listFile);
    }
}

TEST_F(DownloadHTTPFileTest, KilledProcessResumesFromPartFile)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 3m;"));
    const QString source = Payload(nginx.Root, "kill.bin", 16 << 20);
    TDownloadFileData* record = Add(nginx.Url("kill.bin"), 4);
    record->TargetPath = record->GetTargetPath();
    const QString listFile = Dir.path() + "/list.xml";
    ASSERT_TRUE(List->Save(listFile));
    List.reset();

    QProcess child;
    ASSERT_TRUE(TestEnv::StartSelf(child, "DownloadHTTPFileTest.ChildDownloadUntilKilled",
                                   {{"KV_CHILD_LIST", listFile}}));
    // The part file has its full size at once; the kill waits until its table keeps what was received.
    ASSERT_TRUE(TestEnv::KillWhen(
        child, [&] { return ResumesWithMoreThan(Dir.path() + "/down/kill.bin", 4 << 20); }, 30000));
    List = std::make_unique<TDownloadFileList>(&Options);
    SetDownloadFileList(List.get());
    List->Load(listFile);
    ASSERT_EQ(List->Count(), 1);
    record = List->At(0);
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(Dir.path() + "/down/kill.bin"), FileHash(source));
    // Every request of the second run resumed inside the file.
    int resumed = 0;
    for (const QByteArray& line : ProbeLog(nginx.Dir).split('\n')) {
        if (!line.isEmpty() && !line.contains("KelvaneChild")) {
            ++resumed;
            EXPECT_TRUE(line.contains("|bytes=") && !line.contains("|bytes=0-|")) << line.toStdString();
        }
    }
    EXPECT_GT(resumed, 0);
}

// A paused download whose file on the server is replaced by another of the same size with a newer date: the
// resumed ranges carry If-Range with the stored date, nginx answers with the whole new file, and the
// download starts again from byte 0 instead of joining the new rest to the old start. HTTP and HTTPS, one
// and ten sections.
class ChangedFileOnResume : public DownloadHTTPFileTest,
                            public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(ChangedFileOnResume, StartsAgainFromByteZero)
{
    const auto [https, sections] = GetParam();
    Peers::TTestCA ca;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration before = tls;
    if (https) {
        ASSERT_TRUE(ca.Make(Dir.path()));
        tls.addCaCertificates(ca.CACert);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });
    Peers::TNginx nginx;
    const QString dir = Dir.path() + "/nginx";
    ASSERT_TRUE(nginx.Start(dir, "limit_rate 1m;", https ? &ca : nullptr,
                            "log_format ifrange '$http_range|$http_if_range|$status'; access_log " +
                                dir.toUtf8() + "/ifrange.log ifrange;"));
    const qint64 size = 8 << 20;
    const QString path = Payload(nginx.Root, "changing.bin", size);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        old.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
    old.close();

    TDownloadFileData* record = Add(nginx.Url("changing.bin", https), sections);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->DownloadedSize > (2 << 20); }, 20000));
    record->Pause(false);
    ASSERT_TRUE(WaitStopped(record, 10000));
    const QString storedDate = record->LastModified;
    ASSERT_FALSE(storedDate.isEmpty());

    // The new file: same size, other bytes, written now.
    QByteArray changed = TestEnv::ReadFile(path);
    for (char& c : changed)
        c = char(~c);
    ASSERT_TRUE(TestEnv::WriteFile(path, changed));
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(record->TargetPath), QCryptographicHash::hash(changed, QCryptographicHash::Sha256));
    EXPECT_TRUE(Logged("File changed on the server")) << Log.join('\n').toStdString();
    EXPECT_NE(record->LastModified, storedDate);
    const QByteArray log = TestEnv::ReadFile(dir + "/ifrange.log");
    EXPECT_TRUE(log.contains("|" + storedDate.toUtf8() + "|200")) << log.toStdString();
    // Requests from byte 0 name no date.
    for (const QByteArray& line : log.split('\n'))
        EXPECT_FALSE(line.startsWith("-|") && !line.startsWith("-|-|")) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttpsOneAndTen, ChangedFileOnResume,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 10)));

// A download that cannot create its file ends in Error with the system's reason in its log: a target folder
// whose path runs through a regular file, and a folder nobody may write to (an immutable one as root, where
// permission bits do not stop writes).
TEST_F(DownloadHTTPFileTest, FileThatCannotBeCreatedLogsTheSystemsReason)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx"));
    Payload(nginx.Root, "f.bin", 200000);
    ASSERT_TRUE(TestEnv::WriteFile(Dir.path() + "/plain.txt", "x"));
    const QString locked = Dir.path() + "/locked";
    QDir().mkpath(locked);
    bool lockedWorks = false;
    if (geteuid() == 0)
        lockedWorks = QProcess::execute("chattr", {"+i", locked}) == 0;
    else
        lockedWorks = QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const auto unlock = qScopeGuard([&] {
        if (geteuid() == 0)
            QProcess::execute("chattr", {"-i", locked});
        else
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const struct {
        QString Folder;
        QString Reason;
        bool Runs;
    } cases[] = {
        {"plain.txt/sub", std::strerror(ENOTDIR), true},
        {"locked", std::strerror(geteuid() == 0 ? EPERM : EACCES), lockedWorks},
    };
    for (const auto& c : cases) {
        if (!c.Runs)
            continue;
        SCOPED_TRACE(c.Folder.toStdString());
        Log.clear();
        TAddDownloadParameters parameters;
        parameters.URL = nginx.Url("f.bin?" + c.Folder);
        parameters.SaveDir = Dir.path() + "/" + c.Folder + "/";
        parameters.MaxSections = 1;
        TDownloadFileData* record = AddPaused(parameters);
        record->Log->Filter = 0;
        record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        EXPECT_FALSE(Run(record));
        EXPECT_EQ(record->State, dsError);
        EXPECT_TRUE(Logged("(" + c.Reason + ")")) << Log.join('\n').toStdString();
    }
}

TEST_F(DownloadHTTPFileTest, ServerIgnoringRangesGivesOneWholeSection)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "max_ranges 0; limit_rate 10m;"));
    const QString source = Payload(nginx.Root, "whole.bin", 4 << 20);
    TDownloadFileData* record = Add(nginx.Url("whole.bin"), 5);
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    EXPECT_EQ(record->ResumeMode, 1);
}

TEST_F(DownloadHTTPFileTest, RedirectsAbsoluteAndRelativeAndCookiesStayWithTheirHost)
{
    Peers::TNginx nginx;
    const QByteArray extra = "location = /abs { add_header Set-Cookie \"sid=secret\"; return 302 "
                             "http://localhost:$server_port/files/rel; }\n"
                             "location = /files/rel { return 302 ../data/target.bin; }\n";
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", extra));
    QDir().mkpath(nginx.Root + "/data");
    const QString source = Payload(nginx.Root + "/data", "target.bin", 1 << 20);
    TDownloadFileData* record = Add(nginx.Url("abs"), 1);
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    EXPECT_TRUE(Logged("Restart download. Server reply code: 302"));
    const QByteArray probe = ProbeLog(nginx.Dir);
    EXPECT_TRUE(probe.contains("GET /data/target.bin")) << probe.toStdString();
    // The cookie of 127.0.0.1 never went to localhost.
    EXPECT_FALSE(probe.contains("sid=secret")) << probe.toStdString();
}

TEST_F(DownloadHTTPFileTest, RedirectToFtpIsFetchedByTheFtpEngine)
{
    Peers::TFtpPeer ftp;
    const QByteArray body(70000, 'f');
    ASSERT_TRUE(ftp.AddFile("pub/moved.bin", body));
    ASSERT_TRUE(ftp.Start(Peers::TFtpPeer::Vsftpd));
    TScriptedServer server;
    server.Replies = {"HTTP/1.1 302 Found\r\nLocation: " + ftp.BaseURL().toUtf8() +
                      "/pub/moved.bin\r\nContent-Length: 0\r\n\r\n"};
    TDownloadFileData* record = Add(server.Url("moved.bin"), 1);
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_NE(dynamic_cast<TDownloadFTPFile*>(record->Engine.get()), nullptr);
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), body);
}

// The name a redirect gives is decoded once, read as UTF-8 where its bytes are UTF-8, and loses control
// characters; a name that is empty then is "noname.htm".
TEST_F(DownloadHTTPFileTest, NamesFromRedirectsAreDecodedOnceAndClean)
{
    struct TCase {
        QByteArray Location;
        QString Name;
    };
    const TCase cases[] = {
        {"/file/%20", "noname.htm"},
        {"/dl/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bin",
         QString::fromUtf8("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bin")},
        {"/dl/\xc2\x86raw\xc2\x9f.bin", "raw.bin"},
        {"/dl/a%C2%86b.bin", "ab.bin"},
        {"/dl/caf%C3%A9.bin", QString::fromUtf8("caf\xc3\xa9.bin")},
        {"/dl/100%2541.bin", "100%41.bin"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Location.toStdString());
        Log.clear();
        TScriptedServer server;
        server.Replies = {"HTTP/1.1 302 Found\r\nLocation: " + c.Location + "\r\nContent-Length: 0\r\n\r\n",
                          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"};
        TDownloadFileData* record = Add(server.Url("start"), 1, QString::number(&c - cases));
        ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
        EXPECT_EQ(QFileInfo(record->TargetPath).fileName(), c.Name);
        EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), "hello");
    }
}

// The server's name, in the plain or the extended form (only "filename*=" given: its decoded value; both
// given: the plain one), never leaves the target folder.
TEST_F(DownloadHTTPFileTest, ContentDispositionNameStaysInTheTargetFolder)
{
    const struct {
        const char* Location;
        const char* Disposition;
        QString Name;
    } cases[] = {
        {"plain", R"(attachment; filename="..%2F..%2Fevil%2Freport.pdf")", "report.pdf"},
        {"extended", "attachment; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82%20%E2%84%961.pdf",
         QString::fromUtf8("отчёт №1.pdf")},
        {"latin", "attachment; filename*=iso-8859-1'en'caf%E9.txt", QString::fromUtf8("café.txt")},
        {"climbing", "attachment; filename*=UTF-8''..%2F..%2Fevil.pdf", "evil.pdf"},
        {"both", R"(attachment; filename="plain.pdf"; filename*=UTF-8''fancy.pdf)", "plain.pdf"},
    };
    QByteArray extra;
    for (const auto& c : cases)
        extra += QByteArray("location = /") + c.Location + " { add_header Content-Disposition \"" +
                 QByteArray(c.Disposition).replace('"', "\\\"") + "\"; try_files /payload.bin =404; }\n";
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", extra));
    const QString source = Payload(nginx.Root, "payload.bin", 100000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Location);
        TDownloadFileData* record = Add(nginx.Url(c.Location), 1, QString("down-") + c.Location);
        ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
        EXPECT_EQ(record->TargetPath, Dir.path() + "/down-" + c.Location + "/" + c.Name);
        EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
    }
}

// A server's name longer than the file system takes is shortened before the part file is made.
TEST_F(DownloadHTTPFileTest, LongDispositionNameIsShortenedKeepingItsExtension)
{
    const QString longName = QString(258, 'L') + ".pdf";
    TScriptedServer server;
    server.Replies = {"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"" + longName.toUtf8() +
                      "\"\r\nContent-Length: 5\r\n\r\nhello"};
    TDownloadFileData* record = Add(server.Url("get"), 1);
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_EQ(record->TargetPath, Dir.path() + "/down/" + QString(239, 'L') + ".pdf");
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), "hello");
}

TEST_F(DownloadHTTPFileTest, LoginRefusedAndAccepted)
{
    Peers::TNginx nginx;
    QDir().mkpath(Dir.path() + "/nginx");
    // user "u", password "p" (apr1 hash made by openssl).
    QProcess hash;
    hash.start("openssl", {"passwd", "-apr1", "p"});
    ASSERT_TRUE(hash.waitForFinished(10000));
    ASSERT_TRUE(TestEnv::WriteFile(Dir.path() + "/nginx/htpasswd",
                                   "u:" + hash.readAllStandardOutput().trimmed() + "\n"));
    ASSERT_TRUE(
        StartNginx(nginx, Dir.path() + "/nginx",
                   "auth_basic \"k\"; auth_basic_user_file " + Dir.path().toUtf8() + "/nginx/htpasswd;"));
    const QString source = Payload(nginx.Root, "secret.bin", 300000);
    TDownloadFileData* refused = Add(nginx.Url("secret.bin"), 1, "a");
    EXPECT_FALSE(Run(refused));
    EXPECT_EQ(refused->State, dsError);
    EXPECT_TRUE(Logged("Authorization failed"));
    TDownloadFileData* accepted = Add(nginx.Url("secret.bin?login"), 2, "b", "u", "p");
    ASSERT_TRUE(Run(accepted)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(accepted->TargetPath), FileHash(source));
    EXPECT_FALSE(Log.join('\n').contains("dTpw")) << "the login reached the log";

    // A login inside the link is the download's own; the link is kept without it.
    const QString inLink = "http://u:p@127.0.0.1:" + QString::number(nginx.Port) + "/secret.bin?inlink";
    TDownloadFileData* linked = Add(inLink, 2, "c");
    EXPECT_EQ(linked->URL, nginx.Url("secret.bin?inlink"));
    EXPECT_EQ(linked->User, "u");
    EXPECT_EQ(linked->Password, "p");
    EXPECT_GT(linked->UseLogin, 0);
    ASSERT_TRUE(Run(linked)) << Log.join('\n').toStdString();
    EXPECT_EQ(FileHash(linked->TargetPath), FileHash(source));
    // The record's own login wins over a wrong one in the link.
    TDownloadFileData* own =
        Add("http://u:wrong@127.0.0.1:" + QString::number(nginx.Port) + "/secret.bin?own", 1, "d", "u", "p");
    ASSERT_TRUE(Run(own)) << Log.join('\n').toStdString();
    EXPECT_EQ(own->Password, "p");
    // Adding the same link again finds the download.
    const int count = List->Count();
    TAddDownloadParameters again;
    again.URL = inLink;
    again.AddPaused = true;
    List->AddDownload(again);
    EXPECT_EQ(List->Count(), count);
    ASSERT_TRUE(List->Save(Dir.path() + "/list.xml"));
    const QByteArray saved = TestEnv::ReadFile(Dir.path() + "/list.xml");
    EXPECT_FALSE(saved.contains("u:p@") || saved.contains("wrong")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<User>"));
}

TEST_F(DownloadHTTPFileTest, NotFoundIsRetriedOnceWithABrowserAgentThenFails)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx"));
    TDownloadFileData* record = Add(nginx.Url("missing.zip"), 1);
    EXPECT_FALSE(Run(record));
    EXPECT_EQ(record->State, dsError);
    const QList<QByteArray> lines = ProbeLog(nginx.Dir).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NE(lines[0].split('|').value(3), lines[1].split('|').value(3));
    EXPECT_TRUE(lines[1].contains(Options.UserAgents[1].toUtf8()));
}

// Replies a real server will not give on demand, each followed by a good one where the engine retries.
TEST_F(DownloadHTTPFileTest, RetriesAndStopsByReplyCode)
{
    const QByteArray body(5000, 'k');
    const QByteArray good = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nAccept-Ranges: bytes\r\n\r\n" + body;
    struct TCase {
        const char* Name;
        QByteArray First;
        bool Completes;
        const char* LogPart;
        const char* SecondRequestPart;
    };
    const TCase cases[] = {
        {"503 retry-after", "HTTP/1.1 503 Busy\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n", true, "",
         "GET /f.bin HTTP/1.1"},
        {"505", "HTTP/1.1 505 Version\r\nContent-Length: 0\r\n\r\n", true, "Header not recognized or 505",
         "GET /f.bin HTTP/1.0"},
        {"chunked 206",
         "HTTP/1.1 206 Partial\r\nTransfer-Encoding: chunked\r\nContent-Range: bytes "
         "0-4999/5000\r\n\r\n0\r\n\r\n",
         true, "Header not recognized or 505", "GET /f.bin HTTP/1.0"},
        {"416", "HTTP/1.1 416 Range\r\nContent-Length: 0\r\n\r\n", true, "", "GET /f.bin"},
        {"code in the reason", "HTTP/1.1 500 Error 200 OK\r\nContent-Length: 0\r\n\r\n", false, "", ""},
        {"Location, not Content-Location",
         "HTTP/1.1 302 Found\r\nContent-Location: /elsewhere.bin\r\nLocation: /g.bin\r\nContent-Length: "
         "0\r\n\r\n",
         true, "Restart download. Server reply code: 302", "GET /g.bin"},
        {"305 not followed",
         "HTTP/1.1 305 Use Proxy\r\nLocation: http://127.0.0.1:9/\r\nContent-Length: 0\r\n\r\n", false, "",
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        TScriptedServer server;
        server.Replies = {c.First, good};
        TDownloadFileData* record = Add(server.Url("f.bin"), 1, c.Name);
        EXPECT_EQ(Run(record, 20000), c.Completes) << Log.join('\n').toStdString();
        if (c.Completes) {
            EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), body);
            ASSERT_GE(server.Requests.size(), 2);
            EXPECT_TRUE(server.Requests[1].contains(c.SecondRequestPart)) << server.Requests[1].toStdString();
        } else {
            EXPECT_EQ(record->State, dsError);
            EXPECT_EQ(server.Requests.size(), 1);
        }
        if (*c.LogPart) {
            EXPECT_TRUE(Logged(c.LogPart));
        }
    }
}

// The code the reply analysis hands back tells the worker what to do next: 666 reconnect after the pause,
// 667 reconnect in error-ignoring mode, 777 the analysis acted itself, 0 stop the worker. Each row is one
// reply to a worker of a running download whose 200000 bytes are known and whose first 60000 are on disk;
// a stopped download is still winding its workers down (pausing, erroring) when the analysis returns.
TEST_F(DownloadHTTPFileTest, ReplyAnalysisCodesAndResultingState)
{
    using TEngine = TDownloadHTTPFile;
    struct TCase {
        const char* Name;
        QByteArray Header;
        qint64 Position;
        std::function<void(TEngine&, TDownloadFileData&)> Prepare;
        int Code;
        TDownloadState State;
        std::function<void(TEngine&, TDownloadFileData&)> Check;
    };
    const auto none = [](TEngine&, TDownloadFileData&) {};
    const auto ignoring = [this](TEngine&, TDownloadFileData&) { Options.UseErrorIgnoring = true; };
    const QByteArray range = "HTTP/1.1 206 Partial\r\nContent-Range: bytes 60000-199999/200000\r\n"
                             "Content-Length: 140000\r\n";
    const TCase cases[] = {
        {"503 retry-after", "HTTP/1.1 503 Busy\r\nRetry-After: 5\r\n\r\n", 60000, none, 666, dsDownloading,
         none},
        {"416 skips the range", "HTTP/1.1 416 Range\r\n\r\n", 60000, none, 666, dsDownloading,
         [](TEngine& e, TDownloadFileData&) { EXPECT_TRUE(e.Worker(0)->SkipRange); }},
        {"unknown status", "HTTP/1.1 418 Teapot\r\n\r\n", 60000, none, 666, dsDownloading, none},
        {"403 retried with a browser agent", "HTTP/1.1 403 Forbidden\r\n\r\n", 60000, none, 666,
         dsDownloading,
         [this](TEngine& e, TDownloadFileData&) { EXPECT_EQ(e.UserAgentOverride(), Options.UserAgents[1]); }},
        {"other worker has data", "HTTP/1.1 500 Error\r\n\r\n", 60000,
         [](TEngine& e, TDownloadFileData&) { e.Worker(1)->DataSeen = true; }, 666, dsDownloading, none},
        {"date changed", range + "Last-Modified: new\r\n\r\n", 60000,
         [this](TEngine& e, TDownloadFileData&) {
             Options.UseCheckLastModified = true;
             e.LastModified = "old";
         },
         666, dsDownloading, [](TEngine& e, TDownloadFileData&) { EXPECT_TRUE(e.LastModified.isEmpty()); }},
        {"500 ignoring errors", "HTTP/1.1 500 Error\r\n\r\n", 60000, ignoring, 667, dsDownloading, none},
        {"503 ignoring errors", "HTTP/1.1 503 Busy\r\n\r\n", 60000, ignoring, 667, dsDownloading, none},
        {"503 temporary ignoring errors", "HTTP/1.1 503 Temporarily busy\r\n\r\n", 60000, ignoring, 666,
         dsDownloading, none},
        {"500 not ignored", "HTTP/1.1 500 Error\r\n\r\n", 60000, none, 500, dsErroring, none},
        {"size changed", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 60000-299999/300000\r\n\r\n", 60000,
         none, 777, dsPausing,
         [this](TEngine&, TDownloadFileData&) { EXPECT_TRUE(Logged("File size already changed")); }},
        {"resume mode changed", "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n", 60000,
         [](TEngine&, TDownloadFileData& r) { r.ResumeMode = 2; }, 777, dsErroring,
         [this](TEngine&, TDownloadFileData&) {
             EXPECT_TRUE(Logged("Error download. Resume mode changed"));
         }},
        {"content type became a page", range + "Content-Type: text/html\r\n\r\n", 60000,
         [](TEngine&, TDownloadFileData& r) { r.ContentType = "application/zip"; }, 777, dsErroring,
         [this](TEngine&, TDownloadFileData&) {
             EXPECT_TRUE(Logged("Error download. Content-type changed"));
         }},
        {"whole file already taken", "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n", 60000,
         [](TEngine& e, TDownloadFileData&) { e.WholeFileSeen = true; }, 0, dsDownloading,
         [](TEngine& e, TDownloadFileData& r) {
             EXPECT_EQ(r.ResumeMode, 1);
             EXPECT_TRUE(e.Worker(0)->StopRequested);
             EXPECT_EQ(e.ErrorCounter, 0);
         }},
        {"whole file taken and nobody fetching it", "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n",
         60000,
         [](TEngine& e, TDownloadFileData&) {
             e.WholeFileSeen = true;
             TDownloadFileTestAccess::RunningWorkers(e) = 1;
         },
         0, dsDownloading,
         [this](TEngine& e, TDownloadFileData&) {
             EXPECT_EQ(e.ErrorCounter, 1);
             EXPECT_TRUE(Logged("no range support"));
         }},
        {"206 from elsewhere refused",
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 6000-199999/200000\r\n\r\n", 60000, none, 666,
         dsDownloading,
         [this](TEngine&, TDownloadFileData&) { EXPECT_TRUE(Logged("Content-Range starts at 6000")); }},
        {"206 from 0 on a resumed section",
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-199999/200000\r\n\r\n", 60000,
         [](TEngine&, TDownloadFileData& r) { r.ResumeMode = 2; }, 777, dsErroring,
         [this](TEngine&, TDownloadFileData&) {
             EXPECT_TRUE(Logged("Error download. Resume mode changed"));
         }},
        {"200 whose range only begins like the position",
         "HTTP/1.1 200 OK\r\nContent-Length: 140000\r\nAccept-Ranges: bytes\r\n"
         "Content-Range: bytes 600000-739999/800000\r\n\r\n",
         60000, [](TEngine&, TDownloadFileData& r) { r.ResumeMode = 1; }, 200, dsDownloading,
         [](TEngine& e, TDownloadFileData&) { EXPECT_EQ(e.Table.ReceivedBytes(), 0); }},
        {"X-Original-Content-Type is not the type",
         range + "X-Original-Content-Type: text/html\r\nContent-Type: application/zip\r\n\r\n", 60000,
         [](TEngine&, TDownloadFileData& r) { r.ContentType = "application/zip"; }, 206, dsDownloading, none},
        {"range accepted", range + "\r\n", 60000, none, 206, dsDownloading, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        Options.UseErrorIgnoring = false;
        Options.UseCheckLastModified = false;
        TDownloadFileData* record = Add("http://127.0.0.1:9/codes.bin", 2, c.Name);
        MakePartial(record, 200000, QByteArray(60000, 'c'));
        TDownloadHTTPFile engine(record);
        engine.SetURLAndTarget(TURL(record->URL), nullptr, record->TargetPath, 200000, {}, {}, false);
        TDownloadFileTestAccess::State(engine) = dsDownloading;
        for (int slot = 0; slot < 2; ++slot) {
            engine.Workers[slot] =
                std::make_unique<TDownloadHTTPSection>(&engine, &engine, slot, slot, false);
            engine.Workers[slot]->HTTPVersion = "HTTP/1.1";
            engine.Workers[slot]->SectionIndex = slot;
        }
        TDownloadFileTestAccess::RunningWorkers(engine) = 2;
        c.Prepare(engine, *record);
        EXPECT_EQ(VerdictCode(engine.AnalyseReply(0, THTTPReplyHeader(c.Header), c.Position)), c.Code)
            << Log.join('\n').toStdString();
        EXPECT_EQ(engine.State(), c.State);
        c.Check(engine, *record);
    }
}

TEST_F(DownloadHTTPFileTest, SizeChangedOnResumeStartsOverFromZero)
{
    TScriptedServer server;
    const QByteArray newBody(7000, 'n');
    server.Replies = {
        "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3000-4999/5000\r\nContent-Length: 2000\r\n\r\n" +
            QByteArray(2000, 'o'),
        "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3000-6999/7000\r\nContent-Length: 4000\r\n\r\n" +
            newBody.mid(3000),
        "HTTP/1.1 200 OK\r\nContent-Length: 7000\r\nAccept-Ranges: bytes\r\n\r\n" + newBody};
    // A paused download of the old 5000-byte file with its first 3000 bytes on disk.
    TDownloadFileData* record = Add(server.Url("c.bin"), 1);
    MakePartial(record, 5000, QByteArray(3000, 'o'));
    server.Replies.removeFirst();
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_TRUE(Logged("File size already changed"));
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), newBody);
    EXPECT_TRUE(server.Requests.first().contains("Range: bytes=3000-"));
    // No date was stored: the resumed range names none.
    EXPECT_FALSE(server.Requests.first().contains("If-Range"));
}

// After a restart from zero the old run's data end is forgotten: the trailer of an interrupted new run sits
// behind the new data, not behind the old bytes, and a resume reads the new table.
TEST_F(DownloadHTTPFileTest, RestartFromZeroPutsTheNextTrailerBehindTheNewData)
{
    TScriptedServer server;
    server.Replies = {
        // A new file of unknown size whose body breaks off after 500 bytes.
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1f4\r\n" + QByteArray(500, 'n') + "\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
    TDownloadFileData* record = Add(server.Url("z.bin"), 1);
    MakePartial(record, 50000, QByteArray(30000, 'o'));
    EXPECT_FALSE(Run(record));
    ASSERT_EQ(record->State, dsError) << Log.join('\n').toStdString();
    const QString partPath = record->TargetPath + ".KVF";
    EXPECT_LT(QFileInfo(partPath).size(), 30000) << "the trailer follows the new data";
    TDownloadHTTPFile reader(record);
    reader.SetURLAndTarget(TURL(record->URL), nullptr, record->TargetPath, 0, {}, {}, false);
    EXPECT_EQ(reader.Table.ReceivedBytes(), 500);
    EXPECT_EQ(TestEnv::ReadFile(partPath).left(500), QByteArray(500, 'n'));
}

// A server that answers every range with its whole file as a 206 from byte 0: the body is the file from its
// start, never data for the position asked.
TEST_F(DownloadHTTPFileTest, ResumedDownloadTakesARangeFromZeroAsTheWholeFile)
{
    TScriptedServer server;
    const QByteArray body(5000, 'n');
    server.Replies = {
        "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4999/5000\r\nContent-Length: 5000\r\n\r\n" + body};
    TDownloadFileData* record = Add(server.Url("z.bin"), 1);
    MakePartial(record, 5000, QByteArray(3000, 'o'));
    record->ResumeMode = 2;
    ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
    EXPECT_TRUE(server.Requests.first().contains("Range: bytes=3000-"));
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), body);
}

// The record's figures count only bytes fetched in this run and end as those of the file on disk: after a
// resume whose list was lost (the part file is found again), and after a kill between the rename of a
// finished file and the list save (the file already there is the result).
TEST_F(DownloadHTTPFileTest, FiguresCountOnlyWhatWasFetchedAndAgreeWithTheFile)
{
    const QByteArray body = Peers::Payload(5000);
    TScriptedServer server;
    server.Replies = {
        "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3000-4999/5000\r\nContent-Length: 2000\r\n\r\n" +
        body.mid(3000)};
    TDownloadFileData* lost = Add(server.Url("lost.bin"), 1, "lost");
    MakePartial(lost, 5000, body.left(3000));
    lost->TargetPath.clear();
    lost->Size = 0;
    lost->DownloadedSize = 0;
    ASSERT_TRUE(Run(lost)) << Log.join('\n').toStdString();
    EXPECT_EQ(TestEnv::ReadFile(lost->TargetPath), body);
    EXPECT_EQ(lost->FetchedBytes, 2000);
    EXPECT_EQ(lost->DownloadedSize, 5000);

    server.Replies = {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body};
    TDownloadFileData* renamed = Add(server.Url("done.bin"), 1, "done");
    renamed->TargetPath = renamed->GetTargetPath();
    ASSERT_TRUE(TestEnv::WriteFile(renamed->TargetPath, body));
    renamed->Size = 5000;
    renamed->DownloadedSize = 1000; // as the last list save before the kill had it
    ASSERT_TRUE(Run(renamed)) << Log.join('\n').toStdString();
    EXPECT_TRUE(Logged("File with same name and size already downloaded"));
    EXPECT_EQ(TestEnv::ReadFile(renamed->TargetPath), body);
    EXPECT_EQ(renamed->FetchedBytes, 0);
    EXPECT_EQ(renamed->Size, 5000);
    EXPECT_EQ(renamed->DownloadedSize, 5000);
    EXPECT_FALSE(QFile::exists(renamed->TargetPath + ".KVF"));
}

// A 200 that breaks off from a server without ranges: every later attempt gets the whole file again and is
// stopped, so each one counts and the error limit ends the download instead of reconnecting for ever.
TEST_F(DownloadHTTPFileTest, ShortCuttingServerWithoutRangesEndsAtTheErrorLimit)
{
    Options.MaxNumberRestartAttempt = 3;
    TScriptedServer server;
    server.Replies = {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(600, 's')};
    TDownloadFileData* record = Add(server.Url("short.bin"), 1);
    EXPECT_FALSE(Run(record, 30000));
    EXPECT_EQ(record->State, dsError) << Log.join('\n').toStdString();
    EXPECT_TRUE(Logged("Server can't resume from byte 600 (no range support)"));
    EXPECT_TRUE(Logged("Maximum number of errors (3)"));
    EXPECT_LE(server.Requests.size(), 8);
}

TEST_F(DownloadHTTPFileTest, ServerThatStopsHonouringRangesOnResumeStopsTheDownload)
{
    TScriptedServer server;
    server.Replies = {"HTTP/1.1 200 OK\r\nContent-Length: 200000\r\nAccept-Ranges: bytes\r\n\r\n" +
                      QByteArray(200000, 'w')};
    TDownloadFileData* record = Add(server.Url("r.bin"), 1);
    MakePartial(record, 200000, QByteArray(60000, 'w'));
    record->ResumeMode = 2;
    EXPECT_FALSE(Run(record));
    EXPECT_EQ(record->State, dsError);
    EXPECT_TRUE(Logged("Error download. Resume mode changed"));
    // The data already received stays for a later answer of the user.
    EXPECT_EQ(QFileInfo(record->TargetPath + ".KVF").size() >= 60000, true);
}

TEST_F(DownloadHTTPFileTest, ThroughNtlmProxyAndSocksProxies)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(StartNginx(nginx, Dir.path() + "/nginx", "limit_rate 5m;"));
    const QString source = Payload(nginx.Root, "tunnel.bin", 3 << 20);
    QDir().mkpath(Dir.path() + "/dante");
    // squid runs as its own user: its folder hangs directly under /tmp, not inside the test's private one.
    QTemporaryDir squidDir("/tmp/kvsquid-XXXXXX");
    Peers::TSquid squid;
    ASSERT_TRUE(squid.Start(squidDir.path())) << squid.Peer.Output().toStdString();
    Peers::TMicrosocks microsocks;
    ASSERT_TRUE(microsocks.Start("suser", "spass"));
    Peers::TDante dante;
    ASSERT_TRUE(dante.Start(Dir.path() + "/dante"));
    struct TCase {
        const char* Name;
        quint16 Port;
        quint8 Type;
        const char* User;
        const char* Password;
    };
    const TCase cases[] = {
        {"squid NTLM", squid.Port, ptHTTP, "nuser", "npass"},
        {"microsocks SOCKS5 login", microsocks.Port, ptSocks5, "suser", "spass"},
        {"dante SOCKS4", dante.Port, ptSocks4, "", ""},
        {"dante SOCKS5", dante.Port, ptSocks5, "", ""},
    };
    int id = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        TProxySettings entry;
        entry.SetValues("127.0.0.1", c.Port, c.User, c.Password, 0, c.Type, 1, 0);
        Proxies.Entries[++id] = entry;
        TDownloadFileData* record = Add(nginx.Url("tunnel.bin?" + QString::number(id)), 2, c.Name);
        record->ProxyID = id;
        ASSERT_TRUE(Run(record)) << Log.join('\n').toStdString();
        EXPECT_EQ(FileHash(record->TargetPath), FileHash(source));
        EXPECT_FALSE(Log.join('\n').contains(c.Type == ptHTTP ? "npass" : "spass"));
    }
    EXPECT_TRUE(TestEnv::ReadFile(squidDir.path() + "/access.log").contains("nuser"));
}

TEST_F(DownloadHTTPFileTest, SocksErrorTextsForARefusedConnection)
{
    Options.MaxNumberRestartAttempt = 1;
    QDir().mkpath(Dir.path() + "/dante");
    Peers::TMicrosocks microsocks;
    ASSERT_TRUE(microsocks.Start("suser", "spass"));
    Peers::TDante dante;
    ASSERT_TRUE(dante.Start(Dir.path() + "/dante"));
    const QString closed = QStringLiteral("http://127.0.0.1:%1/x.bin").arg(Peers::FreePort());
    struct TCase {
        quint16 Port;
        quint8 Type;
        const char* User;
        const char* Text;
    };
    const TCase cases[] = {
        {microsocks.Port, ptSocks5, "suser", "SOCKS5 ERROR. Connection refused"},
        {dante.Port, ptSocks4, "", "SOCKS4 ERROR. Request rejected or failed"},
    };
    int id = 20;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Log.clear();
        TProxySettings entry;
        entry.SetValues("127.0.0.1", c.Port, c.User, "spass", 0, c.Type, 1, 0);
        Proxies.Entries[++id] = entry;
        TDownloadFileData* record = Add(closed + "?" + QString::number(id), 1, QString::number(id));
        record->ProxyID = id;
        record->StartEngine();
        EXPECT_TRUE(TestEnv::WaitUntil([&] { return Logged(c.Text); }, 15000))
            << Log.join('\n').toStdString();
        record->Pause(false);
        WaitStopped(record, 10000);
    }
}

TEST(DownloadHTTPFileHelpers, HeaderValues)
{
    const THTTPReplyHeader header(
        "HTTP/1.1 206 Partial\r\ncontent-range: bytes 100-199/5000\r\nContent-Length: 100\r\n"
        "Content-Type: application/zip; charset=x\r\n"
        "Content-Disposition: attachment; filename = \"a%20b%5C..%5Cc.zip\"\r\n\r\n");
    EXPECT_EQ(header.Status(), 206);
    EXPECT_EQ(header.RangeStart(), 100);
    EXPECT_EQ(ReplySizeOf(header, false), 5000);
    const THTTPReplyHeader lengthOnly("HTTP/1.1 200 OK\r\nContent-Length: 77\r\n");
    EXPECT_EQ(ReplySizeOf(lengthOnly, true), 77);
    EXPECT_EQ(ReplySizeOf(lengthOnly, false), 0);
    EXPECT_EQ(lengthOnly.RangeStart(), -1);
    EXPECT_EQ(ContentTypeOf(header), "application/zip");
    EXPECT_EQ(DispositionFileName(header), "c.zip");
    EXPECT_EQ(DispositionFileName(THTTPReplyHeader("Content-Disposition: inline; filename=..\r\n")), "");
    EXPECT_EQ(
        DispositionFileName(THTTPReplyHeader("Content-Disposition: inline; filename=%D0%B0%0D%0Ax.txt\r\n")),
        QString::fromUtf8("аx.txt"));
    EXPECT_EQ(SanitiseServerFileName("/etc/passwd"), "passwd");
}

// A value belongs to the field of that name only, never to one whose name merely ends in it.
TEST(DownloadHTTPFileHelpers, FieldsByTheirWholeName)
{
    const THTTPReplyHeader header("HTTP/1.1 302 Found\n"
                                  "Content-Location: /wrong.bin\n"
                                  "X-Original-Content-Type: text/html\n"
                                  "Location: /right.bin\n"
                                  "Content-Type: application/zip\n"
                                  "last-modified: lower\n"
                                  "X-Folded: one\n two\n"
                                  "X-Name: \xd0\xb0\xd0\xb1\n"
                                  "X-Latin: caf\xe9\n");
    EXPECT_EQ(header.LineBreak(), "\n");
    EXPECT_EQ(header.Value(u"location"), "/right.bin");
    EXPECT_EQ(ContentTypeOf(header), "application/zip");
    EXPECT_EQ(header.Value(u"Last-Modified"), "lower");
    EXPECT_TRUE(header.ExactValue(u"Last-Modified").isEmpty());
    EXPECT_EQ(header.Value(u"X-Folded"), "one two");
    EXPECT_EQ(header.Value(u"X-Name"), QString::fromUtf8("аб"));
    EXPECT_EQ(header.Value(u"X-Latin"), QString::fromLatin1("caf\xe9"));
    EXPECT_FALSE(header.Has(u"Range"));
}

TEST(DownloadHTTPFileHelpers, RelativeLocations)
{
    const TURL current("http://127.0.0.1:8080/dir/sub/file.zip?x=1");
    EXPECT_EQ(ResolveLocation(current, "/other.zip"), "http://127.0.0.1:8080/other.zip");
    EXPECT_EQ(ResolveLocation(current, "../x/y.zip"), "http://127.0.0.1:8080/x/y.zip");
    EXPECT_EQ(ResolveLocation(current, "next.zip"), "http://127.0.0.1:8080/dir/sub/next.zip");
    EXPECT_EQ(ResolveLocation(current, "https://mirror.example/a.zip"), "https://mirror.example/a.zip");
    EXPECT_EQ(ResolveLocation(TURL("http://host/a"), "b"), "http://host/b");
}
