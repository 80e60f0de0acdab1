// Drags over the category tree: downloads dropped on a category change category (and, after a question,
// folder); dropped on a state view or the recycle bin they are started, paused, scheduled or deleted. A
// category dragged on another moves under it; dragged on a state view it has its downloads acted on.
// Links dropped on a category open the add-download window with that category.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QUrl>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LinkDropTarget.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/listview/DownloadIDsMime.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Height in pixels of the bands at the top and bottom edge of the view in which a drag scrolls it.
constexpr int ScrollMargin = 20;

bool IsStateView(int id)
{
    // 35 to 39 count as state views although FitsStateView accepts nothing for them. That way a
    // drop there is refused instead of being taken for a change of category.
    return id == nidUnfinished || (id >= 31 && id <= 39);
}

bool Outside(const TDownloadFileData& record)
{
    return record.NodeID != nidRecycleBin;
}

// A download a state view can act on: 31 and 34 start paused, complete and failed ones, 32 pauses
// running and queued ones, 33 schedules those neither scheduled nor complete.
bool FitsStateView(const TDownloadFileData& record, int target)
{
    const TDownloadState state = record.State;
    switch (target) {
    case 31:
    case 34:
        return state == dsPaused || state == dsComplete || state == dsError;
    case 32:
        return state == dsDownloading || state == dsWaiting;
    case 33:
        // Scheduled downloads are left out because the command behind 33 is a toggle and would
        // switch them off again.
        return !record.Sheduled && state != dsComplete;
    default:
        return false;
    }
}

// A download shown by one state view that another state view can act on.
bool FitsStateToState(const TDownloadFileData& record, int source, int target)
{
    const TDownloadState state = record.State;
    const bool scheduled = record.Sheduled != 0;
    bool belongs = false;
    // The first step asks whether the source view shows this download, the second, below, whether
    // the target does something useful with it.
    switch (source) {
    case 31:
        belongs = state == dsDownloading;
        break;
    case 32:
        belongs = state == dsPaused;
        break;
    case 34:
        belongs = state == dsWaiting;
        break;
    case 35:
        belongs = state == dsComplete;
        break;
    case 36:
        belongs = state == dsError;
        break;
    case 33:
        // View 33 mixes states, so the target decides which of its downloads count: those that can
        // start for 31 and 34, those waiting or running for 32.
        belongs = scheduled && ((target == 31 || target == 34)
                                    ? (state == dsPaused || state == dsError || state == dsComplete)
                                : target == 32 ? (state == dsWaiting || state == dsDownloading)
                                               : true);
        break;
    default:
        break;
    }
    if (!belongs)
        return false;
    // 31 and 34 do not feed each other: a running download dragged from 31 to 34 is refused, while
    // a paused one from 32 is taken by both.
    if (target == 31 || target == 34)
        return source == 32 || source == 35 || source == 36 || (source == 33 && scheduled);
    if (target == 32)
        return source == 31 || source == 34 || (source == 33 && scheduled);
    // What is left is scheduling: complete downloads from 35 are refused, and so are those already
    // scheduled. Targets above 33 accept nothing, apart from 34, which was handled before.
    return target == 33 && !scheduled && source != 35;
}

QString SelectionText(const QList<int>& ids)
{
    // Each ID is followed by a space, so 5 and 9 become "5 9 ". IDsOfSubtreeFitting builds its
    // text in the same form for the same commands.
    QString text;
    for (int id : ids)
        text += QString::number(id) + ' ';
    return text;
}

bool IsPartFile(const QMimeData* data, QString& path)
{
    // Only the first URL is looked at, so further files in the same drop are ignored.
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
        return false;
    path = data->urls().front().toLocalFile();
    // The extension matches in upper or lower case, and the path must be an existing file, not a
    // folder. The path is filled in even when the answer is false, so callers must go by the
    // result.
    return path.endsWith(QLatin1String(".KVF"), Qt::CaseInsensitive) && QFileInfo(path).isFile();
}

} // namespace

QString TCategoryTree::CategoryIDMimeType()
{
    // The data under this type is the category's ID as decimal text; DragOver and Drop read it
    // with toInt, which gives 0 for anything else.
    return QStringLiteral("application/x-kelvane-category-id");
}

void TCategoryTree::InstallDropTargets()
{
    // Qt asks the filter installed last first, so the link target has to be created before the
    // filter is installed below.
    LinkTarget = new TLinkDropTarget(
        viewport(), [this](const TDragDropInfo& info) { LinkDrop(info); }, false,
        [this](const QPoint& position, Qt::DropAction& action) { LinkDragOver(position, action); });
    // The tree becomes the parent and deletes the link target along with itself.
    LinkTarget->setParent(this);
    // Installed after the link target, so downloads and categories reach this filter first.
    viewport()->installEventFilter(this);
}

bool TCategoryTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport())
        return QTreeWidget::eventFilter(watched, event);
    // A false result from DragOver or Drop passes the event on to the link target; true ends its
    // handling here.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The cast also holds for DragEnter, because Qt derives QDragEnterEvent from
        // QDragMoveEvent.
        return DragOver(static_cast<QDragMoveEvent*>(event));
    case QEvent::Drop:
        return Drop(static_cast<QDropEvent*>(event));
    default:
        return QTreeWidget::eventFilter(watched, event);
    }
}

// ------------------------------------------------------------------------------------ drag over

bool TCategoryTree::DragOver(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool downloads = data->hasFormat(kDownloadIDsMimeType);
    const bool category = data->hasFormat(CategoryIDMimeType());
    // Links and files are not judged here; they go on to the link target.
    if (!downloads && !category)
        return false;
    const QPoint position = event->position().toPoint();
    // Scrolling comes before the target is looked up, since it can bring a different node under
    // the pointer.
    AutoScrollAndExpand(position);
    const int target = NodeIDAt(position);
    bool accept = false;
    if (category) {
        const int source = data->data(CategoryIDMimeType()).toInt();
        // A category can be dropped for two reasons: the tree allows it to move under the target,
        // or the target is a state view that can act on its downloads. Drop tests them in the same
        // order, so a possible move wins.
        accept = (target != NodeIDOf(currentItem()) && Nodes()->CanMoveNode(source, target)) ||
                 CanApplyNodeToStateNode(source, target);
    } else {
        accept = CanDropDownloadsOnNode(target, DownloadIDsFromMimeData(data));
    }
    if (accept) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    // The event counts as handled even when refused, so that the link target does not judge the
    // same drag again.
    return true;
}

void TCategoryTree::AutoScrollAndExpand(const QPoint& position)
{
    QScrollBar* bar = verticalScrollBar();
    // Each drag event scrolls by one step. In a view 400 pixels high, y from 0 to 19 scrolls up
    // and y from 381 scrolls down; the scroll bar itself keeps the value within its range.
    if (position.y() < ScrollMargin)
        bar->setValue(bar->value() - bar->singleStep());
    else if (position.y() > viewport()->height() - ScrollMargin)
        bar->setValue(bar->value() + bar->singleStep());
    // Over the expand mark of a closed node, the node opens.
    QTreeWidgetItem* item = itemAt(position);
    if (!item || item->isExpanded() || item->childCount() == 0)
        return;
    const QRect text = visualItemRect(item);
    // The expand mark lies in the one indentation to the left of the item's text. With the text at
    // 60 and an indentation of 20, x from 40 to 59 opens the node.
    if (position.x() < text.left() && position.x() >= text.left() - indentation())
        item->setExpanded(true);
}

// ------------------------------------------------------------------------------------ dropping

bool TCategoryTree::Drop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const int target = NodeIDAt(event->position().toPoint());
    if (data->hasFormat(CategoryIDMimeType())) {
        event->acceptProposedAction();
        const int source = data->data(CategoryIDMimeType()).toInt();
        // The conditions are tested again because the drop has its own position and the tree may
        // have changed since the last drag event.
        if (target != NodeIDOf(currentItem()) && Nodes()->CanMoveNode(source, target)) {
            if (Nodes()->SetParent(source, target))
                RebuildCategoryTree(source);
        } else if (CanApplyNodeToStateNode(source, target)) {
            ApplyNodeToStateNode(source, target);
        }
        return true;
    }
    if (data->hasFormat(kDownloadIDsMimeType)) {
        event->acceptProposedAction();
        const QList<int> ids = DownloadIDsFromMimeData(data);
        if (CanDropDownloadsOnNode(target, ids))
            DropDownloadsOnNode(target, ids);
        return true;
    }
    QString partFile;
    // DragOver does not know part files, so they are recognised only at the drop. Other files and
    // links return false below and reach the link target.
    if (IsPartFile(data, partFile)) {
        event->acceptProposedAction();
        ImportPartFile(partFile);
        return true;
    }
    return false;
}

bool TCategoryTree::CanDropDownloadsOnNode(int targetID, const QList<int>& ids) const
{
    TDownloadFileList* list = List();
    // Refused are the empty ID, portal nodes, the category now shown and the two root nodes, none
    // of which can take downloads from this list.
    if (!list || targetID <= 0 || targetID >= nidPortal || targetID == Form.ShowingCategory() ||
        targetID == nidCategories || targetID == nidAutoUpdate)
        return false;
    for (int id : ids) {
        const TDownloadFileData* record = list->FindByID(id);
        if (!record)
            continue;
        // One suitable download is enough to accept the whole selection. State views skip
        // downloads in the recycle bin, but a category accepts them, which takes them out of the
        // bin.
        if (IsStateView(targetID) ? Outside(*record) && FitsStateView(*record, targetID)
                                  : record->NodeID != targetID)
            return true;
    }
    return false;
}

void TCategoryTree::DropDownloadsOnNode(int targetID, const QList<int>& ids)
{
    if (targetID >= nidPortal || targetID == Form.ShowingCategory() || targetID == nidCategories ||
        ids.isEmpty())
        return;
    const QString selection = SelectionText(ids);
    // A pointer is used so that the handler is not copied; whether it is set is tested just before
    // the call.
    const std::function<void(const QString&)>* command = nullptr;
    if (targetID == nidRecycleBin)
        command = &Commands.Delete;
    else if (targetID == 31 || targetID == 34)
        command = &Commands.Start;
    else if (targetID == 32)
        command = &Commands.Pause;
    else if (targetID == 33)
        command = &Commands.ToggleSchedule;
    // State views end here even without a command, so that their ID is never stored as a
    // download's category. The command gets the whole selection, including downloads that did not
    // fit by themselves.
    if (command || IsStateView(targetID)) {
        if (command && *command)
            (*command)(selection);
        return;
    }
    int folderAnswer = 0; // asked once per drop
    for (int id : ids) {
        // Every question may change the list and the tree: both are looked up again for each download.
        TDownloadFileData* record = List() ? List()->FindByID(id) : nullptr;
        const TMyNode* target = Nodes() ? Nodes()->FindNode(targetID) : nullptr;
        // Without the target none of the remaining downloads can move, so the loop ends; a missing
        // download only skips its own turn.
        if (!target)
            break;
        if (!record || record->NodeID == targetID)
            continue;
        const QString folder = IncludeBackslash(target->SaveTo);
        const bool otherFolder = IncludeBackslash(record->SaveDir).compare(folder, Qt::CaseInsensitive) != 0;
        // The question comes up only for unfinished downloads whose folder differs from the
        // category's, and not for the default category.
        if (targetID != nidDefault && record->State != dsComplete && otherFolder && !folder.isEmpty()) {
            if (folderAnswer == 0)
                folderAnswer = Ask(mkQuestion, 13054, 14133, QStringLiteral("YES NO"));
            // The question may have outlived the record and the category, so the old pointers must
            // not be used. The folder is still valid, being a copy.
            record = List() ? List()->FindByID(id) : nullptr;
            if (!record || !Nodes() || !Nodes()->FindNode(targetID))
                continue;
            if (folderAnswer == mrYes) {
                record->SaveDir = folder;
                record->UpdateProgressForm();
            }
        }
        // The category changes whatever the answer was; the answer decides only about the folder.
        record->SetNode(targetID);
    }
    if (List())
        List()->SetModified();
    Form.FillDownloadListView();
}

// ------------------------------------------------------------------------------------ categories on state
// views

bool TCategoryTree::CanApplyNodeToStateNode(int sourceID, int targetID) const
{
    // The test passes false and ApplyNodeToStateNode true, so the two can differ: a category
    // holding just complete downloads is accepted over 31, but the drop then starts nothing.
    return !IDsOfSubtreeFitting(sourceID, targetID, false).isEmpty();
}

bool TCategoryTree::ApplyNodeToStateNode(int sourceID, int targetID)
{
    const QString ids = IDsOfSubtreeFitting(sourceID, targetID, true);
    if (ids.isEmpty())
        return false;
    if (targetID == 31 || targetID == 34) {
        // Complete downloads from view 35 have to be fetched anew, so they go to DownloadAgain
        // instead of Start.
        if (sourceID == 35 && Commands.DownloadAgain)
            Commands.DownloadAgain(ids);
        else if (sourceID != 35 && Commands.Start)
            Commands.Start(ids);
    } else if (targetID == 32 && Commands.Pause) {
        Commands.Pause(ids);
    } else if (targetID == 33 && Commands.ToggleSchedule) {
        // The text holds unscheduled downloads only, so the toggle can only switch them on.
        Commands.ToggleSchedule(ids);
        Form.RequestListRefresh();
    }
    return true;
}

// The downloads a category or state view hands to a state view, as a selection text: for the apply step
// a category gives the state views that start only its paused and failed downloads.
QString TCategoryTree::IDsOfSubtreeFitting(int sourceID, int targetID, bool forApply) const
{
    const TMyNode* source = Nodes() ? Nodes()->FindNode(sourceID) : nullptr;
    if (!source || !List() || sourceID >= nidPortal || targetID >= nidPortal || targetID < 31 ||
        targetID > 39)
        return {};
    const bool fromCategory = sourceID == nidDefault || source->NodeType == 1 || source->NodeType == 2;
    const bool fromState = sourceID >= 31 && sourceID <= 39 && sourceID != targetID;
    if (!fromCategory && !fromState)
        return {};
    // Without that handler the drag is already refused, since Start is not used for view 35.
    if (fromState && sourceID == 35 && (targetID == 31 || targetID == 34) && !Commands.DownloadAgain)
        return {};
    QSet<int> subtree;
    // The subtree's IDs go into a set, so that downloads in subcategories count too.
    for (const QString& id : Nodes()->GetSubtreeIDs(sourceID).split(' ', Qt::SkipEmptyParts))
        subtree.insert(id.toInt());
    QString ids;
    for (const auto& record : List()->Records()) {
        if (!record || !Outside(*record))
            continue;
        bool fits = false;
        // A state view selects by state, whatever category a download is in. The default category
        // likewise covers all downloads outside the recycle bin.
        if (fromState) {
            fits = FitsStateToState(*record, sourceID, targetID);
        } else if (sourceID == nidDefault || subtree.contains(record->NodeID)) {
            fits = FitsStateView(*record, targetID);
            // With download 5 paused, 6 complete and 7 failed, the test over 31 yields "5 6 7 "
            // and the apply step "5 7 ", so complete downloads are not started again by accident.
            if (forApply && (targetID == 31 || targetID == 34))
                fits = record->State == dsPaused || record->State == dsError;
        }
        if (fits)
            ids += QString::number(record->ID) + ' ';
    }
    return ids;
}

// ------------------------------------------------------------------------------------ links

void TCategoryTree::LinkDragOver(const QPoint& position, Qt::DropAction& action)
{
    // The place is remembered here because LinkDrop takes no position from its own argument; it
    // uses what the last drag event stored.
    LinkInside = rect().contains(position);
    LinkNodeID = NodeIDAt(position);
    TreeLinkDragOver(position, LinkNodeID, action);
}

void TCategoryTree::LinkDrop(const TDragDropInfo& info)
{
    TreeLinkDrop(info, LinkInside, LinkNodeID);
}
