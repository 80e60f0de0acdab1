/*
 * Paints the byte ranges of a download in layers: the empty bar, the finished ranges, the left-out
 * archive entries set back to empty, the entry marks and the frame. The pictures belong to one
 * style and size and are made again when either changes. EntryMarks turns a ZIP directory into
 * byte positions, and ZipSpans turns those into pixels at each painting.
 */
#include "dialogs/download/SectionBar.h"

#include "engine/archives/ZIP.h"

#include <QPainter>
#include <algorithm>

namespace {

// A local header: 30 bytes and the name; its extra field is not known from the directory.
constexpr qint64 kLocalHeaderSize = 30;

bool SizeKnown(qint64 size)
{
    return size > 0 && size != UnknownEnd;
}

} // namespace

TSectionBar::TSectionBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("SIPaintBox");
}

void TSectionBar::SetStyle(int style)
{
    // The null test lets a first call with style 0, the initial value, still make the pictures.
    if (style == PictureStyle && !IndicatorPictures.EmptyBar.isNull())
        return;
    PictureStyle = style;
    IndicatorPictures = TProgressIndicatorPictures::Make(style, size());
    update();
}

void TSectionBar::resizeEvent(QResizeEvent*)
{
    IndicatorPictures = TProgressIndicatorPictures::Make(PictureStyle, size());
}

std::vector<TZipEntryMark> TSectionBar::EntryMarks(const TZIP* zip)
{
    std::vector<TZipEntryMark> marks;
    if (!zip || !zip->HasDirectory())
        return marks;
    for (size_t i = 0; i < zip->Entries.size(); ++i) {
        const TZIPFileEntry& entry = zip->Entries[i];
        const qint64 next = zip->EntryEnd(i);
        // An entry at 100 with a five-byte name has its header end at 135, or at the next entry if
        // that starts earlier.
        const qint64 headerEnd = std::min(next, entry.Offset + kLocalHeaderSize + entry.Name.toUtf8().size());
        marks.push_back({entry.Offset, headerEnd, std::max(headerEnd, next), entry.Selected});
    }
    return marks;
}

TZipSpans TSectionBar::ZipSpans(const std::vector<TZipEntryMark>& entries, qint64 size, int width)
{
    TZipSpans spans;
    if (!SizeKnown(size))
        return spans;
    const auto x = [&](qint64 position) { return TSectionsPaintBox::ClampedX(position, size, width); };
    for (const TZipEntryMark& entry : entries)
        if (!entry.Selected && entry.DataTo > entry.HeaderTo)
            spans.Cleared.append({x(entry.HeaderTo), x(entry.DataTo)});
    for (const TZipEntryMark& entry : entries) {
        const int from = x(entry.HeaderFrom);
        spans.Marked.append({from, std::max(from + 1, x(entry.HeaderTo))});
    }
    return spans;
}

void TSectionBar::paintEvent(QPaintEvent*)
{
    if (IndicatorPictures.EmptyBar.size() != size())
        IndicatorPictures = TProgressIndicatorPictures::Make(PictureStyle, size());
    QPainter painter(this);
    const QPixmap& empty = IndicatorPictures.EmptyBar;
    painter.drawPixmap(0, 0, empty);
    if (!SizeKnown(Size))
        return;
    const int inner = std::max(1, height() - 2);
    // Ranges narrower than a pixel are skipped, and one row above and below stays free as the
    // border.
    for (const auto& [from, to] : TSectionsPaintBox::Spans({true, Size, Sections, {}}, width()))
        if (to > from)
            painter.drawPixmap(QRect(from, 1, to - from, inner), IndicatorPictures.DoneBar);
    const TZipSpans zip = ZipSpans(ZipEntries, Size, width());
    // The piece is copied from the same place in the empty picture, so its pattern runs on without
    // a seam.
    for (const auto& [from, to] : zip.Cleared)
        painter.drawPixmap(QRect(from, 0, to - from, height()), empty, QRect(from, 0, to - from, height()));
    const QColor marker = ZipColor.isValid() ? ZipColor : QColor(0x80, 0x80, 0x80);
    for (const auto& [from, to] : zip.Marked)
        painter.fillRect(QRect(from, 1, to - from, inner), marker);
    if (FrameColor.isValid()) {
        // drawRect draws its right and bottom edges one pixel outside the rectangle's size, hence
        // the reduction by one.
        painter.setPen(FrameColor);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
