// Ten scripted sections deliver 2 GiB into a part file on the event loop: throughput, peak memory and how
// late a 100 ms timer fires meanwhile.

#include "BenchUtil.h"
#include "core/ProgrammOptions.h"
#include "tests/engine/ScriptedEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Delivers its range from memory, one block per event-loop pass, as fast as the engine takes it.
class TMemoryWorker : public TSectionWorker {
public:
    TMemoryWorker(TDownloadFile* owner, int slot, int logId, const QByteArray& block)
        : TSectionWorker(owner, slot, logId), Block(block)
    {
        // A zero interval fires once per pass of the event loop, so the probe timer and the
        // engine's own events get their turn between two blocks.
        Pump.setInterval(0);
        QObject::connect(&Pump, &QTimer::timeout, this, [this] { Deliver(); });
    }
    int WorkerKind() const override { return wkHTTP; }
    void Connect() override
    {
        Owner->Table.ReplyAccepted = true;
        Owner->SetSubState(ssReceiving, Slot);
        Pump.start();
    }
    void CloseIfActive() override { Pump.stop(); }
    bool IsActive() const override { return Pump.isActive(); }
    void ResumeWorker() override {}

private:
    void Deliver()
    {
        TBusyScope busy(this);
        const TSectionEntry& entry = Owner->Table[SectionIndex];
        // The range ends before End, so the difference is what is still missing. With 100000 bytes
        // left, n is 100000 instead of the full 262144; an exhausted range gives 0.
        const qint64 n = std::min<qint64>(Block.size(), entry.End - entry.Current);
        // The order matters: an exhausted range stops before an empty delivery, and the state is
        // read after the delivery because that may have changed it. A full block is passed on as
        // it is; only a shorter tail is cut.
        if (n <= 0 || DeliverData(n == Block.size() ? Block : Block.left(n)) ||
            Owner->State() != dsDownloading) {
            Pump.stop();
            Owner->MarkSectionForDelete(Slot);
        }
    }

    // Only a reference, so the block must outlive every worker; main declares it before the engine
    // and so destroys it later.
    const QByteArray& Block;
    QTimer Pump;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2LL * 1024 * 1024 * 1024;
    TProgrammOptions options;
    options.MinSectionSize = 20000;
    SetProgrammOptions(&options);
    QTemporaryDir dir;
    const QByteArray block(256 * 1024, 'k');
    // Read before the engine exists, as the baseline for the peak printed at the end.
    const long rssBefore = Bench::PeakRssKiB();

    Scripted::TEngine engine(0);
    engine.Sections = 10;
    engine.SectionTimer.setInterval(5);
    engine.MakeWorker = [&block](Scripted::TEngine& owner, int slot, int logId) {
        return std::make_unique<TMemoryWorker>(&owner, slot, logId, block);
    };
    engine.Open(dir.path() + QStringLiteral("/big.bin"), size);

    QElapsedTimer clock;
    qint64 lastTick = 0, worstLateness = 0;
    QTimer probe;
    probe.setInterval(100);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // Lateness counts from the previous tick, not from a fixed schedule: ticks at 100 and 350
        // ms give 350 - 100 - 100 = 150 ms.
        worstLateness = std::max(worstLateness, now - lastTick - 100);
        lastTick = now;
    });
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Checked only on probe ticks, so the measured time can include the wait for the next tick
        // after the download has finished.
        if (engine.State() == dsComplete && engine.CanFree())
            app.quit();
    });
    clock.start();
    probe.start();
    engine.Start();
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;

    const qint64 length = QFileInfo(engine.PartFilePath()).size();
    std::printf("engine bench: %lld bytes in 10 sections, part file %lld bytes (%s)\n", size, length,
                length == size ? "complete" : "INCOMPLETE");
    // Decimal gigabytes: the default 2147483648 bytes in 2 s print as 1.07 GB/s.
    std::printf("throughput: %.2f GB/s (%.2f s)\n", size / seconds / 1e9, seconds);
    std::printf("peak memory: %.1f MiB (before the run %.1f MiB)\n", Bench::PeakRssKiB() / 1024.0,
                rssBefore / 1024.0);
    std::printf("100 ms timer at most %lld ms late\n", worstLateness);
    return length == size ? 0 : 1;
}
