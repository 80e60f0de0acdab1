#include "engine/sections/SpeedLimit.h"

#include "engine/sections/SectionWorker.h"
#include "support/TestEnv.h"
#include "tests/engine/PeerProcess.h"
#include "tests/engine/ScriptedEngine.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TFixedSource : public ISpeedLimitSource {
public:
    int Limit = TSpeedLimit::NoLimit;
    qint64 Speed = 0;
    int CurrentLimit() const override { return Limit; }
    qint64 TotalSpeed() const override { return Speed; }
};

// Counts its resumes; asks again on resume when told to, as a worker with more data waiting does.
class TCountingWorker : public TSectionWorker {
public:
    TCountingWorker(TSpeedLimit* limiter, int kind, TDownloadFile* owner = nullptr)
        : TSectionWorker(owner, 0, 0, limiter), Limiter(limiter), Kind(kind)
    {
    }
    int WorkerKind() const override { return Kind; }
    void Connect() override {}
    void CloseIfActive() override {}
    bool IsActive() const override { return false; }
    void ResumeWorker() override
    {
        ++Resumes;
        if (AskAgainOnResume)
            Limiter->Throttle(this);
    }
    TSpeedLimit* Limiter;
    int Kind;
    int Resumes = 0;
    bool AskAgainOnResume = false;
};

class SpeedLimitTest : public ::testing::Test {
protected:
    void SetUp() override { Limiter.SetManualClock(true); }
    TFixedSource Source;
    TSpeedLimit Limiter{&Source};
};

TEST_F(SpeedLimitTest, NoLimitAndNoQueueLetsEveryWorkerRead)
{
    TCountingWorker worker(&Limiter, wkHTTP);
    Source.Speed = 50000000;
    EXPECT_FALSE(Limiter.Throttle(&worker));
    EXPECT_EQ(Limiter.CurrentLimit, TSpeedLimit::NoLimit);
    EXPECT_FALSE(Limiter.IsActive());
}

TEST_F(SpeedLimitTest, AboveTheLimitWorkersWaitInArrivalOrder)
{
    TCountingWorker first(&Limiter, wkHTTP), second(&Limiter, wkFTP), third(&Limiter, wkHTTP);
    Source.Limit = 100000;
    Source.Speed = 150000;
    EXPECT_TRUE(Limiter.Throttle(&first));
    EXPECT_TRUE(Limiter.IsActive());
    // Below the limit, a newcomer still queues behind those waiting.
    Source.Speed = 10;
    EXPECT_TRUE(Limiter.Throttle(&second));
    EXPECT_EQ(Limiter.QueueLength(), 2);

    // The figure only rises with the next progress report: one tick may resume every waiting worker.
    Limiter.OnLimitTimer();
    EXPECT_EQ(first.Resumes, 1);
    EXPECT_EQ(second.Resumes, 1);
    EXPECT_FALSE(Limiter.IsActive());

    Source.Speed = 150000;
    EXPECT_TRUE(Limiter.Throttle(&third));
    EXPECT_TRUE(Limiter.Throttle(&first));
    Limiter.OnLimitTimer();
    EXPECT_EQ(third.Resumes, 0);
    Source.Speed = 99999;
    third.AskAgainOnResume = true;
    Limiter.OnLimitTimer();
    EXPECT_EQ(third.Resumes, 1);
    EXPECT_EQ(first.Resumes, 2);
    // The worker that asked again at once waits for the next tick instead of looping in this one.
    EXPECT_EQ(Limiter.QueueLength(), 1);
    EXPECT_TRUE(Limiter.IsQueued(&third));
}

TEST_F(SpeedLimitTest, NoWorkerWaitsLongerThanTheMaximum)
{
    TCountingWorker early(&Limiter, wkHTTP), late(&Limiter, wkHTTP);
    Source.Limit = 1000;
    Source.Speed = 5000;
    EXPECT_TRUE(Limiter.Throttle(&early)); // queued at tick 0
    for (int tick = 1; tick <= 100; ++tick)
        Limiter.OnLimitTimer();
    EXPECT_TRUE(Limiter.Throttle(&late)); // queued at tick 100
    for (int tick = 101; tick < 400; ++tick)
        Limiter.OnLimitTimer();
    EXPECT_EQ(early.Resumes, 0);
    Limiter.OnLimitTimer(); // tick 400
    EXPECT_EQ(early.Resumes, 1);
    EXPECT_EQ(late.Resumes, 0);
    for (int tick = 401; tick <= 500; ++tick)
        Limiter.OnLimitTimer();
    EXPECT_EQ(late.Resumes, 1);
    EXPECT_FALSE(Limiter.IsActive());
}

TEST_F(SpeedLimitTest, RemovingTheLastWaitingWorkerStopsTheTick)
{
    Source.Limit = 1000;
    Source.Speed = 5000;
    auto worker = std::make_unique<TCountingWorker>(&Limiter, wkHTTP);
    TCountingWorker other(&Limiter, wkFTP);
    EXPECT_TRUE(Limiter.Throttle(worker.get()));
    EXPECT_TRUE(Limiter.Throttle(&other));
    Limiter.Remove(&other);
    EXPECT_TRUE(Limiter.IsActive());
    // A worker destroyed while waiting leaves the queue by itself.
    worker.reset();
    EXPECT_EQ(Limiter.QueueLength(), 0);
    EXPECT_FALSE(Limiter.IsActive());
}

// The total speed of an engine whose workers are all held.
class TEngineSource : public ISpeedLimitSource {
public:
    const TDownloadFile* Engine = nullptr;
    int CurrentLimit() const override { return 100000; }
    qint64 TotalSpeed() const override { return Engine->LimiterSpeed; }
};

// One download whose only worker the limiter holds, on a clock the test moves.
class SpeedLimitFigureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine.Open(Dir.path() + QStringLiteral("/held.bin"), 100000000);
        Engine.SetState(dsDownloading);
        Source.Engine = &Engine;
        Limiter.SetManualClock(true);
    }
    void TearDown() override { Engine.SetState(dsPaused); }
    void Receive(int ms, qint64 bytes)
    {
        Engine.FakeNow = Start.addMSecs(ms);
        Engine.Table[0].Current += bytes;
        Engine.UpdateProgress(bytes);
    }
    void TickAt(int ms)
    {
        Engine.FakeNow = Start.addMSecs(ms);
        Limiter.OnLimitTimer();
    }

    QTemporaryDir Dir;
    Scripted::TEngine Engine{0};
    TEngineSource Source;
    TSpeedLimit Limiter{&Source};
    TCountingWorker Worker{&Limiter, wkHTTP, &Engine};
    const QDateTime Start = QDateTime::currentDateTimeUtc();
};

// Held workers bring no data, so nothing but the tick itself moves their download's figure: judged as it
// stood at the last byte, the workers would wait for the statistics tick, a second or two at every hold.
TEST_F(SpeedLimitFigureTest, TickJudgesTheHeldDownloadsFigureAsItStandsNow)
{
    Receive(0, 1000);
    Receive(100, 1000);
    Receive(2100, 220000); // the first read's bytes are no speed: 221000 in 2 s
    ASSERT_EQ(Engine.Speed, 110500);
    EXPECT_TRUE(Limiter.Throttle(&Worker));

    TickAt(2200); // 222000 / 2.1 s: still above
    EXPECT_EQ(Worker.Resumes, 0);
    TickAt(2400); // 222000 / 2.3 s: below
    EXPECT_EQ(Worker.Resumes, 1);
    EXPECT_EQ(Engine.Speed, 96087);
}

// A fast link brings far more than the cap before the shown speed exists (it waits for a second of data):
// the limiter's figure counts from the first byte over at least one second, so the burst is held at once
// and paid back before the worker reads again.
TEST_F(SpeedLimitFigureTest, BurstInTheFirstSecondIsHeldUntilPaidBack)
{
    Receive(0, 1000); // no speed, but counted by the limiter; the window opens at the next read
    Receive(100, 150000);
    EXPECT_EQ(Engine.Speed, 0) << "the shown speed waits for a second of data";
    EXPECT_EQ(Engine.LimiterSpeed, 151000);
    EXPECT_TRUE(Limiter.Throttle(&Worker));

    const struct {
        int Ms;
        int Resumes;
    } ticks[] = {{900, 0}, {1400, 0}, {1700, 1}}; // 151000 B over 1 s, 1.3 s (116154 B/s), 1.6 s
    for (const auto& tick : ticks) {
        TickAt(tick.Ms);
        EXPECT_EQ(Worker.Resumes, tick.Resumes) << tick.Ms << " ms";
    }
    EXPECT_EQ(Engine.LimiterSpeed, 94375);
    EXPECT_EQ(Engine.Speed, 93750) << "the shown speed leaves the opening read out";
}

// While a cap is set, a socket may hold only a fraction of a second's allowance, so that a held worker's
// sender stops soon: Qt's read buffer at once, the kernel's as soon as the connection stands.
TEST(SpeedLimitSocketTest, CapBoundsTheSocketBuffers)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const struct {
        int Limit;
        qint64 Read;
        qint64 Kernel;
    } cases[] = {
        {TSpeedLimit::NoLimit, 0, 0},
        {300000, 18750, 37500},
        {20000, 4096, 8192}, // a few packets
        {50000000, TSectionWorker::SocketReadBufferBytes, 2 * TSectionWorker::SocketReadBufferBytes},
    };
    for (const auto& c : cases) {
        TFixedSource source;
        source.Limit = c.Limit;
        TSpeedLimit limiter(&source);
        EXPECT_EQ(limiter.ReadBufferBytes(), c.Read) << c.Limit;
        EXPECT_EQ(limiter.ReceiveBufferBytes(), c.Kernel) << c.Limit;

        QTcpSocket socket;
        TSectionWorker::BoundReceiveBuffer(&socket, &limiter);
        EXPECT_EQ(socket.readBufferSize(), c.Read) << c.Limit;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(
            TestEnv::WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        EXPECT_EQ(socket.peerAddress(), QHostAddress(QHostAddress::LocalHost)) << "an IPv4 socket stays one";
        const qint64 kernel =
            socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong();
        if (c.Kernel > 0) {
            // Linux reports twice what was asked, for its own bookkeeping.
            EXPECT_GE(kernel, c.Kernel) << c.Limit;
            EXPECT_LE(kernel, 2 * c.Kernel) << c.Limit;
        } else {
            EXPECT_GT(kernel, 2 * 300000 / 8) << "without a cap the system's own size stays";
        }
        delete server.nextPendingConnection();
    }
}

// What a held worker does to its socket: the data stays in the bounded socket buffer (TCP slows the
// sender), and the resumed worker reads what waits and goes on to the end.
TEST(SpeedLimitSocketTest, HeldWorkerLeavesDataInTheSocketUntilResumed)
{
    TFixedSource source;
    TSpeedLimit limiter(&source);
    limiter.SetManualClock(true);
    QTemporaryDir dir;
    const QByteArray payload = Peers::Payload(8 * 1024 * 1024);
    Scripted::TRangeServer server(payload);
    Scripted::TEngine engine(server.Port());
    engine.UseSpeedLimit(&limiter);
    engine.Sections = 1;
    engine.SectionTimer.setInterval(10);
    engine.Open(dir.path() + QStringLiteral("/held.bin"), payload.size());
    source.Limit = 1000;
    source.Speed = 2000; // held from the first read on
    engine.Start();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return limiter.QueueLength() == 1; }, 5000));
    TestEnv::Spin(300);
    EXPECT_EQ(engine.Table[0].Current, 0) << "a held worker reads nothing";
    EXPECT_EQ(limiter.QueueLength(), 1);

    source.Speed = 0;
    limiter.OnLimitTimer();
    EXPECT_GT(engine.Table[0].Current, 0) << "the resumed worker reads what waits in its socket";
    source.Limit = TSpeedLimit::NoLimit;
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine.State() == dsComplete && engine.CanFree(); }, 20000));
    EXPECT_EQ(TestEnv::ReadFile(dir.path() + QStringLiteral("/held.bin.KVF")), payload);
}

} // namespace
