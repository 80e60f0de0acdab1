// Download list at scale: build, save, load, an idle queue pass and a sort by name for 10 000 and 100 000
// records, and the memory the loaded records hold. Prints milliseconds per step; run as
// bench_DownloadListBench.

#include "BenchUtil.h"
#include "RunningEngine.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/list/TargetClashes.h"
#include "engine/sections/DownloadEngine.h"

namespace {

class TStartingUp : public TNoWindowEngineMainWindowServices {
public:
    bool IsStartingUp() const override { return true; }
};

void Fill(TDownloadFileList& list, TProgrammOptions& options, int count)
{
    static const TDownloadState states[] = {dsPaused, dsComplete, dsComplete, dsError, dsWaiting, dsPaused};
    for (int n = 0; n < count; ++n) {
        auto r = std::make_unique<TDownloadFileData>(n, TLogCallback(), false, &options, &list);
        r->ID = list.NextID++;
        r->SetURL(
            QString("http://mirror%1.example.test/pub/releases/v%2/package-%2.tar.gz").arg(n % 97).arg(n));
        r->SaveDir = "/home/user/Downloads/Software/";
        r->TargetPath = r->SaveDir + r->GetDisplayName();
        r->Size = 10000000 + n;
        r->DownloadedSize = n % 3 ? r->Size : n;
        r->State = states[n % 6];
        r->Comment = "Release notes and checksums";
        r->Date = 45000 + n / 1000.0;
        r->FTPSSLType = 1;
        list.Append(std::move(r));
    }
    for (int n = 0; n < 3; ++n) {
        list.At(n)->State = dsDownloading;
        list.At(n)->Engine = std::make_unique<Bench::TRunningEngine>();
    }
    list.InvalidateCounters();
}

// The process's resident memory now, in MiB.
double ResidentMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void Run(int count, const QString& folder)
{
    TProgrammOptions options;
    options.MaxNumberSimultaneouslyDownloads = 3;
    TDownloadFileList list(&options);
    list.FileName = folder + QString("/list%1.xml").arg(count);
    Fill(list, options, count);

    QElapsedTimer timer;
    timer.start();
    double cpu = Bench::ThreadCpuMs();
    list.Save();
    const double saved = Bench::ElapsedMs(timer);
    const double savedCpu = Bench::ThreadCpuMs() - cpu;

    timer.restart();
    list.StartNext(false);
    const double idle = Bench::ElapsedMs(timer);

    list.Load(QString()); // an empty list: what the records held is given back
    malloc_trim(0);
    const double empty = ResidentMiB();
    timer.restart();
    cpu = Bench::ThreadCpuMs();
    list.Load(list.FileName);
    const double loaded = Bench::ElapsedMs(timer);
    const double loadedCpu = Bench::ThreadCpuMs() - cpu;
    const double held = ResidentMiB() - empty;

    std::printf("%7d records: save %8.1f ms (CPU %.1f ms), idle queue pass %7.2f ms, load %8.1f ms (CPU %.1f "
                "ms, %d loaded), %.1f MiB resident for them (%.0f bytes a record)\n",
                count, saved, savedCpu, idle, loaded, loadedCpu, list.Count(), held,
                held * 1048576 / std::max(1, list.Count()));

    // The clash index on its own: what it holds for the loaded list, how long building it and a sync
    // that finds nothing changed take.
    auto heapInUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const size_t heapBefore = heapInUse();
    timer.restart();
    {
        TTargetIndex index;
        index.SyncAll(list);
        const double built = Bench::ElapsedMs(timer);
        const double indexMiB = double(heapInUse() - heapBefore) / 1048576;
        timer.restart();
        index.SyncAll(list);
        std::printf(
            "%7d records: clash index %.1f MiB (%.0f bytes a record), built in %.1f ms, synced in %.1f "
            "ms\n",
            count, indexMiB, indexMiB * 1048576 / std::max(1, index.Size()), built, Bench::ElapsedMs(timer));
    }

    // Target checks as a queue run makes them (nothing changed in between), and a numbered name for a
    // download whose name is already taken 20 times.
    const int checks = 1000;
    timer.restart();
    int found = 0;
    for (int n = 0; n < checks; ++n)
        found +=
            list.FindTargetUser(QString("absent-%1.zip").arg(n), nullptr,
                                QString("/home/user/Downloads/Software/absent-%1.zip").arg(n), false) >= 0;
    const double perCheck = Bench::ElapsedMs(timer) / checks;
    // The first check after the list changed looks over every record again (counts and clash index).
    list.InvalidateCounters();
    timer.restart();
    found +=
        list.FindTargetUser("absent.zip", nullptr, "/home/user/Downloads/Software/absent.zip", false) >= 0;
    const double afterChange = Bench::ElapsedMs(timer);
    TDownloadFileData& asking = *list.At(list.Count() - 1);
    for (int n = 1; n <= 20; ++n) {
        TDownloadFileData& other = *list.At(size_t(n) * 7);
        other.SaveAs = QString("package-taken.tar[%1].gz").arg(n);
        list.TargetChanged(other);
    }
    asking.SaveAs = "package-taken.tar.gz";
    list.TargetChanged(asking);
    timer.restart();
    const QString unique = TDownloadFileData::MakeUniqueFileName(asking);
    const double uniqueMs = Bench::ElapsedMs(timer);
    std::printf("%7d records: target check %7.3f ms each (%d found), %.1f ms after a change, unique name "
                "%7.3f ms (%s)\n",
                count, perCheck, found, afterChange, uniqueMs, qPrintable(unique));

    // The user's click on the name column's header: every record's display name is read.
    timer.restart();
    list.SortByColumn(0);
    const double sortedMs = Bench::ElapsedMs(timer);
    std::printf("%7d records: sort by name %8.1f ms\n", count, sortedMs);
    list.FileName.clear();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    TStartingUp services;
    TServiceScope scope({.EngineMainWindow = &services});
    for (int count : {10000, 100000})
        Run(count, folder.path());
    return 0;
}
