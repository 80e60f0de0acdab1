#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "platform/ProcessFileLock.h"

class TSpeedLimit;

class TLogList;
class TMyNode;
class TProgrammOptions;
class TSitePasswordList;
class TTargetIndex;
struct TQueueClasses;

// Snapshots of the list for the main window and the drop basket; Count is the number of slots to fill.
struct TDownloadSnapshot {
    QString Name;
    qint64 Size = 0;
    qint64 DownloadedSize = 0;
    int ID = 0;
};
struct TDownloadingFileInfo : TDownloadSnapshot {
    int Speed = 0;
    quint8 Sheduled = 0;
};
struct TDownloadingFileInfoArray {
    std::array<TDownloadingFileInfo, 10> Slots;
    int Count = 10;
};
struct TPausedErrorQueueFileInfo : TDownloadSnapshot {
    TDownloadState State = dsPaused;
};
struct TPausedErrorQueueFileInfoArray {
    std::array<TPausedErrorQueueFileInfo, 20> Slots;
    int Count = 20;
};

// Everything a link brings along when it is added to the list.
struct TAddDownloadParameters {
    QString URL;
    QString SaveDir;
    QString Description;
    QString SaveAs;
    bool UseLogin = false;
    QString User;
    QString Password;
    int MaxSections = 0;
    QString Referer;
    bool AddPaused = false;
    int CategoryID = 1;
    bool EndOfBatch = true;
    bool ZipContents = false;
    quint8 Sheduled = 0;
    QString MirrorText;
    QString PostData;
    quint8 Priority = 0;
    int ImgSrcForID = -1;
    int ProxyID = 0;
    quint8 FTPSSLType = 1;
    bool UpdateExisting = false;
    bool AllFromFolder = false;
    QString ExtraCookies;
    int PortalMark = 0;
};

// The one ordered list of all downloads: display order and queue order. It owns every record.
class TDownloadFileList {
public:
    explicit TDownloadFileList(TProgrammOptions* options);
    ~TDownloadFileList();
    TDownloadFileList(const TDownloadFileList&) = delete;
    TDownloadFileList& operator=(const TDownloadFileList&) = delete;

    int NextID = 1;
    bool Modified = false;
    bool SaveBusy = false;
    mutable int LastCount = -1;
    int LastFoundIndex = 0;
    int DuplicateAnswer = 0;
    QString FileName = "default.xml";
    QString BackupFileName;
    TProcessFileLock ListLock;
    bool Refused = false;
    int SortKey = 0;
    bool QueueSuspended = false;
    bool AnyStarted = false;
    bool HasScheduled = false;
    TMyNode* DefaultNode = nullptr;
    int QueueGate = 1;
    bool ProbePending = false;
    int LogCounter = 0;
    int LogBudget = 0;
    TProgrammOptions* Options = nullptr;

    int Count() const { return int(Items.size()); }
    TDownloadFileData* At(int index) const;
    // The records in list order. Records enter through AddDownload, Append and InsertAt and leave only
    // through TakeAt (or Load), so that the caches and the records' engines always follow.
    const std::vector<std::unique_ptr<TDownloadFileData>>& Records() const { return Items; }
    // Appends a record made outside (no queue run, no questions); it names this list from now on.
    void Append(std::unique_ptr<TDownloadFileData> record);
    // Takes every record out and frees it.
    void Clear();
    // Takes the record out of the list (nullptr for a bad index); the counts and caches forget it at once,
    // its engine is retired and it no longer names the list.
    std::unique_ptr<TDownloadFileData> TakeAt(int index);
    // Closes (false) or opens (true) the queue gate; the queue runs when the last closer opened it again.
    void EnableQueue(bool open);

    // Adding (empty URLs are refused).
    void AddDownload(const TAddDownloadParameters& parameters);

    // Finding.
    TDownloadFileData* FindByURL(const QString& url, const QString& postData) const;
    TDownloadFileData* FindByTargetPath(const QString& path) const;
    int FindIDByPartFile(const QString& path) const;
    TDownloadFileData* FindByID(int id) const;
    int IndexOfID(int id);
    int FindTargetUser(const QString& name, TDownloadFileData* asking, const QString& targetPath,
                       bool anyName);
    // Tells the target index that the record's name or target path changed. The list finds such changes
    // itself after a state change; telling it spares the search and covers a change without one.
    void TargetChanged(TDownloadFileData& record);

    // Ordering.
    bool InsertAt(std::unique_ptr<TDownloadFileData> record, int index, bool refresh, bool before);
    bool MoveByID(int id, int targetID, bool refresh, bool before);
    void MoveToNewEnd(int id);
    // Moves the downloads of a selection text beside the target; with firstBefore every one after the
    // first follows the previous one, so the selection keeps its order.
    bool MoveDownloads(const QString& ids, int targetID, bool firstBefore, bool before);
    void SortByColumn(int column);
    void SortByDateAdded(bool descending);
    void SortByExtension(bool descending);
    void SortByPriority(bool descending);
    void Sort();

    // Counts (cached per state; recycle-bin records never count).
    int GetActiveCount();
    int GetInProgressCount(bool withoutTransient);
    int GetCompleteCount();
    int GetPausedCount();
    int GetWaitingCount();
    void InvalidateCounters();
    void CheckCountChanged(int count) const;
    // The speed of every running download, however it was started.
    int GetTotalSpeed() const;
    // The sum of the running downloads' LimiterSpeed, the figure the speed limiter holds to its cap.
    qint64 GetLimiterSpeed() const;
    // The cap on the total speed of all downloads; the list owns it.
    TSpeedLimit* GetSpeedLimit() const { return Limiter.get(); }
    qint64 GetRemainingBytes() const;
    int GetTotalProgress() const;

    // Snapshots: running downloads (the slot count stays), and stopped or queued ones newest first (the
    // slot count becomes the number filled). True when any slot was filled.
    bool FillDownloadingInfo(TDownloadingFileInfoArray& info);
    bool FillPausedErrorQueueInfo(TPausedErrorQueueFileInfoArray& info);

    // Walks.
    // Frees the engines and hidden progress windows nothing uses any more. A list where the last walk
    // left none is not walked again until the list changes or a record reports a new one.
    void FreeIdleEngines();
    void NoteEngineOrWindow() { IdleHoldersNone = false; }
    void FreeClosedSockets();
    void ApplyLanguage();
    void ApplySkin();
    void WriteReserveTables();
    void ApplySiteSettings(TSitePasswordList* sites);
    // Queues the paused downloads, or with scheduledOnly the scheduled ones that are paused or failed;
    // with connectionWaitOnly only those without an engine or whose engine waits for a dial-up connection.
    void QueueAll(bool scheduledOnly, bool connectionWaitOnly);
    // Pauses every running or waiting download (with scheduledOnly only the scheduled ones) and appends
    // their IDs to `ids`; with connectionWait their engines wait for a dial-up connection. The queue stays
    // suspended until the main window clears it, so nothing else starts meanwhile.
    void PauseAll(bool connectionWait, bool scheduledOnly, QString& ids);
    void ToggleSchedule(int id);
    void ToggleScheduleByIDs(const QString& ids);
    void ClearScheduleFlags();
    // Engines stop waiting for a dial-up connection, and every download is paused.
    void CancelConnectionWait();
    void ConnectionEstablished();
    void RotateProgressBanners();
    void RefreshProgressForms(bool skip);
    // Keeps the logs of at most 50 downloads (5 while the log tab is hidden) besides the shown one, and
    // none whose newest line is older than half a day.
    void ReleaseHiddenLogs(const TLogList* shownLog);
    // The distinct hosts of all downloads, sorted, without regard to case.
    void GetSites(QStringList& sites) const;

    // The list file.
    // Takes the list file for this process and loads it. False, with the list left empty and never saved,
    // when another process holds it: two processes on one list would download into the same part files
    // and overwrite each other's list. The lock goes with this object or the process.
    bool SetFileName(const QString& path);
    // Why SetFileName refused the list: which list and which process holds it.
    QString ListInUseText() const;
    bool ListRefused() const { return Refused; }
    void Load(const QString& path);
    bool Save(const QString& name = {});
    void SetModified();
    // Save's background form for the timer: the file is written by the file-write queue.
    void SaveIfModified();

    // Operations on selections: `ids` is a text of decimal IDs, each followed by a blank; IDs the list does
    // not hold are skipped, and a word that is not a number ends the walk there
    // (DownloadFileListSelections.cpp).
    void StartDownloads(const QString& ids, bool startNow, bool sizeCheckOnly);
    void DownloadAgain(const QString& ids, bool keepOldFile);
    void PauseByIDs(const QString& ids);
    void SetPriorityByIDs(const QString& ids, quint8 priority);
    // One properties window for several downloads: what the user changes there from the values they share
    // is applied to each; values that differ show as mixed and stay as they are unless changed.
    void EditGroupProperties(const QString& ids);
    // Moves the downloads into the recycle bin; with deleteFiles a finished file goes to the desktop's
    // trash (forGood: deleted) and an unfinished one's part files are deleted. True when any moved.
    bool DeleteDownloads(const QString& ids, bool completeOnly, bool deleteFiles, bool forGood = false);
    void RestoreDeleted(const QString& ids);
    void PurgeDeleted(bool noSave);
    void MoveOrphansToDeleted(bool noSave);
    void MarkReadByIDs(const QString& ids);
    void MarkUnreadByIDs(const QString& ids);
    QString GetDownloadingIDs() const;
    QString GetWaitingIDs() const;
    QString GetIDsByState(const QString& state) const;
    bool ApplyCategoryFolder(int categoryID, bool checkOnly);
    // Copies or moves the finished files of the selection into a folder the user chooses once; the files
    // are copied off the event loop, one after the other, each under a temporary name until it is complete
    // (FileTransfer.cpp). The records are looked up again by ID when each file is done.
    void CopyFilesTo(const QString& ids);
    void MoveFilesTo(const QString& ids);
    // The live records of a selection text, in its order.
    std::vector<TDownloadFileData*> SelectedRecords(const QString& ids) const;

    // Many changes in a row (a selection of thousands): while a TListBatch is open the queue runs, the
    // total-speed figure and the full target-index syncs that every single change would cause are made once,
    // when the batch ends.
    int BatchDepth = 0;
    bool BatchQueueRun = false;
    bool BatchModified = false;
    bool BatchIndexSynced = false;
    // The download an addition of the batch asked the view to show; the view is refilled once, when the
    // batch ends. 0: none.
    int BatchViewSelectID = 0;

    // The queue engine.
    void StartNext(bool startUp);
    bool SiteLimitReached(TDownloadFileData* record);
    void EnforceSimultaneousLimit();

private:
    // False when there is nothing to write, with `answer` what the save answers then.
    bool PrepareSave(const QString& name, QString& target, QByteArray& bytes, bool& answer);
    bool FinishSave(const QString& target, bool written);
    // Receives the answers of background saves; destroyed only after the destructor's own save, which
    // waits for them.
    std::unique_ptr<QObject> SaveContext = std::make_unique<QObject>();

    std::vector<std::unique_ptr<TDownloadFileData>> Items;
    // Downloads in dsDownloading with an engine, outside the recycle bin: a cache rebuilt from Items whenever
    // the counts are stale, so it never holds a record the list no longer owns. Records leave Items only
    // through TakeAt or Load, which mark it stale.
    mutable std::vector<TDownloadFileData*> ActiveItems;
    // Where each ID sat in Items when the index was last built. A hit is trusted only when the record found
    // there still has that ID; a miss only while no record came or went since (the count is the same and
    // no removal marked the counts stale). Any doubt rebuilds it, so that a look-up needs no pass over the
    // list while the list stays as it is.
    mutable QHash<int, int> IndexByID;
    mutable int IndexedCount = -1;

    enum TCounter { cActive, cInProgress, cInProgressSteady, cComplete, cPaused, cWaiting, cCounterCount };
    struct TCachedCount {
        bool Stale = true;
        int Value = 0;
    };
    mutable std::array<TCachedCount, cCounterCount> Counts;

    void MarkCountsStale() const;
    void EnsureCounted() const;
    // The sum of one speed figure over the running downloads.
    qint64 SumOverRunning(int TDownloadFileData::*figure) const;
    void RecountAll() const;
    int CachedCount(TCounter counter);
    void AddExisting(TDownloadFileData& existing, const TAddDownloadParameters& parameters);
    void RedownloadExisting(TDownloadFileData& existing, const TAddDownloadParameters& parameters,
                            int answer);
    int AskAboutComplete(TDownloadFileData& existing, const TAddDownloadParameters& parameters);
    void AddNew(const TAddDownloadParameters& parameters);
    // FindByURL for an addition.
    TDownloadFileData* FindAddedURL(const QString& url, const QString& postData);
    std::unique_ptr<TDownloadFileData> CreateRecord(const TAddDownloadParameters& parameters);
    void InsertNew(std::unique_ptr<TDownloadFileData> record);
    int StateCheckIndex(int id) const;
    void ApplySortKey(int key);
    static QByteArray ReadWholeFile(const QString& path);
    // Answers how many records the file's UTF-8 text held that could be read.
    int LoadText(const QByteArray& fileText);
    void KeepDamagedFileAside(const QString& path, const QString& reason);
    void DropRecycledPartFiles(const QStringList& targets);
    void ReleaseLogLines(TDownloadFileData& record, const TLogList* shownLog);
    template <typename Action> void ForEachRecord(Action action);

    // Queue engine helpers; the Run... steps answer false when the limit stops the run.
    bool RunStartUpPass();
    bool RunHighPriority(TQueueClasses& classes, bool& started);
    bool RunNormalPriority(TQueueClasses& classes, bool& started);
    bool RunLowPriority(TQueueClasses& classes, bool& started);
    bool RunProbes(bool& started);
    bool RestartFailed();
    bool TryStart(TDownloadFileData* record);
    int Limit() const;

    // Lower-cased URLs of the downloads in dsDownloading, rebuilt once after any state change, so that the
    // per-site limit of a queue run costs no walk over the whole list per waiting download.
    mutable quint64 CounterGeneration = 0;
    quint64 RunningURLsGeneration = ~quint64(0);

    // Display names and targets for the clash checks, looked through once per state change.
    std::unique_ptr<TTargetIndex> TargetIndex;
    quint64 TargetIndexGeneration = ~quint64(0);
    // The last walk of FreeIdleEngines found no record holding an engine or a progress window, at this
    // generation of the counts.
    bool IdleHoldersNone = false;
    quint64 IdleHoldersGeneration = ~quint64(0);
    void SyncTargetIndex(TDownloadFileData* asking);
    std::vector<std::pair<TDownloadFileData*, QString>> RunningURLs;
    std::unique_ptr<TSpeedLimit> Limiter;
    // Takes the record out of Items, engine and all (moves within the list).
    std::unique_ptr<TDownloadFileData> Unlink(int index);

public:
    // Ends with the list (TQueueHold).
    const std::shared_ptr<const int> LifeToken = std::make_shared<const int>(0);
};

// Keeps the queue of a list closed while a question about one of its downloads is open. It opens again when
// the hold ends, also when that download left the list meanwhile; once the list is gone it does nothing.
class TQueueHold {
public:
    explicit TQueueHold(TDownloadFileList* list);
    ~TQueueHold();
    TQueueHold(const TQueueHold&) = delete;
    TQueueHold& operator=(const TQueueHold&) = delete;

private:
    std::weak_ptr<const int> Life;
    TDownloadFileList* List;
};

// Gathers the queue runs and recounts of the list's changes while it lives into one run when it ends;
// batches nest. Once the list is gone it does nothing.
class TListBatch {
public:
    explicit TListBatch(TDownloadFileList& list);
    ~TListBatch();
    TListBatch(const TListBatch&) = delete;
    TListBatch& operator=(const TListBatch&) = delete;

private:
    std::weak_ptr<const int> Life;
    TDownloadFileList* List;
};

// The IDs of a selection text ("12 7 30 "), in order; the last ID needs no trailing blank.
std::vector<int> ParseIDList(const QString& ids);

// The program's download list from the service host (the application object's or a test's); null before.
TDownloadFileList* DownloadFileList();
