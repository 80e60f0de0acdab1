#include "dialogs/download/ProgressIndicatorPictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// The styles in the order of the popup menu's items: the done bar's top and bottom colours, and whether
// it is crossed by light lines. "Spectrum" runs through the hues along the bar instead.
struct TIndicatorStyle {
    QRgb Top, Bottom;
    bool Lines;
};

constexpr TIndicatorStyle Styles[TProgressIndicatorPictures::StyleCount] = {
    {0x9ee59e, 0x1e8228, false}, // Standard Green
    {0x9ec8f5, 0x1e50b4, false}, // Standard Blue
    {0x5a8cff, 0x0a1e82, false}, // Blue Duet
    {0x7aa8ff, 0x2850c8, true},  // Blue Lines
    {0x3c78ff, 0x3c78ff, false}, // Blue
    {0xf0f0f0, 0x787878, false}, // Chrome
    {0xf0b48c, 0x8c461e, false}, // Cooper
    {0x2846a0, 0x0a143c, false}, // Dark Blue
    {0xfff08c, 0xb48c14, false}, // Gold
    {0xb4f5b4, 0x3ca03c, false}, // Green1
    {0x50c850, 0x50c850, false}, // Green2
    {0x8cdc8c, 0x145014, false}, // Green3
    {0xc8ff64, 0x468c14, false}, // Green4
    {0xffdc3c, 0xdc1e00, false}, // Hot
    {0xffc864, 0xe66e00, false}, // Orange
    {0xff8c8c, 0xc81e1e, true},  // Red Lines
    {0xe62828, 0xe62828, false}, // Red
    {0, 0, false},               // Spectrum
};
constexpr int SpectrumStyle = 17;

QPixmap MakeEmptyBar(QSize size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient sunken(0, 0, 0, size.height());
    sunken.setColorAt(0, QColor(0xd4, 0xd4, 0xd4));
    sunken.setColorAt(1, QColor(0xfa, 0xfa, 0xfa));
    painter.fillRect(picture.rect(), sunken);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

QPixmap MakeDoneBar(int style, QSize size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    if (style == SpectrumStyle) {
        QLinearGradient hues(0, 0, size.width(), 0);
        for (int step = 0; step <= 6; ++step)
            hues.setColorAt(step / 6.0, QColor::fromHsv(step * 60 % 360, 220, 240));
        painter.fillRect(picture.rect(), hues);
        return picture;
    }
    const TIndicatorStyle& look = Styles[style];
    QLinearGradient raised(0, 0, 0, size.height());
    raised.setColorAt(0, QColor(look.Top));
    raised.setColorAt(1, QColor(look.Bottom));
    painter.fillRect(picture.rect(), raised);
    if (look.Lines) {
        painter.setPen(QColor(255, 255, 255, 110));
        for (int x = 0; x < size.width(); x += 4)
            painter.drawLine(x, 0, x, size.height());
    }
    return picture;
}

} // namespace

TProgressIndicatorPictures TProgressIndicatorPictures::Make(int style, QSize size)
{
    if (style < 0 || style >= StyleCount)
        style = 0;
    size = size.expandedTo(QSize(3, 3));
    return {MakeEmptyBar(size), MakeDoneBar(style, QSize(size.width(), size.height() - 2))};
}
