/*
 * Drives one FTP download, or one explorer job, over a fixed set of worker slots that share the
 * section table, the error counter and the download state. Start empties the slots and requests
 * sections; StartWorker then puts one worker on each picked section, and ReapMarkedWorkers frees
 * the marked ones later, outside their own handlers. The workers report what the server said about
 * resume, size, date and folder listings, and the answers here decide whether to go on, restart,
 * pause or fail. The statistics tick enforces the error limit. Dialogs and explorer callbacks can
 * let other code run, so the state is checked again after them.
 */
#include "engine/ftp/DownloadFTPFile.h"

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/ftp/FTPListParser.h"
#include "engine/ftp/FTPRemoteFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/list/StartDownload.h"
#include "engine/sections/SectionWorker.h"
#include "engine/sections/SpeedLimit.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int DownloadMessages = lsDownloadMessages;

// A URL without "user:password@", for what the user sees.
QString StripLogin(const QString& url)
{
    const qsizetype scheme = url.indexOf("://");
    const qsizetype at = url.indexOf('@', scheme + 3);
    const qsizetype slash = url.indexOf('/', scheme + 3);
    if (scheme < 0 || at < 0 || (slash >= 0 && at > slash))
        return url;
    return url.left(scheme + 3) + url.mid(at + 1);
}

// A listed name that can stand for one entry of the folder: no separator, no line end, not "." or "..".
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !name.contains('\r') && !name.contains('\n') && !name.contains(QChar(0));
}

// "/a/b" and "/a/b/" give "/a/".
QString ParentFolderPath(QString path)
{
    // The root "/" gives an empty string: once its slash is chopped, no separator is left to cut
    // at.
    if (path.endsWith('/'))
        path.chop(1);
    return path.left(path.lastIndexOf('/') + 1);
}

QString Bracket(int slot)
{
    // Slots count from 0 but the log shows them from 1: slot 0 gives " [1]".
    return " [" + QString::number(slot + 1) + "]";
}

} // namespace

QString TNoWindowFTPFolderServices::TempFolder()
{
    // An owner-only folder of our own below the temp folder: the temp folder itself may be shared, and its
    // mode is not ours to change.
    const QString temp = MainWindowServices()->TempFolder();
    // An empty temp folder is passed on as empty, which SaveFolderList takes as a failure.
    return temp.isEmpty() ? QString() : OwnPrivateFolder(IncludeBackslash(temp) + "ftp");
}

IFTPFolderServices* FTPFolderServices()
{
    // The fallback keeps the result from ever being null, so callers use it unchecked. The
    // registered service is looked up on each call, so one set later is picked up.
    static TNoWindowFTPFolderServices none;
    IFTPFolderServices* services = ServiceHost().FTPFolder;
    return services ? services : &none;
}

TDownloadFTPFile::TDownloadFTPFile(TDownloadFileData* record) : TDownloadFile(record)
{
    // -1 marks a free entry. Entries are filled from the front, which lets readers stop at the
    // first negative one.
    PendingDataFrees.fill(-1);
}

TDownloadFTPFile::~TDownloadFTPFile()
{
    ++Busy;
    for (int slot = 0; slot < MaxWorkers; ++slot)
        FreeWorker(slot);
}

TProgrammOptions* TDownloadFTPFile::Settings() const
{
    // One shared object stands in for every download without options, so a setting written through
    // the returned pointer then reaches all of them.
    static TProgrammOptions defaults;
    return Options ? Options : &defaults;
}

int TDownloadFTPFile::RunningWorkerCount() const
{
    // Occupied slots are counted afresh here. RunningWorkers is a separate counter that
    // StartWorker raises and the freeing code lowers, so code that empties a slot has to keep both
    // in step.
    int count = 0;
    for (const auto& worker : Workers)
        count += worker ? 1 : 0;
    return count;
}

// Empties a slot but leaves RunningWorkers alone: the caller lowers it, or resets it as Start
// does. The log entry goes first because its id is read from the worker.
void TDownloadFTPFile::FreeWorker(int slot)
{
    if (!Workers[slot])
        return;
    RemoveLogWorker(Workers[slot]->LogId);
    Workers[slot].reset();
}

// ---- section timer ----

void TDownloadFTPFile::StartWorker()
{
    // Leaving here keeps NewSectionWanted set, so a request made while the limit is reached or the
    // download is stopping is still open at the next call. Past this point the request is used up,
    // even when no section can be picked.
    if (!NewSectionWanted || RunningWorkers >= GetMaxSections() || FState == dsPausing ||
        FState == dsErroring)
        return;
    NewSectionWanted = false;
    const int index = Table.PickNextSection();
    if (index < 0 || !URL)
        return;
    int slot = 0;
    while (slot < MaxWorkers && Workers[slot])
        ++slot;
    if (slot == MaxWorkers)
        return;
    // With a record the log id keeps growing, so a reused slot gets a log entry of its own instead
    // of continuing that of the former worker.
    const int logId = Record ? ++Record->WorkerCounter : slot + 1;
    Workers[slot] = std::make_unique<TDownloadFTPSection>(this, slot, logId);
    if (Record)
        Record->Log->AddWorker(logId);
    Workers[slot]->Setup(slot, *URL, index, Proxy);
    AddLogLine(0, lkInfo, "Start new section" + Bracket(slot));
    ++RunningWorkers;
    // Connecting comes last, when the worker already has its section, its log entry and its place
    // in the count.
    Workers[slot]->Connect();
}

// Works in passes over the marked slots. A worker that is not ready keeps its mark for a later
// pass; a freed one makes room, so a new section may be requested at once.
void TDownloadFTPFile::ReapMarkedWorkers()
{
    // Cleared first and set again by each worker that has to wait, so one that is not ready keeps
    // the deletion pending.
    DeletePending = false;
    for (int slot = 0; slot < MaxWorkers; ++slot) {
        if (!DeleteMarks[slot])
            continue;
        if (!Workers[slot]) {
            RunningWorkers = std::max(0, RunningWorkers - 1);
            DeleteMarks[slot] = false;
            continue;
        }
        TDownloadFTPSection* worker = Workers[slot].get();
        // A worker waits its grace unless a connection event gave it in full, and is freed only outside its
        // own handlers.
        if (worker->GraceTicks < TDownloadFTPSection::FullGrace || !worker->IsIdle()) {
            if (worker->GraceTicks < TDownloadFTPSection::FullGrace)
                ++worker->GraceTicks;
            DeletePending = true;
            // Without arming the timer again, nothing here would bring the next pass for a worker
            // that is still waiting.
            ArmSectionTimer();
            continue;
        }
        FreeWorker(slot);
        RunningWorkers = std::max(0, RunningWorkers - 1);
        DeleteMarks[slot] = false;
        AddLogLine(0, lkInfo, "Section deleted" + Bracket(slot));
        // The last worker is gone, so a stop that was waiting for the workers can be completed.
        if (RunningWorkers == 0)
            LeaveStoppingWhenIdle();
        // A SectionCap of 0 means no cap. ReplyAccepted is false after MarkNotResumable, which
        // keeps a file without resume from getting further sections here.
        if (Table.ReplyAccepted && FState == dsDownloading &&
            (SectionCap == 0 || RunningWorkers < SectionCap))
            RequestSections();
    }
}

void TDownloadFTPFile::DeleteSection(int index)
{
    // The index is that of a table section, not of a slot. A worker on that section that is inside
    // one of its handlers is left alone, and the scan goes on to the last slot.
    for (int slot = 0; slot < MaxWorkers; ++slot) {
        if (Workers[slot] && Workers[slot]->SectionIndex == index && Workers[slot]->IsIdle()) {
            FreeWorker(slot);
            RunningWorkers = std::max(0, RunningWorkers - 1);
            AddLogLine(0, lkInfo, "Section deleted" + Bracket(slot));
        }
    }
}

// Despite its name, keepIndex is compared with the slot, not with the section index that
// DeleteSection takes. A value that matches no slot, such as -1, terminates all workers.
void TDownloadFTPFile::StopSections(int keepIndex)
{
    TBusyScope busy(this);
    for (int slot = 0; slot < MaxWorkers; ++slot)
        if (Workers[slot] && slot != keepIndex)
            Workers[slot]->Terminate();
    // With no worker running, no later reaping would end the stopping state, so it is done here.
    if (RunningWorkers == 0)
        LeaveStoppingWhenIdle();
}

// Takes a section index and deals with the first worker on it. When CloseConnections answers false
// and a restart is wanted, the worker is marked, and ReapMarkedWorkers requests the replacement
// after freeing it. Without such a worker the request is made directly.
void TDownloadFTPFile::SectionDone(int index, bool restart)
{
    for (auto& worker : Workers) {
        if (worker && worker->SectionIndex == index) {
            if (!worker->CloseConnections(true) && restart)
                MarkSectionForDelete(worker->Slot);
            return;
        }
    }
    if (restart && Table.ReplyAccepted && FState == dsDownloading)
        RequestSections();
}

// ---- statistics timer ----

void TDownloadFTPFile::OnStatTimer()
{
    TBusyScope busy(this);
    if (!StatTimerDue() || !Record)
        return;
    StatisticsTick();
    CheckSectionCount();
    // Time is credited in steps: ticks 1 to 4 add nothing, and tick 5 adds 5.
    if (++DownloadTimeSeconds % 5 == 0)
        Record->AddDownloadTime(5);
    // Data sockets are freed here, on the tick, and not in the call that queued them. The slot may
    // have been emptied since, hence the check.
    for (int& entry : PendingDataFrees) {
        if (entry < 0)
            break;
        if (Workers[entry])
            Workers[entry]->FreeDataSockets();
        entry = -1;
    }
    const int limit =
        ExplorerItem ? Settings()->MaxNumberRestartAttemptFTPExp : Settings()->MaxNumberRestartAttempt;
    // Recent data forgives the errors so far. HasRecentData is asked only once the counter is over
    // the limit, so its countdown moves only on such ticks.
    if (ErrorCounter > Settings()->MaxNumberRestartAttempt && HasRecentData())
        ErrorCounter = 0;
    // The comparison is strict: with a limit of 5, five errors are borne and the sixth ends the
    // download. A size probe ends on its first error.
    if (ErrorCounter > limit || (IsSizeProbe() && ErrorCounter > 0)) {
        AddLogLine(0, lkInfo,
                   IsSizeProbe() ? QStringLiteral("Error while get size. Download stopped")
                                 : "Maximum number of errors (" + QString::number(limit) +
                                       ") for one download reached");
        ErrorCounter = 0;
        Record->ShowBalloonHint(1, Text(DownloadMessages, 20073));
        Fail(true);
        // The download has just failed, so its workers get no further tick.
        return;
    }
    for (auto& worker : Workers)
        if (worker)
            worker->Tick();
}

// Two or more workers count as activity without a look at their flags. With fewer, the DataSeen
// flags are read first and cleared on every 40th such call, so the call that clears them still
// answers from the old values.
bool TDownloadFTPFile::HasRecentData()
{
    if (RunningWorkerCount() >= 2)
        return true;
    bool seen = false;
    for (const auto& worker : Workers)
        seen = seen || (worker && worker->DataSeen);
    if (--DataActivityCountdown <= 0) {
        for (auto& worker : Workers)
            if (worker)
                worker->DataSeen = false;
        DataActivityCountdown = 40;
    }
    return seen;
}

bool TDownloadFTPFile::IsSectionServed(int index) const
{
    for (const auto& worker : Workers)
        if (worker && worker->SectionIndex == index)
            return true;
    return false;
}

// Places an entry whose start or position is still open. An entry with both set is left as it is,
// so a repeated reply moves nothing. The reply text matters only when no end is known.
void TDownloadFTPFile::ParseRangeReply(int index, const QString& reply)
{
    TSectionEntry& entry = Table[index];
    if (entry.Start >= 0 && entry.Current >= 0)
        return;
    if (entry.End == UnknownEnd && Table.FileSize > 0)
        entry.End = Table.FileSize;
    if (entry.End != UnknownEnd && entry.End > 0) {
        // With an End of 1000, e is 978. An entry without a start begins there; one that has a
        // start keeps it and only its position moves.
        const qint64 e = entry.End - 22;
        if (entry.Start < 0)
            entry.Start = entry.Current = e;
        else
            entry.Current = e;
        // The first entry still at 0/0/0 gets its end here, 978 in the example, so that it stops
        // where the tail begins. Only one entry is changed.
        for (TSectionEntry& other : Table.Entries) {
            if (other.Start == 0 && other.Current == 0 && other.End == 0) {
                other.End = e;
                break;
            }
        }
        TakeZipTailStart(e);
    } else if (reply == QLatin1String("REST")) {
        // Without a known end there is no tail to compute, so the entry begins at the file's
        // start.
        if (entry.Start < 0)
            entry.Start = entry.Current = 0;
        else
            entry.Current = 0;
        TakeZipTailStart(0);
    }
}

bool TDownloadFTPFile::RestartWithMirror(const QString& url)
{
    // An invalid address or a missing record answers false before anything has changed.
    const TURL mirror(url);
    if (!mirror.Valid || !Record)
        return false;
    // A web mirror is handed to the record as a new URL; other protocols restart within this
    // object.
    if (mirror.Protocol == QLatin1String("http") || mirror.Protocol == QLatin1String("https")) {
        Record->ChangeURLDelayed(url);
    } else {
        QString target = Record->TargetPath;
        if (target.isEmpty()) {
            target = Record->GetTargetPath(URL ? URL->FileName : QString());
            Record->RefreshFileName();
        }
        // The known size and date go along, so CheckRemoteFile can tell whether the mirror offers
        // the same file. RestartWithURL passes neither, since it moves to a different file.
        SetURLAndTarget(mirror, Proxy, target, Table.FileSize, LastModified, {}, AllFromFolder);
        RestartSections(0);
    }
    AddLogLine(0, lkInfo, "Restart download with mirror: " + url);
    return true;
}

bool TDownloadFTPFile::IsSingleConnectionBusy() const
{
    return FState == dsDownloading && RunningWorkerCount() == 1;
}

// Goes on with the next explorer item. A single worker in a running download is reused and only
// lists again, which saves a new connection; in any other case Start frees all workers and begins
// anew.
void TDownloadFTPFile::ContinueWithItem(TExplorerJob* item)
{
    ExplorerItem = item;
    if (URL && item && item->Folder)
        URL->Path = item->Folder->Path;
    if (!IsSingleConnectionBusy()) {
        Start();
        return;
    }
    for (auto& worker : Workers) {
        if (!worker)
            continue;
        FTP.ListingDone = false;
        WaitingForDialUp = false;
        // The worker holds its own copy of the URL, so the new path has to be set there as well.
        worker->URL.Path = URL->Path;
        worker->RestartListing();
        return;
    }
}

void TDownloadFTPFile::Start()
{
    if (Detached)
        return;
    TBusyScope busy(this);
    FTP.ListingDone = false;
    // The record's type may have changed since the URL was taken; the workers may lower their copy.
    ApplyFTPSSLType();
    FTP.FTPSSLType = FTPSSLType;
    FTP.DataTLS = FTP.FTPSSLType == 3;
    WaitingForDialUp = false;
    for (int slot = 0; slot < MaxWorkers; ++slot)
        FreeWorker(slot);
    // The counter and the marks are reset together with the slots; an old mark would otherwise hit
    // the new worker that takes the same slot.
    RunningWorkers = 0;
    DeleteMarks.fill(false);
    // A saved site login is used only when the URL brings no user. It is stored in the URL, so a
    // later start finds a user there and skips the lookup.
    if (URL && URL->User.isEmpty() && SitePasswordList()) {
        if (const TSitePassword* site = SitePasswordList()->FindForURL(URL->URL);
            site && !site->User.isEmpty()) {
            URL->User = site->User;
            URL->Password = site->Password;
        }
    }
    TDownloadFile::Start();
    LastAllowedSections = GetMaxSections();
    // The state is set before sections are requested, as StartWorker refuses to work while the
    // download is pausing or erroring.
    SetState(dsDownloading);
    RequestSections();
}

void TDownloadFTPFile::Pause(bool backToQueue)
{
    // Stored before the state changes, so that the handling of the change can already read it.
    QueueAfterStop = backToQueue;
    SetState(dsPaused);
}

void TDownloadFTPFile::Fail(bool countError)
{
    if (countError && Settings()->UseErrorIgnoring && Record) {
        Record->ErrorCounted = true;
        Record->CloseProgressForm();
    }
    FTP.ListingDone = false;
    SetState(dsError);
    // The explorer is told after the state change: an item it hands over from inside then takes
    // the full Start path in ContinueWithItem, not the reuse of a connection.
    if (ExplorerItem && ExplorerItem->OnFailed)
        ExplorerItem->OnFailed(ExplorerItem->Folder, false);
}

// ---- the workers' services ----

void TDownloadFTPFile::MarkResumable()
{
    if (Record) {
        Record->AssignTargetPath();
        Record->SetResumeMode(2);
    }
    // This opens the way for further sections: ReapMarkedWorkers and SectionDone request them only
    // while it is set.
    Table.ReplyAccepted = true;
}

// Takes the slot of the reporting worker. If it is the only one, the file starts again from zero
// and the answer is true. With several workers the reporting one is terminated, the others go on,
// and the answer is false.
bool TDownloadFTPFile::MarkNotResumable(int worker)
{
    Table.ReplyAccepted = false;
    if (RunningWorkerCount() == 1) {
        if (Record) {
            Record->AssignTargetPath();
            Record->SetResumeMode(1);
        }
        // Without resume the data must come from the file's start again; the part file's own restart also
        // moves its data end and trailer back, so the next trailer never claims bytes of the old start.
        RestartFromZero();
        StopSections(worker);
        return true;
    }
    if (worker >= 0 && worker < MaxWorkers && Workers[worker])
        Workers[worker]->Terminate();
    return false;
}

// Compares one size or date report with what is known and then goes on, restarts, or stops. True
// usually means that a size is known, but it is also returned when the download was paused or the
// disk check failed, so callers cannot read it as permission to go on.
bool TDownloadFTPFile::CheckRemoteFile(int worker, const QString& text, const QString& fileName,
                                       bool fromTransfer)
{
    QDateTime date;
    const qint64 size =
        ParseRemoteSizeAndDate(text.section('\n', 0, 0).trimmed(), fileName, date, fromTransfer);
    const QString dateText = FTPDateText(date);
    const qint64 known = Table.FileSize;
    // A transfer reply counts when its size is new or none was reported yet: with 500 known and
    // reported, another 500 is not taken, but 700 is. Other reports count when they carry a size
    // or none is known.
    const bool taken = fromTransfer ? size > 0 && (size != known || !SizeReported) : size > 0 || known == 0;
    if (taken) {
        SizeReported = true;
        if (Record && size > 0)
            Record->SetSize(size);
    }
    const bool mirrors = Record && Record->MirrorsFlag();
    // A first contact (no size or no readable date known yet) is no change, and a report without a date (a
    // "SIZE" or "RETR" reply) says nothing about the date.
    const QDateTime stored = ParseFTPDateText(LastModified);
    const bool sameDate = !Settings()->UseCheckLastModified || mirrors || known == 0 || !stored.isValid() ||
                          !date.isValid() || stored == date;
    const bool sameSize = known == 0 || known == size;
    if (size > 0 && sameSize && sameDate) {
        // AlreadyDownloaded stores here the existing file that stands for the result; with one
        // set, there is nothing left to fetch.
        if (Record && !Record->PendingFileName.isEmpty()) {
            Pause(false);
            return true;
        }
        if (!mirrors && !dateText.isEmpty()) {
            LastModified = dateText;
            if (Record)
                Record->LastModified = dateText;
        }
        // With more workers the table is already in use by several sections, so the size is set
        // and the same-file question asked only for a lone one.
        if (RunningWorkerCount() <= 1) {
            Table.SetSizeKnown(size);
            PartFile->SetSizeKnown(size);
            if (!IsSizeProbe() && size != UnknownEnd && AlreadyDownloaded(size))
                return true;
        }
        if (!DiskSpaceChecked && !IsSizeProbe() && size != UnknownEnd && FState == dsDownloading) {
            // Set before the check, so later reports of the same download do not repeat it.
            DiskSpaceChecked = true;
            if (!PartFile->CheckDiskSpace())
                return true;
        }
        // A size equal to the UnknownEnd marker could not be told from an unknown end, so the
        // download fails instead.
        if (Table.FileSize == UnknownEnd) {
            AddLogLine(0, lkError, QStringLiteral("File size too big. Can't download this file"));
            Fail(false);
        }
    } else if (size > 0) {
        // Resuming onto a changed file would mix old and new bytes: another mirror, else from zero.
        if (Record && Record->PendingFileName.isEmpty() && RestartWithNextMirror() != 0)
            return Table.FileSize > 0;
        StartAsNewFile();
        // Size and date are forgotten, so the next report counts as a first contact. Otherwise it
        // would differ from the old values again and cause another restart.
        Table.FileSize = 0;
        LastModified.clear();
        if (Record)
            Record->LastModified.clear();
        const int logId = worker >= 0 && worker < MaxWorkers && Workers[worker] ? Workers[worker]->LogId : 0;
        AddLogLine(logId, lkInfo, QStringLiteral("Restart download. File size or date already changed"));
        RestartSections(1);
    } else if (!taken && !fromTransfer) {
        // A report without a size withdraws the earlier one, so the next transfer reply is taken
        // even if it repeats the known size.
        SizeReported = false;
    }
    return Table.FileSize > 0;
}

int TDownloadFTPFile::AskSameFile(int textId, const QString& value1, qint64 size, const QString& value4)
{
    // Without a record, or for such an image download, no dialog is shown and 7 is answered, which
    // callers treat as keeping the existing file.
    if (!Record || Record->ImgSrcForID >= 1)
        return 7;
    const QString caption = Text(lsGeneralMessages, 13054) + " " + StripLogin(RecordURL());
    const QString text =
        FormatMessageText(Text(DownloadMessages, textId), value1, QString::number(size), {}, value4);
    const TWaitWatch watch(this);
    const int answer = EngineMainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                                      .Title = caption,
                                                                      .Text = text,
                                                                      .Seconds = 60,
                                                                      .Buttons = "YES NO",
                                                                      .DefaultButton = "NO"});
    // -1: the download was removed, retired or moved on meanwhile; the answer no longer applies.
    return watch.Holds() ? answer : -1;
}

// Looks for the finished file first at the target path, then in the history. True means that the
// download was paused and a question dealt with, whatever the answer, so the caller must not go on
// with this report.
bool TDownloadFTPFile::AlreadyDownloaded(qint64 size)
{
    if (!Record || !Record->CheckSameFile || !Record->PendingFileName.isEmpty() || FState != dsDownloading)
        return false;
    const bool partExists = QFile::exists(PartFile->PartFilePath);
    const QString target = RemoveInvalidFileNameChars(Record->TargetPath);
    // A part file means the download has already begun, so a finished file of the same size is
    // looked for only without one.
    if (!partExists && !target.isEmpty() && QFileInfo(target).isFile() && QFileInfo(target).size() == size) {
        // Cleared before asking, so that the restart after answer 6 does not bring the same
        // question again.
        Record->CheckSameFile = false;
        AddLogLine(0, lkInfo, QStringLiteral("File with same name and size already downloaded"));
        const TQueueHold hold(Record->List);
        // The download pauses before the question is shown; answer 6 takes it up again through
        // RestartSections.
        Pause(false);
        const int answer = AskSameFile(20119, target, size);
        if (answer == 6)
            RestartSections(1);
        else if (answer != -1)
            Record->PendingFileName = target; // the file already there is the result
        return true;
    }
    if (partExists || Record->ImgSrcForID >= 1 || !Settings()->UseSearchFileInHistory || !HistoryInterface())
        return false;
    const QString found = HistoryInterface()->FindDownloadedFile(RecordURL(), size);
    if (found.isEmpty())
        return false;
    Record->CheckSameFile = false;
    AddLogLine(0, lkInfo,
               QStringLiteral("File with same name and size already downloaded (Found in History)"));
    const TQueueHold hold(Record->List);
    Pause(false);
    const QString name = CleanFileName(URL ? URL->FileName : QString());
    const int answer = AskSameFile(20120, name, size, found);
    if (answer == 6) {
        RestartSections(1);
    } else if (answer != -1) {
        // The file from the history may lie in another folder, so the save folder moves along with
        // the target path.
        Record->TargetPath = found;
        Record->SaveDir = IncludeBackslash(QFileInfo(found).path());
        Record->PendingFileName = found;
    }
    return true;
}

void TDownloadFTPFile::SetCurrentSection(int worker)
{
    if (worker >= 0 && worker < MaxWorkers && Workers[worker])
        Table.AwaitedSection = Workers[worker]->SectionIndex;
}

void TDownloadFTPFile::RequestLogin(const QString& text)
{
    if (Record)
        Record->ShowLoginDialog(text);
}

void TDownloadFTPFile::QueueDataSocketFree(int worker)
{
    if (worker < 0 || worker >= MaxWorkers || !Workers[worker])
        return;
    // Takes the first free entry and lists each slot at most once, which keeps the used entries
    // together at the front. The next statistics tick frees the sockets.
    for (int& entry : PendingDataFrees) {
        if (entry == worker)
            return;
        if (entry < 0) {
            entry = worker;
            return;
        }
    }
}

void TDownloadFTPFile::ReportFileNotFound(bool deferred, const QString& url, const QString& reply)
{
    // The server's own words say more than "not found" (no permission, a name it refuses).
    const QString reason =
        reply.isEmpty() ? Text(DownloadMessages, deferred ? 20063 : 20056) : StripServerText(reply.trimmed());
    AddLogLine(0, lkError, Text(DownloadMessages, 20054) + ". " + reason);
    // A mirror that takes over ends the matter without failure or message. A deferred report does
    // not try mirrors.
    if (!deferred && RestartWithNextMirror() != 0)
        return;
    Fail(false);
    if (ShowInfoWhenError())
        EngineMainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                                       .Title = Text(DownloadMessages, 20054),
                                                       .Text = reason + "\r\n" + StripLogin(url),
                                                       .Seconds = 30});
}

// ---- folder downloads ----

QStringList TDownloadFTPFile::FolderURLs(const QString& text, QStringList* lines) const
{
    QStringList listed;
    TFTPListParser parser;
    parser.ParseListing(text, listed);
    const QString url = URL ? URL->URL : QString();
    const QString base = url.left(url.lastIndexOf('/')) + "/";
    QStringList urls;
    for (const QString& line : listed) {
        // The name follows a four-character mark such as "fil ".
        const QString name = line.mid(4);
        if (!IsPlainName(name))
            continue;
        // The name stands as listed: a "%" in it is escaped so that reading the URL decodes it back exactly
        // once, and "..%2F" stays a name instead of climbing out of the folder.
        const QString url = EscapeURLForRequest(base + QString(name).replace('%', "%25"));
        const TURL entry(url);
        if (!entry.Valid)
            continue;
        urls << url;
        // Added together with its URL, so lines[i] belongs to urls[i] even when names before it
        // were skipped.
        if (lines)
            *lines << line;
    }
    return urls;
}

QString TDownloadFTPFile::SaveFolderList(const QStringList& urls) const
{
    const QString folder = FTPFolderServices()->TempFolder();
    if (folder.isEmpty())
        return {};
    const QString name = folder + "ftpf.txt";
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The rights are narrowed before the first URL is written, as a URL may carry a login.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& url : urls)
        file.write(url.toUtf8() + "\r\n");
    // A failed write makes commit answer false, and the file under the final name stays as it was.
    // The name is fixed, so each new list replaces the last.
    return file.commit() ? name : QString();
}

void TDownloadFTPFile::DownloadAll(const QStringList& urls, bool allFromFolder)
{
    // The new downloads are linked to this record, so they are added before it is deleted.
    FTPFolderServices()->AddLinkedDownloads(Record, urls, allFromFolder);
    FTPFolderServices()->DeleteOwnDownload(Record);
}

// Decides what a listing means for the download. A listing from the data connection settles
// whether the URL is a file, a folder with one entry, or nothing; otherwise two or more entries
// lead to a folder download or a question. The count is answered as 0 when the user declines, the
// list cannot be written, or the engine has moved on.
int TDownloadFTPFile::ProcessFolderListing(TDownloadFTPSection& worker, const QString& text, bool fromData)
{
    TBusyScope busy(this);
    QStringList lines;
    const QStringList urls = FolderURLs(text, &lines);
    int count = int(urls.size());
    const QString fileName = TDownloadFTPSection::UrlFileName(worker.URL.Path);
    if (fromData) {
        // Asked for "/pub/a.zip", a server may list just "fil a.zip": the path contains that name,
        // so the URL is the file itself. The count is tested first because lines may be empty.
        const bool ownFile =
            count == 1 && lines[0].startsWith("fil ") && worker.URL.Path.contains(lines[0].mid(4));
        if (count == 1 && !ownFile) {
            if (GetAllFromFolder())
                DownloadAll(urls, true);
            else
                RestartWithURL(urls[0]);
        } else if (count == 0 && fileName.isEmpty()) {
            worker.StopTransfer();
            worker.FileNotFoundPending = true;
        } else if (ownFile && fileName.isEmpty() && worker.URL.Path.endsWith('/')) {
            // A single file was addressed with a slash at the end, as in "/pub/a.zip/"; without
            // the slash its last part can be read as a file name.
            worker.URL.Path.chop(1);
            worker.URL.URL.chop(1);
        }
        return count;
    }
    // None or one entry is no folder to ask about; the caller deals with it by the count.
    if (count <= 1)
        return count;
    TProgrammOptions* options = Settings();
    if (GetAllFromFolder()) {
        DownloadAll(urls, true);
    } else if (options->UseAutoFullDownloadFTPFolder) {
        DownloadAll(urls, false);
    } else {
        bool dontAsk = false;
        const TWaitWatch watch(this);
        const int answer = FTPFolderServices()->AskFolderDownload(StripLogin(worker.URL.URL), dontAsk);
        if (!watch.Holds()) {
            // The worker belongs to an engine that was retired or moved on meanwhile.
            count = 0;
        } else if (answer == 6) {
            // With this set, later folder listings take the branch above without asking.
            options->UseAutoFullDownloadFTPFolder = dontAsk;
            DownloadAll(urls, true);
        } else if (answer == 7) {
            options->UseAutoFullDownloadFTPFolder = dontAsk;
            const QString file = SaveFolderList(urls);
            if (file.isEmpty()) {
                // The folder download stays, so the listing is not lost with it.
                AddLogLine(0, lkError, QStringLiteral("Can't write the list of the folder's files"));
                count = 0;
                worker.StopTransfer();
                Fail(false);
            } else {
                FTPFolderServices()->DeleteOwnDownload(Record);
                FTPFolderServices()->ParseUrlList(file, FTPFolderServices()->GetPageFolder(Record));
            }
        } else {
            count = 0;
            worker.StopTransfer();
            Pause(false);
        }
    }
    return count;
}

void TDownloadFTPFile::RestartWithURL(const QString& url)
{
    if (!Record)
        return;
    // The file becomes the download's own link (kept in the list), and its next start goes there too; the
    // record's login stays on it, as it was on the folder's.
    Record->SetURL(url);
    const TURL parsed = Record->Link();
    const QString target = Record->GetTargetPath(parsed.FileName);
    SetURLAndTarget(parsed, Proxy, target, 0, {}, {}, AllFromFolder);
    AddLogLine(0, lkInfo, QStringLiteral("Restart download"));
    // The old target belonged to the folder's link. It is cleared before AssignTargetPath, so that
    // it does not carry over to the file.
    Record->TargetPath.clear();
    Record->AssignTargetPath();
    Record->RefreshFileName();
    RestartSections(0);
}

// ---- explorer jobs ----

void TDownloadFTPFile::ParseListingIntoFolder(const QString& text)
{
    TBusyScope busy(this);
    TExplorerJob* job = ExplorerItem;
    if (!job || !job->Folder)
        return;
    // A listing that arrived counts as progress: the errors before it do not add up across folders.
    ErrorCounter = 0;
    TFTPListParser parser;
    // The name column found in one listing is handed to the parser for the next.
    parser.NameColumn = NameColumn;
    if (job->OnProgress)
        parser.Progress = [this, job, total = text.size()](qsizetype remaining) {
            // Only the pointers are compared before the job is touched, as an earlier progress
            // call may have ended it. The callback is then called through a copy, since it may be
            // replaced while it runs.
            if (ExplorerItem != job)
                return;
            if (const auto onProgress = job->OnProgress)
                onProgress(remaining, total);
        };
    const TFTPListing listing = parser.Parse(text);
    // The progress may have let the explorer run: it may have ended or replaced the job meanwhile.
    if (ExplorerItem != job || !job->Folder)
        return;
    NameColumn = listing.NameColumn;
    // A node that turned out to be a file was listed through its folder: the listing belongs there.
    TFileFolder* folder =
        job->Folder->Kind == fkFile && job->Folder->Parent ? job->Folder->Parent : job->Folder;
    // Avoids a double slash: both "/pub" and "/pub/" give "/pub/".
    const QString prefix = folder->Path.endsWith('/') ? folder->Path : folder->Path + "/";
    folder->BeginRefresh();
    for (const TFTPListEntry& entry : listing.Entries) {
        // ".." is kept as the way up the tree: it names the folder above, never a file to fetch.
        if (entry.Name == ".." && folder->Kind != fkRoot) {
            folder->AddOrUpdateChild(std::make_unique<TFileFolder>(ParentFolderPath(folder->Path), entry.Date,
                                                                   0, false, fkParent, entry.Name));
            continue;
        }
        // In a root folder ".." gets as far as this line and is dropped, because there is nothing
        // above to lead to.
        if (!IsPlainName(entry.Name))
            continue;
        folder->AddOrUpdateChild(std::make_unique<TFileFolder>(prefix + entry.Name, entry.Date, entry.Size,
                                                               false, entry.IsFolder ? fkFolder : fkFile,
                                                               entry.Name));
    }
    folder->EndRefresh();
    // A copy runs: the explorer may hand over its next entry from inside, which replaces the job's callbacks.
    if (const auto onListed = job->OnListed)
        onListed(folder);
}

// Tells the explorer of a failure without changing the download state, unlike Fail. The callback
// runs as a copy, since it may hand over a new item that replaces it.
void TDownloadFTPFile::ExplorerFailed(bool flag)
{
    if (!ExplorerItem)
        return;
    if (const auto onFailed = ExplorerItem->OnFailed)
        onFailed(ExplorerItem->Folder, flag);
}
