/*
 * Draws menu items from the skin's picture strips on top of the desktop style. drawPrimitive takes
 * over the menu's panel and drawControl the ordinary, default and sub-menu items; other elements
 * go on to QProxyStyle. For an item of its own, DrawMenuItem finds the picture through the
 * properties of the item's action, fills the background, and then draws picture, caption and
 * sub-menu arrow over it. The pictures are passed around as pointers into Pictures, so they hold
 * only until SetPictures replaces the strips.
 */
#include "mainwindow/skins/SkinMenuStyle.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

const char* const TSkinMenuStyle::PictureProperty = "skinMenuPicture";
const char* const TSkinMenuStyle::CheckedPictureProperty = "skinMenuCheckedPicture";

namespace {

// The picture of the menu strips that marks a checked item without a picture of its own.
constexpr int CheckMarkPicture = 30;
constexpr int CaptionGap = 2;
constexpr int ShortCutMargin = 11;
constexpr int FrameInset = 2;

QColor MenuColour(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

// A missing property converts to 0, which is a real picture; `ok` tells the two apart and turns a
// missing or non-numeric value into -1. Without an action `ok` stays false, with the same result.
int PictureIndex(const QAction* action, const char* property)
{
    bool ok = false;
    const int index = action ? action->property(property).toInt(&ok) : -1;
    return ok ? index : -1;
}

bool IsChecked(const QStyleOptionMenuItem& item)
{
    return item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
}

// The item's picture square: as wide as the item is high.
QRect PictureSquare(const QRect& item)
{
    return QRect(item.left(), item.top(), item.height(), item.height());
}

void DrawCentred(QPainter& painter, const QRect& box, const QPixmap& picture)
{
    // Measured in device-independent pixels: a 32-pixel picture with a pixel ratio of 2 counts as
    // 16, so in a 22-pixel box it starts 3 in. A picture larger than the box gets a negative
    // offset and hangs over on both sides.
    const QSize size = picture.deviceIndependentSize().toSize();
    painter.drawPixmap(box.left() + (box.width() - size.width()) / 2,
                       box.top() + (box.height() - size.height()) / 2, picture);
}

} // namespace

void TSkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    // The items fill themselves in the menu colour: the panel around them takes the same.
    if (element == PE_PanelMenu) {
        const QBrush fill(MenuColour(option->palette));
        qDrawPlainRect(painter, option->rect, option->palette.color(QPalette::Mid), 1, &fill);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TSkinMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Separators and other special item types stay with the base style. The cast gives null for an
    // option of another kind, so `item` is tested before its type is read.
    const bool ownItem = element == CE_MenuItem && item &&
                         (item->menuItemType == QStyleOptionMenuItem::Normal ||
                          item->menuItemType == QStyleOptionMenuItem::DefaultItem ||
                          item->menuItemType == QStyleOptionMenuItem::SubMenu);
    if (!ownItem) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // DrawMenuItem changes the pen and the font; the caller's painter must come back as it was.
    painter->save();
    DrawMenuItem(*item, *painter, qobject_cast<const QMenu*>(widget));
    painter->restore();
}

void TSkinMenuStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter,
                                  const QMenu* menu) const
{
    const QRect rect = item.rect;
    const QPalette& palette = item.palette;
    // Looked up before the background is filled, because a picture changes how far the highlight
    // reaches.
    const QPixmap* picture = ItemPicture(item, menu);
    QColor text = palette.color(QPalette::WindowText);
    if (item.state & State_Selected) {
        text = palette.color(QPalette::HighlightedText);
        // The picture's square keeps the menu colour, and the highlight starts right after it: for
        // an item 22 high, 22 pixels from the left. Without a picture or check mark the highlight
        // covers the whole item.
        if (picture || IsChecked(item)) {
            painter.fillRect(PictureSquare(rect), MenuColour(palette));
            painter.fillRect(rect.adjusted(rect.height(), 0, 0, 0), palette.color(QPalette::Highlight));
        } else {
            painter.fillRect(rect, palette.color(QPalette::Highlight));
        }
    } else {
        painter.fillRect(rect, MenuColour(palette));
    }
    DrawPicture(item, painter, picture, menu);
    DrawCaption(item, painter, text);
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The arrow gets the square at the item's right end, inset by a quarter on each side. For
        // an item 200 wide and 20 high starting at 0, the square spans 180 to 199 and the arrow
        // 185 to 194.
        QStyleOptionMenuItem arrow = item;
        arrow.rect =
            QRect(rect.right() - rect.height() + 1, rect.top(), rect.height(), rect.height())
                .adjusted(rect.height() / 4, rect.height() / 4, -rect.height() / 4, -rect.height() / 4);
        // Styles differ in the colour role they take for an arrow, so all three get the caption's
        // colour.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            arrow.palette.setColor(role, text);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, &painter, menu);
    }
}

const QPixmap* TSkinMenuStyle::ItemPicture(const QStyleOptionMenuItem& item, const QMenu* menu) const
{
    // The style option does not name its action, so the menu is asked which one lies at the item's
    // centre. Without a menu there is no action and so no picture.
    const QAction* action = menu ? menu->actionAt(item.rect.center()) : nullptr;
    // A checked item prefers its checked picture and falls back to the ordinary one when that
    // property is absent or negative.
    int index = IsChecked(item) ? PictureIndex(action, CheckedPictureProperty) : -1;
    if (index < 0)
        index = PictureIndex(action, PictureProperty);
    return FromStrips(index, item.state & State_Enabled, item.state & State_Selected);
}

const QPixmap* TSkinMenuStyle::FromStrips(int index, bool enabled, bool highlighted) const
{
    // The normal strip decides which pictures exist: index 30 with 25 normal pictures gives null,
    // even if another strip is longer.
    if (index < 0 || index >= Pictures.Normal.size())
        return nullptr;
    // Disabled goes before highlighted. `strip` must stay a reference to the member, as the
    // address of one of its elements is returned.
    const QList<QPixmap>& strip = !enabled ? Pictures.Disabled : highlighted ? Pictures.Hot : Pictures.Normal;
    // A hot or disabled strip that is missing or too short lends the normal picture instead.
    return index < strip.size() ? &strip[index] : &Pictures.Normal[index];
}

void TSkinMenuStyle::DrawPicture(const QStyleOptionMenuItem& item, QPainter& painter, const QPixmap* picture,
                                 const QMenu* menu) const
{
    const QRect square = PictureSquare(item.rect);
    if (picture) {
        if (IsChecked(item)) {
            // In a square 22 wide starting at 0 the frame's lines run from 2 to 18. Dark lines at
            // the top and left with light ones at the bottom and right make it look sunken.
            const QRect frame = square.adjusted(FrameInset, FrameInset, -FrameInset - 1, -FrameInset - 1);
            painter.setPen(item.palette.color(QPalette::Dark));
            painter.drawLine(frame.topLeft(), frame.topRight());
            painter.drawLine(frame.topLeft(), frame.bottomLeft());
            painter.setPen(item.palette.color(QPalette::Light));
            painter.drawLine(frame.bottomLeft(), frame.bottomRight());
            painter.drawLine(frame.topRight(), frame.bottomRight());
        }
        DrawCentred(painter, square, *picture);
        return;
    }
    if (!IsChecked(item))
        return;
    // Asked for as enabled, so a disabled checked item also shows the normal or hot mark.
    if (const QPixmap* mark = FromStrips(CheckMarkPicture, true, item.state & State_Selected)) {
        DrawCentred(painter, square, *mark);
        return;
    }
    // A skin without a check mark picture: the desktop style's mark.
    QStyleOptionButton box;
    box.QStyleOption::operator=(item);
    const int side = QProxyStyle::pixelMetric(PM_IndicatorWidth, &item, menu);
    box.rect = QRect(square.center() - QPoint(side / 2, side / 2), QSize(side, side));
    // The state is built anew: only the enabled bit is kept, so the highlight does not reach the
    // mark, and State_On makes it a set one.
    box.state = (item.state & State_Enabled) | State_On;
    QProxyStyle::drawPrimitive(item.checkType == QStyleOptionMenuItem::Exclusive ? PE_IndicatorRadioButton
                                                                                 : PE_IndicatorCheckBox,
                               &box, &painter, menu);
}

// The caption after the picture square, centred by the font's height; the short cut right-aligned. A
// disabled item that is not highlighted is embossed: a light copy one pixel down and right under it.
void TSkinMenuStyle::DrawCaption(const QStyleOptionMenuItem& item, QPainter& painter,
                                 const QColor& colour) const
{
    const QRect rect = item.rect;
    QString caption = item.text;
    QString shortCut;
    // Qt passes the short cut in the item's text after a tab: "Save\tCtrl+S" becomes the caption
    // "Save" and the short cut "Ctrl+S".
    if (const qsizetype tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortCut = caption.mid(tab + 1);
        caption.truncate(tab);
    }
    const QFontMetrics metrics(item.font);
    const int top = rect.top() + (rect.height() - metrics.height()) / 2;
    const int left = rect.left() + rect.height() + CaptionGap;
    const QRect captionBox(left, top, qMax(0, rect.right() - left), metrics.height());
    // The box starts at the item's left edge and ends short of its right one, so right-aligned
    // text stops 11 pixels before the edge. qMax keeps the width of a very narrow item from going
    // negative.
    const QRect shortCutBox(rect.left(), top, qMax(0, rect.width() - ShortCutMargin), metrics.height());
    // Either flag takes the "&" out of the caption; they differ in whether the letter after it is
    // underlined.
    const int mnemonic =
        styleHint(SH_UnderlineShortcut, &item, nullptr) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter.setFont(item.font);
    const auto draw = [&](const QPoint& offset, const QColor& pen) {
        painter.setPen(pen);
        painter.drawText(captionBox.translated(offset), Qt::AlignLeft | Qt::TextSingleLine | mnemonic,
                         caption);
        if (!shortCut.isEmpty())
            painter.drawText(shortCutBox.translated(offset), Qt::AlignRight | Qt::TextSingleLine, shortCut);
    };
    if (!(item.state & State_Enabled) && !(item.state & State_Selected)) {
        // The light copy has to come first, or it would cover parts of the dark text.
        draw(QPoint(1, 1), item.palette.color(QPalette::Light));
        draw(QPoint(), item.palette.color(QPalette::Dark));
        return;
    }
    draw(QPoint(), colour);
}
