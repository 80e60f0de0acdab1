/*
 * Walks the RAR 4 block chain of each volume to collect the CRC-32 of stored entries and the first
 * stored comment, and finds the sibling volumes of a set by name. ReadRARHeaderFacts drives
 * WalkVolume, whose callback sorts the blocks by type into one TRARHeaderFacts that lives across
 * the volumes. The volumes must come in order, because an entry split over several is begun in one
 * and gets its CRC in a later one. RARVolumes yields a list in the form that ReadRARHeaderFacts
 * takes. Packed data is skipped by seeking.
 */
#include "engine/archives/RARHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

namespace {

constexpr quint8 kMainHeader = 0x73, kFileHeader = 0x74, kOldComment = 0x75, kServiceHeader = 0x7a,
                 kEndHeader = 0x7b, kMethodStore = 0x30;
// One bit has two meanings, by block type: 0x0001 is kMainVolume in a main header but kSplitBefore
// in a file header, and 0x0002 is kMainComment or kSplitAfter. Check the type before testing a
// flag.
constexpr quint16 kAddSize = 0x8000, kLargeFile = 0x0100, kSplitBefore = 0x0001, kSplitAfter = 0x0002,
                  kMainComment = 0x0002, kMainVolume = 0x0001, kMainNewNumbering = 0x0010;
constexpr qint64 kMaxComment = 64 * 1024;

quint16 Le16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 Le32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// One block of a volume: its type, flags, the header bytes after the 7 common ones, and the data that
// follows it.
struct TBlock {
    quint8 Type = 0;
    quint16 Flags = 0;
    QByteArray Body;
    qint64 DataAt = 0, DataSize = 0;
};

// The old-style comment that a main header carries inside itself, when it is stored.
std::optional<QByteArray> MainHeaderComment(const TBlock& main)
{
    constexpr qsizetype kAt = 6, kCommentHeader = 13;
    if (!(main.Flags & kMainComment) || main.Body.size() < kAt + kCommentHeader ||
        quint8(main.Body[kAt + 2]) != kOldComment || quint8(main.Body[kAt + 10]) != kMethodStore)
        return std::nullopt;
    // The stored size counts the comment's own 13 header bytes: 33 means 20 bytes of text. The
    // arithmetic is signed, so a size below 13 turns negative and is refused.
    const qsizetype size = Le16(main.Body, kAt + 5) - kCommentHeader;
    if (size < 0 || kAt + kCommentHeader + size > main.Body.size())
        return std::nullopt;
    return main.Body.mid(kAt + kCommentHeader, size);
}

// Calls `each` for every block of one volume; false when the file is not a RAR 4 volume.
template <typename F> bool WalkVolume(QFile& file, F each)
{
    // The length is spelled out because the signature ends in a zero byte, which a plain C string
    // would lose.
    if (file.read(7) != QByteArray("Rar!\x1a\x07\x00", 7))
        return false;
    for (qint64 at = 7; file.seek(at);) {
        const QByteArray head = file.read(7);
        if (head.size() != 7)
            break;
        TBlock block{quint8(head[2]), Le16(head, 3), {}, 0, 0};
        const quint16 size = Le16(head, 5);
        // The size includes the 7 bytes already read; a smaller one would make the next read
        // length negative.
        if (size < 7 || block.Type == kEndHeader)
            break;
        block.Body = file.read(size - 7);
        if (block.Body.size() != size - 7)
            break;
        if ((block.Flags & kAddSize) && block.Body.size() >= 4)
            block.DataSize = Le32(block.Body, 0);
        // The low half of the size came from the first 4 body bytes, the high half sits at 25: a
        // high half of 1 adds 4 GiB.
        if (block.Type == kFileHeader && (block.Flags & kLargeFile) && block.Body.size() >= 29)
            block.DataSize += qint64(Le32(block.Body, 25)) << 32;
        block.DataAt = at + size;
        // The callback may move the file position, as ServiceComment does, so the loop seeks
        // afresh for each block.
        each(block);
        at = block.DataAt + block.DataSize;
    }
    return true;
}

// The comment of a newer archive: a service block named "CMT" whose data is stored.
std::optional<QByteArray> ServiceComment(QFile& file, const TBlock& block)
{
    if (block.Body.size() < 25 || quint8(block.Body[18]) != kMethodStore || block.DataSize > kMaxComment)
        return std::nullopt;
    const qsizetype nameSize = Le16(block.Body, 19);
    // With kLargeFile set, 8 more bytes stand before the name.
    const qsizetype nameAt = (block.Flags & kLargeFile) ? 33 : 25;
    if (block.Body.mid(nameAt, nameSize) != "CMT" || !file.seek(block.DataAt))
        return std::nullopt;
    return file.read(block.DataSize);
}

// Keeps StoredCrcs at one slot per entry, empty when the data is packed. For a file split over
// three volumes, the first part pushes an empty slot, the middle one changes nothing and the last
// fills the slot.
void TakeFileHeader(const TBlock& block, TRARHeaderFacts& facts)
{
    if (block.Body.size() < 25)
        return;
    const std::optional<quint32> crc =
        quint8(block.Body[18]) == kMethodStore ? std::optional<quint32>(Le32(block.Body, 9)) : std::nullopt;
    // A file split over volumes is one entry; only its last part's header holds the CRC of the whole.
    if (!(block.Flags & kSplitBefore))
        facts.StoredCrcs.push_back((block.Flags & kSplitAfter) ? std::nullopt : crc);
    else if (!(block.Flags & kSplitAfter) && !facts.StoredCrcs.empty())
        facts.StoredCrcs.back() = crc;
}

} // namespace

TRARHeaderFacts ReadRARHeaderFacts(const QStringList& volumes)
{
    TRARHeaderFacts facts;
    for (const QString& volume : volumes) {
        QFile file(volume);
        // An unreadable volume ends the reading, and the facts gathered so far are still returned.
        if (!file.open(QIODevice::ReadOnly))
            break;
        const bool sound = WalkVolume(file, [&](const TBlock& block) {
            if (block.Type == kMainHeader && !facts.Comment)
                facts.Comment = MainHeaderComment(block);
            else if (block.Type == kServiceHeader && !facts.Comment)
                facts.Comment = ServiceComment(file, block);
            else if (block.Type == kFileHeader)
                TakeFileHeader(block, facts);
        });
        if (!sound)
            break;
    }
    return facts;
}

namespace {

// The main header's flags of a RAR 4 volume, or nothing.
std::optional<quint16> MainFlags(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(7) != QByteArray("Rar!\x1a\x07\x00", 7))
        return std::nullopt;
    const QByteArray head = file.read(7);
    if (head.size() != 7 || quint8(head[2]) != kMainHeader)
        return std::nullopt;
    return Le16(head, 3);
}

// "r00" follows "rar", "r99" is followed by "s00", and so on.
QString NextOldSuffix(const QString& suffix)
{
    // The first letter is reused so that the case carries over: "RAR" gives "R00", "rar" gives
    // "r00".
    if (suffix.compare(QLatin1String("rar"), Qt::CaseInsensitive) == 0)
        return suffix[0] + QStringLiteral("00");
    const int number = suffix.mid(1).toInt();
    if (number < 99)
        return suffix[0] + QStringLiteral("%1").arg(number + 1, 2, 10, QLatin1Char('0'));
    return QChar(suffix[0].unicode() + 1) + QStringLiteral("00");
}

} // namespace

QStringList RARVolumes(const QString& first)
{
    QStringList volumes{first};
    static const QRegularExpression partName(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    constexpr int kMaxVolumes = 10000;
    if (const QRegularExpressionMatch m = partName.match(first); m.hasMatch()) {
        // The width is a minimum: after "part09" comes "part10", and after "part9" also "part10",
        // one digit longer.
        const int width = int(m.capturedLength(2));
        for (int n = m.captured(2).toInt() + 1; volumes.size() < kMaxVolumes; ++n) {
            const QString next =
                m.captured(1) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) + m.captured(3);
            if (!QFileInfo(next).isFile())
                break;
            volumes << next;
        }
        return volumes;
    }
    // The older names are followed only when the main header marks a volume set without the new
    // numbering, so a stray "name.r00" beside a single archive is not drawn in.
    const std::optional<quint16> flags = MainFlags(first);
    if (!flags || !(*flags & kMainVolume) || (*flags & kMainNewNumbering) ||
        !first.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive))
        return volumes;
    QString suffix = first.right(3);
    const QString stem = first.chopped(3);
    while (volumes.size() < kMaxVolumes) {
        suffix = NextOldSuffix(suffix);
        if (!QFileInfo(stem + suffix).isFile())
            break;
        volumes << stem + suffix;
    }
    return volumes;
}
