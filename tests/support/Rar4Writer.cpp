/*
 * Builds RAR 4 archives in memory: a marker, an archive header, a header for each entry with its
 * raw bytes behind it, and an end block. Block frames every header with checksum, type, flags and
 * size, so its callers supply only bodies and flags. Entry data is appended after its block and
 * counts in neither the block's size nor its checksum. StoredRar4DataOffset walks the same layout
 * as MakeStoredRar4 without a comment, so a layout change must be made in both.
 */
#include "Rar4Writer.h"

#include <QFile>

namespace {

constexpr char kMarker[] = "Rar!\x1a\x07\x00";
constexpr quint8 kArchiveHeader = 0x73, kFileHeader = 0x74, kServiceHeader = 0x7a, kEndHeader = 0x7b;
constexpr quint16 kLongBlock = 0x8000, kPassword = 0x0004, kFolderDictionary = 0x00e0;
constexpr quint16 kSplitBefore = 0x0001, kSplitAfter = 0x0002, kVolume = 0x0001, kFirstVolume = 0x0100,
                  kNewNumbering = 0x0010, kEndNextVolume = 0x0001;
constexpr quint8 kHostUnix = 3, kVersion20 = 20, kMethodStore = 0x30;
// 2020-01-01 12:00:00 in MS-DOS form.
constexpr quint32 kDosTime = (40u << 25) | (1u << 21) | (1u << 16) | (12u << 11);

// Works bit by bit: the mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise,
// so the polynomial is applied without a branch. Empty data gives 0.
quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A block: its CRC (low half of the CRC-32 of everything after the CRC field), type, flags, size, body.
QByteArray Block(quint8 type, quint16 flags, const QByteArray& body)
{
    QByteArray rest;
    rest.append(char(type));
    Put16(rest, flags);
    // Counts the 7 bytes of checksum, type, flags and size plus the body. The field has 16 bits,
    // so a body may hold at most 65528 bytes.
    Put16(rest, quint32(7 + body.size()));
    rest.append(body);
    QByteArray block;
    Put16(block, Crc32(rest) & 0xFFFF);
    return block + rest;
}

// A file or service header for `part` of the entry's data (all of it unless split over volumes).
QByteArray FileHeader(const TRar4Entry& entry, const QByteArray& part, quint32 crc, quint16 splitFlags = 0,
                      quint8 type = kFileHeader)
{
    QByteArray name = entry.Name;
    name.replace('/', '\\');
    QByteArray body;
    Put32(body, quint32(part.size()));       // packed size
    Put32(body, quint32(entry.Data.size())); // unpacked size
    body.append(char(kHostUnix));
    Put32(body, crc);
    Put32(body, kDosTime);
    body.append(char(kVersion20)).append(char(kMethodStore));
    Put16(body, quint32(name.size()));
    Put32(body, entry.Folder ? 0040755u : 0100644u);
    body.append(name);
    quint16 flags = kLongBlock | splitFlags;
    if (entry.Folder)
        flags |= kFolderDictionary;
    if (entry.Encrypted)
        flags |= kPassword;
    return Block(type, flags, body);
}

QByteArray FileHeader(const TRar4Entry& entry)
{
    return FileHeader(entry, entry.Data, Crc32(entry.Data));
}

} // namespace

QByteArray MakeStoredRar4(const std::vector<TRar4Entry>& entries, const QByteArray& comment)
{
    // The length is explicit because the marker ends in a zero byte, which would be lost if it
    // were read as a C string.
    QByteArray out(kMarker, 7);
    out += Block(kArchiveHeader, 0, QByteArray(6, '\0'));
    if (!comment.isEmpty())
        out += FileHeader({"CMT", comment}, comment, Crc32(comment), 0, kServiceHeader) + comment;
    for (const TRar4Entry& entry : entries)
        out += FileHeader(entry) + entry.Data;
    return out + Block(kEndHeader, 0x4000, {});
}

std::vector<QByteArray> MakeStoredRar4Volumes(const TRar4Entry& entry, int volumes, bool newNumbering)
{
    std::vector<QByteArray> out;
    // Rounds up so that the parts cover all the data: 10 bytes in 3 volumes give a step of 4 and
    // parts of 4, 4 and 2. `volumes` must be at least 1.
    const qsizetype step = (entry.Data.size() + volumes - 1) / volumes;
    for (int v = 0; v < volumes; ++v) {
        const QByteArray part = entry.Data.mid(v * step, step);
        const bool last = v == volumes - 1;
        quint16 main = kVolume | (v == 0 ? kFirstVolume : 0) | (newNumbering ? kNewNumbering : 0);
        // A middle volume gets both flags, a single volume neither.
        quint16 split = (v > 0 ? kSplitBefore : 0) | (last ? 0 : kSplitAfter);
        QByteArray volume(kMarker, 7);
        volume += Block(kArchiveHeader, main, QByteArray(6, '\0'));
        // Only the last part's header holds the CRC of the whole file.
        volume += FileHeader(entry, part, last ? Crc32(entry.Data) : Crc32(part), split) + part;
        out.push_back(volume + Block(kEndHeader, 0x4000 | (last ? 0 : kEndNextVolume), {}));
    }
    return out;
}

bool WriteStoredRar4(const QString& path, const std::vector<TRar4Entry>& entries)
{
    QFile file(path);
    const QByteArray data = MakeStoredRar4(entries);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// For a first entry named "a.txt", index 0 gives 7 (marker) + 13 (archive header) + 32 (fixed
// header fields) + 5 (name) = 57. An index past the last entry gives -1.
qsizetype StoredRar4DataOffset(const std::vector<TRar4Entry>& entries, size_t index)
{
    qsizetype at = 7 + Block(kArchiveHeader, 0, QByteArray(6, '\0')).size();
    for (size_t i = 0; i < entries.size(); ++i) {
        at += FileHeader(entries[i]).size();
        if (i == index)
            return at;
        at += entries[i].Data.size();
    }
    return -1;
}
