/*
 * Plans which byte ranges of a remote ZIP to fetch for the chosen entries, and shrinks the
 * finished file to them. TakeEndRecord notes where the directory lies, ParseCentralDirectory turns
 * its bytes into Entries, BuildRanges turns their Selected marks into Ranges, and FinishFile
 * compacts. The order matters: DirectoryOffset is the end of the last entry, so it must be known
 * before ranges are built. SaveState and LoadState carry the directory's place and the ranges over
 * a restart. Offsets in Ranges refer to the full archive, and RebuildDirectory translates them to
 * the smaller one.
 */
#include "engine/archives/ZIP.h"

#include "engine/archives/ZipFile.h"

#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>

namespace {

constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kRecordSize = 46;
constexpr qint64 kCopyBlock = 1024 * 1024;
// Offsets and sizes of the directory are 32-bit; a directory beyond this is not handled.
constexpr qint64 kMaxDirectoryEnd = 0x7FFFFFFF;

quint32 Le16(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 Le32(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// The date holds years since 1980, month and day in 7, 4 and 5 bits, and the time counts seconds
// in twos. 0x5A21 is 1 January 2025 and 0x63CF is 12:30:30.
QDateTime FromDos(quint32 time, quint32 date)
{
    return QDateTime(QDate(1980 + int(date >> 9), int((date >> 5) & 15), int(date & 31)),
                     QTime(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2));
}

// Calls `each` (record start, record length) for every record; false when a record runs past the bytes
// or does not begin with the record signature before the end.
template <typename F> bool WalkRecords(const QByteArray& directory, F each)
{
    for (qint64 at = 0; at < directory.size();) {
        if (at + kRecordSize > directory.size() || !directory.mid(at, 4).startsWith("PK\x01\x02"))
            return false;
        const qint64 length =
            kRecordSize + Le16(directory, at + 28) + Le16(directory, at + 30) + Le16(directory, at + 32);
        if (at + length > directory.size())
            return false;
        // A callback that stops the walk still yields true here, so a caller that stops because of
        // an error must note that itself.
        if (!each(at, length))
            return true;
        at += length;
    }
    return true;
}

} // namespace

TZIP::TZIP(const QString& stateFile)
{
    if (!stateFile.isEmpty())
        LoadState(stateFile);
}

void TZIP::SetMode(int mode)
{
    // Undecided switches Active on and Off switches it off, and both forget the directory. The
    // other modes change Mode alone. Entries and Ranges stay as they are in either case.
    if (mode == Undecided || mode == Off) {
        Active = mode == Undecided;
        DirectoryOffset = DirectorySize = 0;
    }
    Mode = mode;
}

void TZIP::Reset()
{
    // Relies on the order of TMode: the three values up to DirectoryRequested are reset, while
    // DirectoryKnown and Off survive.
    if (Mode <= DirectoryRequested) {
        Active = false;
        Mode = Undecided;
        DirectoryOffset = 0;
    }
}

bool TZIP::TakeEndRecord(const QByteArray& endRecord, qint64 fileSize)
{
    if (endRecord.size() != kEndRecordSize || !endRecord.startsWith("PK\x05\x06"))
        return false;
    const qint64 size = Le32(endRecord, 12), offset = Le32(endRecord, 16);
    // The directory must end before the end record: in a file of 1000 bytes with the offset at
    // 900, a size of 78 is accepted and 79 refused. The sums are 64-bit, so two 32-bit fields
    // cannot wrap.
    if (offset <= 0 || offset >= fileSize || size <= 0 || size > kMaxZipDirectorySize ||
        offset + size > fileSize - kEndRecordSize || offset + size > kMaxDirectoryEnd)
        return false;
    DirectoryOffset = offset;
    DirectorySize = size;
    return true;
}

bool TZIP::ParseCentralDirectory(const QByteArray& directory, const QString& stateFile)
{
    CloseContentsForm();
    Entries.clear();
    std::vector<TZIPFileEntry> entries;
    // Starting at -1 lets the first entry lie at offset 0. The value -2 marks an order error,
    // because WalkRecords answers true when the callback stops it.
    qint64 previous = -1;
    const bool sound = WalkRecords(directory, [&](qint64 at, qint64) {
        TZIPFileEntry entry;
        entry.Name = QString::fromUtf8(directory.mid(at + kRecordSize, Le16(directory, at + 28)));
        entry.Time = FromDos(Le16(directory, at + 12), Le16(directory, at + 14));
        entry.CompressedSize = Le32(directory, at + 20);
        entry.Size = Le32(directory, at + 24);
        entry.Offset = Le32(directory, at + 42);
        // The ranges are cut in directory order: entries must lie in the file in that order, before the
        // directory, or the cut would take the wrong bytes.
        if (entry.Offset <= previous || (DirectoryOffset > 0 && entry.Offset >= DirectoryOffset)) {
            previous = -2;
            return false;
        }
        previous = entry.Offset;
        entries.push_back(entry);
        return true;
    });
    if (!sound || previous == -2 || entries.empty()) {
        SetMode(Off);
        return false;
    }
    Entries = std::move(entries);
    if (!stateFile.isEmpty() && QFile::exists(stateFile) && LoadState(stateFile))
        UpdateEntryStates();
    return true;
}

bool TZIP::BuildRanges()
{
    ZipOffset = 0;
    Ranges.clear();
    qint64 p = 0;
    // Each run of neighbouring selected entries becomes one range, with the skipped bytes before
    // it as its Start to Current part. With entries at 0, 100, 300 and 600, the directory at 1000
    // and the middle two selected, the loop makes {0, 100, 600}.
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (!Entries[i].Selected)
            continue;
        size_t last = i;
        while (last + 1 < Entries.size() && Entries[last + 1].Selected)
            ++last;
        const qint64 end = EntryEnd(last);
        Ranges.push_back({p, Entries[i].Offset, end, false});
        p = end;
        i = last;
    }
    // Skipped entries at the end get a range with nothing to fetch, here {600, 1000, 1000}, so
    // that the ranges reach up to the directory. NextMissingRange answers -2 for it.
    if (!Ranges.empty() && !Entries.back().Selected)
        Ranges.push_back({p, DirectoryOffset, DirectoryOffset, false});
    // With nothing selected Active goes off, and Mode keeps its former value.
    Active = !Ranges.empty();
    if (Active)
        Mode = DirectoryKnown;
    return Active;
}

void TZIP::UpdateEntryStates()
{
    // The reverse of BuildRanges: an entry whose header lies in the skipped part of a range loses
    // its mark, one in the fetched part gains it. An entry outside the ranges keeps the mark it
    // had.
    for (TZIPFileEntry& entry : Entries)
        for (const TZIPFTAEntry& range : Ranges) {
            if (entry.Offset >= range.Start && entry.Offset < range.Current) {
                entry.Selected = false;
                break;
            }
            if (entry.Offset >= range.Current && entry.Offset < range.End) {
                entry.Selected = true;
                break;
            }
        }
}

bool TZIP::SaveState(const QString& fileName) const
{
    if (!Active || Ranges.empty())
        return false;
    // The first line is the directory's place, then comes one line per range, such as "1000;78"
    // followed by "0;100;600;0". LoadState depends on this order of fields.
    QByteArray text = QByteArray::number(DirectoryOffset) + ';' + QByteArray::number(DirectorySize) + "\r\n";
    for (const TZIPFTAEntry& r : Ranges)
        text += QByteArray::number(r.Start) + ';' + QByteArray::number(r.Current) + ';' +
                QByteArray::number(r.End) + ';' + (r.Placed ? '1' : '0') + "\r\n";
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

// A false answer does not mean that nothing changed: a missing file clears Active, and an
// unreadable first line has by then emptied Ranges as well.
bool TZIP::LoadState(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Active = false;
        return false;
    }
    ZipOffset = 0;
    Ranges.clear();
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QList<QByteArray> head = lines.value(0).trimmed().split(';');
    bool offsetOk = false, sizeOk = false;
    const qint64 offset = head.value(0).toLongLong(&offsetOk), size = head.value(1).toLongLong(&sizeOk);
    if (!offsetOk || !sizeOk) {
        Active = false;
        return false;
    }
    DirectoryOffset = offset;
    DirectorySize = size;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // A malformed number leaves it and the fields after it 0; the line still makes a range.
        const QList<QByteArray> fields = line.split(';');
        qint64 values[4] = {0, 0, 0, 0};
        for (int f = 0; f < 4 && f < fields.size(); ++f) {
            bool ok = false;
            values[f] = fields[f].toLongLong(&ok);
            if (!ok) {
                values[f] = 0;
                break;
            }
        }
        Ranges.push_back({values[0], values[1], values[2], values[3] == 1});
    }
    ZipOffset = 0;
    for (const TZIPFTAEntry& r : Ranges)
        ZipOffset += r.End - r.Current;
    Active = true;
    Mode = DirectoryKnown;
    return true;
}

int TZIP::NextMissingRange() const
{
    for (size_t i = 0; i < Ranges.size(); ++i)
        if (!Ranges[i].Placed)
            return i + 1 == Ranges.size() && Ranges[i].Current == Ranges[i].End ? -2 : int(i);
    return Ranges.size() < 2 ? -1 : -2;
}

qint64 TZIP::TotalSelectedBytes()
{
    // Not a mere query: it also refreshes ZipOffset. The range {0, 100, 600} adds 500 while it is
    // not placed.
    ZipOffset = 0;
    for (const TZIPFTAEntry& r : Ranges)
        if (!r.Placed)
            ZipOffset += r.End - r.Current;
    return ZipOffset;
}

bool TZIP::ClearRangesDone()
{
    if (!Active)
        return false;
    for (TZIPFTAEntry& r : Ranges)
        r.Placed = false;
    return true;
}

void TZIP::CloseContentsForm()
{
    // The window may be inside its own event loop: it is closed (as cancelled) and its opener frees it.
    if (ContentsForm)
        QMetaObject::invokeMethod(ContentsForm, "reject", Qt::QueuedConnection);
    // Forgetting the pointer at once keeps a second call from queueing another reject.
    ContentsForm.clear();
}

qint64 TZIP::FinishFile(const QString& stateFile, const QString& targetPath)
{
    CloseContentsForm();
    QFile::remove(stateFile);
    // Must run before the fields below are cleared, since the compaction works from Ranges and
    // DirectoryOffset.
    const qint64 size = CompactFile(targetPath);
    DirectoryOffset = 0;
    Ranges.clear();
    Mode = Undecided;
    Active = false;
    return size;
}

// The file is compacted in place: ranges that overlap, run backwards or past the directory (a damaged state
// file) would move the wrong bytes, so nothing is touched then.
bool TZIP::RangesSound() const
{
    qint64 previousEnd = 0;
    for (const TZIPFTAEntry& r : Ranges) {
        if (r.Start < previousEnd || r.Current < r.Start || r.End < r.Current || r.End > DirectoryOffset)
            return false;
        previousEnd = r.End;
    }
    return true;
}

qint64 TZIP::CompactFile(const QString& path)
{
    QFile file(path);
    // The exact length is required: a file that is incomplete, has bytes after its end record or
    // was already shortened is left alone.
    if (Ranges.empty() || DirectoryOffset <= 0 || !RangesSound() || !file.open(QIODevice::ReadOnly) ||
        file.size() != DirectoryOffset + DirectorySize + kEndRecordSize)
        return 0;
    file.seek(DirectoryOffset);
    const QByteArray directory = file.read(DirectorySize);
    const QByteArray endRecord = file.read(kEndRecordSize);
    const QByteArray rebuilt = RebuildDirectory(directory, endRecord);
    if (directory.size() != DirectorySize || rebuilt.isEmpty())
        return 0;
    // The smaller archive is written beside the finished one and renamed over it only when whole: a
    // failed write (a full disk, say) leaves the downloaded archive as it was.
    QSaveFile compacted(path);
    if (!compacted.open(QIODevice::WriteOnly))
        return 0;
    for (const TZIPFTAEntry& r : Ranges) {
        // Only Current to End is copied; the Start to Current bytes of skipped entries drop out
        // here.
        for (qint64 at = r.Current; at < r.End;) {
            if (!file.seek(at))
                return 0;
            const QByteArray block = file.read(qMin(kCopyBlock, r.End - at));
            if (block.isEmpty() || compacted.write(block) != block.size())
                return 0;
            at += block.size();
        }
    }
    if (compacted.write(rebuilt) != rebuilt.size())
        return 0;
    const qint64 size = compacted.size();
    // The source is closed before the commit because Windows refuses to rename over a file that is
    // open.
    file.close();
    return compacted.commit() ? size : 0;
}

QByteArray TZIP::RebuildDirectory(const QByteArray& directory, const QByteArray& endRecord) const
{
    if (Ranges.empty() || endRecord.size() != kEndRecordSize || !endRecord.startsWith("PK\x05\x06"))
        return {};
    QByteArray rebuilt;
    size_t r = 0;
    qint64 shift = 0, kept = 0;
    const bool sound = WalkRecords(directory, [&](qint64 at, qint64 length) {
        const qint64 offset = Le32(directory, at + 42);
        // The range index only moves forward, which works because the records come in ascending
        // order of offset.
        while (r < Ranges.size() && offset >= Ranges[r].End)
            ++r;
        if (r == Ranges.size())
            return false;
        if (offset < Ranges[r].Current)
            return true;
        // The first kept entry of a range adds the gap before it to the shift. With {0, 100, 600}
        // and {600, 1000, 1000}, the entry at 100 moves to 0 and the one at 300 to 200, while
        // those at 0 and 600 are dropped.
        if (offset == Ranges[r].Current)
            shift += Ranges[r].Current - Ranges[r].Start;
        QByteArray record = directory.mid(at, length);
        qToLittleEndian<quint32>(quint32(offset - shift), record.data() + 42);
        rebuilt += record;
        ++kept;
        return true;
    });
    if (!sound || kept == 0)
        return {};
    // The copied bytes add up to the new place of the directory, 500 in that example. This must
    // match what CompactFile writes ahead of it.
    qint64 newOffset = 0;
    for (const TZIPFTAEntry& range : Ranges)
        newOffset += range.End - range.Current;
    // The end record is reused with four fields replaced: the entry count at 8 and 10, the
    // directory's size at 12 and its offset at 16.
    QByteArray end = endRecord;
    qToLittleEndian<quint16>(quint16(kept), end.data() + 8);
    qToLittleEndian<quint16>(quint16(kept), end.data() + 10);
    qToLittleEndian<quint32>(quint32(rebuilt.size()), end.data() + 12);
    qToLittleEndian<quint32>(quint32(newOffset), end.data() + 16);
    return rebuilt + end;
}
