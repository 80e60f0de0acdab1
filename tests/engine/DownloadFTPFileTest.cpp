#include "engine/ftp/DownloadFTPFile.h"

#include "FTPFakes.h"
#include "PartFileProbe.h"
#include "core/LogList.h"
#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/SpeedLimit.h"
#include "peers/FtpPeers.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using Peers::TFtpPeer;

namespace {

using TestEnv::FileHash;

// Deterministic bytes that no shift or cut leaves equal.
QByteArray Payload(int size)
{
    QByteArray data(size, '\0');
    quint32 x = 987654321;
    for (char& c : data) {
        x = x * 1103515245 + 12345;
        c = char(x >> 16);
    }
    return data;
}

// A small site for the explorer: two folders, one with a file and a sub-folder.
bool StartSite(TFtpPeer& peer)
{
    return peer.AddFile("one/x.txt", "x") && peer.AddFile("one/sub/y.txt", "y") &&
           peer.AddFile("two/z.txt", "zz") && peer.Start(TFtpPeer::Vsftpd);
}

class TRecordingFolderServices : public TNoWindowFTPFolderServices {
public:
    int Answer = 7;
    QStringList Linked;
    QString ListFile;
    int Deleted = 0;
    int Asked = 0;
    int AskFolderDownload(const QString&, bool& dontAsk) override
    {
        ++Asked;
        dontAsk = false;
        return Answer;
    }
    void AddLinkedDownloads(TDownloadFileData*, const QStringList& urls, bool) override { Linked << urls; }
    void DeleteOwnDownload(TDownloadFileData*) override { ++Deleted; }
    void ParseUrlList(const QString& fileName, const QString&) override { ListFile = fileName; }
};

// A control connection scripted to answer as proftpd does where other servers differ: a listing of a
// missing name opens its data connection ("150"), closes it empty and only then refuses ("450"), and a file
// it may not read is listed and sized but refused to every "RETR" ("550 ...: Permission denied").
class TProftpdScript {
public:
    struct TFile {
        QByteArray Data;
        bool Readable = true;
    };
    std::map<QString, TFile> Files; // by name in the root
    FtpTest::TScriptedServer Control;

    TProftpdScript()
    {
        Control.Greeting = {"220 ProFTPD Server (Debian) [127.0.0.1]\r\n"};
        Control.Act = [this](const QString& command, QTcpSocket* control) { return Act(command, control); };
        Control.Answer = [this](const QString& command) { return Answer(command); };
    }
    QString URL(const QString& name) const { return Control.URL("/" + name); }

private:
    const TFile* Find(const QString& argument) const
    {
        QString name = argument;
        if (name.startsWith('/'))
            name.remove(0, 1);
        const auto it = Files.find(name);
        return it == Files.end() ? nullptr : &it->second;
    }
    static QByteArray Line(const QString& text) { return text.toUtf8() + "\r\n"; }
    QByteArray Answer(const QString& command) const
    {
        const QString verb = command.section(' ', 0, 0).toUpper();
        const QString argument = command.section(' ', 1);
        if (verb == "USER")
            return "331 Password required for " + argument.toUtf8() + "\r\n";
        if (verb == "PASS")
            return "230 User logged in\r\n";
        if (verb == "SYST")
            return "215 UNIX Type: L8\r\n";
        if (verb == "TYPE")
            return "200 Type set to I\r\n";
        if (verb == "PWD")
            return "257 \"/\" is the current directory\r\n";
        if (verb == "CWD")
            return Find(argument) ? Line("550 " + argument + ": Not a directory")
                   : argument == "/" || argument.isEmpty()
                       ? QByteArray("250 CWD command successful\r\n")
                       : Line("550 " + argument + ": No such file or directory");
        if (verb == "REST")
            return Line("350 Restarting at " + argument + ". Send STORE or RETRIEVE to initiate transfer");
        if (verb == "SIZE") {
            const TFile* file = Find(argument);
            return file ? Line("213 " + QString::number(file->Data.size()))
                        : Line("550 " + argument + ": No such file or directory");
        }
        if (verb == "QUIT")
            return "221 Goodbye.\r\n";
        return Line("500 " + verb + " not understood");
    }
    bool Act(const QString& command, QTcpSocket* control)
    {
        const QString verb = command.section(' ', 0, 0).toUpper();
        if (verb == "PASV") {
            Data = std::make_unique<FtpTest::TScriptedData>();
            control->write(Data->Listen());
            return true;
        }
        if (verb != "LIST" && verb != "RETR")
            return false;
        QString name = command.section(' ', 1);
        if (name.startsWith("-la"))
            name = name.mid(3).trimmed();
        const TFile* file = Find(name);
        if (verb == "RETR" && (!file || !file->Readable)) {
            // The data connection it accepted ends before the refusal comes.
            if (Data)
                Data->SendAndClose({});
            const QByteArray refusal =
                Line("550 " + name + (file ? ": Permission denied" : ": No such file or directory"));
            QTimer::singleShot(100, control, [control, refusal] { control->write(refusal); });
            return true;
        }
        control->write(verb == "LIST" ? "150 Opening ASCII mode data connection for file list\r\n"
                                      : "150 Opening BINARY mode data connection\r\n");
        QByteArray bytes;
        if (verb == "RETR")
            bytes = file->Data;
        else if (file)
            bytes = Line("-rw-r--r--   1 ftp      ftp      " + QString::number(file->Data.size()) +
                         " Jan 15  2024 " + name);
        Data->SendAndClose(bytes);
        const QByteArray final = file || name.isEmpty() ? QByteArray("226 Transfer complete\r\n")
                                                        : Line("450 " + name + ": No such file or directory");
        QTimer::singleShot(100, control, [control, final] { control->write(final); });
        return true;
    }
    std::unique_ptr<FtpTest::TScriptedData> Data;
};

class DownloadFTPFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Options.SetDefaults(false);
        Options.IShowProgressWindowOnBegin = false;
        Options.UseAutoRenameFile = false;
        Options.UseErrorIgnoring = false;
        Options.IShowInfoWhenError = false;
        Options.MaxNumberRestartAttempt = 20;
        Options.AttemptPause = 0;
        Options.UseFTPPASVMode = true;
        Options.HadAutoSetPasvMode = true;
        Options.UseAutoFullDownloadFTPFolder = false;
        SetProgrammOptions(&Options);
        List = std::make_unique<TDownloadFileList>(&Options);
        SetDownloadFileList(List.get());
    }
    void TearDown() override
    {
        List.reset();
        SetDownloadFileList(nullptr);
        SetProgrammOptions(nullptr);
    }

    TDownloadFileData* Add(const QString& url, int sections)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Dir.path() + "/down/";
        QDir().mkpath(parameters.SaveDir);
        parameters.MaxSections = sections;
        parameters.AddPaused = true;
        List->AddDownload(parameters);
        TDownloadFileData* record = List->At(List->Count() - 1);
        if (record) {
            record->Log->Filter = 0;
            record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        }
        return record;
    }
    bool WaitStopped(TDownloadFileData* record, int timeoutMs)
    {
        return TestEnv::WaitUntil(
            [&] {
                auto* engine = dynamic_cast<TDownloadFTPFile*>(record->Engine.get());
                const bool busy = engine && (TDownloadFileTestAccess::RunningWorkers(*engine) > 0 ||
                                             engine->RestartPending);
                return (record->State == dsComplete || record->State == dsError ||
                        record->State == dsPaused) &&
                       !busy;
            },
            timeoutMs);
    }
    bool Run(TDownloadFileData* record, int timeoutMs = 40000)
    {
        record->StartEngine();
        return WaitStopped(record, timeoutMs) && record->State == dsComplete;
    }
    QString LogText() const { return Log.join('\n'); }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    TRecordingFolderServices Folders;
    TServiceScope Services{{.FTPFolder = &Folders}};
    QStringList Log;
};

class DownloadFTPFileSections : public DownloadFTPFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(DownloadFTPFileSections, FileArrivesByteEqual)
{
    TFtpPeer peer;
    // Slow enough per connection that the engine adds its further sections (about one a second, a few
    // seconds apart on a loaded machine) long before the first ones have fetched the file.
    peer.AnonMaxRate = GetParam() > 1 ? 512 * 1024 : 2 * 1024 * 1024;
    const QByteArray data = Payload(12 * 1024 * 1024 + 5);
    ASSERT_TRUE(peer.AddFile("pub/file.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TDownloadFileData* record = Add(peer.BaseURL() + "/pub/file.bin", GetParam());
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_EQ(FileHash(Dir.path() + "/down/file.bin"),
              QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    EXPECT_FALSE(QFile::exists(Dir.path() + "/down/file.bin.KVF"));
    EXPECT_EQ(record->Size, data.size());
    const QStringList commands = peer.Commands();
    // Ten sections run on several connections, each asking for its own range.
    EXPECT_GE(commands.filter(QRegularExpression("^RETR ")).size(), qMin(GetParam(), 4))
        << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.count("SYST"), 1) << "only the first worker asks for the system";
}

INSTANTIATE_TEST_SUITE_P(OneAndTen, DownloadFTPFileSections, ::testing::Values(1, 10));

// The record's stored type (0 and 1: the setting; 2 and more: type - 2) decides TLS and the default port,
// once for the engine base and the FTP engine alike.
TEST_F(DownloadFTPFileTest, TlsTypeAndPortComeFromTheRecordOrTheSetting)
{
    struct TCase {
        const char* Url;
        quint8 Stored;
        int Setting, Type, Port;
    } const cases[] = {
        {"ftp://127.0.0.1/a.bin", 0, 3, 3, 990},       {"ftp://127.0.0.1/a.bin", 1, 2, 2, 21},
        {"ftp://127.0.0.1/a.bin", 5, 0, 3, 990},       {"ftp://127.0.0.1/a.bin", 2, 3, 0, 21},
        {"ftp://127.0.0.1:2121/a.bin", 5, 0, 3, 2121}, {"ftp://u:123@127.0.0.1/a.bin", 5, 0, 3, 990},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url);
        TDownloadFileData* record = Add(c.Url, 1);
        record->FTPSSLType = c.Stored;
        Options.FTPSSLType = c.Setting;
        TDownloadFTPFile engine(record);
        engine.SetURLAndTarget(TURL(c.Url), nullptr, Dir.path() + "/down/a.bin", 0, {}, {}, false);
        EXPECT_EQ(engine.FTPSSLType, c.Type);
        EXPECT_EQ(engine.URL->Port, c.Port);
    }
}

// Stopped workers keep pointers to the URL and the own proxy copy until the section timer frees them: a
// new URL or proxy is written into the same objects.
TEST_F(DownloadFTPFileTest, NewUrlAndProxyKeepTheObjectsWorkersPointAt)
{
    TDownloadFTPFile engine(Add("ftp://127.0.0.1/a.bin", 1));
    TProxySettings proxy;
    proxy.SetValues(QStringLiteral("127.0.0.1"), 1080, {}, {}, 0, ptSocks5, 0, 0);
    proxy.OwnCopy = 1;
    engine.SetURLAndTarget(TURL("ftp://127.0.0.1/a.bin"), &proxy, Dir.path() + "/down/a.bin", 0, {}, {},
                           false);
    const TURL* url = engine.URL.get();
    const TProxySettings* own = engine.Proxy;
    ASSERT_NE(own, &proxy);
    proxy.Port = 1081;
    engine.SetURLAndTarget(TURL("ftp://127.0.0.1/b.bin"), &proxy, Dir.path() + "/down/b.bin", 0, {}, {},
                           false);
    EXPECT_EQ(engine.URL.get(), url);
    EXPECT_EQ(url->Path, engine.URL->Path);
    EXPECT_TRUE(url->URL.endsWith("b.bin"));
    EXPECT_EQ(engine.Proxy, own);
    EXPECT_EQ(own->Port, 1081);
    engine.SetURLAndTarget(*engine.URL, engine.Proxy, Dir.path() + "/down/b.bin", 0, {}, {}, false);
    EXPECT_EQ(engine.Proxy, own);
    EXPECT_EQ(own->Port, 1081);
}

TEST_F(DownloadFTPFileTest, PausedDownloadResumesFromThePartFile)
{
    TFtpPeer peer;
    peer.AnonMaxRate = 2 * 1024 * 1024;
    const QByteArray data = Payload(12 * 1024 * 1024);
    ASSERT_TRUE(peer.AddFile("pause.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TDownloadFileData* record = Add(peer.BaseURL() + "/pause.bin", 4);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->DownloadedSize > (3 << 20); }, 20000))
        << LogText().toStdString();
    record->Pause(false);
    ASSERT_TRUE(WaitStopped(record, 10000));
    EXPECT_EQ(record->State, dsPaused);
    EXPECT_TRUE(QFile::exists(record->TargetPath + ".KVF"));
    const int before = int(peer.Commands().size());
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_EQ(FileHash(record->TargetPath), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    // The second run asked only for what was missing: no transfer started at 0.
    const QStringList after = peer.Commands().mid(before);
    EXPECT_FALSE(after.contains("REST 0") && after.indexOf("REST 0") > after.indexOf("REST 100") + 1);
    EXPECT_GT(after.filter(QRegularExpression("^REST [1-9]")).size(), 0);
}

// The total speed stands above the cap for the first second: the workers wait at the limiter with their
// data left in the socket, go on when it releases them, and the file still arrives whole.
TEST_F(DownloadFTPFileTest, SpeedLimiterHoldsTheWorkersReads)
{
    class TCap : public ISpeedLimitSource {
    public:
        QElapsedTimer Clock;
        int CurrentLimit() const override { return 1024 * 1024; }
        qint64 TotalSpeed() const override { return Clock.elapsed() < 1000 ? 100 * 1024 * 1024 : 0; }
    } cap;
    cap.Clock.start();
    TSpeedLimit& limiter = *List->GetSpeedLimit();
    limiter.SetSource(&cap);
    TFtpPeer peer;
    const QByteArray data = Payload(16 * 1024 * 1024);
    ASSERT_TRUE(peer.AddFile("slow.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TDownloadFileData* record = Add(peer.BaseURL() + "/slow.bin", 2);
    record->StartEngine();
    bool held = false;
    TestEnv::WaitUntil(
        [&] {
            held = held || limiter.QueueLength() > 0;
            return record->State != dsDownloading;
        },
        30000);
    const bool stopped = WaitStopped(record, 10000);
    limiter.SetSource(nullptr);
    ASSERT_TRUE(stopped && record->State == dsComplete) << LogText().toStdString();
    EXPECT_TRUE(held);
    EXPECT_EQ(FileHash(record->TargetPath), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

TEST_F(DownloadFTPFileTest, SameFileInTheTargetFolderIsTakenWithoutTransfer)
{
    TFtpPeer peer;
    const QByteArray data = Payload(100000);
    ASSERT_TRUE(peer.AddFile("same.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    QDir().mkpath(Dir.path() + "/down");
    const QByteArray mine(data.size(), 'm');
    ASSERT_TRUE(TestEnv::WriteFile(Dir.path() + "/down/same.bin", mine));
    TDownloadFileData* record = Add(peer.BaseURL() + "/same.bin", 1);
    // Without a main window the question takes its default answer: keep the file that is there.
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("File with same name and size already downloaded"));
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/down/same.bin"), mine);
    EXPECT_TRUE(peer.Commands().filter(QRegularExpression("^RETR")).isEmpty());
}

TEST_F(DownloadFTPFileTest, ChildDownloadUntilKilled)
{
    const QString listFile = qEnvironmentVariable("KV_FTP_CHILD_LIST");
    if (listFile.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledProcessResumesFromPartFile";
    List->Load(listFile);
    ASSERT_GT(List->Count(), 0);
    List->At(0)->StartEngine();
    for (;;) {
        TestEnv::Spin(200);
        List->Save(listFile);
    }
}

TEST_F(DownloadFTPFileTest, KilledProcessResumesFromPartFile)
{
    TFtpPeer peer;
    peer.AnonMaxRate = 2 * 1024 * 1024;
    const QByteArray data = Payload(16 * 1024 * 1024);
    ASSERT_TRUE(peer.AddFile("kill.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TDownloadFileData* record = Add(peer.BaseURL() + "/kill.bin", 4);
    record->TargetPath = record->GetTargetPath();
    const QString listFile = Dir.path() + "/list.xml";
    ASSERT_TRUE(List->Save(listFile));
    List.reset();

    QProcess child;
    ASSERT_TRUE(TestEnv::StartSelf(child, "DownloadFTPFileTest.ChildDownloadUntilKilled",
                                   {{"KV_FTP_CHILD_LIST", listFile}}));
    // The part file has its full size at once; the kill waits until its table keeps what was received.
    ASSERT_TRUE(TestEnv::KillWhen(
        child, [&] { return ResumesWithMoreThan(Dir.path() + "/down/kill.bin", 4 << 20); }, 30000));
    const int before = int(peer.Commands().size());

    List = std::make_unique<TDownloadFileList>(&Options);
    SetDownloadFileList(List.get());
    List->Load(listFile);
    ASSERT_EQ(List->Count(), 1);
    record = List->At(0);
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_EQ(FileHash(Dir.path() + "/down/kill.bin"),
              QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    EXPECT_GT(peer.Commands().mid(before).filter(QRegularExpression("^REST [1-9]")).size(), 0);
}

TEST_F(DownloadFTPFileTest, FolderDownloadOffersItsFilesInAnOwnerOnlyList)
{
    TFtpPeer peer;
    ASSERT_TRUE(peer.AddFile("pub/a.bin", "aaa"));
    ASSERT_TRUE(peer.AddFile("pub/b c.bin", "bbb"));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    // The shared temp folder keeps its mode; the list goes into an owner-only folder of the program's own.
    const QString shared = QDir::tempPath();
    const QFile::Permissions sharedMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(shared, sharedMode));
    const QFile::Permissions before = QFile::permissions(shared);
    TDownloadFileData* record = Add(peer.BaseURL() + "/pub/", 1);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !Folders.ListFile.isEmpty(); }, 20000))
        << LogText().toStdString();
    EXPECT_EQ(Folders.Asked, 1);
    EXPECT_EQ(Folders.Deleted, 1);
    EXPECT_TRUE(Folders.ListFile.endsWith("/ftpf.txt"));
    EXPECT_EQ(QFile::permissions(shared), before);
    const QString folder = QFileInfo(Folders.ListFile).absolutePath();
    EXPECT_TRUE(folder.startsWith(shared + "/") && folder != shared) << folder.toStdString();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(Folders.ListFile) & others, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(folder) & others, QFile::Permissions());
    const QString list = QString::fromUtf8(TestEnv::ReadFile(Folders.ListFile));
    EXPECT_EQ(list, peer.BaseURL() + "/pub/a.bin\r\n" + peer.BaseURL() + "/pub/b%20c.bin\r\n");
    EXPECT_TRUE(peer.Commands().contains("CWD /pub/"));
}

// A worker asked to go waits its grace on the deletion pass unless a connection event (here the
// connection to a server that never greets) gave it in full; it is freed only outside its own handlers.
TEST_F(DownloadFTPFileTest, DeletionPassWaitsTheGraceOfAWorkerWithoutConnectionEvents)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString url = "ftp://127.0.0.1:" + QString::number(silent.serverPort()) + "/f.bin";
    for (const bool connected : {false, true}) {
        TDownloadFileData* record = Add(url, 1);
        TDownloadFTPFile engine(record);
        engine.SetURLAndTarget(TURL(url), nullptr, Dir.path() + "/down/f.bin", 0, {}, {}, false);
        engine.Workers[0] = std::make_unique<TDownloadFTPSection>(&engine, 0, 1);
        TDownloadFTPSection* worker = engine.Workers[0].get();
        worker->Setup(0, *engine.URL, 0, nullptr);
        TDownloadFileTestAccess::RunningWorkers(engine) = 1;
        if (connected) {
            worker->Connect();
            ASSERT_TRUE(TestEnv::WaitUntil([&] { return LogText().contains("Connected [1]"); }, 5000));
        }
        engine.MarkSectionForDelete(0);
        int passes = 0;
        while (engine.Workers[0] && passes < 200) {
            engine.OnSectionTimer();
            engine.OnSectionTimer();
            ++passes;
        }
        EXPECT_EQ(passes, connected ? 1 : TDownloadFTPSection::FullGrace + 1) << connected;
        EXPECT_EQ(TDownloadFileTestAccess::RunningWorkers(engine), 0);
        Log.clear();
    }
}

// What the server says of the file against what the part file was started with: a changed size or date
// goes to the next mirror, else starts from zero; a first contact or a report without a date is no change;
// the date is kept in one fixed form, and the ISO form of older lists still compares.
TEST_F(DownloadFTPFileTest, RemoteFileReportDecidesResumeOrRestart)
{
    const QString line = "-rw-r--r--   1 u g  5000 Jan 15  2024 f.bin";
    const QString fixedDate = "01/15/2024 00:00:00";
    struct TCase {
        const char* Name;
        bool Check;
        bool Mirror;
        qint64 Known;
        QString Stored;
        QString Report;
        int Restart;  // -1 none, else the restart's reason
        QString Kept; // the date kept afterwards
    } cases[] = {
        {"check off, other date", false, false, 5000, "02/01/2024 00:00:00", line, -1, fixedDate},
        {"other date", true, false, 5000, "02/01/2024 00:00:00", line, 1, ""},
        {"same date in the ISO form", true, false, 5000, "2024-01-15T00:00:00", line, -1, fixedDate},
        {"same date", true, false, 5000, fixedDate, line, -1, fixedDate},
        {"first contact", true, false, 0, "02/01/2024 00:00:00", line, -1, fixedDate},
        {"no date known", true, false, 5000, "", line, -1, fixedDate},
        {"report without a date", true, false, 5000, "02/01/2024 00:00:00", "213 5000", -1,
         "02/01/2024 00:00:00"},
        {"other size", true, false, 4000, fixedDate, line, 1, ""},
        {"mirror, other date", true, true, 5000, "02/01/2024 00:00:00", line, -1, "02/01/2024 00:00:00"},
        {"mirror, other size", true, true, 4000, fixedDate, line, 0, fixedDate},
    };
    for (const TCase& c : cases) {
        Options.UseCheckLastModified = c.Check;
        const QString url = "ftp://127.0.0.1:1/f.bin";
        TDownloadFileData* record = Add(url, 1);
        if (c.Mirror) {
            record->Mirrors = std::make_unique<TMirrors>();
            record->Mirrors->SetText("ftp://127.0.0.1:2/f.bin", false);
            record->Mirrors->NextMirror();
        }
        TDownloadFTPFile engine(record);
        engine.SetURLAndTarget(TURL(url), nullptr, Dir.path() + "/down/f.bin", c.Known, c.Stored, {}, false);
        engine.CheckRemoteFile(0, c.Report, "f.bin", false);
        EXPECT_EQ(engine.RestartPending ? engine.RestartReason : -1, c.Restart) << c.Name;
        EXPECT_EQ(engine.LastModified, c.Kept) << c.Name;
        EXPECT_EQ(LogText().contains("Restart download with mirror"), c.Restart == 0) << c.Name;
        Log.clear();
    }
}

// A server that cannot resume: the part file starts again from its first byte, and its data end and last
// written table forget the old run, so the next trailer follows the new data (also before any byte came).
TEST_F(DownloadFTPFileTest, ServerWithoutResumeRestartsThePartFileFromZero)
{
    for (const qint64 received : {qint64(0), qint64(30000)}) {
        const QString url = "ftp://127.0.0.1:1/n.bin";
        TDownloadFileData* record = Add(url, 1);
        TDownloadFTPFile engine(record);
        engine.SetURLAndTarget(TURL(url), nullptr, Dir.path() + "/down/n.bin", 50000, {}, {}, false);
        ASSERT_TRUE(TestEnv::WriteFile(engine.PartFilePath(), QByteArray(30000, 'o')));
        TDownloadFileTestAccess::PartFile(engine)->DataEnd = 30000;
        engine.Table[0] = {0, received, 50000, 0};
        TDownloadFileTestAccess::PartFile(engine)->LastWrittenTable = engine.Table.Entries;
        engine.Workers[0] = std::make_unique<TDownloadFTPSection>(&engine, 0, 1);
        EXPECT_TRUE(engine.MarkNotResumable(0));
        EXPECT_EQ(TDownloadFileTestAccess::PartFile(engine)->DataEnd, 0) << received;
        EXPECT_EQ(TDownloadFileTestAccess::PartFile(engine)->LastWrittenTable[0].Current, 0) << received;
        EXPECT_EQ(engine.Table.ReceivedBytes(), 0) << received;
        EXPECT_EQ(QFileInfo(engine.PartFilePath()).size(), 0) << received;
        EXPECT_EQ(record->ResumeMode, 1);
    }
}

// The replies of proftpd where a file is missing or unreadable end the download at once in Error with the
// server's reason, never as a complete empty file; a readable file arrives whole over the same script.
TEST_F(DownloadFTPFileTest, ProftpdRepliesToMissingAndUnreadableFiles)
{
    TProftpdScript server;
    const QByteArray data = Payload(70000);
    server.Files["ok.bin"] = {data, true};
    server.Files["secret.bin"] = {data, false};
    struct TCase {
        const char* Name;
        bool Complete;
        const char* Reason;
    } cases[] = {
        {"ok.bin", true, ""},
        {"nope.bin", false, "nope.bin: No such file or directory"},
        {"secret.bin", false, "secret.bin: Permission denied"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        TDownloadFileData* record = Add(server.URL(c.Name), 1);
        QElapsedTimer clock;
        clock.start();
        record->StartEngine();
        ASSERT_TRUE(WaitStopped(record, 30000)) << LogText().toStdString();
        EXPECT_EQ(record->State, c.Complete ? dsComplete : dsError) << LogText().toStdString();
        const QString target = Dir.path() + "/down/" + c.Name;
        if (c.Complete) {
            EXPECT_EQ(TestEnv::ReadFile(target), data);
            continue;
        }
        EXPECT_LT(clock.elapsed(), 10000) << "no rounds of reconnects";
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(LogText().contains(c.Reason)) << LogText().toStdString();
        EXPECT_FALSE(LogText().contains("DOWNLOAD FILE COMPLETE"));
    }
}

// A login inside an FTP link logs in as that user (the server allows no anonymous login); the list file
// keeps the link without it and the login in its own, scrambled fields.
TEST_F(DownloadFTPFileTest, LoginInsideTheLinkIsUsed)
{
    TFtpPeer peer;
    peer.User = "fetcher";
    peer.Password = "s3cret";
    const QByteArray data = Payload(200000);
    ASSERT_TRUE(peer.AddFile("pub/file.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Pyftpdlib));
    const QString url = "ftp://fetcher:s3cret@127.0.0.1:" + QString::number(peer.Port()) + "/pub/file.bin";
    TDownloadFileData* record = Add(url, 1);
    EXPECT_EQ(record->URL, peer.BaseURL() + "/pub/file.bin");
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/down/file.bin"), data);
    EXPECT_TRUE(peer.Commands().contains("USER fetcher")) << peer.Commands().join(" | ").toStdString();
    EXPECT_FALSE(LogText().contains("s3cret"));
    ASSERT_TRUE(List->Save(Dir.path() + "/list.xml"));
    const QByteArray saved = TestEnv::ReadFile(Dir.path() + "/list.xml");
    EXPECT_FALSE(saved.contains("s3cret")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<Password>"));
    // Loaded again, the download logs in the same way.
    List = std::make_unique<TDownloadFileList>(&Options);
    SetDownloadFileList(List.get());
    List->Load(Dir.path() + "/list.xml");
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->User, "fetcher");
    EXPECT_EQ(List->At(0)->Password, "s3cret");
}

// A folder link whose folder holds one file goes on with that file: the file becomes the download's link
// (for its next start and in the list file), and the download's login stays on it.
TEST_F(DownloadFTPFileTest, FolderOfOneFileBecomesTheLinkAndKeepsTheLogin)
{
    TFtpPeer peer;
    peer.User = "fetcher";
    peer.Password = "s3cret";
    const QByteArray data = Payload(50000);
    ASSERT_TRUE(peer.AddFile("solo/only.bin", data));
    ASSERT_TRUE(peer.Start(TFtpPeer::Pyftpdlib));
    TDownloadFileData* record = Add(peer.BaseURL() + "/solo/", 1);
    record->SetLogin("fetcher", "s3cret", false);
    ASSERT_TRUE(Run(record)) << LogText().toStdString();
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/down/only.bin"), data);
    EXPECT_FALSE(peer.Commands().contains("USER anonymous")) << peer.Commands().join(" | ").toStdString();
    EXPECT_EQ(record->URL, peer.BaseURL() + "/solo/only.bin");
    const TURL next = record->Link();
    EXPECT_EQ(next.Path, "/solo/only.bin");
    EXPECT_EQ(next.FileName, "only.bin");
    EXPECT_TRUE(next.UseLogin);
    EXPECT_EQ(next.User, "fetcher");
    ASSERT_TRUE(List->Save(Dir.path() + "/list.xml"));
    TDownloadFileList loaded(&Options);
    loaded.Load(Dir.path() + "/list.xml");
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.At(0)->Link().URL, peer.BaseURL() + "/solo/only.bin");
}

TEST_F(DownloadFTPFileTest, ListingNamesNeverLeaveTheirFolder)
{
    TDownloadFileData* record = Add("ftp://127.0.0.1:21/pub/", 1);
    TDownloadFTPFile engine(record);
    engine.SetURLAndTarget(TURL("ftp://127.0.0.1:21/pub/"), nullptr, Dir.path() + "/down/pub", 0, {}, {},
                           false);
    const QString listing = "-rw-r--r--   1 u g  5 Jan 15 10:30 ok.bin\r\n"
                            "-rw-r--r--   1 u g  5 Jan 15 10:30 ..\r\n"
                            "drwxr-xr-x   1 u g  5 Jan 15 10:30 ../../etc\r\n"
                            "-rw-r--r--   1 u g  5 Jan 15 10:30 /etc/passwd\r\n"
                            "-rw-r--r--   1 u g  5 Jan 15 10:30 a%41.bin\r\n"
                            "-rw-r--r--   1 u g  5 Jan 15 10:30 ..%2Fevil\r\n"
                            "-rw-r--r--   1 u g  5 Jan 15 10:30 100% done.txt\r\n";
    // Each name reaches the server exactly as listed, inside the listed folder.
    QStringList paths;
    for (const QString& url : engine.FolderURLs(listing))
        paths << TURL(url).Path;
    EXPECT_EQ(paths, QStringList({"/pub/ok.bin", "/pub/a%41.bin", "/pub/..%2Fevil", "/pub/100% done.txt"}));
}

// A node that the server showed to be a file is listed through its folder, so the listing fills that
// folder; a long listing reports its progress, and the errors counted before it are forgotten.
TEST_F(DownloadFTPFileTest, ExplorerListingOfAFileNodeFillsItsFolder)
{
    TDownloadFileData* record = Add("ftp://127.0.0.1:21/one/f0.bin", 1);
    TDownloadFTPFile engine(record);
    TExplorerHost host{"ftp", "127.0.0.1", 21, {}, {}};
    TFileFolder root("/", {}, 0, true, fkFolder, "/");
    root.Host = &host;
    root.AddOrUpdateChild(std::make_unique<TFileFolder>("/one", QDateTime(), 0, false, fkFolder, "one"));
    TFileFolder* one = root.FindChild("one");
    one->AddOrUpdateChild(
        std::make_unique<TFileFolder>("/one/f0.bin", QDateTime(), 5, false, fkFile, "f0.bin"));
    TFileFolder* file = one->FindChild("f0.bin");
    QString listing;
    for (int i = 0; i < 1000; ++i)
        listing += "-rw-r--r--   1 u g  5 Jan 15 10:30 f" + QString::number(i) + ".bin\r\n";
    ASSERT_GT(listing.size(), 40000);

    TFileFolder* filled = nullptr;
    QList<qsizetype> remaining;
    TExplorerJob job;
    job.Folder = file;
    job.OnListed = [&](TFileFolder* folder) { filled = folder; };
    job.OnProgress = [&](qsizetype left, qsizetype total) {
        EXPECT_EQ(total, listing.size());
        remaining << left;
    };
    engine.ExplorerItem = &job;
    engine.ErrorCounter = 7;
    engine.ParseListingIntoFolder(listing);
    EXPECT_EQ(filled, one);
    EXPECT_EQ(one->Children.size(), 1000u);
    EXPECT_TRUE(file->Children.empty());
    EXPECT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(one->FindChild("f999.bin")->Path, "/one/f999.bin");
    EXPECT_EQ(one->FindChild("f999.bin")->GetURL(), "ftp://127.0.0.1/one/f999.bin");
    EXPECT_EQ(engine.ErrorCounter, 0);
    ASSERT_GE(remaining.size(), 9);
    EXPECT_TRUE(std::is_sorted(remaining.rbegin(), remaining.rend()));
}

// The site explorer starts its entries on its hidden download: the first through the engine's start, each
// next one from the listing's callback on the same open connection, a file entry's listing lands in its
// folder, and a new login restarts at once with the entry shown in transfer again.
TEST_F(DownloadFTPFileTest, SiteExplorerEntriesRunOnTheirDownload)
{
    TFtpPeer peer;
    ASSERT_TRUE(StartSite(peer));
    TExplorerHost host{"ftp", "127.0.0.1", int(QUrl(peer.BaseURL()).port()), {}, {}};
    TFileFolder root("/", {}, 0, true, fkFolder, "/");
    root.Host = &host;
    TDownloadFileData* record = Add(root.GetURL(), 1);
    QList<TFileFolder*> listed;
    TExplorerJob job;
    job.OnFailed = [&](TFileFolder*, bool) { ADD_FAILURE() << LogText().toStdString(); };
    const auto start = [&](TFileFolder* entry) {
        ASSERT_TRUE(entry);
        job.Folder = entry;
        record->StartExplorerItem(job);
        EXPECT_EQ(entry->State, flBeingListed);
    };
    // The next entry is the first folder of the root, then that folder's file.
    job.OnListed = [&](TFileFolder* folder) {
        listed << folder;
        if (listed.size() == 1)
            start(root.FindChild("one"));
        else if (listed.size() == 2)
            start(folder->FindChild("x.txt"));
    };
    start(&root);
    EXPECT_TRUE(record->StartedFromExplorer);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return listed.size() == 3; }, 20000)) << LogText().toStdString();
    TFileFolder* one = root.FindChild("one");
    TFileFolder* x = one->FindChild("x.txt");
    EXPECT_EQ(listed, QList<TFileFolder*>({&root, one, one}));
    EXPECT_TRUE(root.FindChild("two") && one->Kind == fkFolder && x->Kind == fkFile);
    EXPECT_TRUE(x->Children.empty());
    EXPECT_EQ(one->Children.size(), 2u);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return x->State == flListed; }, 5000));
    EXPECT_EQ(root.State, flListed);
    EXPECT_EQ(one->State, flListed);
    EXPECT_EQ(peer.Commands().count("USER anonymous"), 1) << peer.Commands().join(" | ").toStdString();

    record->SetLogin("anonymous", "", false);
    EXPECT_EQ(x->State, flBeingListed);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return listed.size() == 4; }, 15000)) << LogText().toStdString();
    EXPECT_EQ(peer.Commands().count("USER anonymous"), 2);
    record->Pause(false);
    WaitStopped(record, 5000);
}

TEST_F(DownloadFTPFileTest, ExplorerJobListsSeveralFoldersOverOneLogin)
{
    TFtpPeer peer;
    ASSERT_TRUE(StartSite(peer));
    TDownloadFileData* record = Add(peer.BaseURL() + "/one", 1);
    TDownloadFTPFile engine(record);
    engine.SetURLAndTarget(TURL(peer.BaseURL() + "/one"), nullptr, Dir.path() + "/down/explorer", 0, {}, {},
                           false);

    TFileFolder one("/one", {}, 0, false, fkFolder, "one");
    TFileFolder two("/two", {}, 0, false, fkFolder, "two");
    QList<TFileFolder*> listed;
    TExplorerJob job;
    job.OnListed = [&](TFileFolder* folder) { listed << folder; };
    job.OnFailed = [&](TFileFolder*, bool) { ADD_FAILURE() << LogText().toStdString(); };
    job.Folder = &one;
    one.State = flBeingListed;
    engine.ExplorerItem = &job;
    engine.Start();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return listed.size() == 1; }, 15000)) << LogText().toStdString();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return one.State == flListed; }, 5000));
    ASSERT_EQ(one.Children.size(), 2u);
    EXPECT_TRUE(one.FindChild("x.txt") && one.FindChild("x.txt")->Kind == fkFile);
    EXPECT_TRUE(one.FindChild("sub") && one.FindChild("sub")->Kind == fkFolder);
    EXPECT_EQ(one.FindChild("sub")->Path, "/one/sub");

    ASSERT_TRUE(engine.IsSingleConnectionBusy());
    job.Folder = &two;
    two.State = flBeingListed;
    engine.ContinueWithItem(&job);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return listed.size() == 2; }, 15000)) << LogText().toStdString();
    ASSERT_EQ(two.Children.size(), 1u);
    EXPECT_EQ(two.Children[0]->Size, 2);
    const QStringList commands = peer.Commands();
    EXPECT_EQ(commands.count("USER anonymous"), 1) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands.filter("LIST -la").size(), 2);
    EXPECT_TRUE(commands.contains("CWD /one") && commands.contains("CWD /two"));
    engine.Pause(false);
    TestEnv::WaitUntil([&] { return TDownloadFileTestAccess::RunningWorkers(engine) == 0; }, 5000);
}

} // namespace
