#pragma once

#include <QObject>

#include "mainwindow/skins/SkinMenuStyle.h"

class QMenu;
class QWidget;

// Which menus the skin draws: every pop-up menu of the main window (its menu bar's menus, their
// sub-menus and the pop-ups of its controls) and of the windows and menus marked as taking them (the
// tray menu, the drop basket); the menu bar itself stays the desktop's. Without a skin all of them are
// the desktop style's. A menu takes the drawing when it is polished or shown, so menus made later follow.
class TSkinnedMenus : public QObject {
public:
    explicit TSkinnedMenus(QWidget& mainWindow);
    ~TSkinnedMenus() override;

    // The menus of `window` (or `window` itself, a menu without a parent) follow the skin.
    static void Mark(QWidget* window);
    // `skinned` false: the desktop style's menus.
    void Apply(bool skinned, TMenuPictures pictures);
    bool IsSkinned() const { return Skinned; }
    bool Takes(const QMenu* menu) const;
    TSkinMenuStyle* Style() const { return MenuStyle; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restyle(QMenu* menu) const;

    QWidget& MainWindow;
    TSkinMenuStyle* MenuStyle;
    bool Skinned = false;
};
