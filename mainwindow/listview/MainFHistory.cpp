// The main window's history view: the year and month nodes of the tree, the records of the shown
// node's period, searching them, deleting them and their summary.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/FindF.h"
#include "mainwindow/listview/HistoryListModel.h"
#include "mainwindow/listview/HistoryPanel.h"
#include "mainwindow/listview/ListColors.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/listview/SortMarkHeader.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/ColumnMinimumWidths.h"

namespace {

constexpr int kHistoryOptionsPage = 16;
constexpr int kRecentSearches = 20;
// AddRecentEntry and both LoadRecentEntries calls use this one name. They have to agree on it, or
// a stored search would not come back in the search box's list.
const char* const kSearchHistoryName = "SearchComboBox";

// The history's column captions by tag.
constexpr int kHistoryCaptionIDs[THistoryListModel::hcCount] = {12011, 12019, 12018, 12022,
                                                                12013, 12023, 12021};

// "  (3; 1.50 MB)": the number of records and their size.
QString Summary(const THistoryRecordList& records)
{
    return "  (" + QString::number(records.size()) + "; " +
           DownloadListFormat::FormatSize(TotalHistorySize(records), false) + ")";
}

// Restores the cursor however the fill ends.
struct TWaitCursor {
    // Qt keeps override cursors on a stack, so every push needs exactly one restore. Tying the
    // pair to a scope also covers early returns and exceptions.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds the history page once: the search bar on top, the table below it taking the remaining
// height. ListPages must already exist, and OptionsObject and Colors are handed on as they are at
// this moment. The model is given ShownHistory itself, the list that FillHistoryView later
// replaces and HistoryColumnClick reorders.
void TMainForm::BuildHistoryView(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("HistoryPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    HistoryBar = new THistoryPanel(page);
    HistoryModel = new THistoryListModel(ShownHistory, this);
    HistoryModel->SetLook(OptionsObject, Colors.get());
    HistoryView = new QTableView(page);
    HistoryView->setObjectName(QStringLiteral("HistoryListView"));
    // The header is exchanged before anything is connected to it or set on it. setHorizontalHeader
    // discards the former header, and its connections, context menu policy and minimum widths
    // would go with it.
    HistoryView->setHorizontalHeader(new TSortMarkHeader(HistoryView));
    HistoryView->setModel(HistoryModel);
    HistoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    HistoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryView->verticalHeader()->hide();
    // Rows follow the font: a font 16 pixels high gives rows of 20.
    HistoryView->verticalHeader()->setDefaultSectionSize(HistoryView->fontMetrics().height() + 4);
    // A header set from outside is not clickable by default, unlike the one a QTableView makes for
    // itself. Without this line sectionClicked would not be emitted and sorting by column would
    // not work.
    HistoryView->horizontalHeader()->setSectionsClickable(true);
    // One minimum width per column, in tag order, so the list has to grow together with the
    // columns.
    KeepColumnMinimumWidths(HistoryView->horizontalHeader(), {80, 80, 50, 50, 50, 80, 80});
    HistoryView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(HistoryBar);
    layout->addWidget(HistoryView, 1);
    ListPages->addWidget(page);
    connect(HistoryBar, &THistoryPanel::SearchRequested, this, [this] { SFilesSpeedButtonClick(); });
    connect(HistoryBar, &THistoryPanel::CloseRequested, this, [this] { CloseHistoryBitBtnClick(); });
    connect(HistoryView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int tag) { HistoryColumnClick(tag); });
    BuildHistoryColumnsMenu();
    // Ctrl+F4 closes the history as its close button does.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    // The shortcut belongs to the main window and also fires while downloads or the portal are
    // shown, so the handler checks that there is a history to close.
    connect(close, &QShortcut::activated, this, [this] {
        if (IsHistoryShown())
            CloseHistoryBitBtnClick();
    });
}

// A right click on the header chooses the shown columns; the file name always shows.
void TMainForm::BuildHistoryColumnsMenu()
{
    // Entry tag - 1 names the action of column tag: the first name belongs to tag 1, because tag 0
    // has no action. The same offset is used wherever the menu's actions are read back.
    static const char* const names[] = {"LVHCURLAction",  "LVHCDateAddedAction", "LVHCDateDownloadedAction",
                                        "LVHCSizeAction", "LVHCFolderAction",    "LVHCDescriptionAction"};
    auto* menu = new QMenu(HistoryView);
    menu->setObjectName(QStringLiteral("HistoryColumnsListViewPopupMenu"));
    for (int tag = 1; tag < THistoryListModel::hcCount; ++tag) {
        auto* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(names[tag - 1]));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tag] {
            if (!OptionsObject)
                return;
            // SetupHistoryColumns below sets the view's widths from the options. Saving has to
            // come first, or widths the user has dragged since the last save would be replaced by
            // the old ones.
            OptionsObject->SaveHistoryColumns(true, false);
            OptionsObject->HistoryColumnVisible[tag] = !OptionsObject->HistoryColumnVisible[tag];
            SetupHistoryColumns();
            FillHistoryListView();
        });
    }
    // The check marks are taken from the options each time the menu opens. HistoryColumnVisible is
    // what counts, not the state Qt toggles in the action on a click, and captions follow the
    // model's current language.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (int tag = 1; tag < THistoryListModel::hcCount; ++tag) {
            QAction* action = menu->actions()[tag - 1];
            action->setText(HistoryModel->headerData(tag, Qt::Horizontal, Qt::DisplayRole).toString());
            action->setChecked(OptionsObject && OptionsObject->HistoryColumnVisible[tag]);
        }
    });
    QHeaderView* header = HistoryView->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, menu,
            [menu, header](const QPoint& at) { menu->popup(header->mapToGlobal(at)); });
}

// Adds the history's commands to the shared action list and builds the rows' menu from it. Each
// command comes with an update function that sets its visibility and enabled state, so these
// follow the shown node without further calls.
void TMainForm::RegisterHistoryActions()
{
    // Shared by the two commands that work on records: hidden outside the history, and visible but
    // disabled while the shown period or search has no records.
    const auto inHistory = [this](QAction& action) {
        action.setVisible(IsHistoryShown());
        action.setEnabled(IsHistoryShown() && !ShownHistory.empty());
    };
    ActionList->Add(
        QStringLiteral("DeleteFromHistoryAction"),
        [this](TMainActionList::TSender) { ClearHistoryWithConfirmation(false); }, inHistory);
    ActionList->Add(
        QStringLiteral("HistorySummaryAction"),
        [this](TMainActionList::TSender) { HistorySummaryActionExecute(); }, inHistory);
    QAction* use = ActionList->Add(
        QStringLiteral("UseHistoryAction"),
        [this](TMainActionList::TSender) {
            if (OptionsObject)
                OptionsObject->UseHistory = !OptionsObject->UseHistory;
        },
        [this](QAction& action) {
            action.setVisible(ShowingCategoryID == nidHistory);
            action.setEnabled(ShowingCategoryID == nidHistory && OptionsObject);
            action.setChecked(OptionsObject && OptionsObject->UseHistory);
        });
    use->setCheckable(true);
    ActionList->Add(
        QStringLiteral("HistoryOptionsAction"),
        [this](TMainActionList::TSender) { ShowOptionsDialog(this, kHistoryOptionsPage); },
        [this](QAction& action) {
            action.setVisible(ShowingCategoryID == nidHistory);
            action.setEnabled(ShowingCategoryID == nidHistory);
        });
    // The history rows' own menu: the download commands that act on history rows, then the history's own.
    auto* menu = new QMenu(HistoryView);
    menu->setObjectName(QStringLiteral("ListViewHistoryPopupMenu"));
    // A name the action list does not know becomes a separator. The download commands named here
    // must therefore be registered before this method runs, or a line would appear in their place.
    for (const char* name :
         {"OpenFileAction", "OpenFolderAction", "CopyURLAction", "RedownloadAction", "PropertiesAction",
          "DeleteAction", "", "HistorySummaryAction", "DeleteFromHistoryAction"})
        if (QAction* action = ActionList->Action(QString::fromLatin1(name)))
            menu->addAction(action);
        else
            menu->addSeparator();
    // Double click and Enter open the row's file, with Shift its folder; Ctrl+Shift+C copies the links.
    connect(HistoryView, &QAbstractItemView::activated, this, [this] {
        ActionList->Execute(IsShiftPressed() ? QStringLiteral("OpenFolderAction")
                                             : QStringLiteral("OpenFileAction"),
                            TMainActionList::ByUser);
    });
    // With WidgetShortcut the keys work only while the table itself has the focus, so the same
    // combination stays free for the rest of the window.
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), HistoryView, nullptr, nullptr,
                               Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this,
            [this] { ActionList->Execute(QStringLiteral("CopyURLAction"), TMainActionList::ByUser); });
    connect(menu, &QMenu::aboutToShow, ActionList, &TMainActionList::UpdateAll);
    connect(HistoryView, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& at) {
        // A scroll area reports the click in the coordinates of its viewport. Mapping from the
        // view instead would put the menu too high by the height of the column header.
        SiteActionList->PopupListMenu(*menu, HistoryView->viewport()->mapToGlobal(at));
    });
}

// Sets the texts in the current language and can be called again after a language change, since it
// only overwrites them. Actions or menus that are not found are passed over.
void TMainForm::ApplyHistoryTexts()
{
    const QPair<const char*, int> texts[] = {{"HistorySummaryAction", 12083},
                                             {"DeleteFromHistoryAction", 12080},
                                             {"UseHistoryAction", 12081},
                                             {"HistoryOptionsAction", 12082}};
    for (const auto& [name, id] : texts)
        if (QAction* action = ActionList->Action(QString::fromLatin1(name))) {
            action->setText(InterfaceText(lsMainForm, id));
            action->setToolTip(action->text());
        }
    HistoryBar->ApplyTexts(InterfaceText(lsMainForm, 12120), InterfaceText(lsMainForm, 12182));
    QStringList captions;
    for (int id : kHistoryCaptionIDs)
        captions << InterfaceText(lsMainForm, id);
    HistoryModel->SetColumnCaptions(captions);
    // Both menus are kept as children of HistoryView and not as members, so they are found by
    // object name. A renamed menu would silently keep its old texts.
    if (auto* columns = HistoryView->findChild<QMenu*>(QStringLiteral("HistoryColumnsListViewPopupMenu"))) {
        columns->setTitle(InterfaceText(lsMainMenu, 11051));
        // The menu starts at tag 1, so the caption of tag 3 goes to action 2. The second condition
        // keeps the index inside the menu if it has fewer entries than there are columns.
        for (int tag = 1; tag < THistoryListModel::hcCount && tag <= columns->actions().size(); ++tag)
            columns->actions()[tag - 1]->setText(captions.value(tag));
    }
    if (auto* rows = HistoryView->findChild<QMenu*>(QStringLiteral("ListViewHistoryPopupMenu")))
        rows->setTitle(InterfaceText(lsMainForm, 12110));
}

// Turns the selected tree node into a date range. Today's date is passed along, and without a node
// list the result is the default period, which ClearHistoryWithConfirmation also uses to mean the
// whole history.
THistoryPeriod TMainForm::GetHistoryPeriod() const
{
    return NodeList ? HistoryPeriodOf(ShowingCategoryID, *NodeList, Now().date()) : THistoryPeriod();
}

// ----------------------------------------------------------------------------------- year and month nodes

void TMainForm::CheckHistoryRebuild()
{
    const QString doneMonth = QStringLiteral("NotNeedRecreateHistory");
    if (!SettingsStore || !NodeList || !History || !SettingsStore->ReadSetting(doneMonth).isEmpty())
        return;
    NodeList->DeleteHistoryNodes();
    QStringList months;
    // The months are collected by the same date, added or downloaded, that FillHistoryView uses to
    // pick the records, so the nodes match what they will show.
    History->GetMonthList(months, !OptionsObject->ShowHistoryByDateAdded);
    // The texts begin with the year, so sorting them as strings also puts them in order of time.
    months.sort();
    for (const QString& month : months) {
        const int year = month.left(4).toInt();
        // The year is both the node's caption and its offset: "2024-03" gives node nidHistory +
        // 2024. FindNode keeps a second month of that year from adding the node again. A text that
        // does not start with a number gives year 0 and is skipped.
        if (year > 0 && !NodeList->FindNode(nidHistory + year))
            NodeList->AddNode(nidHistory + year, nidHistory, 0, month.left(4), {}, {}, 31, false);
    }
    // Months come in a second pass, when the year nodes they hang under exist. The ID counts the
    // position in the sorted list, and mid(5, 2) steps over the separator: "2024-03" gives "03".
    for (int n = 0; n < months.size(); ++n) {
        const int year = months[n].left(4).toInt();
        if (year > 0)
            NodeList->AddNode(kFirstMonthNodeID + n, nidHistory + year, 0, months[n].mid(5, 2), {}, {}, 31,
                              false);
    }
    // The month number is stored, but the test at the top only asks whether the setting is empty.
    SettingsStore->WriteSetting(doneMonth, QString::number(Now().date().month()));
}

void TMainForm::ReloadCategoryView()
{
    // The nodes have to be right before the tree is drawn from them. The shown records are then
    // read again, with the user's sort column kept.
    CheckHistoryRebuild();
    TreeView->RebuildCategoryTree(ShowingCategoryID);
    if (IsHistoryShown()) {
        FillHistoryView(QString(), true);
        FillHistoryListView();
    }
}

// ------------------------------------------------------------------------------------------ the layout

// The history view and the download list each keep their column layout; the log belongs to downloads.
void TMainForm::SwitchContentLayout()
{
    if (!ListPages || !OptionsObject)
        return;
    QWidget* historyPage = HistoryView->parentWidget();
    if (IsHistoryShown()) {
        if (ListPages->currentWidget() != historyPage)
            OptionsObject->SaveListColumns(false, false);
        LogPanel->hide();
        QStringList recent;
        // The recent searches are read anew on every entry, and ResetSearch gets them as the bar's
        // fresh start.
        LoadRecentEntries(FolderPaths.Temp, kSearchHistoryName, recent, false);
        HistoryBar->ResetSearch(recent);
        SetupHistoryColumns();
        ListPages->setCurrentWidget(historyPage);
    } else if (IsPortalShown()) {
        if (ListPages->currentWidget() == ListView)
            OptionsObject->SaveListColumns(false, false);
        else if (ListPages->currentWidget() == historyPage)
            OptionsObject->SaveHistoryColumns(false, false);
        LogPanel->hide();
        ListPages->setCurrentWidget(PortalObject->CreatePortalPane(ListPages));
    } else {
        // Coming from the portal there is nothing to save here, since the portal branch stored the
        // history's columns when it took over.
        if (ListPages->currentWidget() == historyPage)
            OptionsObject->SaveHistoryColumns(false, false);
        LogPanel->setVisible(LogPanelWanted());
        ListView->SetupListColumns();
        ListPages->setCurrentWidget(ListView);
    }
}

void TMainForm::SetupHistoryColumns()
{
    for (int tag = 0; tag < THistoryListModel::hcCount; ++tag) {
        // Tag 0, the file name, is shown whatever its stored flag says, so at least one column
        // stays visible.
        const bool shown = tag == 0 || OptionsObject->HistoryColumnVisible[tag];
        HistoryView->setColumnHidden(tag, !shown);
        if (shown)
            HistoryView->setColumnWidth(tag, OptionsObject->HistoryColumnWidth[tag]);
    }
    HistoryView->setShowGrid(OptionsObject->UseListViewGridLines);
}

// Gives the visible columns of the current page, each with its width, from left to right.
QList<TViewColumn> TMainForm::ListViewColumns() const
{
    const bool history =
        ListPages && HistoryView && ListPages->currentWidget() == HistoryView->parentWidget();
    if (!history)
        return ListView ? ListView->ViewColumns() : QList<TViewColumn>();
    QList<TViewColumn> columns;
    const QHeaderView* header = HistoryView->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking the visual positions keeps the order on screen: with tag 1 hidden and tags 0, 1
        // and 2 in their places, the result holds tags 0 and 2.
        const int tag = header->logicalIndex(visual);
        if (!HistoryView->isColumnHidden(tag))
            columns.append({tag, HistoryView->columnWidth(tag)});
    }
    return columns;
}

// Reacts to a new node in the tree. ShowingCategoryID already holds the new node, previousID the
// one left. IDs above 99999 are history nodes, those from nidPortal to 99999 portal nodes, and the
// rest download categories.
void TMainForm::CategoryNodeChanged(int previousID)
{
    const auto isHistory = [](int id) { return id > 99999; };
    const auto isPortal = [](int id) { return id >= nidPortal && id <= 99999; };
    HistorySearchShown = false;
    // A step between two nodes of the same kind, such as from a year to one of its months, keeps
    // the page and its column widths as they are.
    if (isHistory(previousID) != IsHistoryShown() || isPortal(previousID) != IsPortalShown())
        SwitchContentLayout();
    if (IsPortalShown()) {
        if (!isPortal(previousID))
            LastNormalCategoryID = previousID;
        PortalObject->PortalNodeSelected(ShowingCategoryID);
        return;
    }
    if (!IsHistoryShown()) {
        FillDownloadListView();
        return;
    }
    // Remembers where closing the history leads. Going from category 5 to a year and on to a month
    // still leaves 5, since the second step comes from a history node.
    if (!isPortal(previousID) && !isHistory(previousID))
        LastNormalCategoryID = previousID;
    ShowHistoryOfNode();
}

void TMainForm::ShowHistoryOfNode()
{
    FillHistoryView(QString(), false);
    FillHistoryListView();
}

void TMainForm::HistoryNodeRightClicked(int id)
{
    // While search results are shown, a right click on the node they belong to brings back the
    // whole period, so the node's commands meet the records its name stands for.
    if (IsHistoryShown() && id == ShowingCategoryID && HistorySearchShown) {
        HistorySearchShown = false;
        ShowHistoryOfNode();
    }
}

void TMainForm::CloseHistoryBitBtnClick()
{
    // With the tree pane hidden, a remembered download category is dropped for nidDefault.
    if (!TreeView->PaneShown() && LastNormalCategoryID < nidPortal)
        LastNormalCategoryID = nidDefault;
    // The remembered category may have been deleted while the history was open, so it is looked up
    // first, with nidDefault as the fallback.
    TreeView->SelectCategoryNode(NodeList && NodeList->FindNode(LastNormalCategoryID) ? LastNormalCategoryID
                                                                                      : nidDefault);
}

// ------------------------------------------------------------------------------------------- the records

int TMainForm::FillHistoryView(const QString& searchText, bool keepSort)
{
    if (!History || !OptionsObject)
        return 0;
    if (!searchText.isEmpty())
        HistorySearchShown = true;
    TWaitCursor wait;
    const THistoryPeriod period = GetHistoryPeriod();
    const QString periodText = period.Text();
    const bool byDownloadDate = !OptionsObject->ShowHistoryByDateAdded;
    THistoryRecordList records;
    QString caption = " " + InterfaceText(lsMainForm, 12110);
    if (!searchText.isEmpty()) {
        // A search stays inside the period of the shown node. Unless that is the whole history,
        // the caption adds the period in brackets to tell the user so.
        History->SearchRecords(searchText, records, period.FromValue(), period.ToValue(), byDownloadDate,
                               QStringLiteral("all"));
        caption += ".  " + FormatMessageText(InterfaceText(lsMainForm, 12121), searchText);
        if (!period.IsAll())
            caption += " (" + periodText + ")";
    } else {
        History->GetRecordsByDate(records, byDownloadDate, period.FromValue(), period.ToValue());
        caption += " " + periodText;
    }
    // The rows point at the records: the view lets go of the old ones before they go.
    HistoryModel->Reset();
    ShownHistory = std::move(records);
    HistoryBar->SetCaption(caption + Summary(ShownHistory));
    if (keepSort && HistorySortColumn != 0) {
        SortHistoryRecords(ShownHistory, HistorySortColumn);
    } else {
        // 0 means that no column was chosen by the user. The sort by date added below is passed
        // directly and leaves this 0, so the next reload does not take it for a user's choice.
        HistorySortColumn = 0;
        if (OptionsObject->ShowHistoryByDateAdded)
            SortHistoryRecords(ShownHistory, THistoryListModel::hcDateAdded + 1);
        HistoryView->horizontalHeader()->setSortIndicatorShown(false);
    }
    return int(ShownHistory.size());
}

// Makes the table read ShownHistory again after a fill or a sort. The actions are updated too,
// because some are enabled only when there are records.
void TMainForm::FillHistoryListView()
{
    HistoryModel->Reset();
    ActionList->RequestUpdate();
}

void TMainForm::HistoryColumnClick(int tag)
{
    if (!IsHistoryShown())
        return;
    // The column is stored as tag + 1, so that tag 0 can carry a sign as well; negative means
    // descending. Clicking tag 4 gives 5, again -5, again 5, and then tag 2 gives 3.
    HistorySortColumn = std::abs(HistorySortColumn) == tag + 1 ? -HistorySortColumn : tag + 1;
    SortHistoryRecords(ShownHistory, HistorySortColumn);
    FillHistoryListView();
    QHeaderView* header = HistoryView->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(tag, HistorySortColumn < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Returns the selected records from top to bottom. The pointers lead into ShownHistory and hold
// only until the next FillHistoryView replaces it.
QList<const THistoryFileData*> TMainForm::SelectedHistoryRecords() const
{
    QList<const THistoryFileData*> records;
    if (!IsHistoryShown() || !HistoryView)
        return records;
    QModelIndexList rows = HistoryView->selectionModel()->selectedRows();
    // Qt returns selected rows in no promised order, so they are sorted by their place in the
    // table.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        if (const THistoryFileData* record = HistoryModel->RecordAt(row.row()))
            records << record;
    return records;
}

QList<const THistoryFileData*> TMainForm::ShownHistoryRecords() const
{
    QList<const THistoryFileData*> records;
    const int rows = IsHistoryShown() && HistoryModel ? HistoryModel->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        if (const THistoryFileData* record = HistoryModel->RecordAt(row))
            records << record;
    return records;
}

int TMainForm::FindNextHistoryMatch() const
{
    const int rows = HistoryModel ? HistoryModel->rowCount() : 0;
    if (Find->Text.isEmpty() || rows <= 1)
        return -1;
    int start = 0;
    // The search goes on below the lowest selected row: with rows 2 and 5 selected it starts at 6.
    // If the last row is selected, the loop does not run and -1 makes FindNextActionExecute ask
    // about starting from the top.
    if (!Find->FromTop)
        for (const QModelIndex& index : HistoryView->selectionModel()->selectedRows())
            start = std::max(start, index.row() + 1);
    const auto has = [needle = Find->Text](const QString& field) {
        return field.contains(needle, Qt::CaseInsensitive);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int found = -1;
    for (int row = start; row < rows && found < 0; ++row) {
        const THistoryFileData* record = HistoryModel->RecordAt(row);
        // One match in a field the user has ticked is enough. FileName holds the whole path, so
        // the name test first cuts it down to its last part.
        if (record &&
            ((Find->UseFileNameForFind && has(QFileInfo(record->FileName).fileName())) ||
             (Find->UseURLForFind && has(record->URL)) || (Find->UseFolderForFind && has(record->FileName)) ||
             (Find->UseDescriptionForFind && has(record->Description))))
            found = row;
    }
    QApplication::restoreOverrideCursor();
    return found;
}

void TMainForm::SelectHistoryRow(int row)
{
    const QModelIndex index = HistoryModel->index(row, 0);
    // Replacing the selection also moves the starting point of FindNextHistoryMatch, so the next
    // search goes on after this row.
    HistoryView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    HistoryView->scrollTo(index);
    HistoryView->setFocus();
}

void TMainForm::SFilesSpeedButtonClick()
{
    // An empty search text lists the whole period again and is not added to the recent searches.
    const QString text = HistoryBar->SearchText();
    FillHistoryView(text, false);
    FillHistoryListView();
    if (text.isEmpty())
        return;
    AddRecentEntry(FolderPaths.Temp, kSearchHistoryName, text, kRecentSearches);
    QStringList recent;
    LoadRecentEntries(FolderPaths.Temp, kSearchHistoryName, recent, false);
    HistoryBar->SetRecentSearches(recent);
}

// A finished download joins the shown records when the shown period reaches up to now.
void TMainForm::AddToShownHistory(const QString& path, const QString& url, const QString& comment,
                                  qint64 size, double addDate)
{
    if (!IsHistoryShown() || !HistoryModel)
        return;
    const THistoryPeriod period = GetHistoryPeriod();
    const QDate today = Now().date();
    // Both ends of the period count: with 1 to 30 June shown, a download finished on 30 June is
    // added and one finished on 1 July is not.
    if (!period.IsAll() && (today < period.From || today > period.To))
        return;
    ShownHistory.push_back(
        std::make_unique<THistoryFileData>(path, DateTimeToValue(Now()), addDate, size, url, comment));
    // The new record goes to the end, whatever the sort column, and the model is told only after
    // it is in the list.
    HistoryModel->RecordAppended();
}

// ------------------------------------------------------------------------------- deleting and summary

int TMainForm::ClearHistoryWithConfirmation(bool all)
{
    if (!History)
        return 0;
    // What the question names is what is deleted, whatever the tree shows once it is answered.
    const THistoryPeriod period = all ? THistoryPeriod() : GetHistoryPeriod();
    const QString text = period.IsAll()
                             ? InterfaceText(lsUserMessages, 14094)
                             : FormatMessageText(InterfaceText(lsUserMessages, 14093), period.Text());
    if (ShowMessageDialog({.Kind = mkQuestion,
                           .Title = InterfaceText(lsGeneralMessages, 13054),
                           .Text = text,
                           .Seconds = 30,
                           .Buttons = "YES NO",
                           .DefaultButton = "YES"}) != mrYes)
        return 0;
    // The dialog lets other events run while it waits, so the members are tested again before they
    // are used.
    if (!History || !OptionsObject)
        return 0;
    const bool byDownloadDate = !OptionsObject->ShowHistoryByDateAdded;
    THistoryRecordList before, after;
    // The records are counted before and after the deletion, so the result tells what really went:
    // 10 before and 2 left gives 8. All three calls must use the same date kind and range for the
    // difference to mean anything.
    History->GetRecordsByDate(before, byDownloadDate, period.FromValue(), period.ToValue());
    History->DeleteRecordsByDate(byDownloadDate, period.FromValue(), period.ToValue());
    History->GetRecordsByDate(after, byDownloadDate, period.FromValue(), period.ToValue());
    if (IsHistoryShown()) {
        FillHistoryView(QString(), true);
        FillHistoryListView();
        HistoryView->horizontalHeader()->setSortIndicatorShown(false);
    }
    return int(before.size() - after.size());
}

// Count and size come from the shown records, so after a search they cover only its matches, while
// the title names the node's period.
void TMainForm::HistorySummaryActionExecute()
{
    const QString period = GetHistoryPeriod().Text();
    const QString size = DownloadListFormat::FormatSize(TotalHistorySize(ShownHistory), false);
    ShowMessageDialog({.Title = FormatMessageText(InterfaceText(lsUserMessages, 14095), period),
                       .Text = FormatMessageText(InterfaceText(lsUserMessages, 14096),
                                                 QString::number(ShownHistory.size()) + "\r\n", size),
                       .Seconds = 30});
}
