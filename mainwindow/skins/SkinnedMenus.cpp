#include "mainwindow/skins/SkinnedMenus.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace {
const char* const MarkProperty = "skinnedMenus";
}

TSkinnedMenus::TSkinnedMenus(QWidget& mainWindow)
    : QObject(&mainWindow), MainWindow(mainWindow), MenuStyle(new TSkinMenuStyle)
{
    MenuStyle->setParent(this);
    qApp->installEventFilter(this);
}

// Menus may outlive the main window (the tray's has no parent): none keeps a style that goes.
TSkinnedMenus::~TSkinnedMenus()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->style() == MenuStyle)
            widget->setStyle(nullptr);
}

void TSkinnedMenus::Mark(QWidget* window)
{
    if (window)
        window->setProperty(MarkProperty, true);
}

void TSkinnedMenus::Apply(bool skinned, TMenuPictures pictures)
{
    Skinned = skinned;
    MenuStyle->SetPictures(std::move(pictures));
    for (QMenu* menu : MainWindow.findChildren<QMenu*>())
        Restyle(menu);
}

// Up the parents to the first window that is not a menu: the main window's or a marked one's menus.
bool TSkinnedMenus::Takes(const QMenu* menu) const
{
    for (const QWidget* widget = menu; widget; widget = widget->parentWidget()) {
        if (widget == &MainWindow || widget->property(MarkProperty).toBool())
            return true;
        if (widget->isWindow() && !qobject_cast<const QMenu*>(widget))
            return false;
    }
    return false;
}

void TSkinnedMenus::Restyle(QMenu* menu) const
{
    if (!Takes(menu))
        return;
    QStyle* wanted = Skinned ? MenuStyle : nullptr;
    const bool skinnedNow = menu->style() == MenuStyle;
    if (skinnedNow != Skinned)
        menu->setStyle(wanted);
}

bool TSkinnedMenus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
        if (auto* menu = qobject_cast<QMenu*>(watched))
            Restyle(menu);
    return false;
}
