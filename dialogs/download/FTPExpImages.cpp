/*
 * Looks up icons by index, first in a list held in a function-local static, then among the
 * application style's standard pictures. The setter replaces the whole list, so a shorter or empty
 * one brings the style's pictures back for the indexes it leaves out.
 */
#include "dialogs/download/FTPExpImages.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

namespace {

QIcon Standard(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// A folder not listed yet looks greyed.
QIcon Grey(const QIcon& icon)
{
    return QIcon(icon.pixmap(16, 16, QIcon::Disabled));
}

QList<QIcon>& SkinPictures()
{
    static QList<QIcon> pictures;
    return pictures;
}

} // namespace

void SetFTPExpTreeImages(const QList<QIcon>& pictures)
{
    SkinPictures() = pictures;
}

QIcon FTPExpTreeImage(int index)
{
    // With a list of three pictures, indexes 0 to 2 come from it and 3 falls through to the
    // switch. A null icon inside the list is returned as it stands.
    if (index >= 0 && index < SkinPictures().size())
        return SkinPictures()[index];
    switch (index) {
    case 0:
        return Standard(QStyle::SP_ArrowUp);
    case 1:
        return Standard(QStyle::SP_ArrowDown);
    case 2:
    case 10:
        return Standard(QStyle::SP_DriveNetIcon);
    case 3:
    case 8:
        return Standard(QStyle::SP_MessageBoxCritical);
    case 4:
        return Standard(QStyle::SP_DirIcon);
    case 5:
        return Standard(QStyle::SP_DirOpenIcon);
    case 6:
        return Grey(Standard(QStyle::SP_DirIcon));
    case 7:
        return Grey(Standard(QStyle::SP_DirOpenIcon));
    case 9:
        return Standard(QStyle::SP_BrowserReload);
    // Negative or unknown indexes give a null icon.
    default:
        return {};
    }
}
