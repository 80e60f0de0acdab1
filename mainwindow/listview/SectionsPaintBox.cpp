/*
 * Paints the sections bar from three prepared pixmaps. A paint asks Source for a snapshot; a shown
 * one is composed by Draw into LastPicture and copied to the widget, otherwise the kept picture or
 * the bare background is used. Spans and ZipSpans turn byte positions into pixel ranges without
 * touching the widget, and Draw lays them down in a fixed order. A resize rebuilds the pixmaps and
 * drops the kept picture.
 */
#include "mainwindow/listview/SectionsPaintBox.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

TSectionsPaintBox::TSectionsPaintBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SectionsPaintBox"));
    hide();
}

int TSectionsPaintBox::PositionX(qint64 position, qint64 total, int width)
{
    // One pixel stays free for the border on the left. With width 91 and total 1000, position 0
    // gives 1, 500 gives 1 + int(44.5) = 45 and 1000 gives 90. The total must not be zero; Spans
    // and ZipSpans return before that can happen.
    return 1 + int(double(position) / double(total) * (width - 2));
}

// Until skins exist the two pictures are drawn from the palette: a sunken strip and a raised bar.
void TSectionsPaintBox::MakePictures()
{
    if (size().isEmpty())
        return;
    Background = QPixmap(size());
    QPainter back(&Background);
    QLinearGradient sunken(0, 0, 0, height());
    sunken.setColorAt(0, palette().color(QPalette::Mid));
    sunken.setColorAt(1, palette().color(QPalette::Base));
    back.fillRect(rect(), sunken);
    back.setPen(palette().color(QPalette::Dark));
    back.drawRect(rect().adjusted(0, 0, -1, -1));
    // At least one pixel high, so a bar of height 1 or 2 still gets a valid pixmap to paint on.
    SectionPicture = QPixmap(QSize(8, std::max(1, height() - 2)));
    QPainter bar(&SectionPicture);
    QLinearGradient raised(0, 0, 0, SectionPicture.height());
    raised.setColorAt(0, QColor(0x7f, 0xc8, 0x7f));
    raised.setColorAt(1, QColor(0x1e, 0x82, 0x28));
    bar.fillRect(SectionPicture.rect(), raised);
    ZipPicture = QPixmap(SectionPicture.size());
    QPainter zip(&ZipPicture);
    QLinearGradient grey(0, 0, 0, ZipPicture.height());
    grey.setColorAt(0, QColor(0xc8, 0xc8, 0xc8));
    grey.setColorAt(1, QColor(0x80, 0x80, 0x80));
    zip.fillRect(ZipPicture.rect(), grey);
}

void TSectionsPaintBox::resizeEvent(QResizeEvent*)
{
    MakePictures();
    // The kept picture has the old size, so the plain background shows until Source delivers a
    // shown picture again.
    LastPicture = QPixmap();
}

void TSectionsPaintBox::paintEvent(QPaintEvent*)
{
    if (Background.isNull())
        MakePictures();
    // Still null only while the widget has no area.
    if (Background.isNull())
        return;
    const TSectionsPicture picture = Source ? Source() : TSectionsPicture();
    if (picture.Shown) {
        // A new pixmap has undefined content; Draw covers it with the background first.
        LastPicture = QPixmap(size());
        QPainter target(&LastPicture);
        Draw(target, picture);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, LastPicture.isNull() ? Background : LastPicture);
}

// Entries that are unused or run to an unknown end are no sections of the file.
QList<QPair<int, int>> TSectionsPaintBox::Spans(const TSectionsPicture& picture, int width)
{
    QList<QPair<int, int>> spans;
    if (picture.TotalSize <= 0)
        return spans;
    constexpr int kSectionSlots = 10;
    for (int slot = 0; slot < kSectionSlots; ++slot) {
        const TSectionEntry& entry = picture.Entries[slot];
        if (entry.End == 0 || entry.End == UnknownEnd)
            continue;
        // A section may have run past the stated size; its span then stops at the right end.
        const qint64 current = std::min(entry.Current, picture.TotalSize);
        spans.append(
            {PositionX(entry.Start, picture.TotalSize, width), PositionX(current, picture.TotalSize, width)});
    }
    return spans;
}

// A range not yet placed in the section table has nothing of its own on disk after its current position,
// whatever a section drew there.
TZipSpans TSectionsPaintBox::ZipSpans(const TSectionsPicture& picture, int width)
{
    TZipSpans spans;
    if (picture.TotalSize <= 0)
        return spans;
    const auto x = [&](qint64 position) { return ClampedX(position, picture.TotalSize, width); };
    for (const TZIPFTAEntry& range : picture.ZipRanges) {
        if (!range.Placed && range.End > range.Current)
            spans.Cleared.append({x(range.Current), x(range.End)});
        if (range.Current > range.Start)
            spans.Marked.append({x(range.Start), x(range.Current)});
    }
    return spans;
}

void TSectionsPaintBox::Draw(QPainter& painter, const TSectionsPicture& picture) const
{
    painter.drawPixmap(0, 0, Background);
    for (const auto& [x1, x2] : Spans(picture, width()))
        if (x2 > x1)
            painter.drawPixmap(QRect(x1, 1, x2 - x1, height() - 2), SectionPicture);
    const TZipSpans zip = ZipSpans(picture, width());
    // The order matters: clearing takes section colour away, and marks drawn before it could be
    // wiped out. Copying the same rectangle of the background keeps gradient and border in line.
    for (const auto& [x1, x2] : zip.Cleared)
        if (x2 > x1)
            painter.drawPixmap(QRect(x1, 0, x2 - x1, height()), Background, QRect(x1, 0, x2 - x1, height()));
    for (const auto& [x1, x2] : zip.Marked)
        if (x2 > x1)
            painter.drawPixmap(QRect(x1, 1, x2 - x1, height() - 2), ZipPicture);
}
