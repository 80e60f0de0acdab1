/*
 * Keeps a tray icon and its popup menu in step with the main window. The constructor builds the
 * menu once and shows the icon if it is wanted; after that the main timer drives Tick, which
 * clears the repeat mark, looks at the option again from time to time and refreshes the tool tip.
 * The menu lives as long as the object while the icon may come and go, so a new icon is handed the
 * same menu.
 */
#include "mainwindow/MainFTray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/DownloadFileList.h"
#include "mainwindow/DownloadListFormat.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/SkinnedMenus.h"

const QStringList TMainFormTray::MenuActions = {"ShowMinimizeAction", "", "StartAllAction",
                                                "StopAllAction",      "", "DropIndicatorAction",
                                                "FTPExplorerAction",  "", "ExitAction"};

TMainFormTray::TMainFormTray(TMainForm& form) : QObject(&form), Form(form)
{
    // The menu has to exist first, because ApplyShowTrayIcon passes it to the icon it creates.
    BuildMenu();
    ApplyShowTrayIcon();
    connect(Form.MainTimer(), &QTimer::timeout, this, &TMainFormTray::Tick);
}

TMainFormTray::~TMainFormTray()
{
    // Without a parent nothing else deletes the menu; the icon is a child of this object and goes
    // with it.
    delete Menu;
}

// The menu has no parent: a menu owned by a hidden window could not open from the tray.
void TMainFormTray::BuildMenu()
{
    Menu = new QMenu;
    Menu->setObjectName(QStringLiteral("TrayIconPopupMenu"));
    TSkinnedMenus::Mark(Menu);
    TMainActionList* actions = Form.MainActionList();
    for (const QString& name : MenuActions) {
        if (name.isEmpty())
            Menu->addSeparator();
        else if (QAction* action = actions ? actions->Action(name) : nullptr)
            Menu->addAction(action);
    }
    connect(Menu, &QMenu::aboutToShow, actions, &TMainActionList::UpdateAll);
}

void TMainFormTray::ApplyShowTrayIcon()
{
    const bool wanted =
        Form.Options() && Form.Options()->ShowTrayIcon && QSystemTrayIcon::isSystemTrayAvailable();
    if (!wanted) {
        // Deleting a null pointer does nothing, and the null set next is what the other methods
        // test for "no icon".
        delete TrayIcon;
        TrayIcon = nullptr;
        return;
    }
    if (!TrayIcon) {
        // Until skins bring the program's pictures, the style's download arrow stands for it.
        const QIcon icon = QApplication::windowIcon().isNull()
                               ? QApplication::style()->standardIcon(QStyle::SP_ArrowDown)
                               : QApplication::windowIcon();
        TrayIcon = new QSystemTrayIcon(icon, this);
        TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
        TrayIcon->setContextMenu(Menu);
        connect(TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
        RefreshToolTip();
    }
    TrayIcon->show();
}

void TMainFormTray::Activated(int reason)
{
    if (reason == QSystemTrayIcon::Trigger && Form.isVisible() && !Form.isMinimized()) {
        Form.raise();
        Form.activateWindow();
    } else if (reason == QSystemTrayIcon::DoubleClick && Form.MainActionList()) {
        Form.MainActionList()->Execute(QStringLiteral("ShowMinimizeAction"), TMainActionList::ByUser);
    }
}

bool TMainFormTray::TaskbarCreated()
{
    if (Tag != 0 || !TrayIcon)
        return false;
    Tag = 1;
    // Qt ignores show() on an icon that already counts as visible, so it is hidden first to be
    // registered again.
    TrayIcon->hide();
    TrayIcon->show();
    return true;
}

void TMainFormTray::Tick()
{
    // A task bar that comes back announces itself once; the mark holds until the next second.
    if (Form.TimerTag % 2 == 0)
        Tag = 0;
    // True for TimerTag 599, 1199 and so on: an option or a tray that changed meanwhile takes
    // effect here.
    if (Form.TimerTag % 600 == 599)
        ApplyShowTrayIcon();
    RefreshToolTip();
}

// "KV", the running downloads, the total speed and, while bytes remain, the time left of them all.
void TMainFormTray::RefreshToolTip()
{
    TDownloadFileList* list = Form.DownloadList();
    if (!TrayIcon || !list)
        return;
    const int speed = std::max(0, list->GetTotalSpeed());
    const auto text = [this](int id) { return Form.InterfaceText(lsMainForm, id); };
    QString tip = QStringLiteral("KV ") + text(12040) + ' ' + QString::number(Form.ActiveCount) + '\n' +
                  DownloadListFormat::FormatFloat(text(12034), speed / 1024.0);
    const qint64 remaining = list->GetRemainingBytes();
    // A speed of zero would divide by zero. With 1,000,000 bytes left at 500 bytes a second, 2000
    // seconds become about 0.023 days, the unit passed to DurationToText.
    if (speed > 0 && remaining > 0)
        tip += '\n' + text(12015) + ": " + DurationToText(double(remaining) / speed / 86400.0) + " (" +
               QString::number(list->GetTotalProgress()) + "%)";
    // This runs on every tick, so an unchanged text is not set again.
    if (TrayIcon->toolTip() != tip)
        TrayIcon->setToolTip(tip);
}
