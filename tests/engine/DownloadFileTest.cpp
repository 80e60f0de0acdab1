#include "engine/sections/DownloadFile.h"

#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/SpeedLimit.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"
#include "tests/engine/PeerProcess.h"
#include "tests/engine/ScriptedEngine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using Scripted::TEngine;
using Scripted::TRangeServer;

namespace {

// Answers every message box with a fixed button and remembers what was asked.
class TAnsweringMainWindow : public TNoWindowEngineMainWindowServices {
public:
    int Answer = 6;
    QStringList Texts;
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        Texts << message.Title + QLatin1Char('|') + message.Text;
        return Answer;
    }
};

class DownloadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options.MinSectionSize = 20000;
        Options.MaxNumberRestartAttempt = 50;
        Options.AntiFreezeTimerInterval = 0;
        SetProgrammOptions(&Options);
        Target = Dir.path() + QStringLiteral("/file.bin");
    }
    void TearDown() override
    {
        SetProgrammOptions(nullptr);
        ClearAcceptedCertificates();
    }

    std::unique_ptr<TEngine> MakeEngine(TRangeServer& server, qint64 size, int sections)
    {
        auto engine = std::make_unique<TEngine>(server.Port());
        engine->Sections = sections;
        engine->SectionTimer.setInterval(10);
        engine->Open(Target, size);
        return engine;
    }
    static bool RunToEnd(TEngine& engine, int timeoutMs = 20000)
    {
        return TestEnv::WaitUntil([&] { return engine.State() == dsComplete && engine.CanFree(); },
                                  timeoutMs);
    }
    QByteArray PartFileBytes() const { return TestEnv::ReadFile(Target + QStringLiteral(".KVF")); }

    TProgrammOptions Options;
    QTemporaryDir Dir;
    QString Target;
};

TEST_F(DownloadFileTest, SectionsFillThePartFileByteEqual)
{
    const QByteArray source = Peers::Payload(3 * 1000 * 1000 + 17);
    TRangeServer server(source);
    server.BytesPerTick = 20000;
    auto engine = MakeEngine(server, source.size(), 4);
    engine->Start();
    ASSERT_TRUE(RunToEnd(*engine));
    EXPECT_EQ(PartFileBytes(), source);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(engine->HasLine(QStringLiteral("Start new section [%1]").arg(n))) << n;
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Download state changed to Downloading")));
    EXPECT_TRUE(engine->HasLine(QStringLiteral("DOWNLOAD FILE COMPLETE: ") + Target));
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Download state changed to Downloaded")));
    EXPECT_GE(server.Connections, 4);
    // The sockets of the freed workers were parked and freed by the section timer.
    EXPECT_EQ(engine->ParkedSocketCount(), 0);
}

TEST_F(DownloadFileTest, UnknownSizeEndsWithTheServersClose)
{
    const QByteArray source = Peers::Payload(150000);
    TRangeServer server(source);
    auto engine = MakeEngine(server, 0, 1);
    engine->Start();
    // Without a size the section never finishes by itself: the close ends the range.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->Table[0].Current == source.size(); }, 10000));
    engine->Table.SetSizeKnown(source.size());
    engine->Table.CheckComplete(-1);
    ASSERT_TRUE(RunToEnd(*engine));
    EXPECT_EQ(PartFileBytes(), source);
}

// The child half of the kill test: downloads until the parent kills the process.
TEST(DownloadFileKillChild, DownloadUntilKilled)
{
    const QString target = qEnvironmentVariable("KV_KILL_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "run by DownloadFileTest.ResumesAfterTheProcessWasKilled";
    TProgrammOptions options;
    options.MinSectionSize = 20000;
    SetProgrammOptions(&options);
    TRangeServer server(Peers::Payload(qEnvironmentVariableIntValue("KV_KILL_SIZE")));
    server.BytesPerTick = 1000;
    TEngine engine(server.Port());
    engine.Sections = 4;
    engine.SectionTimer.setInterval(10);
    engine.Open(target, server.Source.size());
    engine.Start();
    TestEnv::WaitUntil([&] { return engine.State() == dsComplete; }, 60000);
}

TEST_F(DownloadFileTest, ResumesAfterTheProcessWasKilled)
{
    constexpr int size = 6 * 1000 * 1000;
    const QByteArray source = Peers::Payload(size);
    qint64 lastReceived = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        ASSERT_TRUE(TestEnv::StartSelf(child, "DownloadFileKillChild.*",
                                       {{"KV_KILL_TARGET", Target}, {"KV_KILL_SIZE", QString::number(size)}},
                                       QProcess::SeparateChannels));
        const int killAfter = 400 + int(QRandomGenerator::global()->bounded(900));
        QThread::msleep(killAfter);
        child.kill();
        child.waitForFinished(5000);
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "round " << round << " finished too early";

        // What the killed process left must read back as a table describing data on disk.
        TRangeServer probe(source);
        TEngine reader(probe.Port());
        reader.Open(Target, size);
        const qint64 received = reader.Table.ReceivedBytes();
        EXPECT_GE(received, lastReceived) << "round " << round << " after " << killAfter << " ms";
        lastReceived = received;
    }
    EXPECT_GT(lastReceived, 0);

    TRangeServer server(source);
    auto engine = MakeEngine(server, size, 4);
    const qint64 resumedFrom = engine->Table.ReceivedBytes();
    EXPECT_EQ(resumedFrom, lastReceived);
    engine->Start();
    ASSERT_TRUE(RunToEnd(*engine, 30000));
    EXPECT_EQ(PartFileBytes(), source);
}

TEST_F(DownloadFileTest, AntiFreezeRestartsAStalledSection)
{
    Options.AntiFreezeTimerInterval = 10; // 1000 ms ticks adding 1 second, a check every 10 seconds
    const QByteArray source = Peers::Payload(400000);
    TRangeServer server(source);
    server.StallAfter = 100000;
    server.StallCount = 1;
    auto engine = MakeEngine(server, source.size(), 1);
    engine->Start();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->Table[0].Current == 100000; }, 10000));
    TestEnv::Spin(100);
    EXPECT_EQ(engine->Table[0].Current, 100000);
    const QString hanging =
        QStringLiteral("Section hanging. Close socket, after which section should restart");
    // The first check sees the data that came, the second one the stall.
    for (int tick = 0; tick < 40 && !engine->HasLine(hanging); ++tick) {
        engine->AntiFreezeTick();
        TestEnv::Spin(1);
    }
    EXPECT_TRUE(engine->HasLine(hanging));
    ASSERT_TRUE(RunToEnd(*engine));
    EXPECT_EQ(PartFileBytes(), source);
    EXPECT_EQ(server.Connections, 2);
}

TEST_F(DownloadFileTest, AntiFreezeFailsAnUnknownSizeDownloadThatGetsNothing)
{
    Options.AntiFreezeTimerInterval = 10;
    TRangeServer server(Peers::Payload(1000));
    server.StallAfter = 0;
    server.StallCount = 100;
    auto engine = MakeEngine(server, 0, 1);
    engine->Start();
    TestEnv::Spin(100);
    for (int tick = 0; tick < 20 && engine->State() == dsDownloading; ++tick)
        engine->AntiFreezeTick();
    EXPECT_EQ(engine->FailCount, 1);
    EXPECT_TRUE(engine->HasLine(QStringLiteral("20050. 20071")));
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->State() == dsError; }, 5000));
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Download state changed to Error")));
}

TEST_F(DownloadFileTest, AntiFreezeLimitFollowsTheInterval)
{
    struct TCase {
        int Interval;
        QString Url;
        int TagPerTick;
        int LimitNearTheEnd;
    };
    const TCase cases[] = {
        {90, QStringLiteral("http://127.0.0.1/a"), 9, 22}, // Round(22.5) = 22
        {90, QStringLiteral("ftp://127.0.0.1/a"), 9, 45},
        {40, QStringLiteral("http://127.0.0.1/a"), 4, 15}, // at least 15
        {5, QStringLiteral("http://127.0.0.1/a"), 0, 15},  // Round(0.5) = 0: the tag never reaches a limit
    };
    TRangeServer server(Peers::Payload(1000));
    server.StallAfter = 0;
    server.StallCount = 100;
    for (const TCase& c : cases) {
        Options.AntiFreezeTimerInterval = c.Interval;
        TEngine engine(server.Port());
        engine.SetURLAndTarget(TURL(c.Url), nullptr, Target + QString::number(c.Interval), 1000, {}, {},
                               false);
        engine.Start();
        EXPECT_EQ(engine.AntiFreezeTimer.interval(), c.Interval * 100);
        engine.AntiFreezeTick();
        EXPECT_EQ(engine.AntiFreezeTag, c.TagPerTick) << c.Interval;
        engine.Received = 980;
        engine.AntiFreezeTag = 0;
        engine.AntiFreezeTick();
        EXPECT_EQ(engine.AntiFreezeLimit, c.LimitNearTheEnd) << c.Interval << c.Url.toStdString();
        EXPECT_EQ(engine.AntiFreezeTag, c.TagPerTick);
        engine.SetState(dsPaused);
    }
}

TEST_F(DownloadFileTest, ErrorLimitStopsTheDownloadUnlessOthersReceive)
{
    TRangeServer server(Peers::Payload(1000));
    server.StallAfter = 0;
    server.StallCount = 100;
    auto engine = MakeEngine(server, 1000, 1);
    engine->Start();
    engine->ForcedRecentData = 1;
    engine->ErrorCounter = 50;
    engine->OnStatTimer();
    engine->OnStatTimer(); // the second half-second tick completes the second
    EXPECT_EQ(engine->ErrorCounter, 0);
    EXPECT_EQ(engine->FailCount, 0);

    engine->ForcedRecentData = 0;
    for (int i = 0; i < 51; ++i)
        engine->CountError();
    engine->OnStatTimer();
    engine->OnStatTimer();
    EXPECT_EQ(engine->FailCount, 1);
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Maximum number of errors (50) for one download reached")));
    EXPECT_EQ(engine->ErrorCounter, 0);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->State() == dsError; }, 5000));
}

// An engine left downloading with no worker and no section pass armed counts an error and asks for a
// section again: the download goes on, and where no section can ever start the error limit ends it.
TEST_F(DownloadFileTest, DownloadingWithNothingRunningIsWokenUp)
{
    const QByteArray source = Peers::Payload(200000);
    TRangeServer server(source);
    auto engine = MakeEngine(server, source.size(), 1);
    engine->Start();
    engine->SectionTimer.stop(); // the start falls through: nothing will ever run by itself
    ASSERT_TRUE(RunToEnd(*engine, 10000));
    EXPECT_EQ(PartFileBytes(), source);
    EXPECT_TRUE(engine->HasLine(QStringLiteral("No section is running: a new one is asked for")));

    Options.MaxNumberRestartAttempt = 3;
    Target = Dir.path() + QStringLiteral("/stuck.bin");
    auto stuck = MakeEngine(server, source.size(), 0); // no section may start
    stuck->Start();
    for (int tick = 0; tick < 100 && stuck->State() == dsDownloading; ++tick) {
        stuck->WatchIdleDownload();
        TestEnv::Spin(5);
    }
    EXPECT_EQ(stuck->FailCount, 1);
    EXPECT_TRUE(stuck->HasLine(QStringLiteral("Maximum number of errors (3) for one download reached")));
}

TEST_F(DownloadFileTest, RepeatedWorkerErrorsLowerTheSectionCap)
{
    TRangeServer server(Peers::Payload(1000));
    auto engine = MakeEngine(server, 1000, 3);
    engine->ForcedRecentData = 1;
    TDownloadFileTestAccess::RunningWorkers(*engine) = 3;
    engine->NoteWorkerError(10054); // the watched code
    for (int i = 0; i < 4; ++i)
        engine->NoteWorkerError(10054);
    EXPECT_EQ(engine->SectionCap, 0);
    EXPECT_TRUE(engine->MayKeepWorkers());
    engine->NoteWorkerError(10054);
    EXPECT_EQ(engine->SectionCap, 2);
    EXPECT_FALSE(engine->MayKeepWorkers());
    TDownloadFileTestAccess::RunningWorkers(*engine) = 0;
}

TEST_F(DownloadFileTest, PausingAndQueueingWaitForTheLastWorker)
{
    const QByteArray source = Peers::Payload(2000000);
    TRangeServer server(source);
    server.BytesPerTick = 2000;
    auto engine = MakeEngine(server, source.size(), 2);
    engine->Start();
    ASSERT_TRUE(
        TestEnv::WaitUntil([&] { return TDownloadFileTestAccess::RunningWorkers(*engine) == 2; }, 5000));
    engine->Pause(false);
    EXPECT_EQ(engine->State(), dsPausing);
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Download state changed to Pausing")));
    engine->SetState(dsWaiting); // asked for the queue while pausing
    EXPECT_EQ(engine->State(), dsPausing);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->CanFree(); }, 5000));
    EXPECT_TRUE(engine->HasLine(QStringLiteral("Download state changed to Pause")));
    EXPECT_EQ(engine->State(), dsWaiting);
    EXPECT_EQ(TDownloadFileTestAccess::RunningWorkers(*engine), 0);

    // Going on from the queue resumes where the pause left the table.
    const qint64 kept = engine->Table.ReceivedBytes();
    EXPECT_GT(kept, 0);
    server.BytesPerTick = 0;
    engine->Start();
    ASSERT_TRUE(RunToEnd(*engine));
    EXPECT_EQ(PartFileBytes(), source);
}

TEST_F(DownloadFileTest, SpeedWindowCountsOnlyNewBytesAndFallsWhenIdle)
{
    TRangeServer server(Peers::Payload(1000));
    auto engine = MakeEngine(server, 10000000, 1);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    engine->FakeNow = start;
    engine->Table[0] = TSectionEntry{0, 500000, 10000000, 0}; // present before the run: no speed
    engine->UpdateProgress(0);
    EXPECT_EQ(engine->Received, 500000);
    EXPECT_EQ(engine->Speed, 0);
    // The window starts with the first new bytes, so the idle second before them does not count.
    engine->FakeNow = start.addSecs(1);
    engine->Table[0].Current += 100000;
    engine->UpdateProgress(100000);
    engine->FakeNow = start.addSecs(5);
    engine->Table[0].Current += 300000;
    engine->UpdateProgress(300000);
    EXPECT_EQ(engine->Speed, 100000);
    EXPECT_NEAR(engine->TimeLeft * 86400, (10000000 - 900000) / 100000.0, 1e-6);
    // Six statistics seconds without data let the speed fall to 0.
    for (int second = 1; second <= 7; ++second) {
        engine->FakeNow = start.addSecs(5 + second);
        engine->StatisticsTick();
    }
    EXPECT_EQ(engine->Speed, 0);

    // A count above a known size shows as size - 1.
    engine->Table.FileSize = 1000;
    engine->Table[0] = TSectionEntry{0, 1200, 1200, 0};
    engine->UpdateProgress(0);
    EXPECT_EQ(engine->Received, 999);
}

TEST_F(DownloadFileTest, ParkedSocketsAreFreedAlsoWhenEverySlotIsTaken)
{
    TRangeServer server(Peers::Payload(1000));
    auto engine = MakeEngine(server, 1000, 1);
    std::vector<QPointer<QTcpSocket>> sockets;
    for (int i = 0; i < TDownloadFile::SocketSlots + 1; ++i) {
        sockets.emplace_back(new QTcpSocket);
        engine->ParkSocket(sockets.back());
    }
    EXPECT_EQ(engine->ParkedSocketCount(), TDownloadFile::SocketSlots);
    EXPECT_FALSE(engine->CanFree());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sockets.back().isNull()) << "the socket beyond the slots is freed, not leaked";
    EXPECT_FALSE(sockets.front().isNull());

    // A socket freed elsewhere leaves its slot; an open socket parked there is closed by the pass, and
    // nothing parked is left after it.
    delete sockets.front().data();
    auto open = new QTcpSocket;
    open->connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(open->waitForConnected(3000));
    engine->ParkSocket(open);
    engine->FreeParkedSockets(false);
    EXPECT_EQ(engine->ParkedSocketCount(), 0);
    EXPECT_TRUE(engine->CanFree());
    for (const auto& socket : sockets)
        EXPECT_TRUE(socket.isNull());
}

TEST_F(DownloadFileTest, CertificateAcceptanceIsBoundToHostAndFingerprint)
{
    TAnsweringMainWindow mainWindow;
    TServiceScope services({.EngineMainWindow = &mainWindow});
    TRangeServer server(Peers::Payload(1000));
    server.StallAfter = 0;
    server.StallCount = 100;
    auto engine = MakeEngine(server, 1000, 1);
    const QByteArray first = QByteArray(32, '\x11');
    const QByteArray second = QByteArray(32, '\x22');
    engine->Start();
    EXPECT_FALSE(engine->ConfirmCertificate(QStringLiteral("1 1   "), QString(), first));
    EXPECT_TRUE(engine->CertificateQuestionPending);
    EXPECT_EQ(engine->FailCount, 0) << "a refused certificate is not counted as an error";
    EXPECT_EQ(engine->CertificateQuestion, QStringLiteral("14220\r\n14221\r\n14223\r\n14231\r\n14232"));
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine->State() == dsError; }, 5000));

    // The section timer asks the question; YES accepts and starts again.
    EXPECT_FALSE(engine->ConfirmCertificate(QString(), QString(), QByteArray()));
    ASSERT_EQ(mainWindow.Texts.size(), 1);
    EXPECT_TRUE(mainWindow.Texts[0].startsWith(QStringLiteral("13052 http://127.0.0.1/file.bin|14220")));
    EXPECT_EQ(engine->State(), dsDownloading);
    EXPECT_TRUE(engine->ConfirmCertificate(QStringLiteral("1     "), QString(), first));
    EXPECT_FALSE(engine->ConfirmCertificate(QStringLiteral("1     "), QString(), second))
        << "another certificate of the same host is asked about again";
    EXPECT_EQ(mainWindow.Texts.size(), 1);

    TEngine other(server.Port());
    other.Open(Target + QStringLiteral("2"), 1000);
    EXPECT_TRUE(other.ConfirmCertificate(QStringLiteral("1     "), QString(), first));
    EXPECT_FALSE(other.ConfirmCertificate(QStringLiteral("1     "), QString(), second));
}

TEST_F(DownloadFileTest, MirrorsAreTriedInTurnThenTheOwnURLOnce)
{
    TDownloadFileData record(0, {}, false, &Options, nullptr);
    record.URL = QStringLiteral("http://127.0.0.1/own.bin");
    record.Mirrors = std::make_unique<TMirrors>();
    record.Mirrors->SetText(QStringLiteral("http://127.0.0.1/m1.bin\nhttp://127.0.0.1/m2.bin"), false);
    TRangeServer server(Peers::Payload(1000));
    TEngine engine(server.Port(), &record);
    engine.ForcedRecentData = 0;
    for (int i = 0; i < 4; ++i)
        engine.RestartWithNextMirror();
    const std::vector<QString> expected = {QStringLiteral("http://127.0.0.1/m1.bin"),
                                           QStringLiteral("http://127.0.0.1/m2.bin"),
                                           QStringLiteral("http://127.0.0.1/own.bin")};
    EXPECT_EQ(engine.MirrorRestarts, expected);
    EXPECT_EQ(engine.RestartWithNextMirror(), 0);

    engine.ForcedRecentData = 1; // data still arrives: no switch
    engine.OwnURLTried = false;
    EXPECT_EQ(engine.RestartWithNextMirror(), 0);
}

} // namespace
