/*
 * Decides which downloads run. StartNext sorts the list into queues once, then serves high, normal
 * and low priority in that order, and size checks last; a stage that finds neither a free slot nor
 * a download to pre-empt stops the stages below it, except the size checks. Starting and pausing
 * can change the list's state during a run, so the active count is asked again before each start
 * and TryStart checks the record's state anew. Code that writes a state directly must invalidate
 * the counters itself, because the site limit's cache depends on their generation.
 */
#include "engine/list/QueueEngine.h"

#include "core/CaughtException.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {

// This equals the upper bound in Limit(), so with a limit of 10 size checks get no extra room.
constexpr int kMaxActiveForProbes = 10;

bool Eligible(const TDownloadFileData& record)
{
    return record.NodeID != kRecycleBinNodeID;
}

TQueueClasses Classify(const TDownloadFileList& list)
{
    TQueueClasses classes;
    for (int index = 0; index < list.Count(); ++index) {
        TDownloadFileData* record = list.At(index);
        if (!record || !Eligible(*record))
            continue;
        // Waiting records with a priority other than 1 or 3 count as normal, whereas a running one
        // can be pre-empted as normal only with priority 0.
        if (record->State == dsWaiting) {
            auto& queue = record->Priority == 1   ? classes.High
                          : record->Priority == 3 ? classes.Low
                                                  : classes.Normal;
            queue.push_back(record);
        } else if (record->State == dsDownloading && !record->SizeProbe.Probe) {
            // A running high-priority download counts here whether or not it can resume; only the
            // candidates for pre-emption below need ResumeMode 2.
            classes.HighRunning = classes.HighRunning || record->Priority == 1;
            // Adding at the front reverses the list order, so TakeFirst yields the record nearest
            // the end: running low ones at 2 and 5 are paused as 5, then 2.
            if (record->ResumeMode == 2 && record->Priority == 3)
                classes.RunningLow.push_front(record);
            else if (record->ResumeMode == 2 && record->Priority == 0)
                classes.RunningNormal.push_front(record);
        }
    }
    return classes;
}

TDownloadFileData* TakeFirst(std::deque<TDownloadFileData*>& queue)
{
    if (queue.empty())
        return nullptr;
    TDownloadFileData* first = queue.front();
    queue.pop_front();
    return first;
}

void SetStateDirectly(TDownloadFileData& record, TDownloadState state)
{
    record.State = state;
}

} // namespace

QString SiteLimitMask(const QString& site)
{
    QString mask = site.toLower();
    if (mask.startsWith("www."))
        mask.remove(0, 4);
    if (mask.startsWith('*'))
        mask.remove(0, 1);
    return mask;
}

int TDownloadFileList::Limit() const
{
    // Without options the limit is 3. A setting of 0 still allows one download, and 25 is cut to
    // 10.
    const int limit = Options ? Options->MaxNumberSimultaneouslyDownloads : 3;
    return std::clamp(limit, 1, 10);
}

bool TDownloadFileList::SiteLimitReached(TDownloadFileData* record)
{
    try {
        TSitePasswordList* sites = SitePasswordList();
        const TSitePassword* entry = sites && record ? sites->FindForURL(record->URL) : nullptr;
        if (!entry || entry->MaxDownloads <= 0)
            return false;
        const QString mask = SiteLimitMask(entry->Site);
        // The lower-cased URLs of running downloads are kept until the counter generation changes,
        // so checking many waiting records does not walk the list each time. The cache holds plain
        // record pointers and must not be used past its generation.
        if (RunningURLsGeneration != CounterGeneration) {
            RunningURLs.clear();
            for (const auto& other : Items) {
                if (other && other->State == dsDownloading)
                    RunningURLs.push_back({other.get(), other->URL.toLower()});
            }
            RunningURLsGeneration = CounterGeneration;
        }
        int count = 0;
        // The record itself is left out of the count. With MaxDownloads 2, one other matching
        // download lets it start and two hold it back.
        for (const auto& [other, url] : RunningURLs)
            count += other != record && url.contains(mask);
        return count >= entry->MaxDownloads;
    } catch (...) {
        // A failed check is logged and counts as no limit, so one bad entry cannot stop the queue.
        ReportCaughtException(record ? record->Log.get() : nullptr, "the site limit check");
        return false;
    }
}

bool TDownloadFileList::TryStart(TDownloadFileData* record)
{
    // A nested run may have started or stopped it meanwhile.
    if (record->State != dsWaiting)
        return false;
    if (SiteLimitReached(record) || record->ResolveTargetClash(true, false))
        return false;
    // From here on this is an ordinary run: Classify ignores running size checks, so a flag left
    // set would hide the download from pre-emption.
    record->SizeProbe.Probe = false;
    record->StartEngine();
    return true;
}

bool TDownloadFileList::RunStartUpPass()
{
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    const auto active = [](const auto& r) {
        return r && (r->State == dsDownloading || r->State == dsWaiting);
    };
    bool resume = true;
    // The question is asked only if something would resume. The automatic start skips it only
    // while the timer is below 5 seconds.
    if (std::any_of(Items.begin(), Items.end(), active)) {
        // "-startall" has answered the question already.
        const QString command = mainWindow->FirstCommandLineParameter();
        if (command == "-stopall")
            resume = false;
        else if (command != "-startall" &&
                 !(Options && Options->AutoStartAll && mainWindow->TimerSeconds() < 5))
            resume = mainWindow->ShowMessageDialog({.Kind = mkQuestion,
                                                    .Title = InterfaceText(3, 13054),
                                                    .Text = InterfaceText(7, 20113),
                                                    .Seconds = 50,
                                                    .Buttons = "YES NO",
                                                    .DefaultButton = "YES"}) == 6;
    }
    // Refusing pauses the waiting records as well as those marked as downloading, and the false
    // answer ends the whole queue run.
    if (!resume) {
        for (auto& record : Items) {
            if (active(record))
                SetStateDirectly(*record, dsPaused);
        }
        InvalidateCounters();
        mainWindow->FillDownloadListView();
        return false;
    }
    bool anyPaused = false;
    for (int index = 0; index < Count(); ++index) {
        TDownloadFileData* record = At(index);
        if (!record || record->State != dsDownloading)
            continue;
        // Records marked as downloading get their engine here. Those beyond the limit are paused,
        // not queued, and the counters are invalidated before the next record asks for the active
        // count.
        if (GetActiveCount() < Limit()) {
            record->StartEngine();
        } else {
            SetStateDirectly(*record, dsPaused);
            InvalidateCounters();
            anyPaused = true;
        }
    }
    if (anyPaused)
        mainWindow->FillDownloadListView();
    return true;
}

// High priority: starts within the limit, and pre-empts running low and then normal downloads beyond it.
bool TDownloadFileList::RunHighPriority(TQueueClasses& classes, bool& started)
{
    // Each pass removes either a queue entry or a candidate for pre-emption, or returns, so the
    // loop ends. True means the queue was emptied, false that the slots are full and nothing can
    // give way.
    while (!classes.High.empty()) {
        TDownloadFileData* high = classes.High.front();
        if (GetActiveCount() < Limit()) {
            classes.High.pop_front();
            if (TryStart(high))
                started = classes.HighRunning = true;
            continue;
        }
        TDownloadFileData* victim = TakeFirst(classes.RunningLow);
        if (!victim)
            victim = TakeFirst(classes.RunningNormal);
        if (!victim)
            return false;
        // The victim is paused before the start, so that its slot can be free when the new
        // download is started.
        victim->Pause(true);
        if (TryStart(high)) {
            classes.High.pop_front();
            // HighRunning is set here too, because RunLowPriority must see high-priority downloads
            // started in this same run and not just those Classify found.
            started = classes.HighRunning = true;
        } else if (high->State != dsWaiting) {
            // A record that left the waiting state is dropped. One that still waits stays in front
            // and is tried again, in the free slot or after another victim is paused.
            classes.High.pop_front();
        }
    }
    return true;
}

// Normal priority pre-empts only running low-priority downloads.
bool TDownloadFileList::RunNormalPriority(TQueueClasses& classes, bool& started)
{
    while (!classes.Normal.empty()) {
        TDownloadFileData* normal = classes.Normal.front();
        if (GetActiveCount() < Limit()) {
            classes.Normal.pop_front();
            started = TryStart(normal) || started;
            continue;
        }
        TDownloadFileData* victim = TakeFirst(classes.RunningLow);
        // Running normal downloads are not touched, so a waiting normal one stays queued once no
        // low-priority one is left to pause.
        if (!victim)
            return false;
        victim->Pause(true);
        if (TryStart(normal)) {
            classes.Normal.pop_front();
            started = true;
        } else if (normal->State != dsWaiting) {
            classes.Normal.pop_front();
        }
    }
    return true;
}

bool TDownloadFileList::RunLowPriority(TQueueClasses& classes, bool& started)
{
    if (classes.HighRunning) {
        // A running high-priority download sends every running resumable low-priority one back.
        while (TDownloadFileData* low = TakeFirst(classes.RunningLow))
            low->Pause(true);
        // Waiting low-priority downloads stay queued in this case, even when slots are free.
        return true;
    }
    if (!classes.High.empty() || !classes.Normal.empty())
        return true;
    while (!classes.Low.empty()) {
        if (GetActiveCount() >= Limit())
            return false;
        started = TryStart(TakeFirst(classes.Low)) || started;
    }
    return true;
}

// Size-check runs may go beyond the limit while fewer than ten downloads are active. False: held back.
bool TDownloadFileList::RunProbes(bool& started)
{
    ProbePending = false;
    for (int index = 0; index < Count(); ++index) {
        TDownloadFileData* record = At(index);
        if (!record || !record->SizeProbe.Probe || !Eligible(*record) ||
            (record->State != dsPaused && record->State != dsWaiting))
            continue;
        // Unless StartAsProbe is set, a size check starts here only when the ordinary slots are
        // full. With a limit of 3 and 3 active, it may run as the fourth.
        if (!record->SizeProbe.StartAsProbe && GetActiveCount() < Limit())
            continue;
        if (GetActiveCount() >= kMaxActiveForProbes) {
            // The flag records that a size check was held back; each run clears it first and so
            // decides anew.
            ProbePending = true;
            return false;
        }
        if (SiteLimitReached(record) || record->ResolveTargetClash(true, false))
            continue;
        // The state is saved before the start, while it is still known to be paused or waiting.
        record->SizeProbe.ReportedState = record->State;
        record->StartEngine();
        started = true;
    }
    return true;
}

bool TDownloadFileList::RestartFailed()
{
    bool any = false;
    for (int index = 0; index < Count(); ++index) {
        TDownloadFileData* record = At(index);
        if (!record || record->State != dsError || !record->ErrorCounted)
            continue;
        // An existing engine makes the change itself; the record's state is set directly only when
        // there is no engine.
        if (record->Engine)
            record->Engine->SetState(dsWaiting);
        else
            record->SetState(dsWaiting);
        any = true;
    }
    return any;
}

void TDownloadFileList::StartNext(bool startUp)
{
    // Inside a batch the request is only noted, so many changes cost one flag and not a queue run
    // each. The start-up run is not held back.
    if (BatchDepth > 0 && !startUp) {
        BatchQueueRun = true;
        return;
    }
    if (!QueueSuspended) {
        if (startUp && !RunStartUpPass())
            return;
        TQueueClasses classes = Classify(*this);
        bool started = false;
        bool saturated = !RunHighPriority(classes, started);
        if (!saturated && classes.High.empty())
            saturated = !RunNormalPriority(classes, started);
        if (!saturated)
            saturated = !RunLowPriority(classes, started);
        // RunProbes stands first in the condition so that size checks get their turn even when the
        // slots are full.
        if (!RunProbes(started) || saturated)
            return;
        // Failed downloads return to the queue only when there was room and this run started
        // nothing; the nested call then serves them and does the final check itself.
        if (!startUp && Options && Options->UseErrorIgnoring && !started && RestartFailed()) {
            StartNext(false);
            return;
        }
    }
    if (AnyStarted && GetInProgressCount(true) == 0) {
        // The flag is cleared before the call, so a queue run caused by it does not report the end
        // twice.
        AnyStarted = false;
        EngineMainWindowServices()->AllDownloadsDone();
    }
}

void TDownloadFileList::EnforceSimultaneousLimit()
{
    // The surplus is negative by the number to pause: a limit of 3 with 5 active gives -2, and
    // each pause counts it up towards 0. Unlike the queue, this also pauses downloads that cannot
    // resume.
    int surplus = Limit() - GetActiveCount();
    const auto lowOnly = [](quint8 priority) { return priority == 3; };
    const auto notHigh = [](quint8 priority) { return priority != 1; };
    const auto highOnly = [](quint8 priority) { return priority == 1; };
    // Low priority goes first, then everything but high, then high, each from the end of the list.
    // The plus signs turn the lambdas into plain function pointers, which gives the list one
    // element type.
    for (const auto& matches : {+lowOnly, +notHigh, +highOnly}) {
        for (int index = Count() - 1; index >= 0 && surplus < 0; --index) {
            TDownloadFileData* record = At(index);
            if (record && record->State == dsDownloading && Eligible(*record) && matches(record->Priority)) {
                record->Pause(true);
                ++surplus;
            }
        }
    }
}
