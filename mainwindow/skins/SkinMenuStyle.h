#pragma once

#include <QList>
#include <QPixmap>
#include <QProxyStyle>

class QMenu;
class QStyleOptionMenuItem;

// The skin's menu pictures: "menu.bmp", "menuh.bmp" (highlighted) and "menud.bmp" (disabled).
struct TMenuPictures {
    QList<QPixmap> Normal, Hot, Disabled;
};

// Menu items drawn the skin's way: the item's picture from the skin's menu strips in a square as wide as
// the item is high, a sunken frame around the picture of a checked item, the check mark picture for a
// checked item without one, and the caption and short cut in the menu colours (embossed when disabled).
// Everything else (the menu's frame, separators, the menu bar) is the desktop style's.
class TSkinMenuStyle : public QProxyStyle {
public:
    // On a menu's action: the picture in the menu strips, unchecked and checked; absent or -1: none.
    static const char* const PictureProperty;
    static const char* const CheckedPictureProperty;

    void SetPictures(TMenuPictures pictures) { Pictures = std::move(pictures); }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    const QPixmap* ItemPicture(const QStyleOptionMenuItem& item, const QMenu* menu) const;
    const QPixmap* FromStrips(int index, bool enabled, bool highlighted) const;
    void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter, const QMenu* menu) const;
    void DrawPicture(const QStyleOptionMenuItem& item, QPainter& painter, const QPixmap* picture,
                     const QMenu* menu) const;
    void DrawCaption(const QStyleOptionMenuItem& item, QPainter& painter, const QColor& colour) const;

    TMenuPictures Pictures;
};
