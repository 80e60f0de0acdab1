// Runs the real download list and HTTP engine headless on the event loop:
//   bench_HttpDriver --data DIR [--sections N] [--limit BYTES_PER_SECOND] URL...
// The list file (DIR/list.xml) and the downloaded and part files (DIR/files/) stay in DIR, so a second run
// on the same folder resumes what the first left. Prints throughput and peak memory when every download
// has stopped.

#include "BenchUtil.h"
#include "DriverReport.h"
#include "core/ProgrammOptions.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "engine/SpeedLimit.h"
#include "platform/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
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
                total += List->At(i)->Speed;
        return total;
    }
};

struct TArguments {
    QString Data;
    int Sections = 10;
    int Limit = 0;
    QStringList URLs;
};

bool ParseArguments(const QStringList& args, TArguments& parsed)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--data" && i + 1 < args.size())
            parsed.Data = args[++i];
        else if (a == "--sections" && i + 1 < args.size())
            parsed.Sections = args[++i].toInt();
        else if (a == "--limit" && i + 1 < args.size())
            parsed.Limit = args[++i].toInt();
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

qint64 PresentBytes(TDownloadFileList& list)
{
    qint64 total = 0;
    for (int i = 0; i < list.Count(); ++i)
        total += list.At(i)->DownloadedSize;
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
            std::fprintf(stderr, "usage: %s --data DIR [--sections N] [--limit B/s] URL...\n", argv[0]);
            return 2;
        }
    }
    const QString data = Bench::PrepareDataFolder(arguments.Data);
    QCoreApplication app(argc, argv);

    TProgrammOptions options;
    options.SetDefaults(false);
    options.MaxNumberSimultaneouslyDownloads = 10;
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
    list.SetFileName(listFile);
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
    const qint64 presentAtStart = PresentBytes(list);
    for (int i = 0; i < list.Count(); ++i) {
        TDownloadFileData* record = list.At(i);
        record->MaxSections = arguments.Sections;
        if (record->State != dsComplete)
            record->StartEngine();
    }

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
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    list.Save(listFile);

    qint64 total = 0;
    int complete = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TDownloadFileData* record = list.At(i);
        total += record->State == dsComplete ? record->Size : record->DownloadedSize;
        complete += record->State == dsComplete ? 1 : 0;
        Bench::PrintStopReason(*record);
    }
    const qint64 fetched = total - presentAtStart;
    std::printf("downloads %d complete %d/%d\n", list.Count(), complete, list.Count());
    std::printf("bytes %lld in %.2f s: %.1f MiB/s\n", static_cast<long long>(fetched), seconds,
                Bench::MiBPerSecond(fetched, seconds));
    std::printf("peak memory %.1f MiB\n", Bench::PeakMemoryMiB());
    list.GetSpeedLimit()->SetSource(nullptr);
    SetDownloadFileList(nullptr);
    SetProgrammOptions(nullptr);
    return complete == list.Count() ? 0 : 1;
}
