/*
 * Loads an ID3v2 tag into memory and decodes single text frames from it on request. LoadFromFile
 * checks the header, reads the tag body in one piece and walks through the extended header, if
 * flagged, and the frames, handing one position from step to step. A result with a value in its
 * high byte ends the load, while low-byte warnings gather in a running code and the load goes on.
 * Frame bodies are stored undecoded; GetFrameText undoes unsynchronisation and compression at the
 * first request and keeps the result in the frame.
 */
#include "mainwindow/actions/Id3v2Tag.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace {

constexpr int HeaderSize = 10;
constexpr qint64 MaxFrameEnd23 = 256LL << 20;
// An inflated frame may claim any size; text frames are small, so this bounds what a crafted file costs.
constexpr qsizetype MaxInflatedSize = 16 << 20;

quint32 BigEndian(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 |
           quint32(uchar(b[at + 3]));
}

// Four bytes of seven bits each, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257, where
// BigEndian would give 513. The caller makes sure that four bytes are there.
quint32 SyncSafe(const QByteArray& b, int at)
{
    return quint32(uchar(b[at]) & 0x7F) << 21 | quint32(uchar(b[at + 1]) & 0x7F) << 14 |
           quint32(uchar(b[at + 2]) & 0x7F) << 7 | quint32(uchar(b[at + 3]) & 0x7F);
}

// A 0x00 after 0xFF was inserted by the writer when the byte after it is 0x00 or at least 0xE0; a final
// 0xFF 0x00 has no byte after it and stays.
QByteArray Resynchronised(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        // FF 00 E0 becomes FF E0 and FF 00 00 becomes FF 00, while FF 00 41 stays whole. The extra
        // step skips just the inserted zero; the byte after it is copied by the next round.
        if (uchar(in[i]) == 0xFF && i + 2 < in.size() && in[i + 1] == 0 &&
            (in[i + 2] == 0 || uchar(in[i + 2]) >= 0xE0))
            ++i;
    }
    return out;
}

// Collects the output in a local array and assigns `out` only once the stream has ended properly.
// This lets the caller pass the same array as `in` and `out`, since zlib reads from its buffer
// until then. On failure `out` keeps its old content.
bool Inflate(const QByteArray& in, QByteArray& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    QByteArray result;
    char chunk[16384];
    int rc = Z_OK;
    // The limit is tested before each chunk, so the result can pass it by at most one chunk. A
    // stream that is still running at that point leaves rc at Z_OK and counts as failed.
    while (rc == Z_OK && result.size() <= MaxInflatedSize) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        result.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return false;
    out = result;
    return true;
}

// 2.3 frame flags in the 2.4 layout; a compressed 2.3 frame carries its decompressed size.
void CarryFlags23(quint8& status, quint8& format)
{
    // Both old values are copied before either is rewritten. Format 0xA0, compressed and grouped,
    // becomes 0x09 | 0x40 = 0x49; bits without a counterpart are dropped.
    const quint8 s = status, f = format;
    status = quint8((s & 0x80 ? 0x40 : 0) | (s & 0x40 ? 0x20 : 0) | (s & 0x20 ? 0x10 : 0));
    format = quint8((f & 0x80 ? 0x09 : 0) | (f & 0x40 ? 0x04 : 0) | (f & 0x20 ? 0x40 : 0));
}

// Walks the bytes of a text frame. Pos starts at 1 because byte 0 holds the encoding. At does no
// range check, so AtEnd has to be asked first.
struct TTextReader {
    const QByteArray& Data;
    int Pos = 1;
    bool AtEnd(int need) const { return Pos + need > Data.size(); }
    uchar At(int i) const { return uchar(Data[i]); }
};

// The next character, -1 at the end; sets `code` for a character the text cannot hold.
int NextChar(TTextReader& r, int encoding, bool bigEndian, int& code)
{
    if (encoding == 0) {
        return r.AtEnd(1) ? -1 : r.At(r.Pos++);
    }
    if (encoding == 3) {
        if (r.AtEnd(1))
            return -1;
        const uchar lead = r.At(r.Pos++);
        if (lead < 0x80)
            return lead;
        if (lead <= 0xBF)
            return lead & 0x3F;
        if (lead >= 0xC4) {
            code = Tid3v2tag::WideCharacter;
            return -1;
        }
        if (r.AtEnd(1) || (r.At(r.Pos) & 0xC0) != 0x80) {
            code = Tid3v2tag::ControlCharacter;
            return -1;
        }
        // A two-byte sequence with a lead up to 0xC3 stays within 0xFF: C3 A9 gives 3 * 64 + 0x29
        // = 0xE9.
        return (lead & 0x1F) << 6 | (r.At(r.Pos++) & 0x3F);
    }
    if (r.AtEnd(2))
        return -1;
    const uchar hi = r.At(bigEndian ? r.Pos : r.Pos + 1), lo = r.At(bigEndian ? r.Pos + 1 : r.Pos);
    r.Pos += 2;
    // Only characters up to 0xFF are handed out, so a high byte other than 0 ends the text.
    if (hi != 0) {
        code = Tid3v2tag::WideCharacter;
        return -1;
    }
    return lo;
}

// Expects at least the encoding byte. Characters are appended up to the first terminator, the end
// of the data or a character that cannot be held. In the last case the text read so far stays and
// the code is WideCharacter, while ControlCharacter empties the text.
int DecodeText(const QByteArray& data, QString& text)
{
    const int encoding = uchar(data[0]);
    if (encoding != 0 && encoding != 1 && encoding != 2 && encoding != 3 && encoding != 9)
        return Tid3v2tag::BadEncoding;
    TTextReader reader{data};
    bool bigEndian = encoding == 2;
    // Encoding 1 states its byte order in a two-byte mark: FF FE is low byte first, FE FF high
    // byte first. The text starts after the mark, at offset 3.
    if (encoding == 1) {
        if (reader.AtEnd(2))
            return Tid3v2tag::TextFound;
        const uchar a = reader.At(1), b = reader.At(2);
        if (!((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)))
            return Tid3v2tag::ControlCharacter;
        bigEndian = a == 0xFE;
        reader.Pos = 3;
    }
    int code = Tid3v2tag::TextFound;
    for (;;) {
        const int c = NextChar(reader, encoding, bigEndian, code);
        if (c < 0)
            break;
        if (c >= 32) {
            text.append(QChar(c));
            continue;
        }
        // A zero is the normal terminator. In encoding 0 a line break also ends the text without
        // an error, so only the first line is returned.
        if (c != 0 && !(encoding == 0 && (c == '\n' || c == '\r')))
            code = Tid3v2tag::ControlCharacter;
        break;
    }
    if (code == Tid3v2tag::ControlCharacter)
        text.clear();
    return code;
}

} // namespace

// The pointer leads into the list's own storage and holds only until the next Append or Clear.
TId3Frame* TFrameIndex::Frame(int n)
{
    return n >= 1 && n <= Items.size() ? &Items[n - 1] : nullptr;
}

TId3Frame& TFrameIndex::Append(const QByteArray& id)
{
    Items.append(TId3Frame());
    Items.last().ID = id;
    return Items.last();
}

void Tid3v2tag::Reset()
{
    // The setting belongs to the caller and has to survive the reset, which would otherwise turn
    // it back to true.
    const bool accept = AcceptOtherRevisions;
    *this = Tid3v2tag();
    AcceptOtherRevisions = accept;
}

quint16 Tid3v2tag::LoadFromFile(const QString& fileName, qint64 startOffset)
{
    Reset();
    FileName = fileName;
    StartOffset = startOffset;
    const QFileInfo info(fileName);
    if (!info.isFile())
        return NoFile;
    if (startOffset < 0 || startOffset >= info.size())
        return OffsetBeyondEnd;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return NoFile;
    if (!file.seek(startOffset))
        return ReadError;
    const QByteArray header = file.read(HeaderSize);
    quint16 code = ReadHeader(header, file.size());
    // Only the high byte stops the load here; a warning such as OtherRevision, 0x0010, is carried
    // on into the final result.
    if (code >> 8)
        return code;
    StatusText = QStringLiteral("Loading tag");
    // The size is at most 28 bits and fits inside the file, checked above.
    QByteArray tag = file.read(TagSize);
    if (tag.size() != qsizetype(TagSize))
        return ReadError;
    // This can shorten the tag, so the steps after it measure against tag.size() and not TagSize.
    // It has to come before any parsing, because the offsets used from here on count the restored
    // bytes.
    if (HeaderFlags & 0x80)
        tag = Resynchronised(tag);
    int pos = 0;
    if (HeaderFlags & 0x40) {
        const quint16 ext = ReadExtendedHeader(tag, pos, code);
        if (ext)
            return ext;
    }
    return ReadFrames(tag, pos, code);
}

// The version fields are set before they are judged, so after BadVersion the caller can still see
// what was found. A size byte with its top bit set means that this is no tag at all.
quint16 Tid3v2tag::ReadHeader(const QByteArray& h, qint64 fileSize)
{
    if (h.size() < HeaderSize || !h.startsWith("ID3") || uchar(h[3]) == 0xFF || uchar(h[4]) == 0xFF)
        return NoTag;
    for (int i = 6; i < 10; ++i)
        if (uchar(h[i]) >= 0x80)
            return NoTag;
    MajorVersion = uchar(h[3]);
    Revision = uchar(h[4]);
    quint16 code = Ok;
    if (MajorVersion != 3 && MajorVersion != 4)
        return BadVersion;
    if (Revision != 0) {
        if (!AcceptOtherRevisions)
            return BadVersion;
        code |= OtherRevision;
    }
    TagSize = SyncSafe(h, 6);
    if (fileSize < StartOffset + qint64(TagSize) + HeaderSize)
        return TagBeyondEnd;
    HeaderFlags = uchar(h[5]);
    if (HeaderFlags & (MajorVersion == 3 ? 0x1F : 0x0F))
        code |= BadHeaderFlags;
    return code;
}

quint16 Tid3v2tag::ReadExtendedHeader(const QByteArray& tag, int& pos, quint16& code)
{
    const int left = int(tag.size());
    if (MajorVersion == 3) {
        if (left <= 10)
            return Ok;
        ExtendedHeaderSize = BigEndian(tag, 0);
        const uchar f1 = uchar(tag[4]), f2 = uchar(tag[5]);
        if (f1 & 0x80)
            ExtendedFlags |= 0x20;
        if ((f1 & 0x7F) || f2)
            code |= BadExtendedFlags;
        PaddingSize = BigEndian(tag, 6);
        pos = 10;
        // The size field does not count its own four bytes: 10 stands for 14 bytes in all, with
        // the CRC in the last four.
        if ((ExtendedFlags & 0x20) && ExtendedHeaderSize == 10) {
            if (left < 14)
                return DoesNotFit;
            CRC = BigEndian(tag, 10);
            pos = 14;
        }
        return Ok;
    }
    if (left <= 6)
        return Ok;
    ExtendedHeaderSize = SyncSafe(tag, 0);
    const int flagBytes = uchar(tag[4]);
    if (ExtendedHeaderSize < 6 || flagBytes == 0 || qint64(ExtendedHeaderSize) > left)
        return DoesNotFit;
    const QByteArray ext = tag.left(ExtendedHeaderSize);
    ExtendedFlags = uchar(ext[5]);
    if ((ExtendedFlags & 0x8F) || flagBytes > 1)
        code |= BadExtendedFlags;
    int at = 5 + flagBytes;
    // Each flag's data follows its own length byte.
    auto flagData = [&](int minLength) -> int {
        if (at >= ext.size())
            return -1;
        const int n = uchar(ext[at]);
        if (n < minLength || at + 1 + n > ext.size())
            return -1;
        const int start = at + 1;
        at = start + n;
        return start;
    };
    // These calls share `at`, so they must run in the order 0x40, 0x20, 0x10, in which the data is
    // laid out. This flag's data is not used, but its length byte still has to be stepped over.
    if ((ExtendedFlags & 0x40) && flagData(0) < 0)
        return DoesNotFit;
    if (ExtendedFlags & 0x20) {
        const int start = flagData(5);
        if (start < 0)
            return DoesNotFit;
        // Five bytes carry the 32 bits: four from the first byte and 28 from the other four.
        CRC = quint32(uchar(ext[start]) & 0x0F) << 28 | SyncSafe(ext, start + 1);
    }
    if (ExtendedFlags & 0x10) {
        const int start = flagData(1);
        if (start < 0)
            return DoesNotFit;
        Restrictions = uchar(ext[start]);
    }
    pos = int(ExtendedHeaderSize);
    return Ok;
}

quint16 Tid3v2tag::ReadFrames(const QByteArray& tag, int pos, quint16 code)
{
    const int end = int(tag.size());
    const bool paddingGiven = MajorVersion == 3 && (HeaderFlags & 0x40) && ExtendedHeaderSize > 0;
    while (pos < end) {
        Progress = int(qint64(pos) * 100 / (qint64(TagSize) + HeaderSize));
        const QByteArray head = tag.mid(pos, HeaderSize);
        // Near the end `head` can be shorter than 10 bytes, so even a few last zeros count as
        // padding. With 1000 bytes and zeros from 900 on, 100 are found; a different size in the
        // extended header raises a warning and is kept.
        if (head.count('\0') == head.size() || head.startsWith("MP3e")) {
            const quint32 found = quint32(end - pos);
            if (paddingGiven && found != PaddingSize)
                code |= PaddingDiffers;
            else
                PaddingSize = found;
            break;
        }
        if (end - pos <= HeaderSize) {
            if (!paddingGiven)
                return DoesNotFit;
            break;
        }
        const quint16 frame = ReadFrame(tag, pos);
        if (frame)
            return frame;
    }
    Loaded = true;
    Progress = 100;
    StatusText = QStringLiteral("Load Complete");
    return code;
}

// On success `pos` moves past the frame, by at least its 10 header bytes, which is what brings the
// loop in ReadFrames to its end. A bad ID or a size beyond the tag fails before the frame is
// appended; extra bytes that do not fit fail after it, leaving a frame without Data.
quint16 Tid3v2tag::ReadFrame(const QByteArray& tag, int& pos)
{
    const QByteArray id = tag.mid(pos, 4).toUpper();
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return BadFrameID;
    const qint64 left = tag.size() - pos - HeaderSize;
    qint64 size = MajorVersion == 3 ? qint64(BigEndian(tag, pos + 4)) : qint64(SyncSafe(tag, pos + 4));
    if (size > left || (MajorVersion == 3 && pos + HeaderSize + size > MaxFrameEnd23))
        return DoesNotFit;
    TId3Frame& f = Frames.Append(id);
    f.HeaderOffset = pos;
    f.StatusFlags = uchar(tag[pos + 8]);
    f.FormatFlags = uchar(tag[pos + 9]);
    if (MajorVersion == 3)
        CarryFlags23(f.StatusFlags, f.FormatFlags);
    f.PendingFlags = f.FormatFlags;
    int at = pos + HeaderSize;
    const int dataEnd = int(at + size);
    // Steps over n extra bytes and answers where they start, or -1 if the frame is too short. A -1
    // stays in `b`, so the fields after it are skipped and one test at the end is enough. The two
    // versions store these fields in a different order.
    auto take = [&](int n) -> int {
        if (at + n > dataEnd)
            return -1;
        at += n;
        return at - n;
    };
    int b = 0;
    if (MajorVersion == 3) {
        if ((f.FormatFlags & FlagCompressed) && (b = take(4)) >= 0)
            f.DataLength = BigEndian(tag, b);
        if (b >= 0 && (f.FormatFlags & FlagEncrypted) && (b = take(1)) >= 0)
            f.EncryptionMethod = uchar(tag[b]);
        if (b >= 0 && (f.FormatFlags & FlagGrouping) && (b = take(1)) >= 0)
            f.GroupID = uchar(tag[b]);
    } else {
        if ((f.FormatFlags & FlagGrouping) && (b = take(1)) >= 0)
            f.GroupID = uchar(tag[b]);
        if (b >= 0 && (f.FormatFlags & FlagEncrypted) && (b = take(1)) >= 0)
            f.EncryptionMethod = uchar(tag[b]);
        if (b >= 0 && (f.FormatFlags & FlagDataLength) && (b = take(4)) >= 0)
            f.DataLength = SyncSafe(tag, b);
    }
    if (b < 0)
        return DoesNotFit;
    // A compressed and grouped 2.3 frame has 4 + 1 extra bytes, so its data starts at 15.
    f.DataOffset = at - pos;
    f.Data = tag.mid(at, dataEnd - at);
    pos = dataEnd;
    return Ok;
}

// The first frame with the ID wins. The ID must be given in upper case, as ReadFrame stores it.
int Tid3v2tag::GetFrameText(const QByteArray& frameID, QString& text)
{
    text.clear();
    if (frameID.size() != 4 || !frameID.startsWith('T') || frameID == "TXXX")
        return NotText;
    TId3Frame* frame = nullptr;
    for (int n = 1; n <= Frames.Count() && !frame; ++n)
        if (Frames.Frame(n)->ID == frameID)
            frame = Frames.Frame(n);
    if (!frame)
        return NoFrame;
    // Data is rewritten in place, so the pending bit is cleared to keep a second call from
    // converting it again. This step comes before inflation, which needs the original compressed
    // bytes. Encryption is tested on FormatFlags, which never changes here, so such a frame is
    // refused on each call.
    if (frame->PendingFlags & FlagUnsynchronised) {
        frame->Data = Resynchronised(frame->Data);
        frame->PendingFlags &= ~FlagUnsynchronised;
    }
    if (frame->FormatFlags & FlagEncrypted)
        return Encrypted;
    if (frame->PendingFlags & FlagCompressed) {
        Inflate(frame->Data, frame->Data);
        frame->PendingFlags &= ~FlagCompressed;
    }
    // DecodeText reads the first byte unchecked, so an empty frame must not get that far.
    if (frame->Data.isEmpty())
        return EmptyFrame;
    return DecodeText(frame->Data, text);
}
