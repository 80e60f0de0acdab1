#include "engine/SpeedLimit.h"

#include "engine/SectionWorker.h"
#include "support/TestEnv.h"
#include "tests/engine/PeerProcess.h"
#include "tests/engine/ScriptedEngine.h"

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
    qint64 TotalSpeed() const override { return Engine->Speed; }
};

// Held workers bring no data, so nothing but the tick itself moves their download's figure: judged as it
// stood at the last byte, the workers would wait for the statistics tick, a second or two at every hold.
TEST(SpeedLimitFigureTest, TickJudgesTheHeldDownloadsFigureAsItStandsNow)
{
    QTemporaryDir dir;
    Scripted::TEngine engine(0);
    engine.Open(dir.path() + QStringLiteral("/held.bin"), 100000000);
    engine.SetState(3);
    TEngineSource source;
    source.Engine = &engine;
    TSpeedLimit limiter(&source);
    limiter.SetManualClock(true);
    TCountingWorker worker(&limiter, wkHTTP, &engine);

    const QDateTime start = QDateTime::currentDateTimeUtc();
    engine.FakeNow = start;
    engine.Table[0].Current += 1000;
    engine.UpdateProgress(1000);
    engine.FakeNow = start.addMSecs(100);
    engine.Table[0].Current += 1000;
    engine.UpdateProgress(1000);
    engine.FakeNow = start.addMSecs(2100);
    engine.Table[0].Current += 220000;
    engine.UpdateProgress(220000); // the first read's bytes are no speed: 221000 in 2 s
    ASSERT_EQ(engine.Speed, 110500);
    EXPECT_TRUE(limiter.Throttle(&worker));

    engine.FakeNow = start.addMSecs(2200); // 221000 / 2.1 s: still above
    limiter.OnLimitTimer();
    EXPECT_EQ(worker.Resumes, 0);
    engine.FakeNow = start.addMSecs(2400); // 221000 / 2.3 s: below
    limiter.OnLimitTimer();
    EXPECT_EQ(worker.Resumes, 1);
    EXPECT_EQ(engine.Speed, 96087);
    engine.SetState(0);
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
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return engine.State() == 2 && engine.CanFree(); }, 20000));
    EXPECT_EQ(TestEnv::ReadFile(dir.path() + QStringLiteral("/held.bin.KVF")), payload);
}

} // namespace
