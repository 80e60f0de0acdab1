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

// The icons a "skin_dll.cfg" line names for `name` ("name;size;first;last"). Icons of a skin's DLL are
// never taken: loading a downloaded library runs its code. The list is emptied and the answer is false, so
// callers take the skin's bitmaps.
bool LoadImageListFromSkinDll(const QString& name, TImageList& list, const QString& dllPath,
                              const QString& configPath, bool masked);
