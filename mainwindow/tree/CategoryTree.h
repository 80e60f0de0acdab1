#pragma once

#include <QTreeWidget>
#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;
class TLinkDropTarget;
class TMainActionList;
struct TMessageDialog;
class TLogPanel;
class TMyNode;
class TMyNodeList;
class TDownloadFileList;

// What the tree does with downloads dropped on a state view or the recycle bin, and with the recycle
// bin's contents. Each command takes a selection text ("12 7 30 "); the defaults act on the download
// list directly, the main window's download actions replace them.
struct TTreeDownloadCommands {
    std::function<void(const QString& ids)> Start;
    std::function<void(const QString& ids)> Pause;
    std::function<void(const QString& ids)> ToggleSchedule;
    std::function<void(const QString& ids)> Delete;
    // Complete downloads fetched again under their old names; none: such drops are refused.
    std::function<void(const QString& ids)> DownloadAgain;
    std::function<void()> PurgeDeleted;
    // Queues the paused and failed downloads of an automatic-update category again (with the flag only
    // those not checked today).
    std::function<void(int categoryID, bool notCheckedToday)> QueueCategory;
};
TTreeDownloadCommands DefaultTreeDownloadCommands();

class QDateTime;
class TNodeSheduleData;
// Whether an automatic-update category's schedule asks for a check now.
bool CategoryUpdateDue(const TNodeSheduleData& schedule, const QDateTime& now);

// What the category tree needs of the main window.
class ICategoryTreeHost {
public:
    virtual ~ICategoryTreeHost() = default;
    // The window itself: where the tree finds the list view.
    virtual QWidget* Window() = 0;
    // The node shown (its ID) and, when another is chosen, the new one with the IDs of its subtree
    // (" 1  21 ": each framed by blanks).
    virtual int ShowingCategory() const = 0;
    virtual void SetShownCategory(int id, const QString& subtreeIDs) = 0;
    // The shown node changed from `previousID`: the views follow.
    virtual void CategoryNodeChanged(int previousID) = 0;
    virtual void HistoryNodeRightClicked(int id) = 0;
    virtual bool IsHistoryShown() const = 0;
    // The news node: the count of unread news and their headlines.
    virtual int UnreadNews() const = 0;
    virtual QString NewsHint() const = 0;
    virtual TLogPanel* Log() const = 0;
    virtual int FocusedDownloadID() const = 0;
    virtual void FillDownloadListView() = 0;
    virtual void RequestListRefresh() = 0;
    virtual void RefreshLogTabs() = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // The show-or-put-away command: into the tray, or minimised where there is none.
    virtual void ShowMinimizeAction() = 0;
};

// The main window's category tree: the categories, the state views and the recycle bin with their
// download counts. Choosing a node sets the main window's ShowingCategoryID and refills the download
// list; the pop-up menu creates, edits, deletes and moves categories; downloads dropped on a node change
// category or are started, paused, scheduled or deleted; a category dropped on a node moves under it or
// has its downloads acted on by that state view.
class TCategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    TCategoryTree(ICategoryTreeHost& form, QWidget* parent);
    ~TCategoryTree() override;

    // Clears and refills the tree from the category list and selects the node with this ID (none for 0).
    void RebuildCategoryTree(int selectID);
    void SelectCategoryNode(int id);
    void CountCategoryDownloads();
    void RefreshCategoryCaptions();
    void ApplyFixedNodeNames();
    // The category editor on a new category under the parent: the new node's ID, the parent's when the
    // editor was cancelled or the parent takes no categories. Also the add-download window's road.
    int AddCategoryFromAddDialog(int parentID, bool fromAddDialog = false);
    // The category editor on an existing category: true when it was changed and saved.
    bool EditCategory(int id);
    // The width at which every shown caption fits without being cut.
    int NeededWidth() const;
    TMyNode* SelectedNode() const;
    void ApplyLanguageTexts();
    // Queues the automatic-update categories whose schedule is on, fired by this trigger (0 the clock, 1
    // program start, 2 downloads starting, 3 coming online) and due now.
    void CheckCategoryUpdates(int trigger, const QDateTime& now);
    // The pane's width as stored at exit (a hidden pane: its remembered width + 10000) and as taken back
    // at start, never narrower than the names need while shown.
    int StoredWidth() const;
    void RestoreWidth(int stored, int windowWidth);
    bool PaneShown() const;
    void UseCategoryActionExecute();
    QAction* UseCategoryAction = nullptr;
    // Makes the category commands actions of the main window's list.
    void RegisterActions(TMainActionList& actions);

    // Category actions (the pop-up menu, keys), null before RegisterActions; the update rules run before
    // the menu shows.
    void UpdateActions();
    void AddNodeActionExecute();
    void EditNodeActionExecute();
    void DeleteNodeActionExecute();
    void MoveNodeActionExecute(bool up);
    void ClearDeletedActionExecute();
    void ActiveAutoUpdateActionExecute();
    QAction* AddNodeAction = nullptr;
    QAction* EditNodeAction = nullptr;
    QAction* DeleteNodeAction = nullptr;
    QAction* MoveNodeUpAction = nullptr;
    QAction* MoveNodeDownAction = nullptr;
    QAction* ClearDeletedAction = nullptr;
    QAction* ActiveAutoUpdateAction = nullptr;
    QAction* DelimiterAction = nullptr;
    QMenu* TreeViewPopupMenu = nullptr;

    TTreeDownloadCommands Commands = DefaultTreeDownloadCommands();

    // Drop rules, also asked while a drag moves over the tree.
    bool CanDropDownloadsOnNode(int targetID, const QList<int>& ids) const;
    void DropDownloadsOnNode(int targetID, const QList<int>& ids);
    bool CanApplyNodeToStateNode(int sourceID, int targetID) const;
    bool ApplyNodeToStateNode(int sourceID, int targetID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    TMyNodeList* Nodes() const;
    TDownloadFileList* List() const;
    void InstallDropTargets();
    class QSplitter* Splitter() const;
    void SetPaneWidth(int paneWidth);
    void SplitterMoved();
    static QString CategoryIDMimeType();
    void FillChildren(int parentID, QTreeWidgetItem* parentItem);
    QTreeWidgetItem* ItemOf(int id) const;
    static int NodeIDOf(const QTreeWidgetItem* item);
    int NodeIDAt(const QPoint& position) const;
    void TreeViewChange();
    void RememberListRows(int id);
    void RestoreListRows(const TMyNode& node);
    QAbstractItemView* ListView() const;
    int Ask(int kind, int titleID, int textID, const QString& buttons);
    void SaveAndRebuild(int selectID);
    void MoveDownloadsToDefault(const QString& subtreeIDs);
    // Drags.
    bool DragOver(QDragMoveEvent* event);
    bool Drop(QDropEvent* event);
    void AutoScrollAndExpand(const QPoint& position);
    void LinkDragOver(const QPoint& position, Qt::DropAction& action);
    void LinkDrop(const struct TDragDropInfo& info);
    QString SelectionOfFitting(int targetID, const QList<int>& ids) const;
    QString IDsOfSubtreeFitting(int sourceID, int targetID, bool forApply) const;

    ICategoryTreeHost& Form;
    bool Filling = false;
    int RememberedWidth = 135;
    TLinkDropTarget* LinkTarget = nullptr;
    int LinkNodeID = 0;
    bool LinkInside = false;
};
