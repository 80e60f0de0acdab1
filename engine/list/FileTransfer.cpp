/*
 * Copies or moves the files of finished downloads to a folder the user picks, one file at a time.
 * Start creates a transfer that owns itself; Next finds the next usable file, asks its questions
 * on the event loop and hands the file work to a worker thread. Done updates the record when that
 * work ends and calls Next again, until Finish schedules the object's deletion. The list can
 * disappear or change between these steps, so it is tested with ListAlive() and records are looked
 * up again by ID.
 */
#include "engine/list/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"

namespace {

// Counts transfers from construction to Finish, for Pending() to report. The worker function does
// not touch it, so it needs no lock.
int PendingTransfers = 0;

void Notice(int kind, int titleId, int textId, const QString& first, const QString& second = {})
{
    EngineMainWindowServices()->ShowMessageDialog(
        {.Kind = kind,
         .Title = InterfaceText(lsGeneralMessages, titleId),
         .Text = FormatMessageText(InterfaceText(lsUserMessages, textId), first, second),
         .Seconds = 30});
}

} // namespace

void TDownloadFileList::CopyFilesTo(const QString& ids)
{
    TFileTransfer::Start(*this, ids, false);
}

void TDownloadFileList::MoveFilesTo(const QString& ids)
{
    TFileTransfer::Start(*this, ids, true);
}

void TFileTransfer::Start(TDownloadFileList& list, const QString& ids, bool move)
{
    // IDs are kept instead of record pointers, since a record may be deleted while a question is
    // open or a file is being copied.
    QList<int> wanted;
    for (const TDownloadFileData* record : list.SelectedRecords(ids))
        wanted << record->ID;
    (new TFileTransfer(list, wanted, move))->Next();
}

int TFileTransfer::Pending()
{
    return PendingTransfers;
}

TFileTransfer::TFileTransfer(TDownloadFileList& list, const QList<int>& ids, bool move)
    : ListLife(list.LifeToken), List(&list), IDs(ids), Move(move)
{
    ++PendingTransfers;
}

TFileTransfer::~TFileTransfer()
{
    // The worker's result goes through Watcher, so destruction blocks until a running copy has
    // ended.
    Watcher.waitForFinished();
}

// Runs on the worker thread and so takes only values, touching neither the list nor the transfer.
// Done also calls it directly for the small description file.
bool TFileTransfer::TransferFile(const QString& source, const QString& target, bool move)
{
    const QByteArray to = QFile::encodeName(target);
    // Within one file system a move is a rename, which replaces the target in one step.
    if (move && std::rename(QFile::encodeName(source).constData(), to.constData()) == 0)
        return true;
    // The copy is built under a temporary name in the target's own folder, so the closing rename
    // stays within one file system and a failed copy leaves an existing target intact. The
    // temporary file is removed on the early returns.
    QTemporaryFile part(QFileInfo(target).absolutePath() + "/." + QFileInfo(target).fileName() + ".XXXXXX");
    QFile in(source);
    if (!part.open() || !in.open(QIODevice::ReadOnly))
        return false;
    char buffer[1 << 16];
    for (qint64 read; (read = in.read(buffer, sizeof buffer)) > 0;)
        if (part.write(buffer, read) != read)
            return false;
    // The read loop stops both at the end of the file and on an error, so the error state tells
    // them apart. Flushing first makes sure buffered bytes are written before the file gets its
    // final name.
    if (in.error() != QFileDevice::NoError || !part.flush())
        return false;
    part.setPermissions(in.permissions());
    if (std::rename(QFile::encodeName(part.fileName()).constData(), to.constData()) != 0)
        return false;
    part.setAutoRemove(false);
    // The source is deleted only once the full copy stands under the target name. If the deletion
    // fails the result is false, and the record keeps pointing at the source.
    return !move || QFile::remove(source);
}

// The next finished file of the selection, asked about on the event loop and copied off it.
void TFileTransfer::Next()
{
    // Files that are skipped stay in this loop; starting a copy leaves it, and Done resumes at the
    // advanced Index.
    while (ListAlive() && Index < IDs.size()) {
        const int id = IDs[Index++];
        TDownloadFileData* record = List->FindByID(id);
        if (!record || record->State != dsComplete)
            continue;
        const QString file = record->TargetPath;
        if (!QFileInfo(file).isFile()) {
            Notice(0, 13052, 14211, file);
            continue;
        }
        QString target;
        if (!PrepareTarget(file, target))
            return Finish();
        // The questions let anything happen: the download must still be the finished owner of the file.
        record = List->FindByID(id);
        if (target.isEmpty() || !record || record->State != dsComplete || record->TargetPath != file)
            continue;
        // The watcher is reused for each file, so the previous connection must go first, or Done
        // would run again with the earlier file's values. Connecting before setFuture ensures that
        // a quick copy's finished signal is not missed.
        Watcher.disconnect(this);
        connect(&Watcher, &QFutureWatcher<bool>::finished, this,
                [this, id, file, target] { Done(id, file, target, Watcher.result()); });
        Watcher.setFuture(QtConcurrent::run(&TFileTransfer::TransferFile, file, target, Move));
        return;
    }
    Finish();
}

// Asks for the folder at the first file (false: cancelled, the transfer ends) and about an existing
// target (an empty target: this file is skipped).
bool TFileTransfer::PrepareTarget(const QString& file, QString& target)
{
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    // The chosen folder is kept for the rest of the selection, so the user is asked once.
    if (Folder.isEmpty()) {
        Folder = mainWindow->BrowseForFolder(QFileInfo(file).absolutePath(),
                                             InterfaceText(lsUserMessages, Move ? 14141 : 14140));
        if (Folder.isEmpty() || !ListAlive())
            return false;
        Folder = IncludeBackslash(Folder);
    }
    target = Folder + QFileInfo(file).fileName();
    // Choosing the folder the file is already in skips the file, as there is nothing to transfer
    // and no overwrite question to ask.
    if (QFileInfo(target) == QFileInfo(file)) {
        target.clear();
        return true;
    }
    // Only an answer of 6, the number of "YES", keeps the target; any other answer skips this file
    // while the transfer goes on.
    if (QFile::exists(target) && mainWindow->ShowMessageDialog(
                                     {.Kind = mkError,
                                      .Title = InterfaceText(lsGeneralMessages, 13052),
                                      .Text = FormatMessageText(InterfaceText(lsUserMessages, 14144), target),
                                      .Seconds = 30,
                                      .Buttons = "YES NO",
                                      .DefaultButton = "YES"}) != 6)
        target.clear();
    return ListAlive();
}

void TFileTransfer::Done(int id, const QString& source, const QString& target, bool ok)
{
    TDownloadFileData* record = ListAlive() ? List->FindByID(id) : nullptr;
    if (!ok) {
        Notice(1, 13053, Move ? 14143 : 14142, source, Folder);
    } else if (record) {
        // Only a move changes where the record points; after a copy it stays with the original
        // file. Both mark the record as read.
        if (Move) {
            const QString description = source + ".txt";
            // The text file beside the download, "a.zip.txt" for "a.zip", follows a move unless
            // the target folder already has one of that name. Its result does not affect the move
            // of the download itself.
            if (QFile::exists(description) && !QFile::exists(target + ".txt"))
                TransferFile(description, target + ".txt", true);
            record->TargetPath = target;
            record->SaveDir = IncludeBackslash(QFileInfo(target).absolutePath());
            List->TargetChanged(*record);
            List->SetModified();
        }
        record->MarkRead(1);
    }
    Next();
}

void TFileTransfer::Finish()
{
    --PendingTransfers;
    if (ListAlive())
        EngineMainWindowServices()->FillDownloadListView();
    // Deletion is left to the event loop because Finish can be reached from Done, inside a signal
    // of the Watcher member.
    deleteLater();
}
