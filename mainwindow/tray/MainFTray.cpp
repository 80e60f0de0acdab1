/*
 * Keeps one tray icon in step with the options and the downloads. The main timer drives the work
 * through Tick: it looks for the tray again now and then, starts or stops the animation and renews
 * the tool tip. A second timer swaps the icon for drawn frames while data comes in. The menu is
 * built once, but the icon may be deleted and made again at run time; a null TrayIcon means that
 * there is none now, so code that uses it must allow for that.
 */
#include "mainwindow/tray/MainFTray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/skins/SkinnedMenus.h"

namespace {
constexpr int kLongToolTip = 64;
constexpr int kIconSide = 22;
} // namespace

const QStringList TMainFormTray::MenuActions = {"ShowMinimizeAction", "", "StartAllAction",
                                                "StopAllAction",      "", "DropIndicatorAction",
                                                "FTPExplorerAction",  "", "ExitAction"};

// The order matters: ApplyShowTrayIcon stops Animation when no icon is wanted and hands Menu to a
// new icon, so both have to exist before it runs.
TMainFormTray::TMainFormTray(TMainForm& form) : QObject(&form), Form(form)
{
    Animation = new QTimer(this);
    Animation->setObjectName(QStringLiteral("TrayAnimationTimer"));
    connect(Animation, &QTimer::timeout, this, &TMainFormTray::NextFrame);
    BuildMenu();
    ApplyShowTrayIcon();
    connect(Form.MainTimer(), &QTimer::timeout, this, &TMainFormTray::Tick);
}

// The icon and the timer are children of this object and go with it. The menu has no parent, and a
// tray icon does not take over its context menu, so it is deleted by hand.
TMainFormTray::~TMainFormTray()
{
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
        Animation->stop();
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
        connect(TrayIcon, &QSystemTrayIcon::messageClicked, &Form, &TMainForm::TrayBalloonClick);
        // Frames of an earlier icon are dropped; AnimateIcon draws new ones from this icon when
        // data next comes in.
        Frames.clear();
        RefreshToolTip();
    }
    TrayIcon->show();
}

void TMainFormTray::Activated(int reason)
{
    // A single click does nothing here while the window is hidden or minimized; bringing it back
    // is left to the double click.
    if (reason == QSystemTrayIcon::Trigger && Form.isVisible() && !Form.isMinimized()) {
        Form.raise();
        Form.activateWindow();
    } else if (reason == QSystemTrayIcon::DoubleClick && Form.MainActionList()) {
        Form.MainActionList()->Execute(QStringLiteral("ShowMinimizeAction"), TMainActionList::ByUser);
    }
}

bool TMainFormTray::TaskbarCreated()
{
    // A Tag of 1 means that the icon was put back already, and further announcements answer false
    // until Tick clears it. Hiding and showing registers the icon with the new task bar.
    if (Tag != 0 || !TrayIcon)
        return false;
    Tag = 1;
    TrayIcon->hide();
    TrayIcon->show();
    return true;
}

void TMainFormTray::Tick()
{
    // A task bar that comes back announces itself once; the mark holds until the next second.
    if (Form.TimerTag % 2 == 0)
        Tag = 0;
    // The remainder is 599 at 599, 1199 and so on: a tray that came or went after the start is
    // noticed then.
    if (Form.TimerTag % 600 == 599)
        ApplyShowTrayIcon();
    AnimateIcon();
    RefreshToolTip();
}

// "KV", the running downloads and the total speed and, while bytes remain, the time left of them all. A
// tip of 64 characters or more is too long for some trays: the label is cut to five letters then.
void TMainFormTray::RefreshToolTip()
{
    TDownloadFileList* list = Form.DownloadList();
    if (!TrayIcon || !list)
        return;
    const int speed = std::max(0, list->GetTotalSpeed());
    const auto text = [this](int section, int id) { return Form.InterfaceText(section, id); };
    const QString count = QString::number(list->GetActiveCount());
    const QString speedText = DownloadListFormat::FormatFloat(text(lsMainForm, 12034), speed / 1024.0);
    const QString label = text(lsUserMessages, 14071);
    const qint64 remaining = list->GetRemainingBytes();
    QString tip;
    // Bytes over bytes per second give seconds, and 86400 turns them into days: 8640000 bytes left
    // at 1000 a second are 8640 seconds, or 0.1 days. The test for a speed above 0 also keeps the
    // division valid.
    if (speed > 0 && remaining > 0) {
        const QString rest = count + '\n' + speedText + '\n' + text(lsMainForm, 12015) + ": " +
                             DurationToText(double(remaining) / speed / 86400.0) + " (" +
                             QString::number(list->GetTotalProgress()) + "%)";
        tip = QStringLiteral("KV ") + label + ' ' + rest;
        // With a label of 30 characters and a rest of 40 the tip has 74 characters; after the cut
        // it has 51. The rest is never shortened.
        if (tip.size() >= kLongToolTip)
            tip = QStringLiteral("KV ") + label.left(5) + ".: " + rest;
    } else {
        tip = QStringLiteral("KV  ") + label + ' ' + count + '\n' + speedText;
    }
    if (TrayIcon->toolTip() != tip)
        TrayIcon->setToolTip(tip);
}

// Eight frames of the icon with a light running along its foot, so that a glance tells a download runs.
void TMainFormTray::MakeAnimationFrames()
{
    const QPixmap still = TrayIcon->icon().pixmap(kIconSide, kIconSide);
    for (int frame = 0; frame < kAnimationFrames; ++frame) {
        QPixmap picture = still;
        QPainter painter(&picture);
        const int width = picture.width() / 3;
        // A picture 22 pixels wide gets a light of 7, which has 15 pixels to travel: frame 1
        // starts at 2, frame 4 at 8 and frame 7 at 15, flush with the right edge.
        const int x = frame * (picture.width() - width) / (kAnimationFrames - 1);
        painter.fillRect(QRect(x, picture.height() - 4, width, 4), QColor(0, 170, 0));
        painter.end();
        Frames << QIcon(picture);
    }
    // Kept here, before NextFrame puts a first frame on the icon, so that AnimateIcon has the
    // plain icon to restore.
    StillIcon = TrayIcon->icon();
}

// Runs while anything is received; the faster the speed mode lets it go, the faster the light runs.
void TMainFormTray::AnimateIcon()
{
    const TProgrammOptions* options = Form.Options();
    const bool wanted = TrayIcon && options && options->ShowTrayIconAnimation && Form.CurrentTotalSpeed >= 1;
    if (!wanted) {
        if (Animation->isActive()) {
            Animation->stop();
            if (TrayIcon)
                TrayIcon->setIcon(StillIcon);
        }
        return;
    }
    static const int intervals[] = {90, 170, 330};
    const int mode = options->SpeedMode;
    if (mode >= 0 && mode <= 2)
        Animation->setInterval(intervals[mode]);
    else if (mode == 3)
        Animation->setInterval(Form.UserActive ? 330 : 90);
    if (Frames.isEmpty())
        MakeAnimationFrames();
    if (!Animation->isActive())
        Animation->start();
}

void TMainFormTray::NextFrame()
{
    if (!TrayIcon || Frames.isEmpty())
        return;
    // The position is kept when the animation stops, so the light goes on from there next time;
    // after frame 7 comes 0.
    Frame = (Frame + 1) % kAnimationFrames;
    TrayIcon->setIcon(Frames[Frame]);
}

int TMainFormTray::AnimationInterval() const
{
    return Animation->isActive() ? Animation->interval() : 0;
}
