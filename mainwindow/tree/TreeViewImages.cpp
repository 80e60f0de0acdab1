#include "mainwindow/tree/TreeViewImages.h"

#include <QApplication>
#include <QStyle>

namespace {

// Image indices of the tree file: 0 the downloads root, 1 unfinished, 2 the recycle bin, 3 to 6 the
// default categories, 7 to 12 the state views, 30 and 31 the history, 34 all downloads, 36 and 37 an
// active and an inactive automatic-update category, 46 to 53 the portal; the others are spare pictures
// for the user's categories.
constexpr QStyle::StandardPixmap Pictures[] = {
    QStyle::SP_DirHomeIcon,
    QStyle::SP_DirOpenIcon,
    QStyle::SP_TrashIcon,
    QStyle::SP_ComputerIcon,
    QStyle::SP_DriveFDIcon,
    QStyle::SP_MediaVolume,
    QStyle::SP_MediaPlay,
    QStyle::SP_ArrowDown,
    QStyle::SP_MediaPause,
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_FileDialogListView,
    QStyle::SP_DialogApplyButton,
    QStyle::SP_MessageBoxCritical,
    QStyle::SP_DirIcon,
    QStyle::SP_DirLinkIcon,
    QStyle::SP_DriveHDIcon,
    QStyle::SP_DriveCDIcon,
    QStyle::SP_DriveDVDIcon,
    QStyle::SP_DriveNetIcon,
    QStyle::SP_FileIcon,
    QStyle::SP_FileLinkIcon,
    QStyle::SP_DesktopIcon,
    QStyle::SP_MediaSeekForward,
    QStyle::SP_MediaSkipForward,
    QStyle::SP_BrowserReload,
    QStyle::SP_DialogSaveButton,
    QStyle::SP_DialogOpenButton,
    QStyle::SP_DialogHelpButton,
    QStyle::SP_MessageBoxInformation,
    QStyle::SP_MessageBoxWarning,
    QStyle::SP_FileDialogContentsView,
    QStyle::SP_FileDialogInfoView,
    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_FileDialogToParent,
    QStyle::SP_DirClosedIcon,
    QStyle::SP_ArrowRight,
    QStyle::SP_BrowserReload,
    QStyle::SP_BrowserStop,
    QStyle::SP_ArrowUp,
    QStyle::SP_ArrowLeft,
    QStyle::SP_MediaStop,
    QStyle::SP_MediaSeekBackward,
    QStyle::SP_MediaSkipBackward,
    QStyle::SP_MediaVolumeMuted,
    QStyle::SP_TitleBarMenuButton,
    QStyle::SP_DialogYesButton,
    QStyle::SP_DriveNetIcon,
    QStyle::SP_ComputerIcon,
    QStyle::SP_MediaVolume,
    QStyle::SP_FileDialogContentsView,
    QStyle::SP_DriveFDIcon,
    QStyle::SP_CommandLink,
    QStyle::SP_MessageBoxInformation,
    QStyle::SP_MediaPlay,
    QStyle::SP_DirOpenIcon,
};

} // namespace

namespace {

QList<QIcon>& Images()
{
    static QList<QIcon> images = [] {
        QList<QIcon> list;
        for (QStyle::StandardPixmap picture : Pictures)
            list << QApplication::style()->standardIcon(picture);
        return list;
    }();
    return images;
}

} // namespace

const QList<QIcon>& TreeViewImages()
{
    return Images();
}

void SetTreeViewImages(const QList<QIcon>& skinImages)
{
    if (!skinImages.isEmpty())
        Images() = skinImages;
}
