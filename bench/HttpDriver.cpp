// Runs the real download list and HTTP engine headless on the event loop:
//   bench_HttpDriver --data DIR [--sections N] [--simultaneous N] [--limit BYTES_PER_SECOND]
//                    [--ca PEM_FILE] [--trace SECONDS] [--timeline N] [--urls FILE] URL...
// The downloads go through the list's queue, at most --simultaneous (default 10) at a time, as the
// program runs them. --ca trusts a local server's certificate authority for https links; --urls reads
// links from a file, one a line. The list file (DIR/list.xml) and the downloaded and part files
// (DIR/files/) stay in DIR, so a second run on the same folder resumes what the first left. Prints
// throughput and peak memory when every download has stopped. --trace prints, once a second from the first
// byte on, the bytes fetched in that second and in all and how far the total is ahead of the limit's
// allowance for the time passed (in seconds of allowance), and stops after SECONDS with the average and the
// most it was ever ahead. --timeline prints the log of the first N downloads with each line's time since the
// queue started.

#include "BenchUtil.h"
#include "DriverReport.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "engine/sections/SpeedLimit.h"
#include "platform/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

class TFixedLimit : public ISpeedLimitSource {
public:
    int Limit = TProgrammOptions::UnlimitedSpeed;
    TDownloadFileList* List = nullptr;
    int CurrentLimit() const override { return Limit; }
    // Every running record counts, also those the queue engine did not start itself.
    qint64 TotalSpeed() const override
    {
        qint64 total = 0;
        for (int i = 0; List && i < List->Count(); ++i)
            if (List->At(i)->State == dsDownloading)
                total += List->At(i)->LimiterSpeed;
        return total;
    }
};

struct TArguments {
    QString Data;
    int Sections = 10;
    int Simultaneous = 10;
    int Limit = 0;
    int TraceSeconds = 0;
    int TimelineCount = 0;
    QString CAFile;
    QStringList URLs;
};

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ParseArguments(const QStringList& args, TArguments& parsed)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--data" && i + 1 < args.size())
            parsed.Data = args[++i];
        else if (a == "--sections" && i + 1 < args.size())
            parsed.Sections = args[++i].toInt();
        else if (a == "--simultaneous" && i + 1 < args.size())
            parsed.Simultaneous = args[++i].toInt();
        else if (a == "--ca" && i + 1 < args.size())
            parsed.CAFile = args[++i];
        else if (a == "--urls" && i + 1 < args.size())
            parsed.URLs << ReadLines(args[++i]);
        else if (a == "--limit" && i + 1 < args.size())
            parsed.Limit = args[++i].toInt();
        else if (a == "--trace" && i + 1 < args.size())
            parsed.TraceSeconds = args[++i].toInt();
        else if (a == "--timeline" && i + 1 < args.size())
            parsed.TimelineCount = args[++i].toInt();
        else
            parsed.URLs << a;
    }
    return !parsed.Data.isEmpty();
}

bool Stopped(const TDownloadFileData& record)
{
    const bool engineIdle =
        !record.Engine || (record.Engine->State() == record.State && !record.Engine->IsCompletionPending());
    return (record.State == dsComplete || record.State == dsError || record.State == dsPaused) && engineIdle;
}

// Only what came over the network in this run: a resume, also one whose list was lost, and a file found
// already complete on disk add nothing.
qint64 FetchedBytes(TDownloadFileList& list)
{
    qint64 total = 0;
    for (int i = 0; i < list.Count(); ++i)
        total += list.At(i)->FetchedBytes;
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    PlatformStartup();
    TArguments arguments;
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        if (!ParseArguments(raw, arguments)) {
            std::fprintf(stderr,
                         "usage: %s --data DIR [--sections N] [--simultaneous N] [--limit B/s] [--ca PEM] "
                         "[--trace SECONDS] [--timeline N] [--urls FILE] URL...\n",
                         argv[0]);
            return 2;
        }
    }
    const QString data = Bench::PrepareDataFolder(arguments.Data);
    QCoreApplication app(argc, argv);
    const std::unique_ptr<TLanguage> language = Bench::UseBuiltLanguage();
    if (!arguments.CAFile.isEmpty() && !Bench::TrustCAFile(arguments.CAFile)) {
        std::fprintf(stderr, "no certificate in %s\n", qPrintable(arguments.CAFile));
        return 2;
    }

    TProgrammOptions options;
    options.SetDefaults(false);
    options.MaxNumberSimultaneouslyDownloads = arguments.Simultaneous;
    options.IShowProgressWindowOnBegin = false;
    options.UseAutoRenameFile = false;
    options.HTTPVer = "HTTP/1.1";
    SetProgrammOptions(&options);

    TDownloadFileList list(&options);
    SetDownloadFileList(&list);
    TFixedLimit limitSource;
    limitSource.List = &list;
    if (arguments.Limit > 0)
        limitSource.Limit = arguments.Limit;
    list.GetSpeedLimit()->SetSource(&limitSource);

    const QString listFile = data + "/list.xml";
    // Loads what an earlier run left in the folder.
    if (!list.SetFileName(listFile)) {
        std::fprintf(stderr, "%s\n", qPrintable(list.ListInUseText()));
        return 1;
    }
    for (const QString& url : arguments.URLs) {
        if (list.FindByURL(url, QString()))
            continue;
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = data + "/files/";
        parameters.MaxSections = arguments.Sections;
        parameters.AddPaused = true;
        list.AddDownload(parameters);
    }
    // Everything not complete waits in the queue, which starts as many as the limit allows and the next
    // one whenever one stops.
    for (int i = 0; i < list.Count(); ++i) {
        TDownloadFileData* record = list.At(i);
        record->MaxSections = arguments.Sections;
        if (record->State != dsComplete)
            record->SetState(dsWaiting, ssConnecting, 0);
    }
    const QDateTime queueStart = QDateTime::currentDateTime();
    list.StartNext(false);

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(200);
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks % 10 == 0)
            list.Save(listFile);
        for (int i = 0; i < list.Count(); ++i)
            if (!Stopped(*list.At(i)))
                return;
        app.quit();
    });
    tick.start();
    // Seconds are counted from the first byte: connecting and the first request are no part of the limit.
    QTimer trace;
    trace.setInterval(50);
    QElapsedTimer sinceFirstByte;
    qint64 tracedBytes = 0;
    int tracedSeconds = 0;
    double mostAhead = -1e9;
    QObject::connect(&trace, &QTimer::timeout, [&] {
        const qint64 fetched = FetchedBytes(list);
        if (!sinceFirstByte.isValid() && fetched > 0)
            sinceFirstByte.start();
        if (!sinceFirstByte.isValid())
            return;
        const double at = sinceFirstByte.elapsed() / 1000.0;
        const double ahead = arguments.Limit > 0 ? (fetched - arguments.Limit * at) / arguments.Limit : 0;
        mostAhead = std::max(mostAhead, ahead);
        if (sinceFirstByte.elapsed() < (tracedSeconds + 1) * 1000)
            return;
        std::printf("second %.2f: %lld bytes, %lld in all, %+.2f s of allowance ahead\n", at,
                    static_cast<long long>(fetched - tracedBytes), static_cast<long long>(fetched), ahead);
        tracedBytes = fetched;
        if (++tracedSeconds < arguments.TraceSeconds)
            return;
        std::printf("average %.0f B/s", fetched / at);
        if (arguments.Limit > 0)
            std::printf(" (%+.1f%% of the limit), most ahead %+.2f s of allowance",
                        (fetched / at / arguments.Limit - 1) * 100, mostAhead);
        std::printf("\n");
        app.quit();
    });
    if (arguments.TraceSeconds > 0)
        trace.start();
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    list.Save(listFile);

    int complete = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TDownloadFileData* record = list.At(i);
        complete += record->State == dsComplete ? 1 : 0;
        Bench::PrintStopReason(*record);
        if (i < arguments.TimelineCount)
            Bench::PrintTimeline(*record, queueStart);
    }
    const qint64 fetched = FetchedBytes(list);
    std::printf("downloads %d complete %d/%d\n", list.Count(), complete, list.Count());
    std::printf("bytes %lld in %.2f s: %.1f MiB/s\n", static_cast<long long>(fetched), seconds,
                Bench::MiBPerSecond(fetched, seconds));
    std::printf("peak memory %.1f MiB\n", Bench::PeakMemoryMiB());
    list.GetSpeedLimit()->SetSource(nullptr);
    SetDownloadFileList(nullptr);
    SetProgrammOptions(nullptr);
    SetLanguage(nullptr);
    return complete == list.Count() ? 0 : 1;
}
