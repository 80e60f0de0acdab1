// The main window's side of the download list view: the rows shown for the shown category, its colours
// and columns, sorting by column, opening a row, the list's actions and find.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/listview/DownloadListFilter.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/FindF.h"
#include "mainwindow/listview/ListCellHints.h"
#include "mainwindow/listview/ListColors.h"
#include "mainwindow/tree/CategoryTree.h"

// Prepares the list view, its colours and the find settings. Find is created here, and the find
// actions use it without a test, so this has to run before they are updated or executed.
void TMainForm::SetupDownloadListView()
{
    Colors = std::make_unique<TListColors>();
    Colors->LoadListColors(FolderPaths.Program + "lvcolors.cfg");
    Find = std::make_unique<TFindStruct>();
    // The model gets a bare pointer while Colors stays the owner. Putting another object into
    // Colors later would leave the model with a dead pointer, unless SetOptions is called again.
    ListModel->SetOptions(OptionsObject, Colors.get());
    ListView->SetOptions(OptionsObject);
    ListView->SetupListColumns();
    new TListCellHints(*ListView);
    // ActionList is tested when a command runs, not here, so the view can be set up before the
    // list of actions exists.
    ListView->SetActionRunner([this](const QString& name) {
        return ActionList && ActionList->Execute(name, TMainActionList::ByUser);
    });
    connect(ListView, &TDownloadListView::RowActivated, this, &TMainForm::ListViewDblClick);
    connect(ListView, &TDownloadListView::ColumnClicked, this, [this](int key) { ListViewColumnClick(key); });
    connect(ListView, &TDownloadListView::ForceStartRequested, this, &TMainForm::StartSelectedNow);
    // The rows' own menu is the Download menu, opened at the pointer with its commands brought up to date.
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = ActionList ? ActionList->Menu(QStringLiteral("DownloadMenuItem")) : nullptr;
        if (!menu)
            return;
        ActionList->UpdateAll();
        SiteActionList->PopupListMenu(*menu, ListView->viewport()->mapToGlobal(at));
    });
    // Selecting a download's row is the "selected" event of its read mark.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // The selection names every cell, so a row with three columns appears three times.
                // Taking column 0 alone marks each newly selected download once.
                for (const QModelIndex& index : selected.indexes())
                    if (TDownloadFileData* record =
                            index.column() == 0 ? ListModel->RecordAt(index.row()) : nullptr)
                        record->MarkRead(2);
            });
}

void TMainForm::RegisterListViewActions()
{
    QAction* find = ActionList->Add(
        QStringLiteral("FindAction"), [this](TMainActionList::TSender) { FindActionExecute(); },
        [this](QAction& action) { action.setEnabled(isActiveWindow() || !isVisible()); });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* next = ActionList->Add(
        QStringLiteral("FindNextAction"), [this](TMainActionList::TSender) { FindNextActionExecute(); },
        [this](QAction& action) { action.setEnabled(!Find->Text.isEmpty()); });
    next->setShortcut(QKeySequence(Qt::Key_F3));
    for (QAction* column : ListView->ColumnsMenu()->actions())
        ActionList->Add(column);
}

void TMainForm::ApplyListViewTexts()
{
    const QPair<const char*, int> texts[] = {{"FindAction", 11048}, {"FindNextAction", 11049}};
    for (const auto& [name, id] : texts)
        if (QAction* action = ActionList->Action(QString::fromLatin1(name))) {
            action->setText(InterfaceText(lsMainMenu, id));
            action->setToolTip(action->text());
        }
    ListView->ColumnsMenu()->setTitle(InterfaceText(lsMainMenu, 11051));
    QList<QAction*> columns = ListView->ColumnsMenu()->actions();
    for (int index = 0; index < columns.size(); ++index) {
        // The first entry stands for model column 2, the second for column 3 and so on; columns 0
        // and 1 have no entry in this menu.
        columns[index]->setText(ListModel->headerData(index + 2, Qt::Horizontal, Qt::DisplayRole).toString());
        columns[index]->setToolTip(columns[index]->text());
    }
}

TCategoryFilter TMainForm::ShownCategoryFilter() const
{
    TCategoryFilter filter;
    filter.ShowingID = ShowingCategoryID;
    filter.FromSubNodes = OptionsObject && OptionsObject->ShowDownloadsFromSubNodes;
    // GetSubtreeIDs returns the IDs as text separated by spaces: "4 7 9" adds 4, 7 and 9. Empty
    // parts are skipped, as they would turn into ID 0.
    if (filter.FromSubNodes && NodeList)
        for (const QString& id : NodeList->GetSubtreeIDs(ShowingCategoryID).split(' ', Qt::SkipEmptyParts))
            filter.SubtreeIDs.insert(id.toInt());
    // The shown category is added in either case, so without subcategories the set holds just this
    // one ID.
    filter.SubtreeIDs.insert(ShowingCategoryID);
    return filter;
}

void TMainForm::FillDownloadListViewNow()
{
    if (IsHistoryShown())
        return;
    // The lock is held from the filter to the count, so other threads that take it cannot change
    // the downloads between filling the rows and counting them.
    QMutexLocker lock(GlobalLock);
    ListModel->SetFilter(ShownCategoryFilter());
    ListModel->Refill();
    // The categories are counted right below, so a recount asked for earlier is settled.
    RecountCategories = false;
    TreeView->CountCategoryDownloads();
}

// The question before a sort, with its do-not-ask-again box; true when the sort goes ahead.
bool TMainForm::AskBeforeSorting()
{
    if (!OptionsObject->NeedQueryOnSort)
        return true;
    bool ask = OptionsObject->NeedQueryOnSort;
    const int answer = ShowMessageDialog(DontAskAgainQuestion(InterfaceText(lsMainMenu, 11088), &ask));
    // The state of the box is stored whatever the answer was, so the question can be switched off
    // with either button.
    OptionsObject->NeedQueryOnSort = ask;
    return answer == mrYes;
}

// A click on a column sorts the list by it (the same column again reverses the order).
void TMainForm::ListViewColumnClick(int key, bool bySender)
{
    // List is tested again after the question, because it may have gone while the dialog was open.
    if (!List || IsHistoryShown() || !AskBeforeSorting() || !List)
        return;
    // Sorting moves the rows, so the selection is remembered by download ID. Only the first
    // selected download is selected again afterwards.
    const QList<int> selected = SelectedDownloadIDs();
    if (!bySender && OptionsObject->IAddItemToBegin)
        List->SortKey = key + 1;
    // SortKey holds the key plus one, so that key 0 can have a sign too. The sign is read only
    // after the sort, since sorting may change it.
    List->SortByColumn(key);
    ListView->SetSortMark(key, List->SortKey < 0);
    if (!selected.isEmpty())
        SelectDownloadListItem(selected.first());
}

// Double click and Enter: a finished download opens, any other its progress window; with Shift its
// folder opens instead. Downloads in the recycle bin do nothing.
void TMainForm::ListViewDblClick(int id)
{
    TDownloadFileData* record = List ? List->FindByID(id) : nullptr;
    if (!record || record->NodeID == kRecycleBinNodeID || !ActionList)
        return;
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    const char* action = shift                         ? "OpenFolderAction"
                         : record->State == dsComplete ? "OpenFileAction"
                                                       : "DownloadScreenAction";
    ActionList->Execute(QString::fromLatin1(action), TMainActionList::ByUser);
}

// Starts every selected download outside the recycle bin at once, past the queue's limit.
void TMainForm::StartSelectedNow()
{
    for (const int id : SelectedDownloadIDs()) {
        // Each ID is looked up when its turn comes, so a download that has disappeared in the
        // meantime is passed over.
        TDownloadFileData* record = List ? List->FindByID(id) : nullptr;
        if (record && record->NodeID != kRecycleBinNodeID)
            record->StartNow();
    }
}

void TMainForm::FindActionExecute()
{
    TMyNode* node = NodeList ? NodeList->FindNode(ShowingCategoryID) : nullptr;
    TFindForm form(*Find, FolderPaths.Temp, this);
    form.ShowHelp = [this](const QString& topic) { ShowHelpTopic(topic); };
    // The form works on the shared find settings, which FindNextActionExecute then reads. A result
    // of 1 starts the search at once; any other leaves the list as it is.
    if (form.Execute(node ? node->Name : QString()) == 1)
        FindNextActionExecute();
}

void TMainForm::FindNextActionExecute()
{
    // F3 without a search text opens the find form, which leads back here once it is confirmed.
    if (Find->Text.isEmpty()) {
        FindActionExecute();
        return;
    }
    int row = FindNextMatch();
    // FromTop holds for one search only. If it stayed set, every F3 would find the first match
    // again.
    Find->FromTop = false;
    if (row < 0) {
        const QString text = Find->Text;
        const int answer =
            ShowMessageDialog({.Kind = mkQuestion,
                               .Title = InterfaceText(lsGeneralMessages, 13054),
                               .Text = FormatMessageText(InterfaceText(lsUserMessages, 14215), text),
                               .Seconds = 30,
                               .Buttons = "YES NO",
                               .DefaultButton = "NO"});
        if (answer != mrYes || !ListView)
            return;
        // After a yes the search runs once more from row 0. If that finds nothing either, row
        // stays negative and the selection does not change.
        Find->FromTop = true;
        row = FindNextMatch();
        Find->FromTop = false;
    }
    if (row >= 0 && IsHistoryShown()) {
        SelectHistoryRow(row);
    } else if (row >= 0) {
        // The list is selected by download ID, the history by row number. In both cases the new
        // selection is where the next search goes on.
        SelectDownloadListItem(ListModel->IDAt(row));
        ListView->setFocus();
    }
}

int TMainForm::FindNextMatch()
{
    if (IsHistoryShown())
        return FindNextHistoryMatch();
    if (Find->Text.isEmpty() || !ListModel || ListModel->rowCount() <= 1)
        return -1;
    const QString needle = Find->Text.toLower();
    const QList<int> selected = SelectedDownloadIDs();
    // The search starts after the last selected download: if that is in row 4, it starts at row 5.
    // Without a selection, or with FromTop set, it starts at row 0.
    const int start = Find->FromTop || selected.isEmpty() ? 0 : ListModel->RowOfID(selected.last()) + 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int found = -1;
    for (int row = start; row < ListModel->rowCount() && found < 0; ++row) {
        TDownloadFileData* record = ListModel->RecordAt(row);
        if (!record)
            continue;
        // The search text was put in lower case once before the loop and each field is here, so
        // upper and lower case make no difference.
        const auto has = [&needle](const QString& field) { return field.toLower().contains(needle); };
        if ((Find->UseFileNameForFind && has(record->GetDisplayName())) ||
            (Find->UseURLForFind && has(record->URL)) || (Find->UseFolderForFind && has(record->SaveDir)) ||
            (Find->UseDescriptionForFind && has(record->Comment)))
            found = row;
    }
    QApplication::restoreOverrideCursor();
    return found;
}
