#include "mainwindow/listview/ListCellHints.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include "mainwindow/listview/DownloadListModel.h"

namespace {

// The cell's text needs this much more than its own width to be drawn whole (the view's margins).
constexpr int kCellMargin = 8;

} // namespace

TListCellHints::TListCellHints(QTableView& view) : QObject(&view), View(view)
{
    View.viewport()->installEventFilter(this);
}

int TListCellHints::LastShownColumn() const
{
    const QHeaderView* header = View.horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual)
        if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
            return logical;
    return -1;
}

TListCellHints::THint TListCellHints::HintAt(const QPoint& pos) const
{
    if (!View.model() || View.isColumnHidden(TDownloadListModel::cDescription))
        return {};
    const int row = View.rowAt(pos.y());
    const int column = View.columnAt(pos.x());
    if (row < 0 || column < 0 || column != LastShownColumn())
        return {};
    const QString text = View.model()->index(row, column).data(Qt::DisplayRole).toString();
    if (text.isEmpty() ||
        View.fontMetrics().horizontalAdvance(text) + kCellMargin <= View.columnWidth(column))
        return {};
    const QPoint cell(View.columnViewportPosition(column) - 4, View.rowViewportPosition(row) - 2);
    return {text, View.viewport()->mapToGlobal(cell)};
}

bool TListCellHints::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the viewport still sends events while the view is being destroyed, and the view
    // is no scroll area any more by then.
    if (event->type() != QEvent::ToolTip || watched != View.viewport())
        return QObject::eventFilter(watched, event);
    const THint hint = HintAt(static_cast<QHelpEvent*>(event)->pos());
    if (hint.Text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(hint.At, hint.Text, View.viewport(), QRect(), HideDelay);
    return true;
}
