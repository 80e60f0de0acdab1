// Operations on a selection of every download in a list of 10 000: start (with the target-clash check per
// download), queue all, pause and delete into the recycle bin; and, for comparison, starting the same
// downloads one by one as the list did before selections were batched. Prints milliseconds per step;
// run as bench_SelectionBench [COUNT].

#include "BenchUtil.h"
#include "RunningEngine.h"
#include <QCoreApplication>
#include <cstdio>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

namespace {

// Started downloads run for good without traffic: the queue's limit stays reached.
class TBenchEngine : public Bench::TRunningEngine {
public:
    explicit TBenchEngine(TDownloadFileData& record) : Record(record) {}
    void Start() override { Record.SetState(dsDownloading, ssReceiving); }
    void Pause(bool) override { Record.SetState(dsPaused); }
    void SetState(TDownloadState state) override { Record.SetState(state); }
    bool CanFree() const override { return Record.State != dsDownloading; }
    TDownloadFileData& Record;
};

class TBenchFactory : public IDownloadEngineFactory {
public:
    std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData& record) override
    {
        return std::make_unique<TBenchEngine>(record);
    }
};

QString Fill(TDownloadFileList& list, TProgrammOptions& options, int count)
{
    list.Clear();
    QString ids;
    for (int n = 0; n < count; ++n) {
        auto r = std::make_unique<TDownloadFileData>(n, TLogCallback(), false, &options, &list);
        r->ID = list.NextID++;
        r->SetURL(QString("http://mirror%1.example.test/pub/v%2/package-%2.tar.gz").arg(n % 97).arg(n));
        r->SaveDir = "/nonexistent/Downloads/";
        r->State = dsPaused;
        ids += QString::number(r->ID) + ' ';
        list.Append(std::move(r));
    }
    list.InvalidateCounters();
    return ids;
}

void Run(int count)
{
    TProgrammOptions options;
    options.MaxNumberSimultaneouslyDownloads = 5;
    TDownloadFileList list(&options);
    list.FileName = "/nonexistent/list.xml";
    list.Refused = true; // never written

    QString ids = Fill(list, options, count);
    const double start = Bench::Milliseconds([&] { list.StartDownloads(ids, false, false); });
    const int running = list.GetActiveCount(), waiting = list.GetWaitingCount();
    const double pause = Bench::Milliseconds([&] { list.PauseByIDs(ids); });
    const double queueAll = Bench::Milliseconds([&] { list.QueueAll(false, false); });
    QString paused;
    const double pauseAll = Bench::Milliseconds([&] { list.PauseAll(false, false, paused); });
    const double del = Bench::Milliseconds([&] { list.DeleteDownloads(ids, false, false); });
    std::printf("%6d downloads: start selection %8.1f ms (%d running, %d queued), pause selection %8.1f ms, "
                "queue all %8.1f ms, pause all %8.1f ms, delete selection %8.1f ms\n",
                count, start, running, waiting, pause, queueAll, pauseAll, del);

    Fill(list, options, count);
    const double oneByOne = Bench::Milliseconds([&] {
        for (int index = 0; index < list.Count(); ++index)
            list.At(index)->Enqueue();
    });
    std::printf("%6d downloads: the same start one by one (each with its own queue run) %8.1f ms\n", count,
                oneByOne);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TBenchFactory factory;
    TServiceHost host;
    host.EngineFactory = &factory;
    TServiceScope scope(host);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    Run(count / 4);
    Run(count);
    return 0;
}
