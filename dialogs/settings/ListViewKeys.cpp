/*
 * Watches the key events of one view and turns them into clicks on two given buttons, returning
 * true for the keys it handles so that the view does not get them.
 */
#include "dialogs/settings/ListViewKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

TListViewKeys::TListViewKeys(QWidget* view, QAbstractButton* edit, QAbstractButton* remove)
    : QObject(view), Edit(edit), Remove(remove)
{
    // The view is also the parent, so the filter is destroyed together with it.
    view->installEventFilter(this);
}

bool TListViewKeys::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (event->type() == QEvent::KeyPress && enter && key->modifiers() == Qt::AltModifier) {
        if (Edit->isEnabled())
            Edit->click();
        return true;
    }
    if (key->key() != Qt::Key_Delete)
        return false;
    // Deleting on the release keeps a held key from deleting one entry after another.
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && Remove->isEnabled())
        Remove->click();
    // Presses, repeats and releases with the button disabled are swallowed too.
    return true;
}
