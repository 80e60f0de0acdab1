#include "core/ImageList.h"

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
    const int h = strip.height();
    list.Width = list.Height = h;
    list.Masked = true;
    list.BkColor = setBackground ? transparent : QColor();
    for (int row = 0; row < strip.height() / h; ++row)
        for (int col = 0; col < strip.width() / h; ++col)
            list.AddMasked(strip.copy(col * h, row * h, h, h), transparent);
    return list.Count() > 0;
}

bool LoadImageListFromSkinDll(const QString&, TImageList& list, const QString&, const QString&, bool)
{
    list.Clear();
    return false;
}
