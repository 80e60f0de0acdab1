#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class TMainForm;

// The tray icon of the main window with its menu: a click brings the window to the front, a double click
// shows or hides it; the tool tip tells the running downloads and their speed. Where the desktop has no
// tray, or ShowTrayIcon is off, there is no icon; every command of the menu is in the window's menus too.
class TMainFormTray : public QObject {
    Q_OBJECT
public:
    // The commands of the tray menu in order; an empty name is a separator.
    static const QStringList MenuActions;

    explicit TMainFormTray(TMainForm& form);
    ~TMainFormTray() override;

    QSystemTrayIcon* Icon() const { return TrayIcon; }
    QMenu* PopupMenu() const { return Menu; }
    // Shows or removes the icon as ShowTrayIcon says.
    void ApplyShowTrayIcon();
    // The task bar was started again: the icon is put back once; repeats before the next tick are ignored.
    bool TaskbarCreated();
    void RefreshToolTip();
    // Run by every tick of the main timer.
    void Tick();
    // The icon's animation while downloads receive data: its frame interval in ms, 0 while it stands.
    int AnimationInterval() const;
    static constexpr int kAnimationFrames = 8;

private:
    TMainForm& Form;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* Menu = nullptr;
    int Tag = 0;
    QTimer* Animation = nullptr;
    QList<QIcon> Frames;
    QIcon StillIcon;
    int Frame = 0;

    void BuildMenu();
    void Activated(int reason);
    void MakeAnimationFrames();
    void AnimateIcon();
    void NextFrame();
};
