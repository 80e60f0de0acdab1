// The preview of an unfinished sound or video download: its type, and a copy of what has arrived, taken
// from the part file as its trailer describes it.
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "engine/list/DownloadFileData.h"
#include "engine/sections/PartFile.h"
#include "engine/sections/SectionTable.h"

namespace {

constexpr qint64 kMinPreviewBytes = 1024;
constexpr qint64 kMaxVideoPreviewBytes = 100000000;
constexpr qint64 kCopyBlock = 1024 * 1024;

struct TPreviewType {
    const char* Key;
    int Kind;
};

constexpr TPreviewType kContentTypes[] = {
    {"audio/mpeg", 1}, {"audio/x-mpeg", 1}, {"audio/mp3", 1},       {"application/ogg", 1},
    {"video/mpeg", 2}, {"video/x-mpeg", 2}, {"video/quicktime", 2},
};

constexpr TPreviewType kExtensions[] = {
    {"mp3", 1}, {"wma", 1}, {"ogg", 1}, {"mpeg", 2}, {"mpg", 2}, {"qt", 2}, {"wmv", 2}, {"flv", 2},
};

// The comparison is exact and case-sensitive, so a caller lowers an extension first; 0 means the
// key is in no row.
template <size_t N> int KindOf(const TPreviewType (&table)[N], const QString& key)
{
    for (const TPreviewType& row : table)
        if (key == QLatin1String(row.Key))
            return row.Kind;
    return 0;
}

// Appends bytes from .. to - 1 of the part file; false when nothing could be read.
bool AppendRange(QFile& from, QFileDevice& to, qint64 start, qint64 end)
{
    if (!from.seek(start))
        return false;
    for (qint64 at = start; at < end;) {
        const QByteArray block = from.read(qMin(kCopyBlock, end - at));
        // A failure after at least one full block still counts as success, since a shortened copy
        // can be played; only a failure on the first block gives false.
        if (block.isEmpty() || to.write(block) != block.size())
            return at > start;
        at += block.size();
    }
    return true;
}

} // namespace

// The two results differ: kind reports the type even when nothing has arrived, while the return
// value is 0 until the part file holds data. A listed content type wins over the extension, and
// avi counts as video only with allowAvi.
int TDownloadFileData::GetPreviewKind(bool allowAvi, int& kind)
{
    const QString target = TargetPath.isEmpty() ? GetDisplayName() : TargetPath;
    const QFileInfo part(target + QStringLiteral(".KVF"));
    const bool hasData = !TargetPath.isEmpty() && part.isFile() && part.size() > 0;
    kind = KindOf(kContentTypes, ContentType);
    if (kind == 0) {
        const QString ext = QFileInfo(target).suffix().toLower();
        kind = ext == QLatin1String("avi") ? (allowAvi ? 2 : 0) : KindOf(kExtensions, ext);
    }
    return hasData ? kind : 0;
}

bool TDownloadFileData::WritePreviewCopy(const QString& previewPath)
{
    if (TargetPath.isEmpty() || !QFileInfo::exists(TargetPath + QStringLiteral(".KVF")))
        return false;
    // Held until the copy is done, because flushes take the same lock and could otherwise move the
    // trailer during the read. It is recursive, so PeekTrailer can take it again.
    QMutexLocker lock(GlobalFileLock());
    IPartFileEngine noEngine;
    TSectionTable table(&noEngine);
    TPartFile trailer(&table, &noEngine);
    trailer.SetPath(TargetPath);
    QFile part(TargetPath + QStringLiteral(".KVF"));
    if (!trailer.PeekTrailer() || !part.open(QIODevice::ReadOnly))
        return false;
    trailer.CloseHandle();
    table.ClearUnstartedSplits();
    const bool continuous = previewPath.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) ||
                            previewPath.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive);
    QFile preview(previewPath);
    bool copied = false;
    qint64 p = 0;
    // The bound ends the walk even if the entries' ends lead back to an earlier start.
    for (int round = 0; round < SectionTableEntries; ++round) {
        const auto entry =
            std::find_if(table.Entries.begin(), table.Entries.end(), [p](const TSectionEntry& e) {
                return e.Start == p && e.Start + kMinPreviewBytes < e.Current;
            });
        if (entry == table.Entries.end())
            break;
        // Opened only once there is something to copy, so an existing preview file is not
        // truncated for nothing.
        if (!preview.isOpen() && !preview.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const qint64 end = continuous ? entry->Current : qMin(entry->Current, p + kMaxVideoPreviewBytes);
        // AppendRange stands first so that it still runs after an earlier section has set copied.
        copied = AppendRange(part, preview, p, end) || copied;
        // The next section starts at this one's end, not where its data stops. With entries
        // 0/600000/1000000 and 1000000/1200000/2000000 (start/current/end), an mp3 copy gets
        // 600000 bytes followed directly by 200000, without the gap; a video copy stops after the
        // first 600000.
        p = entry->End;
        if (!continuous || p == UnknownEnd || (Size > 0 && p >= Size))
            break;
    }
    return copied;
}
