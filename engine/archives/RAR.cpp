/*
 * Runs through a RAR archive with libarchive, unpacking or testing its entries and reporting to
 * the handlers. Extract and Test share Run, which opens the volumes, walks the headers and passes
 * wanted entries to ProcessEntry. That method streams the data through a sink that counts bytes,
 * computes a CRC and asks OnProcessData whether to go on. Failures become codes that decide
 * whether Run continues with the next entry. Handlers and name lists must be set before the run
 * starts.
 */
#include "engine/archives/RAR.h"

#include "engine/archives/ArchiveExtraction.h"
#include "engine/archives/RARHeaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <optional>
#include <zlib.h>

namespace {

constexpr size_t kReadBlock = 64 * 1024;

// Run calls this before the entry is unpacked, because ExtractArchiveEntry replaces the entry's
// path with the one on disk.
TRARHeaderData HeaderOf(archive_entry* entry)
{
    TRARHeaderData header;
    header.FileName = QString::fromUtf8(archive_entry_pathname(entry));
    header.UnpSize = archive_entry_size(entry);
    header.Folder = archive_entry_filetype(entry) == AE_IFDIR;
    header.Encrypted = archive_entry_is_encrypted(entry);
    return header;
}

// The volumes to read: the handler of volume changes hears of each one after the first, and a -1 from it
// ends the set there.
QStringList VolumesToRead(TRAR* rar)
{
    constexpr int kVolumeNotify = 1;
    // RARVolumes must give at least one name, since the first is taken without a check and without
    // a call to the handler.
    const QStringList found = RARVolumes(rar->ArchiveName);
    QStringList volumes{found.first()};
    for (qsizetype i = 1; i < found.size(); ++i) {
        if (rar->OnVolumeChange && rar->OnVolumeChange(rar, found[i], kVolumeNotify) == -1)
            break;
        volumes << found[i];
    }
    return volumes;
}

// Run looks names up with a binary search, so the lists must be sorted. Code that assigns
// FilesToExtract or FilesToTest directly has to keep that order.
QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// The code of a failed entry: bad data goes on with the next entry, so does a file that cannot be made.
int EntryFailureCode(const QString& message, bool extract)
{
    // The decision rests on message texts: "CRC error in a.txt" from ProcessEntry gives
    // rarBadData. "Stopped" is the text CopyData sets when the sink refuses a block; it becomes
    // rarRead, which ends the run.
    if (message.contains(QLatin1String("CRC"), Qt::CaseInsensitive))
        return rarBadData;
    return extract && !message.startsWith(QLatin1String("Stopped")) ? rarCreate : rarRead;
}

} // namespace

void TRAR::SetFilesToExtract(const QStringList& names)
{
    FilesToExtract = Sorted(names);
}

void TRAR::SetFilesToTest(const QStringList& names)
{
    FilesToTest = Sorted(names);
}

bool TRAR::Extract()
{
    return Run(true);
}

bool TRAR::Test()
{
    return Run(false);
}

void TRAR::Error(int code)
{
    if (OnError)
        OnError(this, code);
}

bool TRAR::Run(bool extract)
{
    LastMessage.clear();
    if (ArchiveName.isEmpty()) {
        Error(rarBadArchive);
        return false;
    }
    TArchive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    const QStringList volumes = VolumesToRead(this);
    // This vector owns the bytes that nameList points to, so it must stay unchanged and alive
    // until the archive is open.
    std::vector<QByteArray> names;
    for (const QString& volume : volumes)
        names.push_back(QFile::encodeName(volume));
    std::vector<const char*> nameList;
    for (const QByteArray& name : names)
        nameList.push_back(name.constData());
    // libarchive finds the end of the list by this null pointer.
    nameList.push_back(nullptr);
    if (archive_read_open_filenames(reader.get(), nameList.data(), kReadBlock) != ARCHIVE_OK) {
        LastMessage = QString::fromUtf8(archive_error_string(reader.get()));
        // A file that exists but cannot be opened as RAR is a bad archive; one that is not there
        // is an open error.
        Error(QFileInfo(ArchiveName).isFile() ? rarBadArchive : rarOpen);
        return false;
    }
    // Testing has no writer; unique_ptr does not call its deleter for a null pointer.
    TArchive writer = extract ? NewSafeDiskWriter() : TArchive(nullptr, archive_write_free);
    const QStringList& wanted = extract ? FilesToExtract : FilesToTest;
    const TRARHeaderFacts facts = ReadRARHeaderFacts(volumes);
    const std::vector<std::optional<quint32>>& storedCrcs = facts.StoredCrcs;
    if (facts.Comment && OnComment)
        OnComment(this, QString::fromLocal8Bit(*facts.Comment));
    size_t entryIndex = 0;
    bool ok = true;
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        // Reads and clears the flag in one atomic step. The answer then covers the entries
        // processed so far.
        if (Stop.exchange(false))
            return ok;
        const TRARHeaderData header = HeaderOf(entry);
        // An entry beyond the end of the list has no stored CRC, and ProcessEntry then skips the
        // comparison.
        const std::optional<quint32> storedCrc =
            entryIndex < storedCrcs.size() ? storedCrcs[entryIndex] : std::nullopt;
        // Advanced before the name filter, so skipped entries count too and the index stays in
        // step with the stored CRCs.
        ++entryIndex;
        if (!wanted.isEmpty() && !std::binary_search(wanted.begin(), wanted.end(), header.FileName)) {
            archive_read_data_skip(reader.get());
            continue;
        }
        int code = 0;
        const bool entryOk =
            ProcessEntry(reader.get(), writer.get(), entry, header, storedCrc, extract, &code);
        ok = ok && entryOk;
        // Damaged data, a file that cannot be made and an encrypted entry spoil the result but let
        // the run go on. Other codes, such as rarRead, end it; ProcessEntry has already reported
        // the error.
        if (!entryOk && code != rarBadData && code != rarCreate && code != rarEncrypted)
            return false;
    }
    // The end of the headers is the normal end; anything else (a damaged or cut header) is an error,
    // not a quiet success.
    if (rc != ARCHIVE_EOF) {
        LastMessage = QString::fromUtf8(archive_error_string(reader.get()));
        Error(LastMessage.contains(QLatin1String("CRC"), Qt::CaseInsensitive) ? rarBadData : rarBadArchive);
        return false;
    }
    return ok;
}

// Handles one entry from the starting handler to the finishing one. On failure it sets *code and
// LastMessage and then raises the error; on success *code is left alone.
bool TRAR::ProcessEntry(archive* reader, archive* writer, archive_entry* entry, const TRARHeaderData& header,
                        std::optional<quint32> storedCrc, bool extract, int* code)
{
    if (extract && OnExtracting)
        OnExtracting(this, header);
    if (!extract && OnTesting)
        OnTesting(this, header);
    EntryBytes = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Bytes are counted and added to the CRC before the handler is asked, so bytesSoFar includes
    // the current block.
    const TArchiveBlockSink sink = [this, &crc](const void* data, size_t size) {
        EntryBytes += qint64(size);
        crc = crc32(crc, static_cast<const Bytef*>(data), uInt(size));
        return !OnProcessData ||
               OnProcessData(this, static_cast<const char*>(data), qint64(size), EntryBytes) != -1;
    };
    QString message;
    bool ok;
    if (header.Encrypted) {
        message = RARErrorText(rarEncrypted);
        archive_read_data_skip(reader);
        ok = false;
    } else if (extract) {
        // ExtractArchiveEntry needs a folder ending in "/". The path is made absolute, so an empty
        // TargetDir means the current folder.
        const QString folder =
            QDir::cleanPath(QDir(TargetDir.isEmpty() ? QStringLiteral(".") : TargetDir).absolutePath()) +
            QLatin1Char('/');
        ok = QDir().mkpath(folder) && ExtractArchiveEntry(reader, writer, entry, folder, &message, sink);
    } else {
        ok = header.Folder ? archive_read_data_skip(reader) == ARCHIVE_OK
                           : ReadArchiveEntryData(reader, &message, sink);
    }
    // The CRC is complete only after the last block, so when extracting, the file has been written
    // by the time a mismatch shows.
    if (ok && storedCrc && !header.Folder && crc != *storedCrc) {
        message = QStringLiteral("CRC error in %1").arg(header.FileName);
        ok = false;
    }
    if (extract && OnExtract)
        OnExtract(this, header, ok);
    if (!extract && OnTested)
        OnTested(this, header, ok);
    if (!ok) {
        *code = header.Encrypted ? int(rarEncrypted) : EntryFailureCode(message, extract);
        // Stored before the error handler runs, so that the handler can read it.
        LastMessage = message;
        Error(*code);
    }
    return ok;
}

QString RARErrorText(int code)
{
    switch (code) {
    case rarEndArchive:
        return QStringLiteral("End of archive");
    case rarNoMemory:
        return QStringLiteral("Not enough memory to initialize data structures");
    case rarBadData:
        return QStringLiteral("CRC error, data damaged");
    case rarBadArchive:
        return QStringLiteral("File is not valid RAR archive");
    case rarUnknownFormat:
        return QStringLiteral("Unknown comment format");
    case rarOpen:
        return QStringLiteral("File open error");
    case rarCreate:
        return QStringLiteral("File create error");
    case rarClose:
        return QStringLiteral("File close error");
    case rarRead:
        return QStringLiteral("Read error");
    case rarWrite:
        return QStringLiteral("Write error");
    case rarSmallBuffer:
        return QStringLiteral("Buffer is too small for comment");
    case rarEncrypted:
        return QStringLiteral("Encrypted entry: RAR decryption is not supported, the entry was not unpacked");
    default:
        return QStringLiteral("Unknown error");
    }
}
