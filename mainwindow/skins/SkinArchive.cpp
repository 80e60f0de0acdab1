/*
 * Unpacks a skin archive with libarchive: a reader decodes the ZIP or RAR entries and a disk
 * writer creates the files. UnpackSkinArchive checks each regular entry's name with SafeName,
 * points the entry into the target folder and has CopyData move its bytes. One running total goes
 * through all the CopyData calls, so the overall cap counts the whole archive.
 */
#include "mainwindow/skins/SkinArchive.h"

#include <QDir>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {

using TArchive = std::unique_ptr<archive, int (*)(archive*)>;

bool CopyData(archive* reader, archive* writer, qint64& total)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int rc;
    while ((rc = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        total += qint64(size);
        // Counts the bytes really unpacked, as a header may lack a size. The offset counts too:
        // one byte at offset 8 MiB already breaks the file cap.
        if (offset + qint64(size) > kMaxSkinFileSize || total > kMaxSkinTotalSize)
            return false;
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return false;
    }
    return rc == ARCHIVE_EOF;
}

// Expects '/' as the separator, so the caller replaces backslashes first. "a/../b" is refused,
// "a..b" passes; the colon test stops drive names such as "C:x".
bool SafeName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith('/') && !name.contains(':') &&
           !name.split('/').contains(QStringLiteral(".."));
}

} // namespace

bool UnpackSkinArchive(const QString& path, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    TArchive reader(archive_read_new(), archive_read_free);
    TArchive writer(archive_write_disk_new(), archive_write_free);
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    // The entries' names are checked here and put under the folder; the library refuses links and ".." too.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK)
        return false;
    const QString base = QDir(folder).absolutePath() + '/';
    archive_entry* entry = nullptr;
    qint64 total = 0;
    int files = 0, rc;
    while ((rc = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        // Folder entries can be skipped: the disk writer makes the missing parent folders of a
        // file itself.
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxSkinFileSize)
            return false;
        const char* raw = archive_entry_pathname_utf8(entry);
        const QString name = QString::fromUtf8(raw ? raw : archive_entry_pathname(entry)).replace('\\', '/');
        if (!SafeName(name))
            return false;
        archive_entry_set_pathname_utf8(entry, (base + name).toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK ||
            !CopyData(reader.get(), writer.get(), total) ||
            archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return false;
        ++files;
    }
    archive_write_close(writer.get());
    // An archive that ends properly but held no regular file is a failure as well.
    return rc == ARCHIVE_EOF && files > 0;
}
