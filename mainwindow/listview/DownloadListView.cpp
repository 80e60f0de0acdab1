/*
 * Shows the download queue as a table and turns mouse, drag and key input into queue moves, named
 * actions or signals. Selections travel as download IDs because a refill can give each download
 * another row; the IDs are noted before a model reset and turned back into rows after it. Drops
 * and Alt+Up or Alt+Down both end in MoveBlock, which changes the queue, refills the model and
 * selects the moved downloads again. The options and the action runner are set after construction;
 * without them the column setup does nothing and the action keys are swallowed.
 */
#include "mainwindow/listview/DownloadListView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QUrl>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/listview/DownloadIDsMime.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/SortMarkHeader.h"
#include "platform/ColumnMinimumWidths.h"

namespace {

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
// Within this distance of the top or bottom edge a drag scrolls the list.
constexpr int DragScrollMargin = 25;

// The list's keys and the actions they run.
struct TKeyAction {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Action;
    // The action runs only while the clipboard holds a URL; the key counts as handled either way.
    bool NeedsClipboardURL = false;
};

// Modifiers must match exactly: Delete and Shift+Delete run different actions, and Ctrl+Delete
// matches neither entry.
const TKeyAction KeyActions[] = {
    {Qt::Key_Delete, Qt::NoModifier, "DeleteAction"},
    {Qt::Key_Delete, Qt::ShiftModifier, "DeleteWithFileAction"},
    {Qt::Key_C, CtrlShift, "CopyURLAction"},
    {Qt::Key_V, Ctrl, "AddDownloadAction", true},
    {Qt::Key_R, Ctrl, "AddDownloadAction", true},
    {Qt::Key_Up, CtrlAlt, "MoveToTopAction"},
    {Qt::Key_Down, CtrlAlt, "MoveToBottomAction"},
    {Qt::Key_U, Ctrl, "MarkAsUnreadAction"},
    {Qt::Key_Escape, Qt::NoModifier, "ShowMinimizeAction"},
};

// The optional columns (key 2 to 10) and their actions' names.
const char* const ColumnActionNames[] = {"LVCSizeAction",  "LVCDownloadedAction",   "LVCTimeLeftAction",
                                         "LVCSpeedAction", "LVCDownloadTimeAction", "LVCDateAddedAction",
                                         "LVCURLAction",   "LVCFolderAction",       "LVCDescriptionAction"};
// Subtracted from a column key to index the names above, and added to a menu position to get the
// key back: key 4 takes name 2, LVCTimeLeftAction.
constexpr int FirstOptionalColumn = 2;

// The text must parse strictly as one URL with a host and one of four schemes. A bare host name
// fails because its scheme is empty; spaces around the text do no harm.
bool ClipboardHoldsURL()
{
    const QUrl url(QApplication::clipboard()->text().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps");
}

// Builds the ID text that MoveBlock passes to the list. Each number is followed by a space, the
// last one too: 4 and 7 give "4 7 ".
QString IDListText(const QList<int>& ids)
{
    QString text;
    for (const int id : ids)
        text += QString::number(id) + ' ';
    return text;
}

} // namespace

TDownloadListView::TDownloadListView(TDownloadListModel* model, QWidget* parent)
    : QTableView(parent), ListModel(model)
{
    setObjectName(QStringLiteral("ListView"));
    setHorizontalHeader(new TSortMarkHeader(this));
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setAutoScrollMargin(DragScrollMargin);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    KeepColumnMinimumWidths(horizontalHeader(), {120, 80, 50, 50, 50, 40, 50, 50, 50, 50, 80});
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected after setModel on purpose: Qt calls slots in the order of their connection, so the
    // view's own reset, which drops the selection and the current index, is over before
    // RestoreSelection runs.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TDownloadListView::RememberSelection);
    connect(model, &QAbstractItemModel::modelReset, this, &TDownloadListView::RestoreSelection);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDownloadListView::ColumnClicked);
    // The point is relative to the header, while a popup needs screen coordinates. ColumnsPopup is
    // read at the click, so the menu may be built after this connection.
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { ColumnsPopup->popup(horizontalHeader()->mapToGlobal(point)); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { ActivateFocused(); });
    BuildColumnsMenu();
}

QList<int> TDownloadListView::SelectedDownloadIDs() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows does not promise view order. Callers take the first and last ID as the top and
    // bottom of the selection, and AcceptsDrag compares whole lists, so the rows are sorted before
    // they become IDs.
    std::sort(rows.begin(), rows.end());
    QList<int> ids;
    for (const int row : rows)
        if (const int id = ListModel->IDAt(row); id > 0)
            ids << id;
    return ids;
}

// The focused row need not be selected; ActivateFocused checks for a selection separately.
int TDownloadListView::FocusedDownloadID() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? ListModel->IDAt(current.row()) : 0;
}

void TDownloadListView::SelectDownloadIDs(const QList<int>& ids)
{
    QItemSelection selection;
    const int lastColumn = std::max(0, ListModel->columnCount() - 1);
    for (const int id : ids)
        if (const int row = ListModel->RowOfID(id); row >= 0)
            selection.select(ListModel->index(row, 0), ListModel->index(row, lastColumn));
    // The ranges are gathered first and applied in one call that replaces the old selection. An
    // empty list, or one with no known ID, therefore clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TDownloadListView::SelectDownload(int id)
{
    const int row = ListModel->RowOfID(id);
    if (row < 0)
        return;
    setFocus();
    const QModelIndex index = ListModel->index(row, 0);
    // Rows widens the single cell to its whole row. Without it selectedRows, which reports only
    // fully selected rows, would miss the download.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// Runs on modelAboutToBeReset, while the old rows can still be translated into IDs.
void TDownloadListView::RememberSelection()
{
    KeptSelection = SelectedDownloadIDs();
    KeptFocus = FocusedDownloadID();
}

void TDownloadListView::RestoreSelection()
{
    // NoUpdate moves the focus without touching the selection, which the next step sets on its
    // own. If the focused download is gone, no row gets the focus.
    if (const int row = ListModel->RowOfID(KeptFocus); row >= 0)
        selectionModel()->setCurrentIndex(ListModel->index(row, 0), QItemSelectionModel::NoUpdate);
    SelectDownloadIDs(KeptSelection);
}

void TDownloadListView::BuildColumnsMenu()
{
    ColumnsPopup = new QMenu(this);
    ColumnsPopup->setObjectName(QStringLiteral("ColumnsListViewPopupMenu"));
    for (int key = FirstOptionalColumn; key < TDownloadListModel::cColumnCount; ++key) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(ColumnActionNames[key - FirstOptionalColumn]));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, key] { ToggleColumn(key); });
        // Actions are added in key order and nothing else goes into the menu, because a key is
        // later worked out from the action's position.
        ColumnsPopup->addAction(action);
    }
    // Captions and check marks are read anew at each opening, so a changed language or column
    // layout shows up without rebuilding the menu. Position 0 stands for key 2.
    connect(ColumnsPopup, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : ColumnsPopup->actions()) {
            const int key = int(ColumnsPopup->actions().indexOf(action)) + FirstOptionalColumn;
            action->setText(model()->headerData(key, Qt::Horizontal, Qt::DisplayRole).toString());
            action->setChecked(Options && Options->ListColumnVisible[key]);
        }
    });
}

// The layout in the options is changed first and the view then follows it. SetupListColumns gives
// each shown column its stored width, not just the one toggled.
void TDownloadListView::ToggleColumn(int key)
{
    if (!Options)
        return;
    Options->SaveListColumns(true, false);
    Options->ListColumnVisible[key] = !Options->ListColumnVisible[key];
    SetupListColumns();
}

void TDownloadListView::SetupListColumns()
{
    if (!Options)
        return;
    for (int key = 0; key < TDownloadListModel::cColumnCount; ++key) {
        setColumnHidden(key, !Options->ListColumnVisible[key]);
        // The last shown column is stretched by the header, so it may end up wider than its stored
        // width.
        if (Options->ListColumnVisible[key])
            setColumnWidth(key, Options->ListColumnWidth[key]);
    }
    setShowGrid(Options->UseListViewGridLines);
}

QList<TViewColumn> TDownloadListView::ViewColumns() const
{
    QList<TViewColumn> columns;
    // Walks the header by position on screen and maps each position to its column key, since the
    // two numberings can differ.
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int key = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(key))
            columns.append({key, columnWidth(key)});
    }
    return columns;
}

void TDownloadListView::SetSortMark(int key, bool descending)
{
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(key, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDownloadListView::ClearSortMark()
{
    horizontalHeader()->setSortIndicatorShown(false);
}

// Replaces the base version, which removes the dragged rows from the model after a move. Here
// dropEvent has already reordered the queue, so the result of exec is not used. Qt deletes the
// drag object and its data.
void TDownloadListView::startDrag(Qt::DropActions supportedActions)
{
    const QList<int> ids = SelectedDownloadIDs();
    if (ids.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDownloadIDsMimeData(ids));
    drag->exec(supportedActions | Qt::MoveAction, Qt::MoveAction);
}

// Only this list's own selection is moved, and never onto one of its own rows.
bool TDownloadListView::AcceptsDrag(const QDropEvent* event) const
{
    // Both lists are in row order, so equal lists mean the selection is still the one that was
    // dragged.
    const QList<int> ids = DownloadIDsFromMimeData(event->mimeData());
    if (ids.isEmpty() || ids != SelectedDownloadIDs())
        return false;
    // rowAt gives -1 below the last row, so a drop on the empty area is refused.
    const int row = rowAt(event->position().toPoint().y());
    return row >= 0 && !selectionModel()->isRowSelected(row, QModelIndex());
}

// Looks only at whether the drag carries download IDs. The row under the pointer is judged on each
// move, and Qt sends no moves to a widget that ignored the enter event.
void TDownloadListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (DownloadIDsFromMimeData(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TDownloadListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class comes first for its scrolling and drop indicator; the answer given after it
    // overrides its own.
    QTableView::dragMoveEvent(event);
    if (AcceptsDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDownloadListView::dropEvent(QDropEvent* event)
{
    if (!AcceptsDrag(event)) {
        event->ignore();
        return;
    }
    const int row = rowAt(event->position().toPoint().y());
    const QList<int> ids = SelectedDownloadIDs();
    // A block lands before the target row, except on the last row, where it lands after it.
    // Otherwise nothing could be dropped at the very end.
    const bool toLast = row == ListModel->rowCount() - 1;
    const bool fromAbove = ListModel->RowOfID(ids.first()) < row;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (!MoveBlock(ids, ListModel->IDAt(row), !toLast))
        return;
    // Taking rows away from above shifts the target up. With five rows, row 1 dropped on row 3
    // ends at row 2, row 3 dropped on row 1 ends at row 1, and row 1 dropped on row 4 ends at row
    // 4.
    const int focus = fromAbove && !toLast ? row - 1 : row;
    selectionModel()->setCurrentIndex(ListModel->index(std::max(0, focus), 0), QItemSelectionModel::NoUpdate);
}

// The order is queue, model, selection: the IDs can be selected only once the model has its new
// rows. On false neither model nor selection was touched. Callers set the focus afterwards, with
// row numbers of the new order.
bool TDownloadListView::MoveBlock(const QList<int>& ids, int targetID, bool before)
{
    TDownloadFileList* list = ListModel->DownloadList();
    if (!list || ids.isEmpty() || !list->MoveDownloads(IDListText(ids), targetID, true, before))
        return false;
    ListModel->Refill();
    SelectDownloadIDs(ids);
    return true;
}

bool TDownloadListView::MoveSelectionUp()
{
    const QList<int> ids = SelectedDownloadIDs();
    // The block goes before the row above its topmost member, so gaps close: rows 2 and 4 become
    // rows 1 and 2. An empty selection or one that starts at row 0 gives -1 and nothing moves.
    const int above = ids.isEmpty() ? -1 : ListModel->RowOfID(ids.first()) - 1;
    if (above < 0 || !MoveBlock(ids, ListModel->IDAt(above), true))
        return false;
    selectionModel()->setCurrentIndex(ListModel->index(above, 0), QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex());
    return true;
}

bool TDownloadListView::MoveSelectionDown()
{
    const QList<int> ids = SelectedDownloadIDs();
    const int below = ids.isEmpty() ? -1 : ListModel->RowOfID(ids.last()) + 1;
    // Below is -1 for an empty selection and 0 when the last ID has no row; both end here, as does
    // a selection that already reaches the last row.
    if (below <= 0 || below >= ListModel->rowCount())
        return false;
    const bool belowIsLast = below == ListModel->rowCount() - 1;
    // Moving down one row means landing before the row after next. With rows 0 to 4 and rows 1 and
    // 2 selected, below is 3 and the target 4, giving 0, 3, 1, 2, 4. When below is the last row
    // there is no such target, so the block goes after it.
    const int target = belowIsLast ? below : below + 1;
    if (!MoveBlock(ids, ListModel->IDAt(target), !belowIsLast))
        return false;
    selectionModel()->setCurrentIndex(ListModel->index(below, 0), QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex());
    return true;
}

bool TDownloadListView::HandleMoveKeys(const QKeyEvent* event)
{
    // Some platforms report arrow keys with the keypad modifier, which would spoil the exact
    // comparison.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::AltModifier || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down))
        return false;
    if (event->key() == Qt::Key_Up)
        MoveSelectionUp();
    else
        MoveSelectionDown();
    // The key is handled even when nothing could move, so the table does not take it as a cursor
    // key.
    return true;
}

void TDownloadListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (HandleMoveKeys(event))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(modifiers & Qt::ControlModifier)) {
        ActivateFocused();
        return;
    }
    // Qt's codes for letter keys equal the capital letter's character code. This comes before the
    // table, so a letter that is also used there, such as C, starts the downloads instead. A null
    // letter turns the shortcut off.
    if (Options && !Options->ForceStartDownloadLetter.isNull() && modifiers == CtrlShift &&
        event->key() == Options->ForceStartDownloadLetter.toUpper().unicode()) {
        emit ForceStartRequested();
        return;
    }
    for (const TKeyAction& entry : KeyActions) {
        if (entry.Key != event->key() || entry.Modifiers != modifiers)
            continue;
        if ((!entry.NeedsClipboardURL || ClipboardHoldsURL()) && RunAction)
            RunAction(QString::fromLatin1(entry.Action));
        // A matching key ends here even if its action was not run, so Ctrl+V without a URL does
        // not reach the base class.
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDownloadListView::ActivateFocused()
{
    // The current index outlives clearSelection, so without the second test Enter could open a
    // download while nothing is selected.
    if (const int id = FocusedDownloadID(); id > 0 && !selectionModel()->selectedRows().isEmpty())
        emit RowActivated(id);
}

// Moving on to another control clears the selection; a menu or a dialog opening over the list does not.
void TDownloadListView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
        clearSelection();
}
