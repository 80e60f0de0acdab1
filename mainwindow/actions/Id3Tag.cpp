/*
 * Fills the tag's fields from the last 128 bytes of a file. Every field is reset first, so after a
 * failed read they hold defaults and not the previous file's values. The bytes are then cut up at
 * fixed offsets, and FieldText trims each text field.
 */
#include "mainwindow/actions/Id3Tag.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int TagSize = 128;
constexpr int LastKnownGenre = 147;

// Trailing 0x00, blanks and 0xFF are the fill of a fixed-width field, never part of its text.
QString FieldText(const char* bytes, int width)
{
    while (width > 0) {
        const uchar c = uchar(bytes[width - 1]);
        if (c != 0x00 && c != 0x20 && c != 0xFF)
            break;
        --width;
    }
    return QString::fromLatin1(bytes, width);
}

} // namespace

quint16 Tid3tag::ReadFromFile(const QString& fileName)
{
    *this = Tid3tag();
    if (!QFileInfo(fileName).isFile())
        return NoFile;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return NoFile;
    if (file.size() < TagSize)
        return NoTag;
    if (!file.seek(file.size() - TagSize))
        return ReadError;
    const QByteArray tag = file.read(TagSize);
    if (tag.size() != TagSize)
        return ReadError;
    if (!tag.startsWith("TAG"))
        return NoTag;
    const char* p = tag.constData();
    Title = FieldText(p + 3, 30);
    Artist = FieldText(p + 33, 30);
    Album = FieldText(p + 63, 30);
    Year = FieldText(p + 93, 4);
    const char* comment = p + 97;
    // The track number takes the comment's last two bytes: 0 at offset 28 and 7 at offset 29 give
    // track 7 and a 28-byte comment. If both are 0 there is no track.
    IsVersion11 = comment[28] == 0 && comment[29] != 0;
    Track = IsVersion11 ? quint8(comment[29]) : 0;
    Comment = FieldText(comment, IsVersion11 ? 28 : 30);
    Genre = quint8(p[127]);
    return Genre > LastKnownGenre && Genre != 255 ? BadGenre : Ok;
}
