/*
 * Builds a PE library in memory, piece by piece. ResourceSection encodes the pictures and lays out
 * the resource tree with offsets computed beforehand, and MakeIconDll puts the headers in front of
 * it. The parts depend on exact sizes, so a changed field width shifts the offsets after it.
 */
#include "support/IconDllWriter.h"

#include <QtEndian>

namespace {

constexpr quint32 SectionStart = 0x200; // file offset and address alike, so RVAs are file offsets
constexpr quint16 IconType = 3, GroupType = 14, Language = 1033;

void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}

// Overwrites four bytes in place, so the array must already reach to at + 4.
void Set32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// A bottom-up 32-bit DIB of double height (colour rows, then the all-clear AND mask).
QByteArray IconImage(const QColor& colour, int side)
{
    QByteArray b;
    Put32(b, 40);
    Put32(b, quint32(side));
    // The height counts the colour rows and the mask rows together.
    Put32(b, quint32(side * 2));
    Put16(b, 1);
    Put16(b, 32);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    // Pixels are stored blue, green, red, alpha, with alpha fully opaque.
    for (int i = 0; i < side * side; ++i)
        b.append(char(colour.blue())).append(char(colour.green())).append(char(colour.red())).append('\xFF');
    // Mask rows hold one bit per pixel, padded to 4 bytes: side 16 takes 4 bytes, side 48 takes 8.
    const int maskRow = ((side + 31) / 32) * 4;
    b.append(QByteArray(maskRow * side, '\0'));
    return b;
}

QByteArray GroupEntry(int side, quint32 bytes, quint16 id)
{
    QByteArray b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, 1);
    // The size fields are one byte wide, so 256 is written as 0.
    b.append(char(side >= 256 ? 0 : side)).append(char(side >= 256 ? 0 : side)).append('\0').append('\0');
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, bytes);
    Put16(b, id);
    return b;
}

// 16 bytes: twelve of zeros, no named entries, then the count of numbered ones.
QByteArray Directory(quint16 ids)
{
    QByteArray b;
    for (int i = 0; i < 3; ++i)
        Put32(b, 0);
    Put16(b, 0);
    Put16(b, ids);
    return b;
}

// The .rsrc section: type directory, one name directory per type, one language directory per name, the
// data entries, then the data.
QByteArray ResourceSection(const QList<QColor>& colours, int side)
{
    const int n = int(colours.size());
    QList<QByteArray> data;
    for (const QColor& c : colours)
        data << IconImage(c, side);
    // Icon i has resource number i + 1, which its group refers to. Groups follow the icons in the
    // list, so data[i] is still the picture.
    for (int i = 0; i < n; ++i)
        data << GroupEntry(side, quint32(data[i].size()), quint16(i + 1));

    // With two colours: names start at 32, languages at 96, data entries at 192 and the data at
    // 256.
    const int rootSize = 16 + 2 * 8, nameDirSize = 16 + n * 8, langDirSize = 16 + 8;
    const int nameDirs = rootSize, langDirs = nameDirs + 2 * nameDirSize;
    const int entries = langDirs + 2 * n * langDirSize, blobs = entries + 2 * n * 16;
    QByteArray s = Directory(2);
    const quint16 types[2] = {IconType, GroupType};
    for (int t = 0; t < 2; ++t) {
        Put32(s, types[t]);
        // The high bit marks an offset to a further directory; without it the offset leads to a
        // data entry.
        Put32(s, 0x80000000u | quint32(nameDirs + t * nameDirSize));
    }
    for (int t = 0; t < 2; ++t) {
        s += Directory(quint16(n));
        for (int i = 0; i < n; ++i) {
            Put32(s, quint32(i + 1));
            Put32(s, 0x80000000u | quint32(langDirs + (t * n + i) * langDirSize));
        }
    }
    // k runs over the icons first and then the groups, the same order as t * n + i above and as
    // the list of data.
    for (int k = 0; k < 2 * n; ++k) {
        s += Directory(1);
        Put32(s, Language);
        Put32(s, quint32(entries + k * 16));
    }
    quint32 at = quint32(blobs);
    for (const QByteArray& d : data) {
        // Data entries hold an image address, unlike the directory offsets, which count from the
        // start of the section.
        Put32(s, SectionStart + at);
        Put32(s, quint32(d.size()));
        Put32(s, 0);
        Put32(s, 0);
        // Must round up just as the padding below does: 5 bytes take up 8 in both places.
        at += quint32((d.size() + 3) & ~3);
    }
    for (QByteArray d : data) {
        d.append(QByteArray((4 - d.size() % 4) % 4, '\0'));
        s += d;
    }
    return s;
}

} // namespace

QByteArray MakeIconDll(const QList<QColor>& colours, int side)
{
    QByteArray rsrc = ResourceSection(colours, side);
    // Rounds up to the 0x200 alignment, so 0x230 becomes 0x400.
    const quint32 rawSize = quint32((rsrc.size() + 0x1FF) & ~0x1FF);
    rsrc.append(QByteArray(int(rawSize) - rsrc.size(), '\0'));

    QByteArray f(0x40, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    // The field at 0x3C tells where the PE signature starts, right after this 64-byte header.
    Set32(f, 0x3C, 0x40);
    f += QByteArray("PE\0\0", 4);
    Put16(f, 0x14C); // i386
    Put16(f, 1);     // one section
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    // 96 bytes of fixed fields and 16 directories of 8 bytes.
    Put16(f, 224);    // optional header size
    Put16(f, 0x2102); // executable, 32-bit, library
    Put16(f, 0x10B);  // PE32
    Put16(f, 0);
    for (int i = 0; i < 5; ++i) // code, data, bss sizes, entry point, base of code
        Put32(f, 0);
    Put32(f, 0);          // base of data
    Put32(f, 0x10000000); // image base
    // Section and file alignment are equal, which lets addresses match file offsets.
    Put32(f, SectionStart);
    Put32(f, SectionStart);
    Put16(f, 4);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, 4);
    Put16(f, 0);
    Put32(f, 0);
    Put32(f, SectionStart + rawSize); // image size
    Put32(f, SectionStart);           // headers size
    Put32(f, 0);
    Put16(f, 2); // GUI subsystem
    Put16(f, 0);
    // Stack and heap reserve and commit sizes, loader flags, then the number of directories.
    for (quint32 v : {0x100000u, 0x1000u, 0x100000u, 0x1000u, 0u, 16u})
        Put32(f, v);
    for (int d = 0; d < 16; ++d) {
        // Index 2 is the resource directory; the others stay empty.
        Put32(f, d == 2 ? SectionStart : 0);
        Put32(f, d == 2 ? quint32(rsrc.size()) : 0);
    }
    f += QByteArray(".rsrc\0\0\0", 8);
    Put32(f, rawSize);
    Put32(f, SectionStart);
    Put32(f, rawSize);
    Put32(f, SectionStart);
    for (int i = 0; i < 3; ++i)
        Put32(f, 0);
    Put32(f, 0x40000040u); // initialised data, readable
    // Fills the headers up to 0x200, where the section must begin.
    f.append(QByteArray(int(SectionStart) - f.size(), '\0'));
    return f + rsrc;
}
