/*
 * Holds the download records in list order and does the work on them as a group: finding, moving,
 * counting, adding, sorting and periodic upkeep. Items owns the records. The target index, the ID
 * map, the counters and ActiveItems are derived from it, so code that changes Items must also mark
 * these stale or rely on the checks that notice it. A new link goes from AddDownload either to
 * AddExisting, which may restart or replace a record, or to AddNew, which creates one and may
 * start the queue. Removal goes through Unlink, and TakeAt adds the parting from engine and list.
 */
#include "engine/list/DownloadFileList.h"

#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/Mirrors.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/list/TargetClashes.h"
#include "engine/sections/DownloadEngine.h"
#include "engine/sections/SpeedLimit.h"

namespace {

bool InRecycleBin(const TDownloadFileData& record)
{
    return record.NodeID == kRecycleBinNodeID;
}

void DeleteIfExists(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

// Removes only the side files whose names are the target path plus a suffix; the file at the
// target path itself is left alone. Callers check that the path is not empty, since otherwise the
// bare suffixes would be taken as file names.
void DeletePartFiles(const QString& targetPath)
{
    DeleteIfExists(targetPath + ".KVF");
    DeleteIfExists(targetPath + ".DAT");
    DeleteIfExists(targetPath + ".KVFr");
}

} // namespace

TDownloadFileList* DownloadFileList()
{
    return ServiceHost().DownloadList;
}

TDownloadFileList::TDownloadFileList(TProgrammOptions* options)
    : Options(options), TargetIndex(std::make_unique<TTargetIndex>()),
      Limiter(std::make_unique<TSpeedLimit>())
{
    DefaultNode = FindCategoryNode(1);
}

// The order matters: recycle-bin records go first so that Save does not write them, the rest are
// released after saving, and the engines retired by TakeAt are freed last.
TDownloadFileList::~TDownloadFileList()
{
    Modified = false;
    // Recycle-bin downloads never outlive the program: they are dropped with their part files.
    for (int index = Count() - 1; index >= 0; --index) {
        TDownloadFileData* record = At(index);
        if (record && !InRecycleBin(*record))
            continue;
        if (record && !record->TargetPath.isEmpty())
            DeletePartFiles(record->TargetPath);
        TakeAt(index);
    }
    Save();
    // Each record leaves the list before it is destroyed: its engine may still ask for the totals.
    Clear();
    FreeRetiredEngines();
}

TDownloadFileData* TDownloadFileList::At(int index) const
{
    return index >= 0 && index < Count() ? Items[index].get() : nullptr;
}

// Takes a record out for good and hands it to the caller, with its engine retired and its back
// pointer cleared. Moving a record uses Unlink instead, because a running download must keep its
// engine while it changes place. A bad index gives null.
std::unique_ptr<TDownloadFileData> TDownloadFileList::TakeAt(int index)
{
    std::unique_ptr<TDownloadFileData> record = Unlink(index);
    if (record) {
        record->RetireEngine();
        record->List = nullptr;
    }
    return record;
}

void TDownloadFileList::Append(std::unique_ptr<TDownloadFileData> record)
{
    if (!record)
        return;
    record->List = this;
    // The index is updated while record still points at the object; after the move into Items on
    // the next line it is null.
    TargetIndex->Update(*record);
    Items.push_back(std::move(record));
    InvalidateCounters();
}

void TDownloadFileList::Clear()
{
    // Count is read again on each round, so the loop still ends properly if retiring an engine
    // changes the list.
    while (Count() > 0)
        TakeAt(Count() - 1);
}

// QueueGate works as a nesting count that is open only at 1. From 1, two holds bring it to -1;
// releasing one gives 0 and starts nothing, releasing the other gives 1 and starts the next
// download. The cap at 1 keeps surplus opening calls from outweighing a later hold.
void TDownloadFileList::EnableQueue(bool open)
{
    QueueGate = open ? qMin(QueueGate + 1, 1) : QueueGate - 1;
    if (QueueGate == 1)
        StartNext(false);
}

// Closes the queue for the lifetime of this object. The life token is kept beside the raw pointer
// so that the destructor can tell whether the list still exists.
TQueueHold::TQueueHold(TDownloadFileList* list) : Life(list ? list->LifeToken : nullptr), List(list)
{
    if (List)
        List->EnableQueue(false);
}

TQueueHold::~TQueueHold()
{
    // The list may be destroyed while a hold is still open; the expired token then keeps the
    // dangling pointer from being used.
    if (List && !Life.expired())
        List->EnableQueue(true);
}

// Detaches a record without touching its engine or its back pointer, and resets what depends on
// positions or raw pointers. Both TakeAt and MoveByID build on it.
std::unique_ptr<TDownloadFileData> TDownloadFileList::Unlink(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    std::unique_ptr<TDownloadFileData> record = std::move(Items[index]);
    Items.erase(Items.begin() + index);
    TargetIndex->Remove(record.get());
    InvalidateCounters();
    // ActiveItems holds raw pointers, so it is emptied at once and not merely marked stale: the
    // caller may destroy the record before the next recount.
    ActiveItems.clear();
    LastFoundIndex = -1;
    return record;
}

// ---- finding ----

TDownloadFileData* TDownloadFileList::FindByURL(const QString& url, const QString& postData) const
{
    // Records keep their links without a login inside them.
    const QString link = LinkWithoutLogin(url);
    for (const auto& record : Items) {
        if (record && !InRecycleBin(*record) && record->URL == link && record->PostData == postData)
            return record.get();
    }
    return nullptr;
}

// Compares the path exactly, including case, and passes over the recycle bin, so a binned download
// does not count as the owner of a file.
TDownloadFileData* TDownloadFileList::FindByTargetPath(const QString& path) const
{
    for (const auto& record : Items) {
        if (record && !InRecycleBin(*record) && record->TargetPath == path)
            return record.get();
    }
    return nullptr;
}

// Works back from a part file to its download by adding the suffix to each target path. Case is
// ignored here, unlike in FindByTargetPath. The result is an ID and not an index, with -1 for no
// match.
int TDownloadFileList::FindIDByPartFile(const QString& path) const
{
    for (const auto& record : Items) {
        if (record && !InRecycleBin(*record) &&
            QString::compare(record->TargetPath + ".KVF", path, Qt::CaseInsensitive) == 0)
            return record->ID;
    }
    return -1;
}

// Looks up through a map from ID to index that is rebuilt on demand. A remembered index is only a
// hint, checked against the record now at that place, because sorting and moving shift records
// without rewriting the map.
TDownloadFileData* TDownloadFileList::FindByID(int id) const
{
    const auto found = [&](int index) -> TDownloadFileData* {
        const bool valid = index >= 0 && index < Count() && Items[size_t(index)];
        return valid && Items[size_t(index)]->ID == id ? Items[size_t(index)].get() : nullptr;
    };
    const auto hit = IndexByID.constFind(id);
    if (hit != IndexByID.constEnd()) {
        // If the map says ID 7 is at index 2 but a sort has put another record there, the check
        // fails and control falls through to the rebuild.
        if (TDownloadFileData* record = found(*hit))
            return record;
    } else if (IndexedCount == Count()) {
        return nullptr;
    }
    IndexByID.clear();
    IndexByID.reserve(Count());
    for (int index = 0; index < Count(); ++index)
        if (Items[size_t(index)])
            IndexByID.insert(Items[size_t(index)]->ID, index);
    IndexedCount = Count();
    return found(IndexByID.value(id, -1));
}

// Tuned for callers that ask for IDs in list order: the place after the last hit is tried first,
// which makes a run of such lookups cost one step each. The hint is verified by ID, so a stale one
// costs only a full search.
int TDownloadFileList::IndexOfID(int id)
{
    const int count = Count();
    const int hint = LastFoundIndex + 1;
    if (LastFoundIndex >= 0 && hint < count && Items[hint] && Items[hint]->ID == id)
        return LastFoundIndex = hint;
    // The search begins at the end where new downloads are put, as InsertNew does, so recent
    // records are found soonest.
    const bool fromStart = Options && Options->IAddItemToBegin;
    LastFoundIndex = -1;
    for (int step = 0; step < count; ++step) {
        const int index = fromStart ? step : count - 1 - step;
        if (Items[index] && Items[index]->ID == id)
            return LastFoundIndex = index;
    }
    return -1;
}

// ---- ordering ----

bool TDownloadFileList::InsertAt(std::unique_ptr<TDownloadFileData> record, int index, bool refresh,
                                 bool before)
{
    if (!record || index < 0 || index >= Count())
        return false;
    // The index names an existing neighbour, so the record lands at that index or just behind it.
    // With three records, index 2 and before false give position 3, the very end.
    const int position = std::min(before ? index : index + 1, Count());
    record->List = this;
    TargetIndex->Update(*record);
    Items.insert(Items.begin() + position, std::move(record));
    if (refresh) {
        SetModified();
        EngineMainWindowServices()->FillDownloadListView();
    }
    return true;
}

// Moves a record by unlinking it and inserting it beside the target. At least two records are
// required, so that one is left as a neighbour after the unlinking; InsertAt refuses an empty list
// and the record would then be destroyed.
bool TDownloadFileList::MoveByID(int id, int targetID, bool refresh, bool before)
{
    const int index = IndexOfID(id);
    if (index < 0 || Count() < 2)
        return false;
    std::unique_ptr<TDownloadFileData> record = Unlink(index);
    // The target is looked up only after the unlinking, because taking the record out shifts each
    // index behind it. An unknown target falls back to the first record.
    int target = IndexOfID(targetID);
    if (target < 0)
        target = 0;
    return InsertAt(std::move(record), target, refresh, before);
}

// Moves several records in the order of the ID text and refreshes the view once at the end. With
// firstBefore set, only the first is placed relative to the target and each later one follows the
// one moved before it. From 1 2 3 4 5, moving "4 5" behind 2 gives 1 2 4 5 3; with a fixed anchor
// it would give 1 2 5 4 3.
bool TDownloadFileList::MoveDownloads(const QString& ids, int targetID, bool firstBefore, bool before)
{
    bool anyMoved = false;
    int anchor = targetID;
    bool placeBefore = before;
    for (int id : ParseIDList(ids)) {
        if (id == anchor || !MoveByID(id, anchor, false, placeBefore))
            continue;
        anyMoved = true;
        for (int index = 0; index < Count(); ++index)
            Items[index]->ListPosition = index;
        if (firstBefore) {
            anchor = id;
            placeBefore = false;
        }
    }
    SetModified();
    EngineMainWindowServices()->FillDownloadListView();
    return anyMoved;
}

// Sends a record to the end where new downloads appear: before the first record when additions go
// on top, otherwise behind the last one. A record already there is left alone, without a refresh.
void TDownloadFileList::MoveToNewEnd(int id)
{
    const int index = IndexOfID(id);
    if (index < 0 || Count() < 2)
        return;
    const bool toTop = Options && Options->IAddItemToBegin;
    const int newEnd = toTop ? 0 : Count() - 1;
    if (index == newEnd)
        return;
    MoveByID(id, Items[newEnd]->ID, true, toTop);
}

// ---- counts ----

void TDownloadFileList::MarkCountsStale() const
{
    // The generation number lets FreeIdleEngines see that something changed since its last full
    // walk, even after the counters themselves have been brought up to date again.
    ++CounterGeneration;
    IndexedCount = -1;
    for (auto& counter : Counts)
        counter.Stale = true;
}

void TDownloadFileList::InvalidateCounters()
{
    MarkCountsStale();
}

void TDownloadFileList::CheckCountChanged(int count) const
{
    if (count != LastCount)
        MarkCountsStale();
    LastCount = count;
}

// A record taken out of Items behind the list's back still changes the number of records, which is
// noticed here before ActiveItems is read.
void TDownloadFileList::EnsureCounted() const
{
    CheckCountChanged(Count());
    // Testing one counter is enough, because MarkCountsStale and RecountAll set and clear the
    // flags of all counters together.
    if (Counts[cActive].Stale)
        RecountAll();
}

// Fills all counters and ActiveItems in one walk, so asking for several counts costs one pass.
// Recycle-bin records are left out.
void TDownloadFileList::RecountAll() const
{
    std::array<int, cCounterCount> values{};
    ActiveItems.clear();
    for (const auto& record : Items) {
        if (!record || InRecycleBin(*record))
            continue;
        const TDownloadState state = record->State;
        // A downloading record counts as active only while it has an engine, so the active count
        // can be lower than the steady in-progress count, which looks at the state alone.
        if (state == dsDownloading && record->Engine) {
            ++values[cActive];
            ActiveItems.push_back(record.get());
        }
        // Steady means downloading or waiting; the wider in-progress count adds the passing states
        // dsPausing and dsErroring. The bool results are added as 0 or 1.
        const bool steady = state == dsDownloading || state == dsWaiting;
        values[cInProgressSteady] += steady;
        values[cInProgress] += steady || state == dsPausing || state == dsErroring;
        values[cComplete] += state == dsComplete;
        values[cPaused] += state == dsPaused;
        values[cWaiting] += state == dsWaiting;
    }
    for (int counter = 0; counter < cCounterCount; ++counter)
        Counts[counter] = {false, values[counter]};
}

int TDownloadFileList::CachedCount(TCounter counter)
{
    EnsureCounted();
    return Counts[counter].Value;
}

int TDownloadFileList::GetActiveCount()
{
    return CachedCount(cActive);
}

int TDownloadFileList::GetInProgressCount(bool withoutTransient)
{
    return CachedCount(withoutTransient ? cInProgressSteady : cInProgress);
}

int TDownloadFileList::GetCompleteCount()
{
    return CachedCount(cComplete);
}

int TDownloadFileList::GetPausedCount()
{
    return CachedCount(cPaused);
}

int TDownloadFileList::GetWaitingCount()
{
    return CachedCount(cWaiting);
}

// Adds up one figure, chosen by member pointer, over ActiveItems instead of the whole list. The
// state is tested again because the figure of a record that stopped since the last recount must
// not be added.
qint64 TDownloadFileList::SumOverRunning(int TDownloadFileData::*figure) const
{
    EnsureCounted();
    qint64 total = 0;
    for (const TDownloadFileData* record : ActiveItems) {
        if (record->State == dsDownloading)
            total += record->*figure;
    }
    return total;
}

int TDownloadFileList::GetTotalSpeed() const
{
    return int(SumOverRunning(&TDownloadFileData::Speed));
}

qint64 TDownloadFileList::GetLimiterSpeed() const
{
    return SumOverRunning(&TDownloadFileData::LimiterSpeed);
}

// Downloads of unknown size are left out, as nothing can be said about what remains of them.
// GetTotalProgress uses the same condition, which keeps its two sums comparable.
qint64 TDownloadFileList::GetRemainingBytes() const
{
    qint64 remaining = 0;
    for (const auto& record : Items) {
        if (record && (record->State == dsDownloading || record->State == dsWaiting) && record->Size > 0)
            remaining += record->Size - record->DownloadedSize;
    }
    return remaining;
}

int TDownloadFileList::GetTotalProgress() const
{
    qint64 total = 0;
    for (const auto& record : Items) {
        if (record && (record->State == dsDownloading || record->State == dsWaiting) && record->Size > 0)
            total += record->Size;
    }
    // The result is the share still to be fetched, so it falls as downloads advance: 250 of 1000
    // bytes on disk gives 75. With no known size in progress the answer is 0, which also avoids a
    // division by zero.
    return total > 0 ? qRound(double(GetRemainingBytes()) / double(total) * 100.0) : 0;
}

namespace {

TDownloadSnapshot Snapshot(TDownloadFileData& record)
{
    return {record.GetDisplayName(), record.Size, record.DownloadedSize, record.ID};
}

} // namespace

bool TDownloadFileList::FillDownloadingInfo(TDownloadingFileInfoArray& info)
{
    GetActiveCount(); // brings ActiveItems up to date
    // The caller's Count is its requested limit; clamping it keeps a negative or too large number
    // from reaching past the slots.
    const int capacity = std::clamp(info.Count, 0, int(info.Slots.size()));
    int filled = 0;
    for (TDownloadFileData* record : ActiveItems) {
        if (filled >= capacity)
            break;
        if (record->State != dsDownloading)
            continue;
        info.Slots[filled++] = {Snapshot(*record), record->Speed, record->Sheduled};
    }
    return filled > 0;
}

// Lists newest records first, starting from the end where additions are put. Count goes in as the
// requested limit and comes back as the number of slots filled.
bool TDownloadFileList::FillPausedErrorQueueInfo(TPausedErrorQueueFileInfoArray& info)
{
    const int capacity = std::clamp(info.Count, 0, int(info.Slots.size()));
    const bool fromTop = Options && Options->IAddItemToBegin;
    int filled = 0;
    for (int step = 0; step < Count() && filled < capacity; ++step) {
        TDownloadFileData* record = At(fromTop ? step : Count() - 1 - step);
        if (!record || InRecycleBin(*record))
            continue;
        const TDownloadState state = record->State;
        if (state != dsPaused && state != dsDownloading && state != dsError && state != dsWaiting)
            continue;
        info.Slots[filled++] = {Snapshot(*record), state};
    }
    info.Count = filled;
    return filled > 0;
}

// Reads IDs separated by spaces and drops words that are not whole numbers: "12 x 7" gives 12 and
// 7. Order and repeats are kept, and MoveDownloads depends on the order.
std::vector<int> ParseIDList(const QString& ids)
{
    std::vector<int> result;
    for (const QString& word : ids.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = word.trimmed().toInt(&ok);
        if (ok)
            result.push_back(id);
    }
    return result;
}

// ---- walks ----

// Runs the action for every record; the failure of one record does not end the walk.
template <typename Action> void TDownloadFileList::ForEachRecord(Action action)
{
    // The walk goes by index and reads Count on each step, so an action that changes the list does
    // not leave a dangling iterator behind.
    for (int index = 0; index < Count(); ++index) {
        TDownloadFileData* record = At(index);
        if (!record)
            continue;
        try {
            action(*record);
        } catch (...) {
            ReportCaughtException(record->Log.get(), "a walk over the list");
        }
    }
}

namespace {

// Frees the engine once it says it can go. The hidden progress form is released only when there
// was no engine to begin with, so a record with both needs two calls.
void FreeIdleEngine(TDownloadFileData& record)
{
    if (record.Engine && record.Engine->CanFree())
        record.Engine.reset();
    else if (!record.Engine)
        record.FreeHiddenProgressForm();
}

} // namespace

void TDownloadFileList::FreeIdleEngines()
{
    // A list of 100 000 idle downloads would otherwise be walked every few seconds for nothing.
    if (!IdleHoldersNone || IdleHoldersGeneration != CounterGeneration) {
        // The generation is noted before the walk. If an action changes the counters meanwhile,
        // the stored number is already out of date and the next call walks again.
        const quint64 generation = CounterGeneration;
        bool held = false;
        // Counted before the freeing, so that a record whose freeing failed is walked again.
        ForEachRecord([&held](TDownloadFileData& record) {
            held = held || record.Engine || record.Attached().ProgressForm;
            FreeIdleEngine(record);
        });
        IdleHoldersNone = !held;
        IdleHoldersGeneration = generation;
    }
    // The download of the update window is handled apart from the walk over Items, so it is tended
    // even when that walk is skipped.
    if (TDownloadFileData* update = EngineMainWindowServices()->UpdateWindowDownload())
        FreeIdleEngine(*update);
    FreeRetiredEngines();
}

void TDownloadFileList::FreeClosedSockets()
{
    ForEachRecord([](TDownloadFileData& record) {
        if (record.Engine)
            record.Engine->FreeClosedSockets();
    });
}

void TDownloadFileList::ApplyLanguage()
{
    ForEachRecord([](TDownloadFileData& record) { record.ApplyLanguage(); });
}

void TDownloadFileList::ApplySkin()
{
    ForEachRecord([](TDownloadFileData& record) { record.ApplySkin(); });
}

// Goes through ActiveItems only, since records without a running engine have no table to write.
// One try block surrounds the loop, so the first failure ends this pass, unlike in ForEachRecord.
void TDownloadFileList::WriteReserveTables()
{
    GetActiveCount(); // brings ActiveItems up to date
    try {
        for (TDownloadFileData* record : ActiveItems) {
            if (record->State == dsDownloading && record->Engine)
                record->Engine->WriteReserveTable();
        }
    } catch (...) {
        ReportCaughtException(nullptr, "writing the reserve tables");
    }
}

void TDownloadFileList::ApplySiteSettings(TSitePasswordList* sites)
{
    if (!sites)
        return;
    GetActiveCount();
    for (TDownloadFileData* record : ActiveItems) {
        if (record->State != dsDownloading || !record->Engine)
            continue;
        // Each record has its own try block, so a failed lookup affects one download only; that
        // one falls back to a SiteMaxSections of 0. A site without an entry leaves the record as
        // it was.
        try {
            const TSitePassword* entry = sites->FindForURL(record->URL);
            if (!entry)
                continue;
            record->Engine->SettingsChanged();
            record->SiteMaxSections = entry->MaxSections;
        } catch (...) {
            ReportCaughtException(record->Log.get(), "applying the site settings");
            record->SiteMaxSections = 0;
        }
    }
}

void TDownloadFileList::CancelConnectionWait()
{
    ForEachRecord([](TDownloadFileData& record) {
        if (record.Engine)
            record.Engine->CancelConnectionWait();
    });
    QString paused;
    // Pausing comes after the engines have been told to stop waiting. The text that PauseAll fills
    // in is not needed here.
    PauseAll(false, false, paused);
}

void TDownloadFileList::ConnectionEstablished()
{
    ForEachRecord([](TDownloadFileData& record) {
        if (record.Engine)
            record.Engine->ConnectionEstablished();
    });
}

void TDownloadFileList::RotateProgressBanners()
{
    ForEachRecord([](TDownloadFileData& record) {
        if (record.ProgressWindow() && record.ProgressWindow()->IsVisible())
            record.ProgressWindow()->RotateBanner();
    });
}

void TDownloadFileList::RefreshProgressForms(bool skip)
{
    if (skip)
        return;
    ForEachRecord([](TDownloadFileData& record) {
        if (record.ProgressWindow() && record.ProgressWindow()->IsVisible())
            record.ProgressWindow()->PaintSections(false);
    });
}

// Clears one log if it is old or if the budget allows it. The log on display and empty logs are
// passed over without being counted. With a budget of 0, only logs whose newest line is over 12
// hours old, or has no valid time, are cleared.
void TDownloadFileList::ReleaseLogLines(TDownloadFileData& record, const TLogList* shownLog)
{
    TLogList* log = record.Log.Existing();
    if (!log || log == shownLog || log->Count() == 0)
        return;
    ++LogCounter;
    const QDateTime newest = log->Items.back().Time;
    const bool recent = newest.isValid() && newest.secsTo(QDateTime::currentDateTime()) <= 12 * 3600;
    if (LogBudget <= 0 && recent)
        return;
    if (LogBudget > 0)
        --LogBudget;
    log->Clear();
}

// Works in two passes. The first has no budget, so it clears old logs and counts those holding
// lines; the second clears recent logs from the top of the list until the budget is spent. With 8
// recent logs and the log tab hidden, the budget is 8 - 5 = 3, so the first three are cleared and
// five stay.
void TDownloadFileList::ReleaseHiddenLogs(const TLogList* shownLog)
{
    LogCounter = 0;
    LogBudget = 0;
    ForEachRecord([&](TDownloadFileData& record) { ReleaseLogLines(record, shownLog); });
    const bool tabVisible = EngineMainWindowServices()->IsLogTabVisible();
    const int kept = tabVisible ? 50 : 5;
    if (LogCounter <= kept)
        return;
    LogBudget = LogCounter - kept;
    LogCounter = 0;
    for (int index = 0; index < Count() && LogBudget > 0; ++index) {
        if (TDownloadFileData* record = At(index))
            ReleaseLogLines(*record, shownLog);
    }
}

// Collects each host once without regard to case, in the spelling met first, and sorts the result.
// The lowercase set keeps the duplicate check cheap on long lists.
void TDownloadFileList::GetSites(QStringList& sites) const
{
    sites.clear();
    QSet<QString> seen;
    for (const auto& record : Items) {
        if (!record || !record->HasLink())
            continue;
        const QString host = record->Link().Host;
        if (host.isEmpty())
            continue;
        if (!seen.contains(host.toLower())) {
            seen.insert(host.toLower());
            sites.append(host);
        }
    }
    sites.sort(Qt::CaseInsensitive);
}

// ---- adding ----

void TDownloadFileList::AddDownload(const TAddDownloadParameters& parameters)
{
    if (parameters.URL.trimmed().isEmpty())
        return;
    const int countBefore = Count();
    // Records keep their links without a login inside them.
    if (TDownloadFileData* existing = FindAddedURL(LinkWithoutLogin(parameters.URL), parameters.PostData))
        AddExisting(*existing, parameters);
    else
        AddNew(parameters);
    // The sound is tied to growth of the list, so a link that only restarted or updated a known
    // download stays silent.
    if (Count() > countBefore)
        EngineMainWindowServices()->QueueSound(0);
}

// Inside a batch the index of the clash checks, synced once for the batch and kept by the list's own
// additions, answers for the addresses too: a batch of many links costs no walk over the list per link.
TDownloadFileData* TDownloadFileList::FindAddedURL(const QString& url, const QString& postData)
{
    if (BatchDepth == 0)
        return FindByURL(url, postData);
    SyncTargetIndex(nullptr);
    // Records keep their links without a login inside them.
    const QString link = LinkWithoutLogin(url);
    for (const auto& [index, x] : TargetIndex->WithURL(*this, link))
        if (x->PostData == postData && !InRecycleBin(*x))
            return x;
    return nullptr;
}

namespace {

// Now as DateTimeToDays gives it, without its two local-time conversions, each of which reads the time
// zone file again.
double NowInDays()
{
    // Computed once, on the first call. The result counts days from that moment with the time of
    // day as a fraction, so 36 hours after it is 1.5.
    static const qint64 epoch = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).toMSecsSinceEpoch();
    return (QDateTime::currentMSecsSinceEpoch() - epoch) / 86400000.0;
}

// Without withCookies the record's own cookies are handed back to it, so an update of a known
// download does not replace them with those of the new request.
void ApplyAll(TDownloadFileData& record, const TAddDownloadParameters& p, bool withCookies)
{
    record.ApplyProperties(p.URL, p.SaveDir, p.Description, p.SaveAs, p.UseLogin, p.User, p.Password,
                           p.MaxSections, p.CategoryID, p.Referer, p.MirrorText, p.Priority, p.ProxyID,
                           p.FTPSSLType, withCookies ? p.ExtraCookies : record.ExtraCookies, p.PortalMark);
}

} // namespace

// Chooses by state: a stopped download, or a complete one whose file is gone, is queued again; a
// running one is paused if the request asks for that; a complete one leads to a question.
// DuplicateAnswer carries the reply through a batch and is reset on its last link.
void TDownloadFileList::AddExisting(TDownloadFileData& existing, const TAddDownloadParameters& p)
{
    // The ID is kept because the reference may no longer be valid after a dialog; the record is
    // looked up again by it before its window is shown.
    const int id = existing.ID;
    bool started = false;
    const bool complete = existing.State == dsComplete;
    if ((!complete && p.UpdateExisting) || p.Description.contains("Kelvane"))
        ApplyAll(existing, p, false);
    const bool fileMissing = complete && !QFile::exists(existing.TargetPath);
    const bool stopped = existing.State == dsPaused || existing.State == dsError;
    if ((stopped || fileMissing) && !p.AddPaused) {
        existing.Enqueue();
        started = true;
    } else if (existing.State == dsDownloading && p.AddPaused) {
        existing.Pause();
        started = true;
    } else if (existing.State != dsComplete) {
        // Waiting and other unfinished records are left to go on as they are; only one that is
        // really downloading counts as started.
        started = existing.State == dsDownloading;
    } else {
        const int answer = AskAboutComplete(existing, p);
        if (answer == 6 || answer == 7) {
            RedownloadExisting(existing, p, answer);
            started = true;
        } else {
            started = existing.State == dsDownloading;
        }
    }
    // The questions above may have let other work change the list: look the record up again.
    TDownloadFileData* again = FindByID(id);
    if (again && !p.AddPaused && started && Options && Options->IShowProgressWindowOnBegin)
        again->ShowProgressForm(false);
    if (p.EndOfBatch)
        DuplicateAnswer = 0;
}

// The REPLACE / RENAME question for a link whose download is complete; answers 6, 7 or 2 (leave it).
int TDownloadFileList::AskAboutComplete(TDownloadFileData& existing, const TAddDownloadParameters& p)
{
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    if (!p.AddPaused && mainWindow->IsNewVersionSetupURL(existing.URL))
        return 6;
    int answer = 6;
    if (!p.AddPaused && DuplicateAnswer != 2) {
        // A reply given earlier in the batch is used again, so the user is asked once and not for
        // each link.
        if (DuplicateAnswer == 6 || DuplicateAnswer == 7)
            return DuplicateAnswer;
        answer = mainWindow->ShowMessageDialog({.Kind = mkQuestion,
                                                .Title = InterfaceText(3, 13054),
                                                .Text = InterfaceText(7, 20114),
                                                .Seconds = 90,
                                                .Buttons = "REPLACE RENAME CANCEL",
                                                .DefaultButton = "REPLACE",
                                                .YesCaption = InterfaceText(3, 13095),
                                                .RenameCaption = InterfaceText(3, 13096)});
        if (answer == 6 || answer == 7)
            return answer;
    }
    if (p.AddPaused && DuplicateAnswer != 2 &&
        mainWindow->ShowMessageDialog({.Kind = mkQuestion,
                                       .Title = InterfaceText(3, 13054),
                                       .Text = InterfaceText(7, 20115),
                                       .Seconds = 30,
                                       .Buttons = "YES NO",
                                       .DefaultButton = "YES"}) == 6)
        return 6;
    // Cancelling is remembered only while more links of the batch follow; on the last link there
    // is nothing left to apply it to.
    if (!p.EndOfBatch && DuplicateAnswer == 0 && answer == 2)
        DuplicateAnswer = 2;
    return 2;
}

// Resets a known download so that it is fetched again, either over the old file (6) or under a new
// name (7). The answer is stored for the rest of the batch unless this is its last link.
void TDownloadFileList::RedownloadExisting(TDownloadFileData& existing, const TAddDownloadParameters& p,
                                           int answer)
{
    if (DuplicateAnswer == 6 || DuplicateAnswer == 7)
        answer = DuplicateAnswer;
    else if (!p.EndOfBatch)
        DuplicateAnswer = answer;
    ApplyAll(existing, p, true);
    // The engine is retired before the part files are deleted, so that the download no longer has
    // it attached when its files go.
    existing.RetireEngine();
    if (!existing.TargetPath.isEmpty())
        DeletePartFiles(existing.TargetPath);
    if (p.AddPaused) {
        existing.SetState(dsPaused, ssReceiving);
        return;
    }
    if (answer == 6) {
        existing.MarkNewOnData = true;
        // The old path is saved here because TargetPath is cleared below. When replacing, the old
        // file is not deleted at this point; the record only notes its path as pending.
        existing.PendingFileName = existing.TargetPath;
    } else {
        existing.MarkAsNew();
        existing.Size = 0;
        existing.DownloadTime = 0;
        existing.CheckSameFile = false;
    }
    existing.TargetPath.clear();
    // Called after the path is cleared, so that it sees the record without its former target and
    // before the download is queued.
    TargetChanged(existing);
    existing.Enqueue();
}

// Builds a record from the request without putting it into the list. It takes NextID but does not
// advance it; AddNew does so after success, and a failed creation uses up no number.
std::unique_ptr<TDownloadFileData> TDownloadFileList::CreateRecord(const TAddDownloadParameters& p)
{
    auto record = std::make_unique<TDownloadFileData>(Count(), TLogCallback(), false, Options, this);
    record->ID = NextID;
    record->Comment = p.Description;
    record->SaveDir = p.SaveDir.isEmpty() ? QString() : IncludeBackslash(p.SaveDir);
    record->SaveAs = p.SaveAs;
    record->Referer = p.Referer;
    record->UseLogin = p.UseLogin ? 999999 : 0;
    record->User = p.User;
    record->Password = p.Password;
    record->MaxSections = p.MaxSections;
    record->SetURL(p.URL);
    // This check must follow SetURL, which supplies the link. A link that yields no display name
    // gets a fixed one, so the download still has a name to show and save under.
    if (record->GetDisplayName().isEmpty() && record->HasLink())
        record->URLFileName = "noname.htm";
    record->Date = NowInDays();
    record->DownloadTime = 0;
    record->Sheduled = p.Sheduled;
    record->Priority = p.Priority;
    record->PostData = p.PostData;
    record->ExtraCookies = p.ExtraCookies;
    record->ZipContentsMode = p.ZipContents ? 2 : 1;
    // The size is probed only if the option is on and the link does not come from a whole-folder
    // request. StartAsProbe is set only for downloads added as paused.
    if (Options && Options->UseAutoGetSize && !p.AllFromFolder) {
        record->SizeProbe.Probe = true;
        record->SizeProbe.StartAsProbe = p.AddPaused;
    }
    record->ImgSrcForID = p.ImgSrcForID;
    record->ProxyID = p.ProxyID;
    record->FTPSSLType = p.FTPSSLType;
    record->stodt = p.PortalMark;
    if (!p.MirrorText.isEmpty()) {
        record->Mirrors = std::make_unique<TMirrors>();
        record->Mirrors->SetText(p.MirrorText, false);
    }
    record->AllFromFolder = p.AllFromFolder;
    record->SetNode(p.CategoryID);
    return record;
}

// Puts the record at the end chosen by the options. It leaves the counters alone, so the caller
// must invalidate them, as AddNew does straight afterwards.
void TDownloadFileList::InsertNew(std::unique_ptr<TDownloadFileData> record)
{
    const bool toTop = Options && Options->IAddItemToBegin;
    const int index = toTop ? 0 : Count();
    record->ListPosition = index;
    TargetIndex->Update(*record);
    Items.insert(Items.begin() + index, std::move(record));
}

void TDownloadFileList::AddNew(const TAddDownloadParameters& p)
{
    // Reset before the record is created, so that a failure on the last link of a batch does not
    // carry the remembered answer into the next one.
    if (p.EndOfBatch)
        DuplicateAnswer = 0;
    std::unique_ptr<TDownloadFileData> record;
    try {
        record = CreateRecord(p);
    } catch (...) {
        ReportCaughtException(nullptr, "adding a download");
        return;
    }
    ++NextID;
    // The raw pointer stays good after the record is moved into Items, since only ownership moves
    // and not the object.
    TDownloadFileData* added = record.get();
    const QString target = added->TargetPath.isEmpty() ? added->GetTargetPath() : added->TargetPath;
    // Checked before the insertion, so the new record cannot be found as a rival for its own
    // target. With automatic renaming a clash is settled by a unique name; otherwise the record is
    // added paused and handled at the end.
    bool clash = FindTargetUser(added->GetDisplayName(), nullptr, target, false) >= 0;
    if (clash && Options && Options->UseAutoRenameFile) {
        added->SaveAs = TDownloadFileData::MakeUniqueFileName(*added);
        clash = false;
    }
    added->State = clash || p.AddPaused ? dsPaused : dsWaiting;
    InsertNew(std::move(record));
    InvalidateCounters();
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    // The queue is started on the last link of a batch only, and not while a hold keeps the gate
    // below 1.
    if (!clash && QueueGate == 1 && p.EndOfBatch)
        StartNext(false);
    if (p.EndOfBatch && BatchDepth > 0) {
        // Refilling the view for every link of a long batch would walk the list once per link.
        BatchViewSelectID = added->ID;
        SetModified();
    } else if (p.EndOfBatch) {
        mainWindow->FillDownloadListView();
        mainWindow->SelectDownloadListItem(added->ID);
        SetModified();
    }
    // The ID is copied first, so that nothing has to read the record after HandleTargetClash has
    // dealt with it.
    const int id = added->ID;
    if (clash)
        added->HandleTargetClash(!p.AddPaused);
    mainWindow->BroadcastPluginEvent("kv_download_added", QString::number(id));
}

// ---- sorting ----

namespace {

// Turns a state into its place in the sort order. The table is indexed by the numeric value of the
// state, so it must change along with the enumeration. An unknown value sorts behind the others.
int StateRank(TDownloadState state)
{
    static const int ranks[DownloadStateCount] = {3, 4, 0, 6, 1, 2, 5};
    return int(state) < DownloadStateCount ? ranks[int(state)] : DownloadStateCount;
}

// Maps the stored priority to its sort place: 2 comes first, then 3, 0 and 1. Values from 4
// upwards share the last place.
int PriorityRank(quint8 priority)
{
    static const int ranks[4] = {2, 3, 0, 1};
    return priority < 4 ? ranks[priority] : 4;
}

// The part from the last dot on, dot included: "a.tar.gz" gives ".gz". A name without a dot gives
// an empty text, so such names sort together.
QString Extension(const QString& name)
{
    const int dot = name.lastIndexOf('.');
    return dot >= 0 ? name.mid(dot) : QString();
}

// One record's sort key, computed once before the sort: the primary value (a number or a collation key
// of a text) and whether equal primaries fall back to ascending IDs.
struct TSortEntry {
    std::unique_ptr<TDownloadFileData> Record;
    int Group = 0;
    double Number = 0;
    std::optional<QCollatorSortKey> Text;
    bool TieByID = true;
};

// Compares the group first, then text or number, then the ID where ties are to be broken. An entry
// left at 0 counts as equal, and the stable sort keeps such records in their present order.
int CompareEntries(const TSortEntry& a, const TSortEntry& b)
{
    if (a.Group != b.Group)
        return a.Group < b.Group ? -1 : 1;
    int result = 0;
    if (a.Text && b.Text)
        result = a.Text->compare(*b.Text);
    else if (a.Number != b.Number)
        result = a.Number < b.Number ? -1 : 1;
    if (result == 0 && a.TieByID && a.Record->ID != b.Record->ID)
        result = a.Record->ID < b.Record->ID ? -1 : 1;
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The absolute sort key selects the column. An unknown key sets no value and turns off the ID tie,
// so the sort leaves the order unchanged.
void FillEntry(TSortEntry& entry, int key, const QCollator& collator)
{
    TDownloadFileData& r = *entry.Record;
    // Folded first: not every collation backend honours case-insensitivity itself.
    auto text = [&](const QString& value) { entry.Text = collator.sortKey(value.toCaseFolded()); };
    switch (key) {
    case 1:
        text(r.GetDisplayName());
        break;
    case 2:
        // Within a state, downloads of known size go by their rounded percentage (equal percentages keep
        // their order); those of unknown size come first, by ID, so the order is total.
        entry.Group = StateRank(r.State) * 2 + (r.Size > 0 ? 1 : 0);
        entry.Number = r.Size > 0 ? qRound(double(r.DownloadedSize) / double(r.Size) * 100.0) : 0;
        entry.TieByID = r.Size <= 0;
        break;
    case 3:
        entry.Number = double(r.Size);
        break;
    case 4:
        entry.Number = double(r.DownloadedSize);
        entry.TieByID = false;
        break;
    case 5:
        entry.Number = r.TimeLeft;
        break;
    case 6:
        entry.Number = r.Speed;
        entry.TieByID = false;
        break;
    case 7:
        entry.Number = r.DownloadTime;
        entry.TieByID = false;
        break;
    case 8:
        entry.Number = r.Date;
        break;
    case 9:
        text(r.URL);
        entry.TieByID = false;
        break;
    case 10:
        text(r.SaveDir);
        break;
    case 11:
        text(r.Comment);
        break;
    case 12:
        text(Extension(r.GetDisplayName()));
        break;
    case 13:
        entry.Number = PriorityRank(r.Priority);
        break;
    default:
        entry.TieByID = false;
        break;
    }
}

} // namespace

// Moves the records into entries with ready-made keys, sorts those and moves the records back.
// Texts are thus turned into collation keys once per record and not once per comparison. Empty
// slots are dropped on the way.
void TDownloadFileList::Sort()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int key = std::abs(SortKey);
    const bool descending = SortKey < 0;
    std::vector<TSortEntry> entries;
    entries.reserve(Items.size());
    for (auto& record : Items) {
        if (!record)
            continue;
        entries.emplace_back();
        entries.back().Record = std::move(record);
        FillEntry(entries.back(), key, collator);
    }
    // Descending order reverses the whole comparison, including groups and ID ties. Equal entries
    // keep their relative order in both directions because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [descending](const TSortEntry& a, const TSortEntry& b) {
        const int result = CompareEntries(a, b);
        return descending ? result > 0 : result < 0;
    });
    Items.clear();
    for (auto& entry : entries) {
        entry.Record->ListPosition = int(Items.size());
        Items.push_back(std::move(entry.Record));
    }
    // Positions have changed, so the search hint is dropped. ActiveItems needs no reset: its
    // pointers still refer to the same objects.
    LastFoundIndex = -1;
    SetModified();
    EngineMainWindowServices()->FillDownloadListView();
}

void TDownloadFileList::ApplySortKey(int key)
{
    SortKey = key;
    Sort();
}

// Keys start at 1 because the sign carries the direction and 0 has none. Choosing column 7 sets
// key 8, choosing it again gives -8, and a third time 8; another column starts ascending.
void TDownloadFileList::SortByColumn(int column)
{
    const int key = column + 1;
    ApplySortKey(std::abs(SortKey) == key ? -SortKey : key);
}

void TDownloadFileList::SortByDateAdded(bool descending)
{
    // Uses the same key as the date column in FillEntry, so a later SortByColumn on that column
    // reverses this order instead of starting afresh.
    ApplySortKey(descending ? -8 : 8);
}

void TDownloadFileList::SortByExtension(bool descending)
{
    ApplySortKey(descending ? -12 : 12);
}

void TDownloadFileList::SortByPriority(bool descending)
{
    ApplySortKey(descending ? -13 : 13);
}
