/*
 * Sets up a read-only table over the list model and translates between selected rows and download
 * IDs. Reading goes from the selection model through IDAt, selecting goes through RowOfID back to
 * the selection model, so a selection kept as IDs can be restored after the model was refilled. A
 * drag carries the same IDs.
 */
#include "mainwindow/DownloadListView.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelection>

#include "mainwindow/DownloadIDsMime.h"
#include "mainwindow/DownloadListModel.h"

TDownloadListView::TDownloadListView(TDownloadListModel* model, QWidget* parent)
    : QTableView(parent), ListModel(model)
{
    setObjectName(QStringLiteral("ListView"));
    // setModel also creates the selection model that the methods below use.
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
}

QList<int> TDownloadListView::SelectedDownloadIDs() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows promises no order; sorting the row numbers gives the IDs from top to bottom.
    std::sort(rows.begin(), rows.end());
    QList<int> ids;
    for (const int row : rows)
        if (const int id = ListModel->IDAt(row); id > 0)
            ids << id;
    return ids;
}

int TDownloadListView::FocusedDownloadID() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? ListModel->IDAt(current.row()) : 0;
}

void TDownloadListView::SelectDownloadIDs(const QList<int>& ids)
{
    QItemSelection selection;
    const int lastColumn = std::max(0, ListModel->columnCount() - 1);
    // Each range spans all columns, because selectedRows counts a row only when every column in it
    // is selected.
    for (const int id : ids)
        if (const int row = ListModel->RowOfID(id); row >= 0)
            selection.select(ListModel->index(row, 0), ListModel->index(row, lastColumn));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TDownloadListView::SelectDownload(int id)
{
    const int row = ListModel->RowOfID(id);
    if (row < 0)
        return;
    setFocus();
    const QModelIndex index = ListModel->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TDownloadListView::startDrag(Qt::DropActions supportedActions)
{
    const QList<int> ids = SelectedDownloadIDs();
    if (ids.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDownloadIDsMimeData(ids));
    // The result of the drag is ignored, so a completed move removes no rows here.
    drag->exec(supportedActions & (Qt::MoveAction | Qt::CopyAction), Qt::MoveAction);
}
