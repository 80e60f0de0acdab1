// Which menus take the skin's drawing: the main window's, with their sub-menus and its controls'
// pop-ups, and those of marked windows and parentless menus (the tray menu, the drop basket); never
// another window's. Without a skin none of them.
#include "mainwindow/skins/SkinnedMenus.h"

#include "support/TestEnv.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(SkinnedMenusTest, TheMainWindowsAndTheMarkedWindowsMenusFollowTheSkin)
{
    QMainWindow main;
    TSkinnedMenus menus(main);
    auto* own = new QMenu(&main);
    auto* sub = new QMenu(own);
    own->addMenu(sub);
    auto* control = new QPushButton(&main);
    auto* controlMenu = new QMenu(control);
    QMenu tray; // no parent
    TSkinnedMenus::Mark(&tray);
    QWidget basket;
    TSkinnedMenus::Mark(&basket);
    auto* basketMenu = new QMenu(&basket);
    QWidget other;
    auto* otherMenu = new QMenu(&other);
    QMenu loose;
    // A window of its own inside the main window is not the main window.
    auto* explorer = new QWidget(&main, Qt::Window);
    auto* explorerMenu = new QMenu(explorer);

    const struct {
        QMenu* Menu;
        bool Taken;
    } cases[] = {{own, true},        {sub, true},        {controlMenu, true}, {&tray, true},
                 {basketMenu, true}, {otherMenu, false}, {&loose, false},     {explorerMenu, false}};
    for (const auto& c : cases)
        EXPECT_EQ(menus.Takes(c.Menu), c.Taken) << c.Menu;

    menus.Apply(true, {});
    for (const auto& c : cases) {
        c.Menu->popup(QPoint(10, 10));
        TestEnv::Spin(5);
        EXPECT_EQ(c.Menu->style() == menus.Style(), c.Taken) << c.Menu;
        c.Menu->hide();
    }
    // Back to the desktop style once the skin is gone, for menus made later as well.
    menus.Apply(false, {});
    auto* later = new QMenu(&main);
    for (QMenu* menu : {own, later, &tray}) {
        menu->popup(QPoint(10, 10));
        TestEnv::Spin(5);
        EXPECT_NE(menu->style(), menus.Style());
        menu->hide();
    }
}

TEST(SkinnedMenusTest, AMenuOutlivingTheMainWindowKeepsNoStyleOfIt)
{
    QMenu tray;
    TSkinnedMenus::Mark(&tray);
    {
        QMainWindow main;
        TSkinnedMenus menus(main);
        menus.Apply(true, {});
        tray.popup(QPoint(10, 10));
        TestEnv::Spin(5);
        ASSERT_EQ(tray.style(), menus.Style());
        tray.hide();
    }
    EXPECT_EQ(tray.style(), QApplication::style());
}
