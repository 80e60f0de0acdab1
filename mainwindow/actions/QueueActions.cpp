/*
 * Puts the queue commands into the main window's action list and runs them on the list view's
 * selection. The constructor registers the actions first and builds the section menu second,
 * because the menu fetches its commands from that list by name. A command reduces the selection to
 * IDs, drops downloads it may not touch and hands the rest to the download list as a string of
 * IDs. The stop for a while keeps two such strings in the host, mirrored in the settings store,
 * and swaps between stopping and resuming according to whether anything is active.
 */
#include "mainwindow/actions/QueueActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadFile.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/ProgramIdentity.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/LogPanel.h"

namespace {

using TSender = TMainActionList::TSender;

// Downloads of categories below this node are updated automatically: finished ones keep being queued, so
// their priority still means something.
constexpr int kAutoUpdateRootID = 5;
// The sub-menu offers the limits 1 to 8, and an item's text is its limit.
constexpr int kSectionLimits = 8;
// Setting names for the two remembered ID lists: StopForAWhile fills them, and resuming writes
// them back empty.
const char* const kDownloadingListName = "TemporaryStartStopDownloadingList";
const char* const kQueueListName = "TemporaryStartStopQueueList";

// These values are stored in the records and also index the four-element array in UpdatePriority,
// so a new one must stay below 4 or that array must grow.
enum TPriority : quint8 { pNormal = 0, pHigh = 1, pLow = 3 };

QString Counted(const QString& base, int count)
{
    return base + " (" + QString::number(count) + ')';
}

} // namespace

// The handlers registered here capture this and work through the three references, so form,
// actions and view have to stay alive as long as the commands can be triggered or updated.
TQueueActions::TQueueActions(IQueueActionsHost& form, TMainActionList& actions, TDownloadListView& view)
    : Form(form), Actions(actions), View(view)
{
    Register();
    BuildSectionsMenu();
}

// True also guarantees that DownloadFileList() is not null, which is why callers use the list
// without a test of their own.
bool TQueueActions::DownloadsShown() const
{
    return DownloadFileList() && !Form.IsHistoryShown();
}

// Empty while the history is shown or without a list; that alone greys out the move commands and
// makes MoveToEnd return early.
QList<int> TQueueActions::Selected() const
{
    return DownloadsShown() ? View.SelectedDownloadIDs() : QList<int>();
}

int TQueueActions::SelectedRow() const
{
    const QList<int> ids = Selected();
    return ids.isEmpty() ? -1 : Form.ListViewModel()->RowOfID(ids.first());
}

void TQueueActions::Register()
{
    // Wraps a member function as an update callback. The inner lambda copies this and rule, so it
    // stays valid after Register has returned.
    const auto update = [this](void (TQueueActions::*rule)(QAction&)) {
        return [this, rule](QAction& action) { (this->*rule)(action); };
    };
    Actions
        .Add(
            "MoveUPAction", [this](TSender) { View.MoveSelectionUp(); },
            [this](QAction& action) { UpdateMove(action, true); })
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    Actions
        .Add(
            "MoveDownAction", [this](TSender) { View.MoveSelectionDown(); },
            [this](QAction& action) { UpdateMove(action, false); })
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    Actions.Add(
        "MoveToTopAction", [this](TSender) { MoveToEnd(true); },
        [this](QAction& action) { UpdateMove(action, true); });
    Actions.Add(
        "MoveToBottomAction", [this](TSender) { MoveToEnd(false); },
        [this](QAction& action) { UpdateMove(action, false); });
    Actions.Add(
        "TemporaryStartStopAction", [this](TSender) { ExecuteTemporaryStartStop(); },
        update(&TQueueActions::UpdateTemporaryStartStop));
    const std::pair<const char*, quint8> priorities[] = {
        {"NormalPriorityAction", pNormal}, {"HighPriorityAction", pHigh}, {"LowPriorityAction", pLow}};
    for (const auto& [name, priority] : priorities) {
        // A plain copy for the two lambdas, so each of the three actions keeps its own priority
        // after the loop has moved on.
        const quint8 value = priority;
        Actions
            .Add(
                name, [this, value](TSender) { SetPriorityForSelection(value); },
                [this, value](QAction& action) { UpdatePriority(action, value); })
            ->setCheckable(true);
    }
    // The sender matters to the sort commands: only a run started by the user turns the direction
    // for the next run, see ExecuteSort.
    Actions.Add(
        "SortByExtensionsAction",
        [this](TSender sender) { ExecuteSort(true, sender == TMainActionList::ByUser); },
        update(&TQueueActions::UpdateSort));
    Actions.Add(
        "SortByPriorityAction",
        [this](TSender sender) { ExecuteSort(false, sender == TMainActionList::ByUser); },
        update(&TQueueActions::UpdateSort));
    Actions
        .Add(
            "NeedQueryOnSortAction",
            [](TSender) {
                // The option is flipped and saved at once; the check mark is then taken from the
                // option by the update rule, not from the click.
                if (TProgrammOptions* options = ProgrammOptions()) {
                    options->NeedQueryOnSort = !options->NeedQueryOnSort;
                    options->SaveOptions();
                }
            },
            [](QAction& action) {
                action.setChecked(ProgrammOptions() && ProgrammOptions()->NeedQueryOnSort);
            })
        ->setCheckable(true);
    Actions.Add("MarkAsReadAction", [this](TSender) { MarkSelection(true); });
    Actions.Add("MarkAsUnreadAction", [this](TSender) { MarkSelection(false); });
    Actions.Add(
        "ClearMaxSectionsLimitAction",
        [this](TSender) {
            // 0 stands for no limit: the command is then disabled and the sub-menu title shows no
            // number.
            if (TDownloadFileData* shown = ShownDownload()) {
                shown->MaxSections = 0;
                DownloadFileList()->SetModified();
            }
        },
        [this](QAction& action) {
            const TDownloadFileData* shown = ShownDownload();
            action.setEnabled(shown && shown->MaxSections > 0);
        });
}

// ---- queue order ----

void TQueueActions::UpdateMove(QAction& action, bool up)
{
    // Only the first selected ID decides. With five rows, row 0 disables the upward commands, row
    // 4 the downward ones, and -1 (nothing selected) disables both.
    const int row = SelectedRow();
    const int last = Form.ListViewModel()->rowCount() - 1;
    action.setEnabled(row >= 0 && (up ? row > 0 : row < last));
}

// The selection goes, in its order, before the first row that is not selected (to the top) or after the
// last one (to the bottom): rows already at that end stay where they are.
void TQueueActions::MoveToEnd(bool top)
{
    TDownloadListModel& model = *Form.ListViewModel();
    const QList<int> ids = Selected();
    if (ids.isEmpty())
        return;
    // Read before the refill and clearSelection below, which would lose it.
    const int focused = View.FocusedDownloadID();
    int target = 0;
    const int rows = model.rowCount();
    // Finds the nearest row to the chosen end that is not selected. With rows 7, 3, 9, 4 and 7 and
    // 9 selected, moving to the top skips 7 and stops at 3, giving 7, 9, 3, 4; moving to the
    // bottom stops at 4, giving 3, 4, 7, 9.
    for (int i = 0; i < rows && target == 0; ++i) {
        const int id = model.IDAt(top ? i : rows - 1 - i);
        if (!ids.contains(id))
            target = id;
    }
    // The target stays 0 when every row is selected, so there is nothing to move past. If the list
    // refuses the move, the view is left as it is.
    if (target == 0 || !DownloadFileList()->MoveDownloads(IDText(ids), target, true, top))
        return;
    // The view has to show the new order before the selection is restored, since the IDs are now
    // on other rows.
    Form.FillDownloadListViewNow();
    View.clearSelection();
    if (focused > 0)
        View.SelectDownload(focused);
    View.SelectDownloadIDs(ids);
}

// ---- stop for a while ----

void TQueueActions::UpdateTemporaryStartStop(QAction& action)
{
    TDownloadFileList* list = DownloadFileList();
    // Without a list, or while the queue is suspended, neither stopping nor resuming is offered
    // and the plain caption stays.
    const bool busy = !list || list->QueueSuspended;
    const int active = list ? list->GetActiveCount() : 0;
    QString caption = InterfaceText(lsMainMenu, 11240);
    action.setEnabled(false);
    // Nothing runs but a stopped list is remembered, so the command offers to resume.
    if (active == 0 && !Form.StoppedForAWhile().isEmpty() && !busy) {
        // After a restart the count is 0 and is rebuilt from the strings. Each ID is followed by a
        // blank, so counting blanks counts downloads: "12 15 " and "20 " give 3.
        if (TemporaryTag == 0)
            TemporaryTag = int(Form.StoppedForAWhile().count(' ') + Form.QueuedForAWhile().count(' '));
        caption = Counted(InterfaceText(lsMainMenu, 11241), TemporaryTag);
        action.setEnabled(true);
    } else if (active > 0 && !busy) {
        // Refreshed on each update while something is active, so the caption follows the running
        // count.
        TemporaryTag = list->GetInProgressCount(false);
        caption = Counted(caption, TemporaryTag);
        action.setEnabled(true);
    }
    action.setText(caption);
    action.setToolTip(caption);
}

void TQueueActions::ExecuteTemporaryStartStop()
{
    TDownloadFileList* list = DownloadFileList();
    if (!list)
        return;
    // Anything active means stop, even if an earlier stop is still remembered; its lists are then
    // replaced.
    if (list->GetActiveCount() > 0) {
        StopForAWhile();
        return;
    }
    if (Form.StoppedForAWhile().isEmpty())
        return;
    // Copies are needed because the host returns references to the strings that are emptied just
    // below.
    const QString downloading = Form.StoppedForAWhile();
    const QString queued = Form.QueuedForAWhile();
    Form.StoppedForAWhile().clear();
    Form.QueuedForAWhile().clear();
    TemporaryTag = 0;
    // The stored copies are emptied too, or the same downloads would be offered for resuming after
    // a restart.
    if (T3RKRegistry* store = Form.Registry()) {
        store->WriteSetting(kDownloadingListName, QString());
        store->WriteSetting(kQueueListName, QString());
    }
    // Downloads that were running start before those that were only waiting. The list is looked up
    // again between the two calls.
    list->StartDownloads(downloading, false, false);
    if (DownloadFileList())
        DownloadFileList()->StartDownloads(queued, false, false);
}

// Expects a list, which ExecuteTemporaryStartStop has already checked.
void TQueueActions::StopForAWhile()
{
    TDownloadFileList* list = DownloadFileList();
    // Both lists and the count must be taken before StopAllAction, because afterwards nothing is
    // left in the running or waiting state to remember.
    Form.StoppedForAWhile() = list->GetDownloadingIDs();
    Form.QueuedForAWhile() = list->GetWaitingIDs();
    TemporaryTag = list->GetInProgressCount(false);
    if (T3RKRegistry* store = Form.Registry()) {
        store->WriteSetting(kDownloadingListName, Form.StoppedForAWhile());
        store->WriteSetting(kQueueListName, Form.QueuedForAWhile());
    }
    Form.StopAllAction();
    ShowHotKeyNoteOnce();
}

void TQueueActions::ShowHotKeyNoteOnce()
{
    T3RKRegistry* store = Form.Registry();
    // A non-empty setting means the note was already shown. Without a store that could not be
    // remembered, so the note is left out.
    if (!store || !store->ReadSetting("TemporaryStartStopHotKeyInfo").isEmpty() || !ProgrammOptions())
        return;
    // Marked before the dialog opens, so a second stop while it is still open does not bring up
    // another one.
    store->WriteSetting("TemporaryStartStopHotKeyInfo", "1");
    const QString key = TProgrammOptions::HotKeyText(ProgrammOptions()->StartStopHK, true);
    Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14275),
                                                      ProgramIdentity::ApplicationTitle, key),
                            .Seconds = 60});
}

// ---- priorities ----

bool TQueueActions::IsPrioritizable(const TDownloadFileData& record) const
{
    // Nothing in the recycle bin qualifies. Elsewhere an unfinished download does, and a finished
    // one only below the automatic update node; without a node list a finished one does not.
    if (record.NodeID == kRecycleBinNodeID)
        return false;
    return record.State != dsComplete ||
           (MyNodeList() && MyNodeList()->IsInside(record.NodeID, kAutoUpdateRootID));
}

bool TQueueActions::SelectionHasPrioritizable() const
{
    // Without a list the loop runs over an empty vector and the answer is false.
    for (const TDownloadFileData* record : DownloadFileList()
                                               ? DownloadFileList()->SelectedRecords(IDText(Selected()))
                                               : std::vector<TDownloadFileData*>())
        if (IsPrioritizable(*record))
            return true;
    return false;
}

// Checked when every prioritisable selected download has this priority among 0, 1 and 3 (others, such
// as 2, do not count).
void TQueueActions::UpdatePriority(QAction& action, quint8 priority)
{
    action.setChecked(false);
    if (!DownloadsShown())
        return;
    // Indexed by the priority value itself; the test for less than 4 below keeps other stored
    // values out of the array.
    bool seen[4] = {false, false, false, false};
    for (const TDownloadFileData* record : DownloadFileList()->SelectedRecords(IDText(Selected()))) {
        if (IsPrioritizable(*record) && record->Priority < 4)
            seen[record->Priority] = true;
        // With all three seen, none of the priority commands can be checked, so the rest of the
        // selection need not be read.
        if (seen[pNormal] && seen[pHigh] && seen[pLow])
            break;
    }
    // If the selection holds priorities 0 and 3, the command for 0 finds 2 - 1 = 1 other and stays
    // unchecked. If it holds only 0, others is 0 and the command is checked. An empty selection
    // leaves seen[priority] false.
    const int others = int(seen[pNormal]) + int(seen[pHigh]) + int(seen[pLow]) - int(seen[priority]);
    action.setChecked(seen[priority] && others == 0);
}

void TQueueActions::SetPriorityForSelection(quint8 priority)
{
    if (!DownloadsShown())
        return;
    QList<int> ids;
    // The commands are not disabled for unsuitable downloads, so a mixed selection is filtered
    // here and only the suitable part changes.
    for (const TDownloadFileData* record : DownloadFileList()->SelectedRecords(IDText(Selected())))
        if (IsPrioritizable(*record))
            ids << record->ID;
    if (ids.isEmpty())
        return;
    DownloadFileList()->SetPriorityByIDs(IDText(ids), priority);
    View.viewport()->update();
}

// ---- sorting ----

void TQueueActions::UpdateSort(QAction& action)
{
    action.setEnabled(DownloadsShown() && Form.ListViewModel()->rowCount() > 0);
}

void TQueueActions::ExecuteSort(bool byExtension, bool bySender)
{
    TProgrammOptions* options = ProgrammOptions();
    if (!DownloadsShown() || !options)
        return;
    if (options->NeedQueryOnSort) {
        // The dialog writes the state of its tick box through this pointer, and it is kept even
        // when the answer cancels the sort.
        bool ask = true;
        const int answer =
            Form.ShowMessageDialog(DontAskAgainQuestion(InterfaceText(lsMainMenu, 11088), &ask));
        if (ProgrammOptions())
            ProgrammOptions()->NeedQueryOnSort = ask;
        // The list or the view may have changed while the question was open, so both are tested
        // again before sorting.
        if (answer != 6 || !DownloadsShown())
            return;
    }
    // Each sort command has its own direction flag. Three runs by the user pass false, true,
    // false. A run from elsewhere does not raise the flag, so repeated ones keep passing false
    // once it is 0.
    int& tag = byExtension ? SortByExtensionsTag : SortByPriorityTag;
    if (byExtension)
        DownloadFileList()->SortByExtension(tag != 0);
    else
        DownloadFileList()->SortByPriority(tag != 0);
    tag = tag != 0 ? 0 : (bySender ? 1 : 0);
    View.ClearSortMark();
}

// ---- read marks ----

void TQueueActions::MarkSelection(bool read)
{
    if (!DownloadsShown())
        return;
    // The read commands have no update rule that disables them, so this filter is what limits them
    // to finished downloads outside the recycle bin.
    QList<int> ids;
    for (const TDownloadFileData* record : DownloadFileList()->SelectedRecords(IDText(Selected())))
        if (record->State == dsComplete && record->NodeID != kRecycleBinNodeID)
            ids << record->ID;
    if (ids.isEmpty())
        return;
    read ? DownloadFileList()->MarkReadByIDs(IDText(ids)) : DownloadFileList()->MarkUnreadByIDs(IDText(ids));
    View.SelectDownloadIDs(ids);
}

// ---- the section limit of the shown download ----

TDownloadFileData* TQueueActions::ShownDownload() const
{
    // Null when no download qualifies; each caller in this class tests for that.
    return ShownSelectedDownload(Form.Log(), Form.IsHistoryShown(), Selected());
}

void TQueueActions::BuildSectionsMenu()
{
    // The list view is the parent and deletes the menu, and the menu in turn owns its sub-menu and
    // items.
    SectionsPopupMenu = new QMenu(&View);
    SectionsPopupMenu->setObjectName("SectionsPopupMenu");
    SectionsPopupMenu->setTitle(InterfaceText(lsMainForm, 12135));
    MaxsectionsMenuItem = SectionsPopupMenu->addMenu(InterfaceText(lsMainForm, 12135));
    MaxsectionsMenuItem->setObjectName("MaxsectionsMenuItem");
    // The number is written as the item's text and read back with toInt when the menu is about to
    // open, so the text must stay a bare number.
    for (int limit = 1; limit <= kSectionLimits; ++limit) {
        QAction* item = MaxsectionsMenuItem->addAction(QString::number(limit));
        item->setObjectName("MaxsectionsMenuItem" + QString::number(limit));
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, SectionsPopupMenu,
                         [this, limit] { MaxSectionsItemClick(limit); });
    }
    // A name that is not in the action list yet is silently left out. The add and remove commands
    // are registered elsewhere and must exist before this object is built to appear in the menu.
    for (const char* name : {"ClearMaxSectionsLimitAction", "AddNewSectionAction", "RemoveSectionAction"})
        if (QAction* action = Actions.Action(name))
            SectionsPopupMenu->addAction(action);
    // With this policy Qt sends a signal instead of opening a menu itself. The point is relative
    // to the tab bar, while popup needs screen coordinates.
    if (QTabBar* tabs = Form.Log() ? Form.Log()->Tabs() : nullptr) {
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tabs, &QWidget::customContextMenuRequested, SectionsPopupMenu,
                         [this, tabs](const QPoint& at) { SectionsPopupMenu->popup(tabs->mapToGlobal(at)); });
    }
    // Runs before each opening: the general update comes first, then the details that belong to
    // the shown download.
    QObject::connect(SectionsPopupMenu, &QMenu::aboutToShow, SectionsPopupMenu, [this] {
        Actions.UpdateAll();
        SectionsPopupMenuPopup();
    });
}

void TQueueActions::SectionsPopupMenuPopup()
{
    const TDownloadFileData* shown = ShownDownload();
    // A limit of 4 adds ": 4" to the title and checks item 4. With 0 no item matches, as they
    // start at 1.
    const int limit = shown ? shown->MaxSections : 0;
    QString caption = InterfaceText(lsMainForm, 12135);
    if (limit > 0)
        caption += ": " + QString::number(limit);
    MaxsectionsMenuItem->setTitle(caption);
    // The same condition as in MaxSectionsItemClick, so the sub-menu is only open to downloads
    // whose limit can be set.
    MaxsectionsMenuItem->menuAction()->setEnabled(shown && shown->ResumeMode == 2);
    for (QAction* item : MaxsectionsMenuItem->actions())
        item->setChecked(item->text().toInt() == limit);
    if (QAction* clear = Actions.Action("ClearMaxSectionsLimitAction"))
        clear->setChecked(false);
}

// Only a download that can resume is split; the running engine takes the new limit at once, one without
// an engine keeps it for its next start.
void TQueueActions::MaxSectionsItemClick(int limit)
{
    TDownloadFileData* shown = ShownDownload();
    // Tested again on the click, because another download may be shown by now than when the menu
    // opened.
    if (!shown || shown->ResumeMode != 2)
        return;
    shown->MaxSections = limit;
    DownloadFileList()->SetModified();
    // The cast gives null both without an engine and for an engine of another kind; then only the
    // record carries the limit.
    if (auto* engine = dynamic_cast<TDownloadFile*>(shown->Engine.get()))
        engine->ApplyMaxSections(-1);
}
