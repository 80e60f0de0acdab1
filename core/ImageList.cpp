/*
 * Fills a TImageList with pictures, either cut from one image strip or taken from the icons of a
 * skin DLL. For a DLL, SkinDllLine finds the size and icon range in a config file and
 * LoadImageListFromIcons fetches those icons. The loaders clear the list when they fail as well,
 * so no old pictures stay behind.
 */
#include "core/ImageList.h"

#include "core/SkinDllIcons.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

QIcon TImageList::Icon(int index) const
{
    return index >= 0 && index < Images.size() ? QIcon(QPixmap::fromImage(Images[index])) : QIcon();
}

void TImageList::AddMasked(const QImage& image, const QColor& maskColor)
{
    QImage tile = image.convertToFormat(QImage::Format_ARGB32);
    if (Masked) {
        // Alpha is forced to opaque on both sides, so only the colour counts; a match becomes 0,
        // fully transparent.
        const QRgb key = maskColor.rgb() | 0xFF000000u;
        for (int y = 0; y < tile.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int x = 0; x < tile.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
        }
    }
    Images.append(tile);
}

bool LoadImageListFromFile(TImageList& list, const QString& file, const QColor& transparent,
                           bool setBackground)
{
    list.Clear();
    QImage strip;
    if (!QFileInfo(file).isFile() || !strip.load(file) || strip.height() <= 0)
        return false;
    // The height sets the tile size: a strip of 70 x 16 gives four tiles, and the last 6 columns
    // are ignored. One narrower than its height gives none, and the load fails.
    const int h = strip.height();
    list.Width = list.Height = h;
    // Set before the loop, because AddMasked applies the colour only when Masked is on.
    list.Masked = true;
    list.BkColor = setBackground ? transparent : QColor();
    for (int row = 0; row < strip.height() / h; ++row)
        for (int col = 0; col < strip.width() / h; ++col)
            list.AddMasked(strip.copy(col * h, row * h, h, h), transparent);
    return list.Count() > 0;
}

namespace {

constexpr int DefaultIconSize = 32, MaxIconSize = 256;

// Size, first and last of the first line that starts with "name;"; false without one.
bool SkinDllLine(const QString& name, const QString& configPath, int fields[3])
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The semicolon keeps "Tool" from matching a line for "Toolbar".
    const QString key = name + ';';
    for (const QString& line : QString::fromLatin1(file.read(1 << 20)).split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QStringList parts = line.trimmed().split(';');
        const int defaults[3] = {DefaultIconSize, 0, 0};
        // "name;24;3;9" gives 24, 3 and 9; "name;24" gives 0 for first and last, which is one
        // icon.
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            fields[i] = parts.value(i + 1).trimmed().toInt(&ok);
            if (!ok)
                fields[i] = defaults[i];
        }
        if (fields[0] <= 0 || fields[0] > MaxIconSize)
            fields[0] = DefaultIconSize;
        return true;
    }
    return false;
}

} // namespace

bool LoadImageListFromIcons(const TSkinDllIcons& icons, TImageList& list, int size, int first, int last,
                            bool masked)
{
    list.Clear();
    const int n = icons.Count();
    list.Width = list.Height = size;
    list.Masked = masked;
    list.BkColor = QColor();
    // With `masked`, -1 means up to the last icon; without it, -1 leaves the range empty and the
    // result is false.
    if (masked && (last == -1 || last >= n))
        last = n - 1;
    for (int i = qMax(0, first); i <= qMin(last, n - 1); ++i) {
        const QImage picture = icons.Picture(i, size);
        // An icon without a picture is skipped and later ones move up, so a list index can differ
        // from the icon's number.
        if (!picture.isNull())
            list.Images.append(picture);
    }
    return list.Count() > 0;
}

bool LoadImageListFromSkinDll(const QString& name, TImageList& list, const TSkinDllIcons& icons,
                              const QString& configPath, bool masked)
{
    int fields[3];
    if (!SkinDllLine(name, configPath, fields)) {
        list.Clear();
        return false;
    }
    return LoadImageListFromIcons(icons, list, fields[0], fields[1], fields[2], masked);
}

bool LoadImageListFromSkinDll(const QString& name, TImageList& list, const QString& dllPath,
                              const QString& configPath, bool masked)
{
    TSkinDllIcons icons;
    if (!icons.Read(dllPath)) {
        list.Clear();
        return false;
    }
    return LoadImageListFromSkinDll(name, list, icons, configPath, masked);
}
