// The main window's notices: the program's own pop-up window and the tray icon's balloons.
#include "mainwindow/MainF.h"
#include "mainwindow/tray/MainFTray.h"

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/tray/HintF.h"
#include "mainwindow/tree/CategoryTree.h"

#include <QFile>
#include <QStyle>
#include <QSystemTrayIcon>
#include <algorithm>

namespace {
// The portal's news category.
constexpr int kNewsNodeID = 70006;
} // namespace

void TMainForm::CreateBaloonHint()
{
    Balloons = std::make_unique<TMyBaloonHint>(this);
    const QString name = QStringLiteral("hintf.bmp");
    const QString skinned = SkinObject ? SkinObject->WorkFile(name) : QString();
    const QString background = QFile::exists(skinned) ? skinned : FolderPaths.Program + name;
    Balloons->Setup(background, windowIcon(), MessageKindIcons());
}

void TMainForm::ShowBalloonHint(int downloadID, int kind, const QString& message)
{
    if (Balloons)
        Balloons->ShowDownloadMessage(downloadID, kind, message, {}, {}, 0, false);
}

void TMainForm::ShowCompletionPopup(TDownloadFileData& record)
{
    if (Balloons)
        Balloons->ShowDownloadComplete(record.ID);
}

// Icon kinds: 0 none, 1 information, 2 warning, 3 error. Where the desktop has no tray the notice goes
// into the program's own pop-up window instead, so that it is seen at all.
void TMainForm::ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int seconds)
{
    if (Balloons && Balloons->IsShowing())
        return;
    iconKind = std::clamp(iconKind, 0, 3);
    if (!TrayUsable()) {
        static const int popupKinds[] = {-1, 2, 1, 0};
        if (Balloons)
            Balloons->ShowNotice(title, text, popupKinds[iconKind], seconds);
        return;
    }
    static const QSystemTrayIcon::MessageIcon icons[] = {QSystemTrayIcon::NoIcon,
                                                         QSystemTrayIcon::Information,
                                                         QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
    LastBalloonTitle = title;
    Tray->Icon()->showMessage(title.left(63), text.left(255), icons[iconKind], seconds * 1000);
}

// A click on the last balloon leads to what it told of: the news, or the download that completed last.
void TMainForm::TrayBalloonClick()
{
    if (LastBalloonTitle == InterfaceText(lsUserMessages, 14320)) {
        if (TreeView)
            TreeView->SelectCategoryNode(kNewsNodeID);
    } else if (LastBalloonTitle == QLatin1String(ApplicationTitle) && LastCompletedID > 0) {
        ShowDownloadInList(LastCompletedID);
    }
}
