// How closely the shared speed limiter holds 1 MB/s over 20 s for four sections over loopback sockets.
// Arguments: seconds (20), bytes per connection and 5 ms tick of the sender (12500; 0 = unpaced), "trace"
// for a line per second.

#include "core/ProgrammOptions.h"
#include "engine/sections/SpeedLimit.h"
#include "tests/engine/ScriptedEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The cap of the run and the engine's own speed figure as the total.
class TBenchSource : public ISpeedLimitSource {
public:
    int Limit = 1000000;
    const TDownloadFile* Engine = nullptr;
    int CurrentLimit() const override { return Limit; }
    qint64 TotalSpeed() const override { return Engine ? Engine->LimiterSpeed : 0; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const bool trace = argc > 3 && QByteArray(argv[3]) == "trace";
    TProgrammOptions options;
    options.MinSectionSize = 20000;
    SetProgrammOptions(&options);
    TBenchSource source;
    TSpeedLimit limiter(&source);
    QTemporaryDir dir;

    const qint64 size = qint64(seconds + 10) * 4000000; // far more than the cap lets through
    QByteArray payload(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        payload[i] = char(i * 131 >> 3);
    Scripted::TRangeServer server(payload);
    // The sender runs at about ten times the cap (2.5 MB/s per connection): an unpaced loopback sender
    // delivers the whole file within the first second, before the speed window gives any figure.
    server.BytesPerTick = argc > 2 ? QByteArray(argv[2]).toLongLong() : 12500;
    Scripted::TEngine engine(server.Port());
    engine.UseSpeedLimit(&limiter);
    source.Engine = &engine;
    engine.Sections = 4;
    engine.Open(dir.path() + QStringLiteral("/limited.bin"), size);

    QElapsedTimer clock;
    std::vector<std::pair<double, qint64>> samples;
    QTimer sampler;
    sampler.setInterval(1000);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        samples.emplace_back(clock.elapsed() / 1000.0, engine.Table.ReceivedBytes());
        if (trace)
            std::printf("%5.1f s %10lld B, speed figure %8d B/s, %d held\n", samples.back().first,
                        samples.back().second, engine.Speed, limiter.QueueLength());
        if (samples.size() > size_t(seconds))
            app.quit();
    });
    // The engine's sections start from its section timer: the first byte comes about half a second
    // after the start, before the limiter has anything to do.
    double firstByte = 0;
    QTimer firstByteWatch;
    firstByteWatch.setInterval(2);
    QObject::connect(&firstByteWatch, &QTimer::timeout, [&] {
        if (engine.Table.ReceivedBytes() > 0) {
            firstByte = clock.elapsed() / 1000.0;
            firstByteWatch.stop();
        }
    });
    clock.start();
    sampler.start();
    firstByteWatch.start();
    engine.Start();
    app.exec();

    const auto& last = samples.back();
    const auto percent = [&](double rate) { return (rate / source.Limit - 1) * 100; };
    const double rate = last.second / last.first;
    const double fromFirstByte = last.second / (last.first - firstByte);
    // The first seconds fill the socket buffers before any speed figure exists; the steady rate leaves
    // them out.
    const auto& from = samples[std::min<size_t>(4, samples.size() - 1)];
    const double steady = (last.second - from.second) / (last.first - from.first);
    std::printf(
        "limit %d B/s over %.1f s: %.0f B/s overall (%+.1f %%), %.0f B/s from the first byte at %.2f s "
        "(%+.1f %%), %.0f B/s from second %.0f on (%+.1f %%)\n",
        source.Limit, last.first, rate, percent(rate), fromFirstByte, firstByte, percent(fromFirstByte),
        steady, from.first, percent(steady));
    std::printf("engine speed figure at the end: %d B/s\n", engine.Speed);
    engine.Pause(false);
    return 0;
}
