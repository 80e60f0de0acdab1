// Runs the real download list and FTP engine headless on the event loop:
//   bench_FtpDriver --data DIR [--sections N] [--active] [--ca PEM_FILE] URL
// The download goes through the list's queue, as the program runs it; --ca trusts a local FTPS server's
// certificate authority. The downloaded and part files stay in DIR/files/ and the list in DIR/list.xml, so that a second run on
// the same folder resumes what the first one left. Prints throughput and peak memory when the download
// has stopped; the exit code is 0 only when it completed.

#include "BenchUtil.h"
#include "DriverReport.h"
#include "core/ProgrammOptions.h"
#include "engine/ftp/DownloadFTPFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "platform/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    PlatformStartup();
    QString data;
    QString url;
    int sections = 10;
    bool active = false;
    QString caFile;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--data" && i + 1 < argc)
            data = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--sections" && i + 1 < argc)
            sections = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == "--active")
            active = true;
        else if (a == "--ca" && i + 1 < argc)
            caFile = QString::fromLocal8Bit(argv[++i]);
        else
            url = a;
    }
    if (data.isEmpty() || url.isEmpty()) {
        std::fprintf(stderr, "usage: %s --data DIR [--sections N] [--active] [--ca PEM] URL\n", argv[0]);
        return 2;
    }
    data = Bench::PrepareDataFolder(data);
    QCoreApplication app(argc, argv);
    const std::unique_ptr<TLanguage> language = Bench::UseBuiltLanguage();
    if (!caFile.isEmpty() && !Bench::TrustCAFile(caFile)) {
        std::fprintf(stderr, "no certificate in %s\n", qPrintable(caFile));
        return 2;
    }

    TProgrammOptions options;
    options.SetDefaults(false);
    options.IShowProgressWindowOnBegin = false;
    options.UseAutoRenameFile = false;
    options.UseFTPPASVMode = !active;
    options.HadAutoSetPasvMode = true;
    options.AttemptPause = 1;
    SetProgrammOptions(&options);
    TDownloadFileList list(&options);
    SetDownloadFileList(&list);
    const QString listFile = data + "/list.xml";
    // Loads what an earlier run left in the folder, so that a second run resumes it.
    if (!list.SetFileName(listFile)) {
        std::fprintf(stderr, "%s\n", qPrintable(list.ListInUseText()));
        return 1;
    }
    TDownloadFileData* record = list.FindByURL(url, QString());
    if (!record) {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = data + "/files/";
        parameters.MaxSections = sections;
        parameters.AddPaused = true;
        list.AddDownload(parameters);
        record = list.At(list.Count() - 1);
    }
    record->MaxSections = sections;
    if (record->State != dsComplete)
        record->Enqueue();

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(100);
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks % 20 == 0)
            list.Save(listFile);
        const bool stopped =
            record->State == dsComplete || record->State == dsError || record->State == dsPaused;
        // A complete download renames its part file just after its last byte.
        if (stopped && (!record->Engine ||
                        (record->Engine->State() == record->State && !record->Engine->IsCompletionPending())))
            app.quit();
    });
    tick.start();
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    list.Save(listFile);
    // Only what came over the network in this run, not what a resume found on disk.
    const qint64 fetched = record->FetchedBytes;
    std::printf("state %d bytes %lld in %.2f s: %.1f MiB/s, peak memory %.1f MiB\n", int(record->State),
                static_cast<long long>(fetched), seconds, Bench::MiBPerSecond(fetched, seconds),
                Bench::PeakMemoryMiB());
    const bool complete = record->State == dsComplete;
    Bench::PrintStopReason(*record);
    SetDownloadFileList(nullptr);
    SetProgrammOptions(nullptr);
    SetLanguage(nullptr);
    return complete ? 0 : 1;
}
