/*
 * Tests and unpacks ZIP files on disk and works out which bytes of a damaged one to fetch again.
 * TestZipArchive reads the directory itself, checks stored and deflated entries with zlib and
 * gives the rest to the archive library; an archive whose directory it cannot take goes wholly
 * through the library. Damaged entries come out as byte ranges, which MergeDamagedRanges reduces
 * and RepairSectionTable lays out as a table. UnzipFile and CheckZipPassword work through the
 * library and recognise password trouble by its error text. The Async forms run the blocking ones
 * on a worker thread and deliver the result through context.
 */
#include "engine/archives/ZipFile.h"

#include "engine/archives/ArchiveExtraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <optional>
#include <zlib.h>

namespace {

constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kDirectoryRecordSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kBlockSize = 64 * 1024;

quint32 Le16(const QByteArray& data, qint64 at)
{
    // The casts to quint8 matter: a plain char of 0x80 or more may be negative and would spill
    // ones into the upper bits. The caller must have checked that the bytes exist.
    return quint8(data[at]) | quint32(quint8(data[at + 1])) << 8;
}

quint32 Le32(const QByteArray& data, qint64 at)
{
    return Le16(data, at) | Le16(data, at + 2) << 16;
}

// One file entry of the central directory.
struct TZipRecord {
    QByteArray Name;
    quint32 Flags = 0, Method = 0, Crc = 0;
    // HeaderLengths is the name plus the extra field, first as the directory gives them; TestEntry
    // raises it when the local header has longer ones.
    qint64 CompressedSize = 0, Size = 0, Offset = 0, HeaderLengths = 0;
};

// The directory's records, or nothing when the archive's end record or directory is not sound: every
// length is checked against the bytes read, and the directory must lie inside the file.
std::optional<std::vector<TZipRecord>> ReadDirectory(QFile& file)
{
    const qint64 size = file.size();
    // The end record is looked for in the last 22 bytes alone. An archive with a comment after it
    // is therefore not taken here, and TestZipArchive turns to the library.
    if (size < kEndRecordSize || !file.seek(size - kEndRecordSize))
        return std::nullopt;
    const QByteArray end = file.read(kEndRecordSize);
    if (end.size() != kEndRecordSize || !end.startsWith("PK\x05\x06"))
        return std::nullopt;
    const qint64 dirSize = Le32(end, 12), dirOffset = Le32(end, 16);
    if (dirSize <= 0 || dirOffset <= 0 || dirSize > kMaxZipDirectorySize ||
        dirOffset + dirSize > size - kEndRecordSize || !file.seek(dirOffset))
        return std::nullopt;
    const QByteArray dir = file.read(dirSize);
    if (dir.size() != dirSize)
        return std::nullopt;
    std::vector<TZipRecord> records;
    for (qint64 at = 0; at < dirSize;) {
        // The fixed 46 bytes must be present before the fields are read, and the full record, with
        // its three variable lengths, is checked again below before the name is cut out.
        if (at + kDirectoryRecordSize > dirSize || !dir.mid(at, 4).startsWith("PK\x01\x02"))
            return std::nullopt;
        TZipRecord record;
        record.Flags = Le16(dir, at + 8);
        record.Method = Le16(dir, at + 10);
        record.Crc = Le32(dir, at + 16);
        record.CompressedSize = Le32(dir, at + 20);
        record.Size = Le32(dir, at + 24);
        const qint64 nameLength = Le16(dir, at + 28), extraLength = Le16(dir, at + 30);
        const qint64 recordSize = kDirectoryRecordSize + nameLength + extraLength + Le16(dir, at + 32);
        record.Offset = Le32(dir, at + 42);
        if (at + recordSize > dirSize)
            return std::nullopt;
        record.Name = dir.mid(at + kDirectoryRecordSize, nameLength);
        record.HeaderLengths = nameLength + extraLength;
        records.push_back(record);
        at += recordSize;
    }
    return records;
}

// Damaged means that the data could be read to its end but the CRC or the size differs;
// DamagedData means that the local header or the stream itself broke. TestZipArchive treats the
// two differently when no entry is good.
enum class TEntryVerdict { Good, Damaged, DamagedData, Untested };

// Streams one entry's compressed bytes through zlib and compares CRC and size with the directory.
// Entries of other methods, encrypted entries and ZIP64 entries are not tested here.
TEntryVerdict TestEntry(QFile& file, TZipRecord& record)
{
    // Bit 0 of the flags marks encryption, methods 0 and 8 are stored and deflated, and 0xFFFFFFFF
    // is the ZIP64 sign that the real size stands elsewhere.
    if ((record.Flags & 1) || (record.Method != 0 && record.Method != 8) ||
        record.CompressedSize == 0xFFFFFFFF || record.Size == 0xFFFFFFFF)
        return TEntryVerdict::Untested;
    if (!file.seek(record.Offset))
        return TEntryVerdict::DamagedData;
    const QByteArray header = file.read(kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize || !header.startsWith("PK\x03\x04"))
        return TEntryVerdict::DamagedData;
    // The local header's own name and extra lengths place the data.
    record.HeaderLengths = qMax<qint64>(record.HeaderLengths, Le16(header, 26) + Le16(header, 28));
    // The extra field may differ in length between the two headers. The data is placed by the
    // local one, while HeaderLengths keeps the larger, so that RangeOf reaches at least to the end
    // of the data.
    if (!file.seek(record.Offset + kLocalHeaderSize + Le16(header, 26) + Le16(header, 28)))
        return TEntryVerdict::DamagedData;
    z_stream stream{};
    // Negative window bits select raw deflate, since ZIP entries carry no zlib header.
    if (record.Method == 8 && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return TEntryVerdict::Untested;
    // A unique_ptr holding null does not call its deleter, so inflateEnd runs on every way out for
    // a deflated entry and is left out for a stored one, where no stream was set up.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(record.Method == 8 ? &stream : nullptr, inflateEnd);
    QByteArray out(kBlockSize, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 produced = 0, left = record.CompressedSize;
    // Stored data has no end mark, so it counts as ended from the start. A deflated entry must
    // reach Z_STREAM_END, or it is reported as damaged after the loop.
    bool streamEnded = record.Method == 0;
    while (left > 0) {
        QByteArray in = file.read(qMin(left, kBlockSize));
        // The file ends inside the entry although the directory promised more bytes.
        if (in.isEmpty())
            return TEntryVerdict::DamagedData;
        left -= in.size();
        if (record.Method == 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(in.constData()), uInt(in.size()));
            produced += in.size();
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        while (stream.avail_in > 0 && !streamEnded) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                return TEntryVerdict::DamagedData;
            const qint64 n = out.size() - stream.avail_out;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData()), uInt(n));
            produced += n;
            streamEnded = rc == Z_STREAM_END;
            // Input and output room are both left and yet nothing came out: without this exit the
            // loop could go round forever.
            if (n == 0 && rc == Z_OK && stream.avail_in > 0 && stream.avail_out > 0)
                return TEntryVerdict::DamagedData;
        }
    }
    if (!streamEnded)
        return TEntryVerdict::DamagedData;
    // The size is compared as well as the CRC, and both must agree with the directory.
    return crc == record.Crc && produced == record.Size ? TEntryVerdict::Good : TEntryVerdict::Damaged;
}

bool IsFolderEntry(const TZipRecord& record)
{
    return record.Name.endsWith('/') || record.Name.endsWith('\\');
}

} // namespace

namespace {

// The archive library's texts for a missing or a wrong passphrase.
TZipPassword PasswordTrouble(const char* error)
{
    // The match rests on the library's English wording. Any other text, and null taken as empty,
    // gives NotNeeded, which the callers read as trouble that has nothing to do with the password.
    const QByteArray text(error ? error : "");
    if (text.contains("Incorrect passphrase"))
        return TZipPassword::Incorrect;
    if (text.contains("Passphrase required"))
        return TZipPassword::Missing;
    return TZipPassword::NotNeeded;
}

TArchive OpenZipReader(const QString& path, const QString& password)
{
    TArchive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(reader.get());
    if (!password.isEmpty())
        archive_read_add_passphrase(reader.get(), password.toUtf8().constData());
    // A failed open frees the reader and returns null, so callers test the pointer and not an
    // error code.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), kBlockSize) !=
        ARCHIVE_OK)
        reader.reset();
    return reader;
}

// An entry's name as the directory holds it: the library hands UTF-8 names over as UTF-8 and others as
// they stand.
bool NameMatches(archive_entry* entry, const QByteArray& name)
{
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    // Either form of the name may be null when it cannot be converted, hence the test before each
    // comparison.
    return (utf8 && name == utf8) || (raw && name == raw);
}

// The library's verdict on one entry whose data it read.
struct TLibraryVerdict {
    archive_entry* Entry = nullptr; // valid only inside the walk's callback
    bool Good = false;
    bool BadCrc = false; // the data decoded, but not to what the directory promised
    TZipPassword Password = TZipPassword::NotNeeded;
};

// Reads the data of every entry `wanted` picks and hands each verdict to `seen`; false when the archive
// cannot be opened or its headers break off.
bool LibraryWalk(const QString& path, const QString& password,
                 const std::function<bool(archive_entry*)>& wanted,
                 const std::function<void(const TLibraryVerdict&)>& seen)
{
    TArchive reader = OpenZipReader(path, password);
    if (!reader)
        return false;
    archive_entry* entry = nullptr;
    int rc;
    // ARCHIVE_WARN still delivers a usable header, so the walk goes on; other codes end it, and
    // only ARCHIVE_EOF counts as a full walk.
    while ((rc = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        if (archive_entry_filetype(entry) != AE_IFREG || !wanted(entry)) {
            archive_read_data_skip(reader.get());
            continue;
        }
        QString message;
        TLibraryVerdict verdict{entry, ReadArchiveEntryData(reader.get(), &message), false, {}};
        if (!verdict.Good) {
            // The error text is fetched right after the failed read, before the next header call
            // can replace it.
            verdict.Password = PasswordTrouble(archive_error_string(reader.get()));
            verdict.BadCrc = message.contains(QLatin1String("CRC"), Qt::CaseInsensitive) ||
                             message.contains(QLatin1String("Authentication"), Qt::CaseInsensitive);
        }
        seen(verdict);
    }
    return rc == ARCHIVE_EOF;
}

// The worse of two password outcomes: a wrong password is told before a missing one.
void NotePassword(TZipTestResult& result, TZipPassword state)
{
    // Missing followed by Incorrect ends as Incorrect, and Incorrect followed by Missing stays
    // Incorrect.
    if (state == TZipPassword::Incorrect || result.Password == TZipPassword::NotNeeded)
        result.Password = state;
}

// An archive whose directory this reader does not take (a ZIP64 end record, say) is tested whole through
// the library; its damaged entries cannot be placed.
TZipTestResult TestThroughLibrary(const QString& path, const QString& password)
{
    TZipTestResult result;
    bool allGood = true;
    result.Ok = LibraryWalk(
        path, password, [](archive_entry*) { return true; },
        [&](const TLibraryVerdict& verdict) {
            allGood = allGood && verdict.Good;
            if (verdict.Password != TZipPassword::NotNeeded)
                NotePassword(result, verdict.Password);
        });
    // LibraryWalk says only whether the walk reached the end; the entries' own verdicts are
    // gathered apart and joined here.
    result.Ok = result.Ok && allGood;
    return result;
}

TZipRecord* FindRecord(std::vector<TZipRecord*>& records, archive_entry* entry)
{
    // The found slot is set to null, so a second entry of the same name takes the next record.
    // Slots still filled after the walk are entries that the library did not reach.
    for (TZipRecord*& record : records)
        if (record && NameMatches(entry, record->Name))
            return std::exchange(record, nullptr);
    return nullptr;
}

TZIPErrorEntry RangeOf(const TZipRecord& record)
{
    // The range covers the local header as well as the data: offset 1000, lengths of 10 and 500
    // compressed bytes give 1000 to 1540.
    return {record.Offset, record.Offset + kLocalHeaderSize + record.HeaderLengths + record.CompressedSize};
}

} // namespace

TZipPassword CheckZipPassword(const QString& path, const QString& password, QString* entryName)
{
    TArchive reader = OpenZipReader(path, password);
    archive_entry* entry = nullptr;
    while (reader && archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        // The first encrypted regular file decides; later entries, which might have another
        // password, are not looked at.
        if (!archive_entry_is_encrypted(entry) || archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (entryName)
            *entryName = QString::fromUtf8(archive_entry_pathname(entry));
        // The password is checked with the first block: nothing more is read.
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int rc = archive_read_data_block(reader.get(), &block, &size, &offset);
        // An empty entry reports the end at once, which also counts as accepted.
        if (rc == ARCHIVE_OK || rc == ARCHIVE_EOF)
            return TZipPassword::Accepted;
        const TZipPassword trouble = PasswordTrouble(archive_error_string(reader.get()));
        // A failure that does not speak of the passphrase, such as damaged data, is not held
        // against the password.
        return trouble == TZipPassword::NotNeeded ? TZipPassword::Accepted : trouble;
    }
    // An archive that could not be opened ends here too, so NotNeeded does not prove that it can
    // be read.
    return TZipPassword::NotNeeded;
}

TZipTestResult TestZipArchive(const QString& path, const QString& password)
{
    TZipTestResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    auto records = ReadDirectory(file);
    if (!records)
        return TestThroughLibrary(path, password);
    // Sorting by offset makes the test read the file from front to back. It has to come before
    // pointers to the records are collected below.
    std::sort(records->begin(), records->end(),
              [](const TZipRecord& a, const TZipRecord& b) { return a.Offset < b.Offset; });
    bool anyGood = false, dataDamaged = false;
    result.Ok = true;
    std::vector<TZipRecord*> untested;
    for (TZipRecord& record : *records) {
        // Folders and entries without data have nothing to check and count neither as good nor as
        // damaged.
        if (record.CompressedSize < 1 || IsFolderEntry(record))
            continue;
        const TEntryVerdict verdict = TestEntry(file, record);
        if (verdict == TEntryVerdict::Good) {
            anyGood = true;
        } else if (verdict == TEntryVerdict::Untested) {
            untested.push_back(&record);
        } else {
            result.Ok = false;
            dataDamaged = dataDamaged || verdict == TEntryVerdict::DamagedData;
            result.Damaged.push_back(RangeOf(record));
        }
    }
    if (!untested.empty()) {
        // A copy, because FindRecord empties its slots; the full list is needed again for the
        // encryption flag at the end.
        std::vector<TZipRecord*> waiting = untested;
        const auto wanted = [&waiting](archive_entry* entry) {
            return std::any_of(waiting.begin(), waiting.end(),
                               [entry](TZipRecord* r) { return r && NameMatches(entry, r->Name); });
        };
        const bool walked = LibraryWalk(path, password, wanted, [&](const TLibraryVerdict& verdict) {
            // The record is ticked off before the verdict is looked at, so that good entries also
            // count as reached.
            TZipRecord* record = FindRecord(waiting, verdict.Entry);
            if (verdict.Good) {
                anyGood = true;
                return;
            }
            result.Ok = false;
            // Password trouble fails the test but adds no range: fetching the same bytes again
            // would not help.
            if (verdict.Password != TZipPassword::NotNeeded) {
                NotePassword(result, verdict.Password);
                return;
            }
            dataDamaged = dataDamaged || !verdict.BadCrc;
            // A ZIP64 entry's 32-bit fields do not place it: it is damaged but cannot be fetched again.
            if (record && record->CompressedSize != 0xFFFFFFFF && record->Offset != 0xFFFFFFFF)
                result.Damaged.push_back(RangeOf(*record));
        });
        // An entry the library never reached was not tested.
        if (!walked || std::any_of(waiting.begin(), waiting.end(), [](TZipRecord* r) { return r; }))
            result.Ok = false;
    }
    // Broken data without a single good entry empties the list, so the caller sees a failed test
    // with no ranges to fetch. When the only trouble is a CRC or size mismatch, the ranges stay.
    if (dataDamaged && !anyGood)
        result.Damaged.clear();
    // Encrypted entries always land in the untested list, so one found there with no password
    // trouble noted means that the password worked.
    if (result.Password == TZipPassword::NotNeeded &&
        std::any_of(untested.begin(), untested.end(), [](TZipRecord* r) { return r->Flags & 1; }))
        result.Password = TZipPassword::Accepted;
    // Ranges found by the library were appended after those found by zlib, so the order by offset
    // has to be restored.
    std::sort(result.Damaged.begin(), result.Damaged.end(),
              [](const TZIPErrorEntry& a, const TZIPErrorEntry& b) { return a.Start < b.Start; });
    return result;
}

bool TestZipFile(const QString& path, std::vector<TZIPErrorEntry>* damaged)
{
    // Without a list to fill, the answer is false before the archive is even opened.
    if (!damaged)
        return false;
    TZipTestResult result = TestZipArchive(path);
    *damaged = std::move(result.Damaged);
    return result.Ok;
}

QString UnzipResultText(int code)
{
    // UnzipFile itself yields 0, 2, 3, 9, 10, 11 and 82; the rest have a text but do not come from
    // it.
    switch (code) {
    case 0:
        return QStringLiteral("Operation completed successfully");
    case 1:
        return QStringLiteral("Warnings occurred on one or more files");
    case 2:
        return QStringLiteral("Errors occurred on one or more files");
    case 3:
        return QStringLiteral("Sever error in archive");
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("Insufficient memory");
    case 9:
        return QStringLiteral("Archive not found");
    case 10:
        return QStringLiteral("Bad or illegal parameters specified");
    case 11:
        return QStringLiteral("No files found");
    case 50:
        return QStringLiteral("Disk full");
    case 51:
        return QStringLiteral("Unexpected end of file");
    case 80:
        return QStringLiteral("Canceled by user");
    case 81:
        return QStringLiteral("No files found: All unsupported");
    case 82:
        return QStringLiteral("No files found: Bad password");
    default:
        return QStringLiteral("Unknown error");
    }
}

namespace {

// Writes one entry under `folder`; answers false when the entry is refused or cannot be written. A file
// that this entry made and could not fill (a wrong password, damaged data) is removed again.
bool ExtractEntry(archive* reader, archive* writer, archive_entry* entry, const QString& folder,
                  TUnzipResult& result)
{
    const QString name = SafeArchiveEntryName(archive_entry_pathname(entry));
    const bool regular = archive_entry_filetype(entry) == AE_IFREG;
    // Must be asked before the extraction, which may create the file. One that was there
    // beforehand is not removed after a failure.
    const bool existed = !name.isEmpty() && QFileInfo::exists(folder + name);
    if (!ExtractArchiveEntry(reader, writer, entry, folder, &result.Message)) {
        if (regular && !existed && !name.isEmpty())
            QFile::remove(folder + name);
        return false;
    }
    if (regular) {
        ++result.Files;
        result.Bytes += archive_entry_size(entry);
    }
    return true;
}

QString EntryName(archive_entry* entry)
{
    return QString::fromUtf8(archive_entry_pathname(entry));
}

} // namespace

TUnzipResult UnzipFile(const QString& path, const QString& folder, const TUnzipOptions& options)
{
    TUnzipResult result;
    if (!QFileInfo(path).isFile())
        return {9, 0, 0, {}};
    // The closing slash lets entry names be appended directly.
    const QString target = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    if (!QDir().mkpath(target))
        return {10, 0, 0, {}};
    TArchive reader = OpenZipReader(path, options.Password);
    if (!reader)
        return {3, 0, 0, {}};
    TArchive writer = NewSafeDiskWriter();
    bool anyEntry = false, allGood = true, passwordFailed = false;
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        // Set before the Keep test, so an archive whose entries are all kept ends with code 0 and
        // not with 11.
        anyEntry = true;
        // Keep is compared with the names as EntryName gives them, the same text that
        // ExistingUnzipTargets returns.
        if (options.Keep.contains(EntryName(entry))) {
            archive_read_data_skip(reader.get());
            continue;
        }
        // Without a password an encrypted entry is not even begun, so no empty file is left for it.
        if (archive_entry_is_encrypted(entry) && options.Password.isEmpty()) {
            archive_read_data_skip(reader.get());
            allGood = false;
            passwordFailed = true;
            result.Message = QStringLiteral("Passphrase required for this entry");
            continue;
        }
        if (!ExtractEntry(reader.get(), writer.get(), entry, target, result)) {
            allGood = false;
            passwordFailed = passwordFailed ||
                             PasswordTrouble(archive_error_string(reader.get())) != TZipPassword::NotNeeded;
        }
    }
    // The headers broke off: code 2 when at least one entry had been reached, 3 when none had.
    if (rc != ARCHIVE_EOF) {
        result.Message = QString::fromUtf8(archive_error_string(reader.get()));
        result.Code = anyEntry ? 2 : 3;
    } else if (!anyEntry) {
        result.Code = 11;
    } else {
        // Code 82 needs a password failure and no file written. One file unpacked and another
        // refused for its password gives 2.
        result.Code = allGood ? 0 : passwordFailed && result.Files == 0 ? 82 : 2;
    }
    archive_write_close(writer.get());
    return result;
}

QStringList ExistingUnzipTargets(const QString& path, const QString& folder)
{
    QStringList existing;
    const QString target = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    TArchive reader = OpenZipReader(path, {});
    archive_entry* entry = nullptr;
    while (reader && archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const QString name = SafeArchiveEntryName(archive_entry_pathname(entry));
        // A target counts when anything of that name exists in the folder, judged by the same
        // cleaned name that ExtractEntry uses. The list holds the archive's names, not paths on
        // disk.
        if (archive_entry_filetype(entry) == AE_IFREG && !name.isEmpty() && QFileInfo::exists(target + name))
            existing << EntryName(entry);
        archive_read_data_skip(reader.get());
    }
    return existing;
}

qint64 MergeDamagedRanges(std::vector<TZIPErrorEntry>& ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TZIPErrorEntry& a, const TZIPErrorEntry& b) { return a.Start < b.Start; });
    auto joinNext = [&ranges](size_t i) {
        // The larger end is kept because one range may lie inside the other: {0, 500} and {100,
        // 200} must stay {0, 500}.
        ranges[i].End = qMax(ranges[i].End, ranges[i + 1].End);
        ranges.erase(ranges.begin() + qsizetype(i) + 1);
    };
    // Down to ten ranges, the pair with the smallest gap is joined first, so the fewest intact
    // bytes are fetched again in each step. Overlapping ranges have a negative gap and therefore
    // go first.
    while (ranges.size() > 10) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < ranges.size(); ++i)
            if (ranges[i + 1].Start - ranges[i].End < ranges[closest + 1].Start - ranges[closest].End)
                closest = i;
        joinNext(closest);
    }
    // Gaps of up to 99 bytes are closed too: {0, 100} and {199, 300} become {0, 300}, while a
    // start at 200 stays apart. After a join the index stays put, since the grown range may touch
    // its new neighbour.
    for (size_t i = 0; i + 1 < ranges.size();)
        if (ranges[i + 1].Start - ranges[i].End <= 99)
            joinNext(i);
        else
            ++i;
    // The total includes the closed gaps, so it can be more than the damaged bytes alone.
    qint64 total = 0;
    for (const TZIPErrorEntry& range : ranges)
        total += range.End - range.Start;
    return total;
}

TSectionEntries RepairSectionTable(const std::vector<TZIPErrorEntry>& merged, qint64 size)
{
    TSectionEntries table{};
    qint64 previousEnd = 0;
    size_t used = 0;
    for (const TZIPErrorEntry& range : merged) {
        // Both ends are held between the previous range's end and the file size, so rows cannot
        // overlap or pass the end. A range that shrinks to nothing is left out.
        const qint64 start = qBound(previousEnd, range.Start, size);
        const qint64 end = qBound(start, range.End, size);
        // The last row is held back for the tail, so ranges beyond the table's room are dropped;
        // merging first keeps their number low.
        if (used == SectionTableEntries - 1 || end == start)
            continue;
        table[used++] = {previousEnd, start, end, 0};
        previousEnd = end;
    }
    // With damage at {100, 200} and {500, 600} in a file of 1000 bytes, the rows are {0, 100,
    // 200}, {200, 500, 600} and this closing one, {600, 1000, 1000}.
    if (previousEnd < size)
        table[used] = {previousEnd, size, size, 0};
    return table;
}

namespace {

template <typename TResult>
void RunOffLoop(QObject* context, std::function<TResult()> work, std::function<void(TResult)> done)
{
    // The continuation runs in the thread of context, and the guard is tested there so that done
    // is not called once context is gone. The pointer is taken before the work starts, so context
    // must be alive at the call.
    QPointer<QObject> guard(context);
    QtConcurrent::run(std::move(work)).then(context, [guard, done = std::move(done)](TResult result) {
        if (guard)
            done(std::move(result));
    });
}

} // namespace

void CheckZipPasswordAsync(const QString& path, const QString& password, QObject* context,
                           std::function<void(TZipPassword state, QString entryName)> done)
{
    using TOutcome = std::pair<TZipPassword, QString>;
    // The result type is named because it cannot be deduced from lambdas. State and name travel as
    // a pair, since a future carries one value.
    RunOffLoop<TOutcome>(
        context,
        [path, password] {
            QString name;
            const TZipPassword state = CheckZipPassword(path, password, &name);
            return TOutcome{state, name};
        },
        [done = std::move(done)](TOutcome outcome) { done(outcome.first, outcome.second); });
}

void TestZipArchiveAsync(const QString& path, const QString& password, QObject* context,
                         std::function<void(TZipTestResult result)> done)
{
    RunOffLoop<TZipTestResult>(
        context, [path, password] { return TestZipArchive(path, password); }, std::move(done));
}

void UnzipFileAsync(const QString& path, const QString& folder, const TUnzipOptions& options,
                    QObject* context, std::function<void(TUnzipResult result)> done)
{
    // The captures are copies, because the caller's path and options may be gone by the time the
    // worker reads them.
    RunOffLoop<TUnzipResult>(
        context, [path, folder, options] { return UnzipFile(path, folder, options); }, std::move(done));
}
