#pragma once

#include <QObject>

class QToolBar;
class QToolButton;
class IToolbarPictures;

// Draws the main toolbar when the skin asks the window to: the skin's background picture repeated from
// the left, and each button as a frame of the skin's button backgrounds (0 normal or disabled, 1 hot,
// 2 pressed) with its picture in the middle. Separators keep their own drawing. It lives as long as the
// skin that made it and paints from what `pictures` holds at the time.
class TToolBarSkinPainter : public QObject {
public:
    TToolBarSkinPainter(QToolBar* toolBar, const IToolbarPictures& pictures);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);
    void PaintBackground(QToolBar& toolBar);
    void PaintButton(QToolButton& button);

    const IToolbarPictures& Pictures;
};
