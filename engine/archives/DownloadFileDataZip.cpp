// What the download record does with its remote ZIP directory: reading it once fetched, applying the
// user's choice of entries, and starting again to fetch only the chosen entries.
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "engine/archives/ZIP.h"
#include "engine/archives/ZipFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"
#include "engine/sections/PartFile.h"

// Reads the fetched directory back from the part file and has it parsed. A failure sets
// DirectoryOffset to 0, which makes later calls return at the first check.
void TDownloadFileData::LoadZipDirectory()
{
    if (!Zip || Zip->DirectoryOffset <= 0 || Zip->Mode == TZIP::Off || TargetPath.isEmpty())
        return;
    const QString partPath = TargetPath + QStringLiteral(".KVF");
    QByteArray directory;
    {
        QMutexLocker lock(GlobalFileLock());
        QFile part(partPath);
        // The size must be greater than the directory's end, not equal to it, because the end
        // record follows the directory. If a check fails, the array stays empty and the size
        // comparison below rejects it.
        if (part.open(QIODevice::ReadOnly) && part.size() > Zip->DirectoryOffset + Zip->DirectorySize &&
            part.seek(Zip->DirectoryOffset))
            directory = part.read(Zip->DirectorySize);
    }
    const QString stateFile = TargetPath + QStringLiteral(".DAT");
    if (directory.size() != Zip->DirectorySize || !Zip->ParseCentralDirectory(directory, stateFile)) {
        Zip->DirectoryOffset = 0;
        return;
    }
    // ZipContentsMode 1 blocks the option, while 2 asks for the contents whatever the option says.
    // An existing .DAT file suppresses the request in both cases.
    const bool fireMode = Options && Options->UseZIPFireMode && ZipContentsMode != 1;
    if ((fireMode || ZipContentsMode == 2) && !QFileInfo::exists(stateFile))
        EngineMainWindowServices()->RequestZipContents(ID);
}

// Turns the chosen entries into ranges and stores them beside the target. When no ranges can be
// built, it answers false before anything is saved or restarted.
bool TDownloadFileData::SaveZipSelection()
{
    if (!Zip || !Zip->BuildRanges())
        return false;
    if (!TargetPath.isEmpty())
        Zip->SaveState(TargetPath + QStringLiteral(".DAT"));
    if (Engine && State == dsDownloading) {
        // Set before the restart, so that the flag is already in force when the sections are laid
        // out again.
        Zip->ContentsModeInEffect = true;
        Engine->RestartSections(1);
    }
    return true;
}

// A running download only has its sections restarted by the engine. Otherwise the record is reset
// to an unstarted state, its partial files are deleted and it is queued again.
void TDownloadFileData::RestartForZipContents()
{
    ZipContentsMode = 2;
    if (Engine && State == dsDownloading) {
        Engine->RestartSections(1);
        return;
    }
    Size = 0;
    DownloadTime = 0;
    DownloadedSize = 0;
    if (Zip) {
        Zip->Active = false;
        Zip->DirectoryOffset = 0;
    }
    // The file names are built from TargetPath, so the files must go before the path is cleared.
    if (!TargetPath.isEmpty())
        for (const char* suffix : {".KVF", ".KVFr", ".DAT"})
            QFile::remove(TargetPath + QLatin1String(suffix));
    TargetPath.clear();
    Enqueue();
}

namespace {

constexpr int kCaptions = 3, kUserMessages = 4, kDownloadMessages = 7;

// The record of `id` when it is still `record` and complete: a question's event loop may have removed,
// restarted or replaced it.
bool StillComplete(const TDownloadFileData* record, TDownloadFileList* list, int id)
{
    // The list is searched first, so a record that is no longer in it is not dereferenced.
    return (!list || list->FindByID(id) == record) && record->State == dsComplete;
}

} // namespace

// With ResumeMode 1 the whole file is downloaded again; with 2 the finished file becomes a part
// file whose section table holds the damaged ranges. Other modes do nothing beyond merging the
// ranges.
void TDownloadFileData::RepairZip(std::vector<TZIPErrorEntry>& damaged)
{
    // Counted before the merge, so the question gives the number of damaged entries as they were
    // passed in.
    const qsizetype count = qsizetype(damaged.size());
    const qint64 total = MergeDamagedRanges(damaged);
    if (ResumeMode != 1 && ResumeMode != 2)
        return;
    // Copied now because the record may be gone once the dialog returns; StillComplete must not
    // depend on its members.
    const int id = ID;
    TDownloadFileList* const list = List;
    IEngineMainWindowServices* const window = EngineMainWindowServices();
    if (ResumeMode == 1) {
        const QString text = InterfaceText(kUserMessages, 14253).replace("%1", QString::number(count));
        if (window->ShowMessageDialog({.Kind = mkQuestion,
                                       .Title = InterfaceText(kCaptions, 13054),
                                       .Text = text,
                                       .Seconds = 60,
                                       .Buttons = "YES NO",
                                       .DefaultButton = "YES"}) != 6 ||
            !StillComplete(this, list, id))
            return;
        // The old path is forgotten but the file itself is not deleted here.
        Size = 0;
        DownloadTime = 0;
        TargetPath.clear();
        CheckSameFile = false;
        Enqueue();
        return;
    }
    const qint64 size = Size > 0 ? Size : QFileInfo(TargetPath).size();
    // The share is in whole percent, rounded down: 15 damaged bytes of 400 give 1500 / 400 = 3. An
    // unknown size gives 0 instead of a division by zero.
    const QString text = InterfaceText(kUserMessages, 14252)
                             .replace("%1", QString::number(count))
                             .replace("%2", FormatWithThousands(total))
                             .replace("%3", QString::number(size > 0 ? total * 100 / size : 0));
    if (window->ShowMessageDialog({.Kind = mkQuestion,
                                   .Title = InterfaceText(kCaptions, 13054),
                                   .Text = text,
                                   .Seconds = 60,
                                   .Buttons = "YES NO",
                                   .DefaultButton = "YES"}) != 6 ||
        !StillComplete(this, list, id))
        return;
    const QString partPath = TargetPath + QStringLiteral(".KVF");
    // If the rename fails, the record has not been changed yet and stays complete.
    if (!QFile::rename(TargetPath, partPath)) {
        const QString failed =
            InterfaceText(kDownloadMessages, 20017).replace("%1", TargetPath).replace("%2", partPath);
        window->ShowMessageDialog(
            {.Kind = mkWarning, .Title = InterfaceText(kCaptions, 13053), .Text = failed, .Seconds = 30});
        return;
    }
    IPartFileEngine noEngine;
    TSectionTable table(&noEngine);
    table.Entries = RepairSectionTable(damaged, size);
    TPartFile partFile(&table, &noEngine);
    partFile.SetPath(TargetPath);
    partFile.URL = URL;
    // The table goes behind the file's own bytes. If that fails, the part file is cut back to its
    // old size and renamed, which undoes both steps.
    if (!partFile.WriteTrailerBehind(size)) {
        AddLogLine(0, lkError, QStringLiteral("The section table could not be written to %1").arg(partPath));
        QFile::resize(partPath, size);
        QFile::rename(partPath, TargetPath);
        return;
    }
    Size = size;
    // Only the damaged bytes count as missing: 1000 bytes with 50 damaged start again at 950.
    DownloadedSize = size - total;
    Enqueue();
}
