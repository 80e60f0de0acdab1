/*
 * Fills in the header's style option as usual, then swaps the style's sort arrow for a picture if
 * both pictures are set.
 */
#include "mainwindow/listview/SortMarkHeader.h"

#include <QStyleOptionHeader>

// As a table view's own header is.
TSortMarkHeader::TSortMarkHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TSortMarkHeader::SetSortPictures(const QIcon& ascending, const QIcon& descending)
{
    Ascending = ascending;
    Descending = descending;
    viewport()->update();
}

void TSortMarkHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    // The base call comes first, since it decides which column carries the mark.
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->sortIndicator == QStyleOptionHeader::None || Ascending.isNull() || Descending.isNull())
        return;
    option->icon = sortIndicatorOrder() == Qt::AscendingOrder ? Ascending : Descending;
    // Otherwise the style would draw its arrow as well.
    option->sortIndicator = QStyleOptionHeader::None;
}
