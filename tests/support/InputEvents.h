#pragma once

// Mouse and key input sent to a widget as the platform would deliver it, for the window tests.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace InputEvents {

inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const QPointF local(at);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press and a release; at the widget's centre unless a point is given.
inline void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {-1, -1})
{
    if (at.x() < 0)
        at = widget->rect().center();
    SendMouse(widget, QEvent::MouseButtonPress, button, at);
    SendMouse(widget, QEvent::MouseButtonRelease, button, at);
}

inline void DoubleClick(QWidget* widget, QPoint at)
{
    Click(widget, Qt::LeftButton, at);
    SendMouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

inline void KeyClick(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace InputEvents
