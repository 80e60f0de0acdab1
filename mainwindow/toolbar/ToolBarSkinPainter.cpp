/*
 * Takes over the painting of a toolbar and its buttons through an event filter. The constructor
 * hooks the toolbar and the buttons it already has, and child-added events hand new children to
 * the same Watch. A paint event handled here is reported as consumed, so the widget's own painting
 * does not run; other events pass on untouched.
 */
#include "mainwindow/toolbar/ToolBarSkinPainter.h"

#include <QAction>
#include <QChildEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "core/ImageList.h"
#include "mainwindow/toolbar/ToolbarPictures.h"

namespace {

enum TFrame { fNormal = 0, fHot = 1, fPressed = 2 };

} // namespace

TToolBarSkinPainter::TToolBarSkinPainter(QToolBar* toolBar, const IToolbarPictures& pictures)
    : QObject(toolBar), Pictures(pictures)
{
    toolBar->installEventFilter(this);
    for (QToolButton* button : toolBar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        Watch(button);
    toolBar->update();
}

void TToolBarSkinPainter::Watch(QObject* child)
{
    if (auto* button = qobject_cast<QToolButton*>(child)) {
        button->installEventFilter(this);
        button->update();
    }
}

bool TToolBarSkinPainter::eventFilter(QObject* watched, QEvent* event)
{
    // Buttons made after the painter (a rebuilt layout) are drawn as well.
    if (event->type() == QEvent::ChildAdded && qobject_cast<QToolBar*>(watched))
        Watch(static_cast<QChildEvent*>(event)->child());
    if (event->type() != QEvent::Paint)
        return false;
    if (auto* toolBar = qobject_cast<QToolBar*>(watched)) {
        PaintBackground(*toolBar);
        return true;
    }
    auto* button = qobject_cast<QToolButton*>(watched);
    // A button without a default action also keeps its own drawing.
    if (!button || !button->defaultAction() || button->defaultAction()->isSeparator())
        return false;
    PaintButton(*button);
    return true;
}

void TToolBarSkinPainter::PaintBackground(QToolBar& toolBar)
{
    const QImage& background = Pictures.Background();
    // The copies are spaced by the width of a button frame, not of the background, and at least 1
    // avoids a division by zero. A 500 pixel toolbar with a step of 32 gets 500 / 32 + 1 = 16
    // copies, the last at 480.
    const int step = qMax(1, Pictures.ButtonBackgrounds().Width);
    QPainter painter(&toolBar);
    painter.fillRect(toolBar.rect(), toolBar.palette().window());
    if (background.isNull())
        return;
    for (int x = 0, copies = toolBar.width() / step + 1; copies > 0; --copies, x += step)
        painter.drawImage(x, 0, background);
}

void TToolBarSkinPainter::PaintButton(QToolButton& button)
{
    const TImageList& frames = Pictures.ButtonBackgrounds();
    const bool enabled = button.isEnabled();
    // A checked button looks pressed; a disabled one is neither pressed nor hot, so it falls to
    // the normal frame.
    const bool pressed = enabled && (button.isDown() || button.isChecked());
    const bool hot = enabled && button.underMouse();
    const TFrame frame = pressed ? fPressed : hot ? fHot : fNormal;
    QPainter painter(&button);
    if (frame < frames.Count())
        painter.drawImage(0, 0, frames.Images[frame]);
    const QSize side = button.iconSize();
    // One offset serves both axes: a frame 32 high and a 24 pixel icon give 4.
    const int offset = frames.Count() > 0 ? (frames.Height - side.height()) / 2 : 0;
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : hot && !pressed ? QIcon::Active : QIcon::Normal;
    const QPixmap picture = button.icon().pixmap(side, mode, button.isChecked() ? QIcon::On : QIcon::Off);
    painter.drawPixmap(offset, offset, picture);
}
