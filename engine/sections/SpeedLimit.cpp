#include "engine/sections/SpeedLimit.h"

#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadFile.h"
#include "engine/sections/PartFile.h"
#include "engine/sections/SectionWorker.h"

#include <QMutexLocker>
#include <algorithm>
#include <vector>

namespace {

ISpeedLimitSource& DefaultSource()
{
    static ISpeedLimitSource source;
    return source;
}

} // namespace

int ISpeedLimitSource::CurrentLimit() const
{
    const TProgrammOptions* options = ProgrammOptions();
    return options ? options->CurrentSpeedLimit() : TSpeedLimit::NoLimit;
}

qint64 ISpeedLimitSource::TotalSpeed() const
{
    const TDownloadFileList* list = DownloadFileList();
    return list ? list->GetLimiterSpeed() : 0;
}

TSpeedLimit* SpeedLimit()
{
    const TDownloadFileList* list = DownloadFileList();
    return list ? list->GetSpeedLimit() : nullptr;
}

TSpeedLimit::TSpeedLimit(ISpeedLimitSource* source, QObject* parent)
    : QObject(parent), Source(source ? source : &DefaultSource())
{
    Timer.setInterval(TickMs);
    connect(&Timer, &QTimer::timeout, this, &TSpeedLimit::OnLimitTimer);
}

TSpeedLimit::~TSpeedLimit()
{
    Timer.stop();
    // Queued workers are not resumed: they go with their engines.
    for (const TSLElement& element : Queue)
        if (element.Worker)
            element.Worker->Held = false;
    Queue.clear();
}

void TSpeedLimit::SetSource(ISpeedLimitSource* source)
{
    Source = source ? source : &DefaultSource();
}

void TSpeedLimit::SetManualClock(bool manual)
{
    ManualClock = manual;
    if (manual)
        Timer.stop();
    else if (Running)
        Timer.start();
}

void TSpeedLimit::RefreshLimit()
{
    CurrentLimit = Source->CurrentLimit();
}

void TSpeedLimit::SwitchOn()
{
    Running = true;
    if (!ManualClock && !Timer.isActive())
        Timer.start();
}

void TSpeedLimit::SwitchOff()
{
    Running = false;
    Timer.stop();
}

bool TSpeedLimit::Throttle(TSectionWorker* worker)
{
    return Throttle(worker, worker->WorkerKind());
}

bool TSpeedLimit::Throttle(TSectionWorker* worker, int workerKind)
{
    RefreshLimit();
    if (Queue.empty() && Source->TotalSpeed() <= CurrentLimit)
        return false;
    // A worker already waiting keeps its place; asking again does not queue it twice.
    if (!IsQueued(worker))
        Queue.push_back(TSLElement{worker, workerKind, TickCount});
    SwitchOn();
    return true;
}

qint64 TSpeedLimit::ReadBufferBytes()
{
    RefreshLimit();
    if (CurrentLimit <= 0 || CurrentLimit == NoLimit)
        return 0;
    return std::clamp<qint64>(CurrentLimit / 16, 4 * 1024, TSectionWorker::SocketReadBufferBytes);
}

qint64 TSpeedLimit::ReceiveBufferBytes()
{
    const qint64 read = ReadBufferBytes();
    return read > 0 ? std::max<qint64>(2 * read, 8 * 1024) : 0;
}

bool TSpeedLimit::IsQueued(const TSectionWorker* worker) const
{
    return std::any_of(Queue.begin(), Queue.end(),
                       [worker](const TSLElement& element) { return element.Worker == worker; });
}

void TSpeedLimit::Remove(TSectionWorker* worker)
{
    const auto at = std::find_if(Queue.begin(), Queue.end(),
                                 [worker](const TSLElement& element) { return element.Worker == worker; });
    if (at != Queue.end())
        Queue.erase(at);
    if (Queue.empty())
        SwitchOff();
}

void TSpeedLimit::ResumeFront()
{
    // The element leaves the queue before the worker runs: the worker may ask again or be removed meanwhile.
    const QPointer<TSectionWorker> worker = Queue.front().Worker;
    Queue.pop_front();
    if (worker) {
        worker->Held = false;
        worker->ResumeWorker();
    }
}

void TSpeedLimit::RefreshHeldSpeeds()
{
    // Held workers bring no progress reports, so their downloads' figures would stand still above the cap.
    std::vector<TDownloadFile*> engines;
    for (const TSLElement& element : Queue) {
        TDownloadFile* engine = element.Worker->Owner;
        if (engine && std::find(engines.begin(), engines.end(), engine) == engines.end())
            engines.push_back(engine);
    }
    for (TDownloadFile* engine : engines)
        engine->RefreshSpeed();
}

void TSpeedLimit::OnLimitTimer()
{
    QMutexLocker lock(GlobalFileLock());
    RefreshLimit();
    ++TickCount;
    // Workers destroyed while waiting leave nothing to resume.
    std::erase_if(Queue, [](const TSLElement& element) { return element.Worker.isNull(); });
    RefreshHeldSpeeds();
    // The total speed only changes with the downloads' own progress reports, so several workers may be
    // resumed within one tick before the figure rises.
    // Bounded by the queue as it stands, so a worker that asks again at once cannot keep the tick going.
    for (size_t waiting = Queue.size(); Source->TotalSpeed() < CurrentLimit; --waiting) {
        if (Queue.empty()) {
            SwitchOff();
            return;
        }
        if (waiting == 0)
            break;
        ResumeFront();
    }
    while (!Queue.empty() && TickCount - Queue.front().Tick >= MaxWait)
        ResumeFront();
    if (Queue.empty())
        SwitchOff();
}
