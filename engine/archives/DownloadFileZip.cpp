// The engine's part of the remote ZIP directory: the end record and the directory fetched before the body,
// and the ranges of the chosen entries placed into the section table.
#include <QMutexLocker>

#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/sections/DownloadFile.h"
#include "engine/sections/PartFile.h"

namespace {
constexpr qint64 kEndRecordSize = 22;
}

// Gives -1 when there is no active ZIP handling, so callers can compare with a mode without
// testing Zip first.
int TDownloadFile::ZipMode() const
{
    return Zip && Zip->Active ? Zip->Mode : -1;
}

bool TDownloadFile::ZipContentsMode() const
{
    // A download added for its ZIP contents lays out its table by the directory only once it is known.
    return Zip &&
           (Zip->ContentsModeInEffect || (Record && Record->ZipContentsMode == 2 && Zip->HasDirectory()));
}

// ZIP handling begins only on an untouched download: nothing received, no pending file name and a
// part file of a .zip target. ZipContentsMode 2 wants it even with the option off; 1 rules it out
// unless the mode changes.
void TDownloadFile::StartZipHandling()
{
    if (!Zip || !Record || !Options)
        return;
    const bool wanted = (Options->UseZIP && Record->ZipContentsMode != 1) || Record->ZipContentsMode == 2;
    if (wanted && PartFile->PartFilePath.toLower().contains(QLatin1String(".zip.kvf")) &&
        Table.ReceivedBytes() == 0 && Record->PendingFileName.isEmpty())
        Zip->SetMode(TZIP::Undecided);
}

// A tail start of 0 means that no tail was requested, which turns the ZIP handling off.
void TDownloadFile::TakeZipTailStart(qint64 tailStart)
{
    if (Zip && Zip->Active)
        Zip->SetMode(tailStart != 0 ? TZIP::EndRecordRequested : TZIP::Off);
}

// Takes the end record from the finished tail section and rearranges the table so that the
// directory comes before the body. A tail of another length, a buffer that does not begin at the
// tail or a rejected record turns the handling off.
void TDownloadFile::CheckZipEndRecord(int index)
{
    if (ZipMode() != TZIP::EndRecordRequested)
        return;
    const TSectionEntry tail = Table[index];
    const TFTSBuffer& buffer = Table.Buffers[index];
    if (!tail.IsFinished() || tail.End - tail.Start != kEndRecordSize || buffer.Offset != tail.Start ||
        !Zip->TakeEndRecord(buffer.Data, Table.FileSize)) {
        Zip->SetMode(TZIP::Off);
        return;
    }
    // The untouched entry from 0 to the tail now begins at the directory. With the directory at
    // 900 and the tail at 978, 0-978 becomes 900-978, and the next loop lets a free entry end at
    // 900 for the body.
    for (TSectionEntry& e : Table.Entries)
        if (e.Start == 0 && e.Current == 0 && e.End == tail.Start) {
            e.Start = e.Current = Zip->DirectoryOffset;
            break;
        }
    for (TSectionEntry& e : Table.Entries)
        if (e.IsUnused()) {
            e.End = Zip->DirectoryOffset;
            break;
        }
    Zip->Mode = TZIP::DirectoryRequested;
    AddLogLine(0, lkInfo,
               QStringLiteral("ZIP central directory at %1, %2 bytes")
                   .arg(Zip->DirectoryOffset)
                   .arg(Zip->DirectorySize));
}

void TDownloadFile::CheckZipDirectory(qint64 /*bufferOffset*/)
{
    if (ZipMode() != TZIP::DirectoryRequested)
        return;
    // The directory may take more than one flush: it is known once its entry is finished, whichever
    // block was written last.
    for (const TSectionEntry& e : Table.Entries)
        if (e.Start == Zip->DirectoryOffset && e.IsFinished()) {
            // The mode moves on before the record reads the directory, so further flushes return
            // at the check above.
            Zip->Mode = TZIP::DirectoryKnown;
            if (Record)
                Record->LoadZipDirectory();
            return;
        }
}

void TDownloadFile::SaveZipState()
{
    if (Zip && Zip->Active && !Zip->Ranges.empty() && Record && !Record->TargetPath.isEmpty())
        Zip->SaveState(Record->TargetPath + QStringLiteral(".DAT"));
}

qint64 TDownloadFile::ZipOffset() const
{
    return ZipMode() >= 0 ? Zip->ZipOffset : 0;
}

// A negative index from NextMissingRange is turned into -1 by the bounds check in AssignZipRange.
int TDownloadFile::PlaceNextZipRange()
{
    return Zip ? AssignZipRange(Zip->NextMissingRange()) : -1;
}

// Puts chosen range k into the section table and returns its table index, or -1 when k is out of
// range or no entry is free. Range 0 lays out the whole table anew; later ranges are carved out of
// it.
int TDownloadFile::AssignZipRange(int k)
{
    if (!Zip || k < 0 || k >= int(Zip->Ranges.size()))
        return -1;
    QMutexLocker lock(GlobalFileLock());
    TZIPFTAEntry& range = Zip->Ranges[size_t(k)];
    if (k == 0)
        return AssignFirstZipRange(range);
    int r = -1;
    for (int i = 0; i < SectionTableEntries && r < 0; ++i)
        if (Table[i].IsUnused())
            r = i;
    if (r < 0)
        return -1;
    Table[r] = {range.Start, range.Current, range.End, 0};
    range.Placed = true;
    const qint64 previousEnd = Zip->Ranges[size_t(k) - 1].End;
    bool remainder = false;
    // The entry starting at the previous range's end stands for what lies behind it. After range
    // 100-200, placing 300-400 moves that entry's start from 200 to 400, so the unwanted gap
    // 200-300 drops out.
    for (TSectionEntry& e : Table.Entries)
        if (&e != &Table[r] && e.Start == previousEnd) {
            e.Start = range.End;
            remainder = true;
            break;
        }
    // Without such an entry, one that starts before the range and has progressed beyond its
    // current position is split. From {100, 700, 1000} and range {300, 300, 400} come {400, 700,
    // 1000} and {100, 300, 400}.
    for (int j = 0; !remainder && j < SectionTableEntries; ++j)
        if (j != r && Table[j].Start < Table[r].Start && Table[j].Current > Table[r].Current) {
            const qint64 start = Table[j].Start;
            Table[j].Start = Table[r].End;
            Table[r].Start = start;
            break;
        }
    Zip->TotalSelectedBytes();
    UpdateProgress(0);
    return r;
}

int TDownloadFile::AssignFirstZipRange(TZIPFTAEntry& range)
{
    const qint64 size = Table.FileSize, directory = Zip->DirectoryOffset;
    bool directoryPresent = false;
    // This must be found out before the table is cleared: a finished entry that covers the
    // directory's start and reaches the file's end holds the directory already.
    for (const TSectionEntry& e : Table.Entries)
        directoryPresent = directoryPresent ||
                           (e.IsFinished() && e.Start <= directory && e.End > directory && e.End == size);
    Table.Entries.fill(TSectionEntry{});
    Table[0] = {range.Start, range.Current, range.End, 0};
    range.Placed = true;
    // The second entry runs to the file's end. Its current position is the end when the directory
    // is present, so nothing is fetched again; otherwise it is the directory's start.
    Table[1] = {range.End, directoryPresent ? size : directory, size, 0};
    Zip->TotalSelectedBytes();
    UpdateProgress(0);
    ClearSpeedWindow();
    WindowStartBytes = Received;
    return 0;
}
