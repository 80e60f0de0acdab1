/*
 * Paints the product name in bold white, centred on a diagonal blue gradient, into a pixmap of the
 * requested size.
 */
#include "dialogs/settings/ProgramPicture.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap ProgramPicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(24, 72, 140));
    gradient.setColorAt(1, QColor(90, 160, 220));
    painter.fillRect(picture.rect(), gradient);
    QFont font = painter.font();
    font.setBold(true);
    // A quarter of the height, but at least 12 pixels: 200 gives 50, 40 gives 12.
    font.setPixelSize(qMax(12, size.height() / 4));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Kelvane"));
    return picture;
}
