#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// Square pictures of one size, cut from a skin's bitmap strip; the pixels of the transparent colour are
// cleared when the list is masked.
struct TImageList {
    int Width = 16, Height = 16;
    bool Masked = false;
    QColor BkColor; // invalid: none
    QList<QImage> Images;

    int Count() const { return int(Images.size()); }
    void Clear() { Images.clear(); }
    QIcon Icon(int index) const;
    // Appends `image`, its pixels of `maskColor` cleared when the list is masked.
    void AddMasked(const QImage& image, const QColor& maskColor);
};

// Empties the list and fills it from a strip of square tiles whose side is the bitmap's height, row by row
// and column by column; false when the file is missing, unreadable, of zero height or gives no tile.
bool LoadImageListFromFile(TImageList& list, const QString& file, const QColor& transparent,
                           bool setBackground);

class TSkinDllIcons;

// Empties the list and fills it with the icons `first` to `last` as squares of `size`. Masked, a last
// index of -1 or beyond the icons means the last icon. True when the list is not empty.
bool LoadImageListFromIcons(const TSkinDllIcons& icons, TImageList& list, int size, int first, int last,
                            bool masked);

// The icons the first "skin_dll.cfg" line "name;size;first;last" names for `name` (missing or bad numbers
// are 32, 0 and 0); false when no line names it or it gives no icon. The library is read as data only.
bool LoadImageListFromSkinDll(const QString& name, TImageList& list, const TSkinDllIcons& icons,
                              const QString& configPath, bool masked);
bool LoadImageListFromSkinDll(const QString& name, TImageList& list, const QString& dllPath,
                              const QString& configPath, bool masked);
