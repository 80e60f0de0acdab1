// The download list's operations on selections of downloads and the ID texts it produces.
#include <QFile>
#include <QSet>
#include <utility>

#include "core/ExtFunc.h"
#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {

// Being in the recycle bin is decided by NodeID alone: the record stays in Items and keeps its
// State, so a walk that picks records by state has to test for the bin separately.
bool InBin(const TDownloadFileData& record)
{
    return record.NodeID == kRecycleBinNodeID;
}

// A download in dsPausing does not count as in progress, so PauseByIDs and DeleteDownloads do not
// pause it a second time.
bool InProgress(const TDownloadFileData& record)
{
    return record.State == dsDownloading || record.State == dsWaiting;
}

// The IDs of a selection text, read from the front; a word that is not a number ends the text there.
QList<int> ReadIDs(const QString& ids)
{
    QList<int> result;
    // Blanks are skipped, so a trailing one does no harm. "12 7 x 30" yields 12 and 7; a number
    // too large for an int fails toInt and ends the text in the same way. Duplicates are kept.
    for (const QString& word : ids.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = word.toInt(&ok);
        if (!ok)
            break;
        result.append(id);
    }
    return result;
}

// A record of a selection as it was found; Get() answers it only while it still lives in the list under
// its ID, so that a question during the walk (which lets anything happen) never leaves a stale pointer.
class TPick {
public:
    // The record must not be null. Its ID is copied now, so that a later change of ID can be
    // noticed.
    TPick(TDownloadFileData* record, const TDownloadFileList* list)
        : Life(record->LifeToken()), Record(record), List(list), ID(record->ID)
    {
    }
    TDownloadFileData* Get() const
    {
        // Life has to be tested first, because reading Record->List from a freed record would be
        // undefined. The List test then covers a record that is still alive but was taken out of
        // the list.
        return !Life.expired() && Record->List == List && Record->ID == ID ? Record : nullptr;
    }

private:
    std::weak_ptr<const int> Life;
    TDownloadFileData* Record;
    const TDownloadFileList* List;
    int ID;
};

// The live records of a selection, looked up through the list's index of IDs.
std::vector<TPick> Pick(const TDownloadFileList& list, const QString& ids)
{
    const QList<int> wanted = ReadIDs(ids);
    std::vector<TPick> picks;
    picks.reserve(wanted.size());
    // An ID that stands twice in the text gives two picks, so the loops below must cope with a
    // record whose state an earlier round has already changed.
    for (int id : wanted)
        if (TDownloadFileData* record = list.FindByID(id))
            picks.emplace_back(record, &list);
    return picks;
}

// Queues a stopped download: through its engine when it has one.
void Queue(TDownloadFileData& record)
{
    if (record.Engine)
        record.Engine->SetState(dsWaiting);
    else
        record.SetState(dsWaiting);
}

QString IDText(const std::vector<int>& ids)
{
    QString text;
    for (int id : ids)
        text += QString::number(id) + ' ';
    return text;
}

void DeleteIfExists(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

// The files of an unfinished download: its ZIP state, its part file and the section table's reserve.
// Unless forGood the part file, what was received so far, goes to the trash.
void DeletePartFiles(TDownloadFileData& record, bool forGood = true)
{
    // The target must not be empty, which both callers check first: otherwise the names would be
    // bare suffixes such as ".DAT", looked up in the working directory.
    const QString target = record.TargetPath;
    DeleteIfExists(target + ".DAT");
    // A missing part file also takes the first branch, where DeleteIfExists does nothing, so
    // DeleteToRecycleBin is called just for a file that was there a moment before.
    if (forGood || !QFile::exists(target + ".KVF"))
        DeleteIfExists(target + ".KVF");
    else
        DeleteToRecycleBin(target + ".KVF");
    DeleteIfExists(target + ".KVFr");
}

// A finished file and its description file go to the trash, or with forGood are deleted.
void DiscardFinishedFile(const QString& path, bool forGood)
{
    // Each of the two files is tested for itself, so a description file is still discarded when
    // the finished file has already gone.
    for (const QString& file : {path, path + ".txt"}) {
        if (!QFile::exists(file))
            continue;
        if (forGood)
            QFile::remove(file);
        else
            DeleteToRecycleBin(file);
    }
}

} // namespace

TListBatch::TListBatch(TDownloadFileList& list) : Life(list.LifeToken), List(&list)
{
    ++List->BatchDepth;
}

TListBatch::~TListBatch()
{
    // Life is tested before List is touched, since the list may have been destroyed meanwhile.
    // With two nested batches the inner end lowers the depth from 2 to 1 and returns; the outer
    // one reaches 0 and does the gathered work.
    if (Life.expired() || --List->BatchDepth > 0)
        return;
    List->BatchIndexSynced = false;
    List->InvalidateCounters();
    // Each flag is cleared before its call, and the depth is already 0 here, so the calls below
    // act at once instead of being put off again.
    if (std::exchange(List->BatchModified, false))
        List->SetModified();
    if (std::exchange(List->BatchQueueRun, false))
        List->StartNext(false);
    if (const int id = std::exchange(List->BatchViewSelectID, 0)) {
        // The view is filled before the selection, so that a download added during the batch has
        // its row by then.
        EngineMainWindowServices()->FillDownloadListView();
        EngineMainWindowServices()->SelectDownloadListItem(id);
    }
}

// The answer holds plain pointers, good only until a record leaves the list. Loops that may open a
// question keep the TPicks and call Get() again instead.
std::vector<TDownloadFileData*> TDownloadFileList::SelectedRecords(const QString& ids) const
{
    std::vector<TDownloadFileData*> records;
    for (const TPick& pick : Pick(*this, ids))
        if (TDownloadFileData* record = pick.Get())
            records.push_back(record);
    return records;
}

// ---- queue and start ----

void TDownloadFileList::StartDownloads(const QString& ids, bool startNow, bool sizeCheckOnly)
{
    bool waitForPausing = false;
    {
        TListBatch batch(*this);
        for (const TPick& pick : Pick(*this, ids)) {
            TDownloadFileData* record = pick.Get();
            if (!record)
                continue;
            const TDownloadState state = record->State;
            // A waiting download counts as startable only for a size check, which turns it into a
            // probe; without one it is already queued and just startNow can affect it.
            const bool startable = state == dsPaused || state == dsError || state == dsPausing ||
                                   (state == dsWaiting && sizeCheckOnly);
            if (!InBin(*record) && startable) {
                if (sizeCheckOnly) {
                    // The record is only marked here and keeps its State; nothing is queued for
                    // it.
                    record->SizeProbe.Probe = true;
                    // ResolveTargetClash may ask the user, and the download can leave the list
                    // meanwhile, so the record is fetched again before use. When it answers true
                    // the download is left as it is.
                    record->SizeProbe.StartAsProbe = true;
                } else if (!record->ResolveTargetClash(true, false) && (record = pick.Get())) {
                    // The state read at the top of the round is used, because Queue changes the
                    // record's own.
                    waitForPausing = waitForPausing || state == dsPausing;
                    Queue(*record);
                }
                continue;
            }
            // startNow matters only for a download that was already waiting. A paused or failed
            // one was queued above and left the round there, so it starts when the queue lets it.
            if (startNow && state == dsWaiting && !record->ResolveTargetClash(true, false) &&
                (record = pick.Get()))
                record->StartNow();
        }
        // The batch is still open here, so this request is gathered with those of the single
        // changes into one queue run at the closing brace.
        StartNext(false);
    }
    // Set after the inner scope, and so after the batch's queue run, when at least one download
    // was still pausing as it was queued.
    if (waitForPausing)
        ProbePending = true;
}

void TDownloadFileList::DownloadAgain(const QString& ids, bool keepOldFile)
{
    TListBatch batch(*this);
    for (const TPick& pick : Pick(*this, ids)) {
        TDownloadFileData* record = pick.Get();
        if (!record || record->State != dsComplete)
            continue;
        // The old engine goes first, before the fields it worked with are reset.
        record->RetireEngine();
        if (keepOldFile) {
            // The old path has to be saved before TargetPath is cleared below, or the name of the
            // kept file would be lost.
            record->PendingFileName = record->TargetPath;
        } else {
            record->Size = 0;
            record->DownloadTime = 0;
            record->CheckSameFile = false;
        }
        record->TargetPath.clear();
        // The target index is told before the download is queued, so that clash checks no longer
        // find the old path under this record.
        TargetChanged(*record);
        record->Enqueue();
    }
}

// ---- pause ----

// The queue stays suspended while the selection stops, so that no download starts in the place of one
// being stopped; the last pause lets it run once.
void TDownloadFileList::PauseByIDs(const QString& ids)
{
    TListBatch batch(*this);
    QueueSuspended = true;
    const QList<int> wanted = ReadIDs(ids);
    const std::vector<TPick> picks = Pick(*this, ids);
    for (const TPick& pick : picks) {
        TDownloadFileData* record = pick.Get();
        if (!record || !InProgress(*record))
            continue;
        if (record->ID == wanted.last())
            QueueSuspended = false;
        record->Pause(false);
    }
}

// ---- schedule and priority ----

void TDownloadFileList::SetPriorityByIDs(const QString& ids, quint8 priority)
{
    for (TDownloadFileData* record : SelectedRecords(ids)) {
        record->Priority = priority;
        record->RefreshRow();
    }
    SetModified();
    // The queue goes by priority, so it runs once after all records have their new value, not
    // between them.
    StartNext(false);
}

// ---- group edit ----

namespace {

// The values a group edit shows; a value that differs between the downloads takes its mixed marker.
struct TGroupValues {
    int NodeID = 1;
    int UseLogin = 0;
    int MaxSections = 0;
    QString SaveDir, Comment, User, Password, Referer;
    quint8 Priority = 2;
    int ProxyID = -10;
    quint8 FTPSSLType = 0;
    int stodt = -1;

    // The first download supplies the starting values. Merging it with itself afterwards changes
    // nothing, so the caller can walk the whole selection.
    explicit TGroupValues(const TDownloadFileData& first)
        : NodeID(first.NodeID), UseLogin(first.UseLogin), MaxSections(first.MaxSections),
          SaveDir(first.SaveDir), Comment(first.Comment), User(first.User), Password(first.Password),
          Referer(first.Referer), Priority(first.Priority), ProxyID(first.ProxyID),
          FTPSSLType(first.FTPSSLType), stodt(first.stodt == 1 ? 0 : first.stodt)
    {
    }
    // `value` may be a record's compact text where `common` is a QString.
    template <typename T, typename V> static void Mix(T& common, const V& value, const T& mixed)
    {
        // Once set, the marker stays. For MaxSections 4, 8, 4 the second value turns 4 into 0, and
        // the third differs from 0 and sets 0 again.
        if (common != value)
            common = mixed;
    }
    void Merge(const TDownloadFileData& r)
    {
        Mix(NodeID, r.NodeID, 1);
        Mix(UseLogin, r.UseLogin, 0);
        Mix(MaxSections, r.MaxSections, 0);
        Mix(SaveDir, r.SaveDir, QString());
        Mix(Comment, r.Comment, QString());
        Mix(User, r.User, QString());
        Mix(Password, r.Password, QString());
        Mix(Referer, r.Referer, QString());
        Mix(Priority, r.Priority, quint8(2));
        Mix(ProxyID, r.ProxyID, -10);
        Mix(FTPSSLType, r.FTPSSLType, quint8(0));
        if (r.stodt != 1)
            Mix(stodt, r.stodt, -1);
    }
};

// When comments differ, `common` is empty. A box left empty then equals it and each download keeps
// its own comment, while typed text differs and goes to all of them.
template <typename T, typename C> void TakeIfChanged(T& target, const T& edited, const C& common)
{
    if (edited != common)
        target = edited;
}

// Only what the user changed away from the shared value reaches a download.
void ApplyGroupEdit(TDownloadFileData& r, const TDownloadFileData& edited, const TGroupValues& common)
{
    if (edited.NodeID != common.NodeID)
        r.SetNode(edited.NodeID);
    // Switching the login on stores 999999. Switching it off resets only records holding exactly
    // that value: 999999 becomes 0, but a record with 5 keeps its 5.
    if (edited.UseLogin != common.UseLogin && (edited.UseLogin > 0 || r.UseLogin == 999999))
        r.UseLogin = edited.UseLogin > 0 ? 999999 : 0;
    TakeIfChanged(r.MaxSections, edited.MaxSections, common.MaxSections);
    TakeIfChanged(r.SaveDir, edited.SaveDir, common.SaveDir);
    TakeIfChanged(r.Comment, edited.Comment, common.Comment);
    TakeIfChanged(r.User, edited.User, common.User);
    TakeIfChanged(r.Password, edited.Password, common.Password);
    TakeIfChanged(r.Referer, edited.Referer, common.Referer);
    TakeIfChanged(r.Priority, edited.Priority, common.Priority);
    // The mixed marker is never written into a record: with a shared ProxyID of 3 and an edited
    // value of -10, each download keeps 3. The two tests below do the same for their fields.
    if (edited.ProxyID != -10)
        TakeIfChanged(r.ProxyID, edited.ProxyID, common.ProxyID);
    if (edited.FTPSSLType != 0)
        TakeIfChanged(r.FTPSSLType, edited.FTPSSLType, common.FTPSSLType);
    if (edited.stodt != -1)
        TakeIfChanged(r.stodt, edited.stodt, common.stodt);
}

} // namespace

void TDownloadFileList::EditGroupProperties(const QString& ids)
{
    std::vector<TDownloadFileData*> records = SelectedRecords(ids);
    // The first record supplies the starting values below, so an empty selection has to end here.
    if (records.empty())
        return;
    TGroupValues common(*records.front());
    for (const TDownloadFileData* record : records)
        common.Merge(*record);
    // The temporary record stays outside the list: nothing of the list sees it.
    TDownloadFileData edited(0, TLogCallback(), true, Options, nullptr);
    edited.ApplyProperties(GroupPropertiesURL, common.SaveDir, common.Comment, QString(), common.UseLogin > 0,
                           common.User, common.Password, common.MaxSections, common.NodeID, common.Referer,
                           QString(), common.Priority, common.ProxyID, common.FTPSSLType, QString(),
                           common.stodt);
    edited.Referer = common.Referer;
    // ApplyProperties was given the login only as yes or no. The number is put back so that an
    // untouched window compares equal to `common` and changes nothing.
    edited.UseLogin = common.UseLogin;
    if (edited.ShowPropertiesDialog() != 1)
        return;
    // The window was open a while: the downloads are looked up again.
    for (TDownloadFileData* record : SelectedRecords(ids))
        ApplyGroupEdit(*record, edited, common);
    SetModified();
    EngineMainWindowServices()->FillDownloadListView();
}

// ---- recycle bin ----

bool TDownloadFileList::DeleteDownloads(const QString& ids, bool completeOnly, bool deleteFiles, bool forGood)
{
    bool anyMoved = false;
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    {
        TListBatch batch(*this);
        for (const TPick& pick : Pick(*this, ids)) {
            TDownloadFileData* record = pick.Get();
            if (!record || (completeOnly && record->State != dsComplete))
                continue;
            // A running or waiting download is stopped before it is moved, and the record is then
            // fetched again in case it left the list during the pause.
            if (InProgress(*record))
                record->Pause(false);
            if (!(record = pick.Get()))
                continue;
            record->SetNode(kRecycleBinNodeID);
            anyMoved = true;
            mainWindow->BroadcastPluginEvent("kv_download_deleted", QString::number(record->ID));
            record->CloseProgressForm();
            if (!deleteFiles || !(record = pick.Get()))
                continue;
            if (record->State == dsComplete) {
                DiscardFinishedFile(record->TargetPath, forGood);
            } else if (!record->TargetPath.isEmpty()) {
                // A pausing engine could still flush into the part file: it lets go of it first.
                record->RetireEngine();
                // With its engine retired, a download must not stay in a state such as dsPausing
                // that nothing would bring to an end.
                if (record->State != dsPaused && record->State != dsError)
                    record->SetState(dsPaused);
                DeletePartFiles(*record, forGood);
            }
        }
        SetModified();
    }
    // The batch has ended by now, so the view is filled once, from the final state of the whole
    // selection.
    mainWindow->FillDownloadListView();
    StartNext(false);
    return anyMoved;
}

// The earlier category is not remembered: each restored download goes to node 1. The counts leave
// out the bin, so they are made stale afterwards.
void TDownloadFileList::RestoreDeleted(const QString& ids)
{
    for (TDownloadFileData* record : SelectedRecords(ids))
        if (InBin(*record))
            record->SetNode(1);
    SetModified();
    InvalidateCounters();
    EngineMainWindowServices()->FillDownloadListView();
}

void TDownloadFileList::PurgeDeleted(bool noSave)
{
    // Part files are named after the target, so a binned download may share them with one outside
    // the bin. Lower-casing makes paths that differ only in case match, and the files of such a
    // target are kept.
    QSet<QString> liveTargets;
    for (const auto& item : Items)
        if (!InBin(*item) && !item->TargetPath.isEmpty())
            liveTargets.insert(item->TargetPath.toLower());
    // The walk runs backwards because TakeAt moves up the records behind the index: after taking
    // out index 3, indexes 2 to 0 still name the same records.
    for (int index = Count() - 1; index >= 0; --index) {
        if (!InBin(*Items[index]))
            continue;
        // The list gives up ownership here, and the record is freed at the end of the round, once
        // its part files are dealt with.
        std::unique_ptr<TDownloadFileData> record = TakeAt(index);
        if (record && !record->TargetPath.isEmpty() && !liveTargets.contains(record->TargetPath.toLower()))
            DeletePartFiles(*record);
    }
    if (noSave)
        return;
    Save();
    EngineMainWindowServices()->FillDownloadListView();
}

// Moves finished downloads into the bin unless their node is an auto-update node. Without a node
// list no node can be exempt, so every finished download outside the bin is moved.
void TDownloadFileList::MoveOrphansToDeleted(bool noSave)
{
    const TMyNodeList* nodes = MyNodeList();
    for (const auto& item : Items)
        if (item->State == dsComplete && !InBin(*item) && !(nodes && nodes->IsAutoUpdateNode(item->NodeID)))
            item->SetNode(kRecycleBinNodeID);
    if (noSave)
        return;
    Save();
    InvalidateCounters();
    EngineMainWindowServices()->FillDownloadListView();
}

// ---- read marks ----

void TDownloadFileList::MarkReadByIDs(const QString& ids)
{
    for (TDownloadFileData* record : SelectedRecords(ids))
        if (record->State == dsComplete)
            record->MarkRead(-1);
}

void TDownloadFileList::MarkUnreadByIDs(const QString& ids)
{
    for (TDownloadFileData* record : SelectedRecords(ids))
        if (record->State == dsComplete)
            record->MarkUnread();
}

// ---- ID texts ----

QString TDownloadFileList::GetDownloadingIDs() const
{
    std::vector<int> ids;
    // Records in the bin are not left out here, unlike in GetIDsByState.
    for (const auto& item : Items)
        if (item->State == dsDownloading)
            ids.push_back(item->ID);
    return IDText(ids);
}

QString TDownloadFileList::GetWaitingIDs() const
{
    std::vector<int> ids;
    for (const auto& item : Items)
        if (item->State == dsWaiting)
            ids.push_back(item->ID);
    return IDText(ids);
}

QString TDownloadFileList::GetIDsByState(const QString& state) const
{
    bool ok = false;
    // A text that is no number, or a negative one, selects every state: "-1" lists all downloads
    // outside the bin, while "2" lists those whose State has the value 2.
    const int wanted = state.trimmed().toInt(&ok);
    std::vector<int> ids;
    for (const auto& item : Items)
        if (!InBin(*item) && (!ok || wanted < 0 || int(item->State) == wanted))
            ids.push_back(item->ID);
    return IDText(ids);
}

// ---- category folder ----

bool TDownloadFileList::ApplyCategoryFolder(int categoryID, bool checkOnly)
{
    const TMyNode* category = FindCategoryNode(categoryID);
    bool any = false;
    for (const auto& item : Items) {
        if (item->NodeID != categoryID || item->State == dsComplete)
            continue;
        // The check answers true at the first unfinished download of the category and changes
        // nothing. It comes before the test for the category node, so the answer does not depend
        // on that node being found.
        if (checkOnly)
            return true;
        if (category) {
            // Only SaveDir changes; a TargetPath already set stays as it is.
            item->SaveDir = IncludeBackslash(category->SaveTo);
            any = true;
        }
    }
    if (any)
        SetModified();
    return any;
}
