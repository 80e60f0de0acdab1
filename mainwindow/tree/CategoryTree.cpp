/*
 * Shows the category list as a tree and keeps the main window in step with the chosen node. Items
 * hold only a node's ID, and the node is looked up again whenever it is needed. A rebuild refills
 * the items, counts the downloads and then selects a node. A change of the current item runs
 * TreeViewChange, which stores the list's rows in the old node, gives the host the new ID with its
 * subtree and restores the new node's rows. Filling silences that path during a rebuild.
 */
#include "mainwindow/tree/CategoryTree.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/tree/TreeViewImages.h"

namespace {

constexpr int NodeIDRole = Qt::UserRole;

// Every node shows; portal nodes open the portal pane.
bool IsShownNode(const TMyNode& /*node*/)
{
    return true;
}

constexpr int kNewsNodeID = 70006;

QString Caption(const TMyNode& node)
{
    // A count of 3 gives "Name (3)"; a count of 0 leaves the bare name.
    return node.Count > 0 ? node.Name + " (" + QString::number(node.Count) + ")" : node.Name;
}

// The picture of a node: index 0 for an index the pictures do not hold, the inactive picture for an
// automatic-update category whose schedule is off.
int ImageOf(const TMyNode& node, int imageCount)
{
    const int last = imageCount - 1;
    if (node.ImageIndex < 0 || node.ImageIndex >= last)
        return 0;
    // Holds for the automatic-update node and its direct children; nodes deeper down keep their
    // own picture.
    const bool autoUpdate = node.ID == nidAutoUpdate || node.ParentID == nidAutoUpdate;
    if (autoUpdate && node.Schedule && node.Schedule->SActive == 0 && imageCount > 38)
        return 37;
    return node.ImageIndex;
}

// Unread news make the node bold; its hint holds their headlines, as plain text.
void ShowNewsState(QTreeWidgetItem& item, const ICategoryTreeHost& form)
{
    QFont font = item.font(0);
    font.setBold(form.UnreadNews() > 0);
    item.setFont(0, font);
    // Escaping comes first. Done after the replacement, it would turn the break tags themselves
    // into visible text.
    const QString hint =
        form.NewsHint().toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    // The paragraph tag makes Qt treat the hint as rich text and keeps long headlines unwrapped.
    // An empty hint removes the tool tip instead of leaving an empty paragraph.
    item.setToolTip(0, hint.isEmpty() ? QString() : "<p style='white-space:pre'>" + hint + "</p>");
}

} // namespace

TCategoryTree::TCategoryTree(ICategoryTreeHost& form, QWidget* parent) : QTreeWidget(parent), Form(form)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Names show whole: the pane scrolls sideways rather than cutting them.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { TreeViewChange(); });
    // The open or closed state is stored in the node as it changes, and FillChildren reads it back
    // after a rebuild.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (TMyNode* node = Nodes() ? Nodes()->FindNode(NodeIDOf(item)) : nullptr)
            node->Expanded = 1;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (TMyNode* node = Nodes() ? Nodes()->FindNode(NodeIDOf(item)) : nullptr)
            node->Expanded = 0;
    });
    InstallDropTargets();
}

TCategoryTree::~TCategoryTree()
{
    delete TreeViewPopupMenu;
}

TMyNodeList* TCategoryTree::Nodes() const
{
    // Asked for on each call and not stored, so callers must be ready for null.
    return MyNodeList();
}

TDownloadFileList* TCategoryTree::List() const
{
    return DownloadFileList();
}

int TCategoryTree::NodeIDOf(const QTreeWidgetItem* item)
{
    // A null item and an item without an ID both give 0, which the callers take as no node.
    return item ? item->data(0, NodeIDRole).toInt() : 0;
}

int TCategoryTree::NodeIDAt(const QPoint& position) const
{
    return NodeIDOf(itemAt(position));
}

QTreeWidgetItem* TCategoryTree::ItemOf(int id) const
{
    // Searches the whole tree, closed branches included. The iterator takes only a non-const
    // widget, hence the cast.
    for (QTreeWidgetItemIterator it(const_cast<TCategoryTree*>(this)); *it; ++it)
        if (NodeIDOf(*it) == id)
            return *it;
    return nullptr;
}

TMyNode* TCategoryTree::SelectedNode() const
{
    const int id = NodeIDOf(currentItem());
    return id && Nodes() ? Nodes()->FindNode(id) : nullptr;
}

// ------------------------------------------------------------------------------------------- filling

void TCategoryTree::RebuildCategoryTree(int selectID)
{
    // Clearing and filling can move the current item. Without the flag TreeViewChange would take
    // that for the user's choice and refill the download list.
    Filling = true;
    clear();
    if (Nodes())
        FillChildren(0, nullptr);
    // Comes after the filling, because it ends by writing the new counts into the items' captions.
    CountCategoryDownloads();
    Filling = false;
    // The shown node may have gained or lost children. TreeViewChange returns early for a node
    // already shown, so its subtree IDs have to be handed over here.
    if (Nodes() && Nodes()->FindNode(Form.ShowingCategory()))
        Form.SetShownCategory(Form.ShowingCategory(), Nodes()->GetSubtreeIDs(Form.ShowingCategory()));
    // A shown node that is gone (or not in the tree) gives way to the default category.
    if (selectID == Form.ShowingCategory() && !ItemOf(selectID))
        selectID = nidDefault;
    // Filling is off again by now, so selecting a node other than the shown one runs the full
    // change of category.
    SelectCategoryNode(selectID);
}

// Children in category-list order below the parent; the visited set ends a cycle of a damaged file.
void TCategoryTree::FillChildren(int parentID, QTreeWidgetItem* parentItem)
{
    const QList<QIcon>& images = TreeViewImages();
    QSet<int> seen;
    for (TMyNode* node = Nodes()->NextChild(parentID, -1); node;
         node = Nodes()->NextChild(parentID, node->ID)) {
        // The set covers one level of the tree: the walk ends when the list hands out an ID for
        // the second time or the parent itself.
        if (seen.contains(node->ID) || node->ID == parentID)
            break;
        seen.insert(node->ID);
        // Below the top level a node already in the tree is skipped, so parents that form a loop
        // across levels cannot recurse for ever.
        if (!IsShownNode(*node) || (parentItem && ItemOf(node->ID)))
            continue;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, Caption(*node));
        // The ID must be set before the recursion below, because ItemOf finds the item by it.
        item->setData(0, NodeIDRole, node->ID);
        // Without any pictures, value() returns an empty icon where an index operator would fail.
        item->setIcon(0, images.value(ImageOf(*node, int(images.size()))));
        FillChildren(node->ID, item);
        item->setExpanded(node->Expanded != 0);
    }
}

void TCategoryTree::SelectCategoryNode(int id)
{
    // Zero, like an ID without an item, leaves the selection as it is.
    if (id == 0)
        return;
    if (QTreeWidgetItem* item = ItemOf(id))
        setCurrentItem(item);
}

// ------------------------------------------------------------------------------------------ counting

void TCategoryTree::CountCategoryDownloads()
{
    TMyNodeList* nodes = Nodes();
    if (!nodes)
        return;
    nodes->ClearCounts();
    // The hash spares a search of the node list for each download.
    QHash<int, TMyNode*> byID;
    for (const auto& node : nodes->Nodes)
        byID.insert(node->ID, node.get());
    TMyNode* all = byID.value(nidDefault);
    int scheduled = 0, unfinished = 0;
    int byState[DownloadStateCount] = {};
    for (int index = 0; List() && index < List()->Count(); ++index) {
        const TDownloadFileData* record = List()->At(index);
        if (!record)
            continue;
        // The default category also counts the downloads of other known nodes, except the recycle
        // bin. With 2 downloads of its own, 3 in another category and 1 in the bin, it shows 5 and
        // the bin 1.
        if (TMyNode* node = byID.value(record->NodeID)) {
            ++node->Count;
            if (all && node != all && node->ID != nidRecycleBin)
                ++all->Count;
        }
        // Downloads in the recycle bin stay out of the state views, the scheduled and the
        // unfinished counts.
        if (record->NodeID == nidRecycleBin)
            continue;
        scheduled += record->Sheduled ? 1 : 0;
        unfinished += record->State != dsComplete ? 1 : 0;
        // The state serves as an array index, so a value beyond the known states is left out here,
        // though it has already counted as unfinished.
        if (int(record->State) < DownloadStateCount)
            ++byState[int(record->State)];
    }
    const auto inState = [&byState](TDownloadState state) { return byState[int(state)]; };
    const std::pair<int, int> views[] = {
        {31, inState(dsDownloading)}, {32, inState(dsPaused)},   {33, scheduled},
        {34, inState(dsWaiting)},     {35, inState(dsComplete)}, {36, inState(dsError)},
        {nidUnfinished, unfinished}};
    // These counts replace whatever the loop added to the nodes, and a view missing from the list
    // is passed over.
    for (const auto& [id, count] : views)
        if (TMyNode* node = byID.value(id))
            node->Count = count;
    // The news node counts unread news, not downloads.
    if (TMyNode* news = byID.value(kNewsNodeID))
        news->Count = Form.UnreadNews();
    RefreshCategoryCaptions();
}

void TCategoryTree::RefreshCategoryCaptions()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (const TMyNode* node = Nodes() ? Nodes()->FindNode(NodeIDOf(*it)) : nullptr) {
            const QString caption = Caption(*node);
            if ((*it)->text(0) != caption)
                (*it)->setText(0, caption);
            if (node->ID == kNewsNodeID)
                ShowNewsState(**it, Form);
        }
}

int TCategoryTree::NeededWidth() const
{
    int widest = 0;
    // Items in closed branches are measured too, so opening a branch needs no more room.
    for (QTreeWidgetItemIterator it(const_cast<TCategoryTree*>(this)); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        // Room for a count is added even when the caption already has one, which leaves space for
        // counts to grow.
        const int text = fontMetrics().horizontalAdvance((*it)->text(0) + " (000)");
        // A top-level item has depth 0 but is still indented once. At depth 2, with an indentation
        // of 20, an icon of 16 and a text of 100, the width is 60 + 16 + 100 = 176.
        widest = std::max(widest, (depth + 1) * indentation() + iconSize().width() + text);
    }
    // The scroll bar's width is reserved whether or not it is showing.
    return widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 8;
}

// ----------------------------------------------------------------------------------------- selection

// A new node is shown: its downloads fill the list, and the rows the user left it at are selected again.
void TCategoryTree::TreeViewChange()
{
    TMyNode* node = SelectedNode();
    if (Filling || !node || node->ID == Form.ShowingCategory())
        return;
    const int previousID = Form.ShowingCategory();
    // The rows must be read before CategoryNodeChanged lets the list follow the new node. While
    // the history is shown they are neither stored nor restored.
    if (!Form.IsHistoryShown())
        RememberListRows(previousID);
    // The host gets the new ID and subtree first, since the views that follow in the next call
    // depend on them.
    Form.SetShownCategory(node->ID, Nodes()->GetSubtreeIDs(node->ID));
    Form.CategoryNodeChanged(previousID);
    // The refill may have run anything; the node is looked up again.
    const TMyNode* shown = Nodes() ? Nodes()->FindNode(Form.ShowingCategory()) : nullptr;
    if (shown && !Form.IsHistoryShown())
        RestoreListRows(*shown);
    // The log panel follows the row the list now shows focused (none: an empty log).
    if (Form.Log())
        Form.Log()->ShowLog(Form.FocusedDownloadID());
    UpdateActions();
}

QAbstractItemView* TCategoryTree::ListView() const
{
    // Found by its object name, so renaming the list view breaks the storing and restoring of
    // rows. The result is null when the window has no such child.
    return Form.Window()->findChild<QAbstractItemView*>(QStringLiteral("ListView"));
}

void TCategoryTree::RememberListRows(int id)
{
    TMyNode* node = Nodes() ? Nodes()->FindNode(id) : nullptr;
    QAbstractItemView* view = ListView();
    if (!node || !view)
        return;
    const QModelIndex current = view->currentIndex();
    // A current row that is not selected is stored as -1, the same as no row.
    node->SelectedRow =
        view->selectionModel() && view->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
    const int height = view->viewport()->height();
    // TopRow receives a row near the lower edge: the one 20 pixels above the bottom or, if that
    // point hits no row, 35 above it. A list too short to reach either point gives -1.
    QModelIndex bottom = view->indexAt(QPoint(50, height - 20));
    if (!bottom.isValid())
        bottom = view->indexAt(QPoint(50, height - 35));
    node->TopRow = bottom.isValid() ? bottom.row() : -1;
}

void TCategoryTree::RestoreListRows(const TMyNode& node)
{
    QAbstractItemView* view = ListView();
    const int rows = view && view->model() ? view->model()->rowCount() : 0;
    if (rows == 0)
        return;
    auto select = [view](int row) {
        const QModelIndex index = view->model()->index(row, 0);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        view->scrollTo(index);
    };
    // By default scrollTo moves only as far as needed. Starting from the first row lets TopRow
    // come to rest near the lower edge, where it was measured, unless a selected row further down
    // has scrolled the list past it.
    view->scrollTo(view->model()->index(0, 0));
    // With IAddItemToBegin off, a node without a usable row from an earlier visit gets its last
    // row selected, row 9 in a list of 10.
    if (!ProgrammOptions()->IAddItemToBegin && node.SelectedRow < 1 && node.TopRow < 0)
        select(rows - 1);
    // The list may have shrunk since the row was stored: a stored row 12 is ignored when only 10
    // rows are left.
    if (node.SelectedRow > 0 && node.SelectedRow < rows)
        select(node.SelectedRow);
    if (node.TopRow >= 0 && node.TopRow < rows)
        view->scrollTo(view->model()->index(node.TopRow, 0));
}

// ------------------------------------------------------------------------------------ keys and mouse

void TCategoryTree::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    // The keys handled here return before the base class sees them, so the arrows move the
    // category without also moving the selection.
    if (alt && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        MoveNodeActionExecute(event->key() == Qt::Key_Up);
        return;
    }
    if (alt && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        EditNodeActionExecute();
        return;
    }
    // Esc puts the window away as its command does: into the tray, or minimised where there is none.
    if (event->key() == Qt::Key_Escape) {
        Form.ShowMinimizeAction();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TCategoryTree::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteNodeActionExecute();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

// The right button chooses the node the pop-up menu acts on; the left one is the tree's own.
void TCategoryTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The item is made current before the host is told, so the host already finds the new node
        // selected. A right press on empty space keeps the selection, as the base class is not
        // called.
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            setCurrentItem(item);
            Form.HistoryNodeRightClicked(NodeIDOf(item));
        }
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TCategoryTree::contextMenuEvent(QContextMenuEvent* event)
{
    if (!TreeViewPopupMenu)
        return;
    // The actions must match the node the right press has just chosen. The call to popup then
    // returns without waiting for the menu to close.
    UpdateActions();
    TreeViewPopupMenu->popup(event->globalPos());
}

// -------------------------------------------------------------------------------------- node drags

QStringList TCategoryTree::mimeTypes() const
{
    // Replaces the base class's own drag format, so a dragged category is known by this type
    // alone.
    return {CategoryIDMimeType()};
}

QMimeData* TCategoryTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // The ID travels as decimal text, 21 as "21". Single selection means the first item is the
    // only one dragged.
    data->setData(CategoryIDMimeType(), QByteArray::number(NodeIDOf(items.front())));
    return data;
}
