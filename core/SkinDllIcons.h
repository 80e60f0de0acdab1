#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The icons of a skin's "skin.dll", read as data by icoutils' wrestool: the library is downloaded with
// the skin and is never loaded, so none of its code can run. Icon i is the library's i-th group icon.
class TSkinDllIcons {
public:
    // False, with Error set, when wrestool is missing, the library is too large, holds no icon, or
    // wrestool fails, overruns its time or writes more than the caps allow.
    bool Read(const QString& dllPath);
    int Count() const { return int(Icons.size()); }
    // Icon `index` as a square of `side` pixels: the icon's picture nearest that size, scaled.
    QImage Picture(int index, int side) const;

    QString Error;

    static constexpr qint64 MaxLibrarySize = 4 << 20;
    static constexpr qint64 MaxExtractedSize = 32 << 20;
    static constexpr int MaxIcons = 4096;
    static constexpr int TimeLimitMs = 10000;

private:
    QStringList ListGroupIcons(const QString& dllPath);
    bool Extract(const QString& dllPath, const QString& folder, qint64 fileCap);

    QList<QByteArray> Icons; // the .ico files, in the library's order
};
