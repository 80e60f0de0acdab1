#pragma once

#include <QObject>
#include <QStringList>

class QMenu;
class QSystemTrayIcon;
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

private:
    TMainForm& Form;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* Menu = nullptr;
    int Tag = 0;

    void BuildMenu();
    void Activated(int reason);
};
