/*
 * Turns entries of an open archive into files on disk, or just reads their data.
 * ExtractArchiveEntry checks the name and type, points the entry into the target folder, writes
 * its header, streams its blocks through CopyData and then finishes it. ReadArchiveEntryData uses
 * the same CopyData loop without a writer. The reader must already stand on the entry's header,
 * since the data calls work on the current entry.
 */
#include "engine/archives/ArchiveExtraction.h"

#include <QFile>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>

TArchive NewSafeDiskWriter()
{
    TArchive writer(archive_write_disk_new(), archive_write_free);
    // Absolute names are refused before the target folder is put in front of them (the library's own
    // absolute-path guard would refuse the folder itself); the library guards against ".." and against
    // writing through links that an earlier entry could have made.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    return writer;
}

QString SafeArchiveEntryName(const char* rawName)
{
    // Backslashes are turned first, so that "..\a" is split and refused like "../a"; a null name
    // counts as empty.
    QString name = QString::fromUtf8(rawName ? rawName : "").replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name[1] == QLatin1Char(':')))
        return {};
    // Whole steps are compared: "a/../b" is refused, while "a..b" passes.
    for (const QString& step : name.split(QLatin1Char('/')))
        if (step == QLatin1String(".."))
            return {};
    return name;
}

namespace {

bool CopyData(archive* reader, archive* writer, QString* message, const TArchiveBlockSink& sink)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int rc;
    while ((rc = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        // Warnings count as failures here, unlike the header and finish calls in
        // ExtractArchiveEntry, which let ARCHIVE_WARN pass.
        if (writer && archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK) {
            *message = QString::fromUtf8(archive_error_string(writer));
            return false;
        }
        if (sink && !sink(block, size)) {
            *message = QStringLiteral("Stopped");
            return false;
        }
    }
    if (rc != ARCHIVE_EOF) {
        *message = QString::fromUtf8(archive_error_string(reader));
        return false;
    }
    return true;
}

} // namespace

bool ExtractArchiveEntry(archive* reader, archive* writer, archive_entry* entry, const QString& folder,
                         QString* message, const TArchiveBlockSink& sink)
{
    const QString name = SafeArchiveEntryName(archive_entry_pathname(entry));
    const mode_t type = archive_entry_filetype(entry);
    if (name.isEmpty() || archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
        *message = QStringLiteral("Refused entry: %1").arg(QString::fromUtf8(archive_entry_pathname(entry)));
        archive_read_data_skip(reader);
        return false;
    }
    // This changes the entry itself, so a caller that needs the archive's own name must copy it
    // before. Folder and name are simply joined, hence the "/" required at the folder's end.
    archive_entry_set_pathname(entry, QFile::encodeName(folder + name).constData());
    // For example, 04755 becomes 0755.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    if (archive_write_header(writer, entry) < ARCHIVE_WARN) {
        *message = QString::fromUtf8(archive_error_string(writer));
        return false;
    }
    if (!CopyData(reader, writer, message, sink))
        return false;
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
        *message = QString::fromUtf8(archive_error_string(writer));
        return false;
    }
    return true;
}

bool ReadArchiveEntryData(archive* reader, QString* message, const TArchiveBlockSink& sink)
{
    return CopyData(reader, nullptr, message, sink);
}
