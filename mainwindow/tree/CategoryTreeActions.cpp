// The category commands of the tree's pop-up menu: new, edit, delete, move up and down, empty the recycle
// bin and switch an automatic-update category on or off.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/skins/SkinnedMenus.h"
#include "mainwindow/tree/CategoryTree.h"
#include "mainwindow/tree/EditNodeF.h"

namespace {

// State views, the recycle bin and portal and history nodes hold no categories of their own.
bool OffersCategoryCommands(const TMyNode* node)
{
    // With nothing selected the commands stay visible, but UpdateActions still greys them out,
    // because each of its enabled tests also asks for a node.
    if (!node)
        return true;
    const int id = node->ID;
    // The range tests include their ends: 30 and 39 are refused, 69999 still passes and 70000 does
    // not.
    return !(id > 69999 || id == nidUnfinished || id == nidRecycleBin || (id >= 30 && id <= 39));
}

std::unique_ptr<TNodeSheduleData> CopyOf(const std::unique_ptr<TNodeSheduleData>& schedule)
{
    // The copy is a separate object, so changing a draft's schedule leaves the node's own one
    // alone. A node without a schedule gives a draft without one.
    return schedule ? std::make_unique<TNodeSheduleData>(*schedule) : nullptr;
}

} // namespace

// Every command is an action of the main window's list; the pop-up menu shows them in its order.
void TCategoryTree::RegisterActions(TMainActionList& actions)
{
    // The inner lambda holds its own copy of execute, because the action runs long after this
    // function has returned. The update callback refreshes the whole set at once, since the states
    // all depend on the same selected node.
    auto add = [this, &actions](const char* name, std::function<void()> execute) {
        return actions.Add(
            QLatin1String(name), [execute](TMainActionList::TSender) { execute(); },
            [this](QAction&) { UpdateActions(); });
    };
    ActiveAutoUpdateAction = add("ActiveAutoUpdateAction", [this] { ActiveAutoUpdateActionExecute(); });
    ActiveAutoUpdateAction->setCheckable(true);
    AddNodeAction = add("AddNodeAction", [this] { AddNodeActionExecute(); });
    DeleteNodeAction = add("DeleteNodeAction", [this] { DeleteNodeActionExecute(); });
    EditNodeAction = add("EditNodeAction", [this] { EditNodeActionExecute(); });
    ClearDeletedAction = add("ClearDeletedAction", [this] { ClearDeletedActionExecute(); });
    // This one is registered directly instead of through add, because its update step mirrors
    // whether the pane is shown and has nothing to do with the selected node. It is not put in the
    // pop-up menu below.
    UseCategoryAction = actions.Add(
        QStringLiteral("UseCategoryAction"), [this](TMainActionList::TSender) { UseCategoryActionExecute(); },
        [this](QAction& action) { action.setChecked(PaneShown()); });
    UseCategoryAction->setCheckable(true);
    UseCategoryAction->setShortcut(Qt::Key_F4);
    // The separator is only the menu's: it is no command.
    DelimiterAction = new QAction(this);
    DelimiterAction->setObjectName(QStringLiteral("DelimiterAction"));
    DelimiterAction->setSeparator(true);
    // Both directions share one handler; the flag picks up (true) or down (false).
    MoveNodeUpAction = add("MoveNodeUpAction", [this] { MoveNodeActionExecute(true); });
    MoveNodeDownAction = add("MoveNodeDownAction", [this] { MoveNodeActionExecute(false); });
    // Owned by the tree but not its child: the menu's own action is no command of the window.
    TreeViewPopupMenu = new QMenu;
    TreeViewPopupMenu->setObjectName(QStringLiteral("TreeViewPopupMenu"));
    TSkinnedMenus::Mark(TreeViewPopupMenu);
    TreeViewPopupMenu->addActions(
        {ActiveAutoUpdateAction, AddNodeAction, DeleteNodeAction, EditNodeAction, ClearDeletedAction});
    // The history's commands, when the window registered them.
    for (const char* name :
         {"HistorySummaryAction", "DeleteFromHistoryAction", "UseHistoryAction", "HistoryOptionsAction"})
        if (QAction* history = actions.Action(QLatin1String(name)))
            TreeViewPopupMenu->addAction(history);
    TreeViewPopupMenu->addActions({DelimiterAction, MoveNodeUpAction, MoveNodeDownAction});
    // The selection may have changed since the last update, so the states are brought up to date
    // just before the menu appears.
    connect(TreeViewPopupMenu, &QMenu::aboutToShow, &actions, &TMainActionList::UpdateAll);
    UpdateActions();
}

void TCategoryTree::ApplyLanguageTexts()
{
    // Before RegisterActions has run there are no actions to label. The early return also skips
    // the node names, so the language has to be applied again after registration.
    if (!AddNodeAction)
        return;
    AddNodeAction->setText(InterfaceText(lsMainForm, 12070));
    EditNodeAction->setText(InterfaceText(lsMainForm, 12071));
    DeleteNodeAction->setText(InterfaceText(lsMainForm, 12072));
    MoveNodeUpAction->setText(InterfaceText(lsMainForm, 12073));
    MoveNodeDownAction->setText(InterfaceText(lsMainForm, 12074));
    ClearDeletedAction->setText(InterfaceText(lsMainForm, 12075));
    ActiveAutoUpdateAction->setText(InterfaceText(lsMainForm, 12076));
    UseCategoryAction->setText(InterfaceText(lsMainMenu, 11055));
    ApplyFixedNodeNames();
}

// The nodes the program itself made carry names in the interface language; the state nodes take the
// state names. A renamed everyday-update node keeps the user's name.
void TCategoryTree::ApplyFixedNodeNames()
{
    struct TNodeName {
        int ID;
        int Section;
        int TextID;
    };
    static const TNodeName kNames[] = {
        {nidDefault, lsMainForm, 12090},     {nidCategories, lsMainForm, 12091},
        {nidUnfinished, lsMainForm, 12092},  {nidRecycleBin, lsMainForm, 12100},
        {nidAutoUpdate, lsMainForm, 12101},  {31, lsGeneralMessages, 13024},
        {32, lsGeneralMessages, 13021},      {33, lsMainForm, 12095},
        {34, lsGeneralMessages, 13027},      {35, lsGeneralMessages, 13023},
        {36, lsGeneralMessages, 13025},      {nidEverydayUpdate, lsMainForm, 12102},
        {nidHistory, lsMainForm, 12110},     {nidHistory + 1, lsMainForm, 12111},
        {nidHistory + 2, lsMainForm, 12112}, {nidHistory + 3, lsMainForm, 12113},
        {nidHistory + 4, lsMainForm, 12114}, {nidPortal, lsMainForm, 12160},
        {nidPortal + 1, lsMainMenu, 11072},  {nidPortal + 2, lsMainMenu, 11074},
        {nidPortal + 3, lsMainMenu, 11075},  {nidPortal + 4, lsMainMenu, 11073},
        {nidPortal + 5, lsMainMenu, 11077},  {nidPortal + 6, lsMainMenu, 11290},
    };
    // The names are written into the node list itself, so without a list there is nothing to do.
    if (!Nodes())
        return;
    for (const TNodeName& entry : kNames) {
        TMyNode* node = Nodes()->FindNode(entry.ID);
        // Nodes missing from the list are passed over. The everyday-update node is recognised as
        // unrenamed by this literal name alone; whatever other name it carries stays as it is.
        if (!node || (entry.ID == nidEverydayUpdate && node->Name != QLatin1String("EverydayUpdateCategory")))
            continue;
        const QString name = InterfaceText(entry.Section, entry.TextID);
        // A text that comes back empty leaves the old name, so a gap in the language texts does
        // not blank a node.
        if (!name.isEmpty())
            node->Name = name;
    }
    // The captions are refreshed once after the loop, when all names are in place.
    RefreshCategoryCaptions();
}

void TCategoryTree::UpdateActions()
{
    // AddNodeAction stands for the whole set: RegisterActions creates them together and makes its
    // own call here after the last one exists.
    if (!AddNodeAction)
        return;
    const TMyNode* node = SelectedNode();
    const bool offered = OffersCategoryCommands(node);
    const bool category = node && node->NodeType == 2;
    AddNodeAction->setVisible(offered);
    // Automatic-update categories go one level deep: their root can be a parent if its type is not
    // 0, but a node directly below it cannot. Adding is wider than editing and deleting, which
    // need type 2.
    AddNodeAction->setEnabled(node && node->NodeType != 0 && node->ParentID != nidAutoUpdate);
    EditNodeAction->setVisible(offered);
    EditNodeAction->setEnabled(category);
    DeleteNodeAction->setVisible(offered);
    DeleteNodeAction->setEnabled(category);
    // The second argument is true here, where just the answer is wanted, and false in
    // MoveNodeActionExecute, which carries the move out. The move commands are greyed out but not
    // hidden.
    MoveNodeUpAction->setEnabled(node && Nodes()->MoveNodeUp(node->ID, true));
    MoveNodeDownAction->setEnabled(node && Nodes()->MoveNodeDown(node->ID, true));
    const bool recycleBin = node && node->ID == nidRecycleBin;
    ClearDeletedAction->setVisible(recycleBin);
    // recycleBin can be true only when a node is selected, so reading Count after it is in order.
    // An empty bin or an unset purge handler greys the command out.
    ClearDeletedAction->setEnabled(recycleBin && node->Count > 0 && bool(Commands.PurgeDeleted));
    // The separator is shown when one of the groups above it may be: category commands, the
    // recycle bin's command or the history's.
    DelimiterAction->setVisible(offered || recycleBin || Form.IsHistoryShown());
    const bool autoUpdate = node && node->ParentID == nidAutoUpdate;
    ActiveAutoUpdateAction->setVisible(autoUpdate);
    // A node without schedule data shows no check mark, and ActiveAutoUpdateActionExecute leaves
    // such a node unchanged.
    ActiveAutoUpdateAction->setChecked(autoUpdate && node->Schedule && node->Schedule->SActive != 0);
}

int TCategoryTree::Ask(int kind, int titleID, int textID, const QString& buttons)
{
    // YES is the default button. Callers compare the result with mrYes, so whatever else comes
    // back counts as a refusal.
    return Form.ShowMessageDialog({.Kind = kind,
                                   .Title = InterfaceText(lsGeneralMessages, titleID),
                                   .Text = InterfaceText(lsUserMessages, textID),
                                   .Seconds = 30,
                                   .Buttons = buttons,
                                   .DefaultButton = QStringLiteral("YES")});
}

void TCategoryTree::SaveAndRebuild(int selectID)
{
    Nodes()->SaveToFile();
    RebuildCategoryTree(selectID);
}

// ------------------------------------------------------------------------------------ the editor

int TCategoryTree::AddCategoryFromAddDialog(int parentID, bool fromAddDialog)
{
    const TMyNode* parent = Nodes() ? Nodes()->FindNode(parentID) : nullptr;
    // Giving back parentID is how this method reports that nothing was added. The caller can
    // therefore rebuild the tree with the result in either case.
    if (!parent || parent->NodeType == 0)
        return parentID;
    // The new category starts with its parent's folder, or with the program's default folder when
    // the parent has none.
    const QString folder =
        IncludeBackslash(parent->SaveTo.isEmpty() ? ProgrammOptions()->DefaultSaveFolder : parent->SaveTo);
    const bool autoUpdate = parentID == nidAutoUpdate;
    // The draft is not part of the node list, so cancelling the editor needs no undoing. Image 36
    // goes to automatic-update categories and 0 to the rest.
    TMyNode draft(0, parentID, 2, QString(), folder, QString(), autoUpdate ? 36 : 0, false);
    if (autoUpdate)
        draft.Schedule = std::make_unique<TNodeSheduleData>();
    TEditNodeForm editor(window());
    editor.ShowHelp = [this](const QString& topic) { Form.ShowHelpTopic(topic); };
    if (editor.Execute(draft, fromAddDialog) != 1)
        return parentID;
    // Anything may have happened while the editor was open: the parent is looked up again.
    TMyNode* current = Nodes() ? Nodes()->FindNode(parentID) : nullptr;
    if (!current)
        return parentID;
    // The values come from the draft as the editor left it. The schedule is moved, not copied, so
    // the draft no longer has one after this call.
    TMyNode* added = Nodes()->AddNode(-1, parentID, 2, draft.Name, draft.SaveTo, draft.ExtList,
                                      draft.ImageIndex, false, std::move(draft.Schedule));
    if (!added)
        return parentID;
    // The parent is opened before saving, so that the stored state already shows the new child.
    // The tree itself is rebuilt by the caller.
    current->Expanded = 1;
    Nodes()->SaveToFile();
    return added->ID;
}

// The editor works on a copy: the category may be deleted while it is open, and then nothing is written.
bool TCategoryTree::EditCategory(int id)
{
    const TMyNode* node = Nodes() ? Nodes()->FindNode(id) : nullptr;
    if (!node || node->NodeType != 2)
        return false;
    // The schedule is not among the constructor's arguments here, so it is copied separately on
    // the next line.
    TMyNode draft(node->ID, node->ParentID, node->NodeType, node->Name, node->SaveTo, node->ExtList,
                  node->ImageIndex, node->Expanded != 0);
    draft.Schedule = CopyOf(node->Schedule);
    TEditNodeForm editor(window());
    editor.ShowHelp = [this](const QString& topic) { Form.ShowHelpTopic(topic); };
    if (editor.Execute(draft, false) != 1)
        return false;
    TMyNode* current = Nodes() ? Nodes()->FindNode(id) : nullptr;
    // The type is checked a second time, as the node found under this ID now need not be the one
    // the draft was made from.
    if (!current || current->NodeType != 2)
        return false;
    current->Name = draft.Name;
    current->SaveTo = draft.SaveTo;
    current->ExtList = draft.ExtList;
    current->ImageIndex = draft.ImageIndex;
    // The contents are assigned into the existing object. A category without a schedule does not
    // gain one through editing.
    if (current->Schedule && draft.Schedule)
        *current->Schedule = *draft.Schedule;
    Nodes()->SaveToFile();
    return true;
}

void TCategoryTree::AddNodeActionExecute()
{
    // The states are recomputed first, so that the isEnabled test below applies the rules to the
    // present selection and they need not be repeated here.
    UpdateActions();
    if (const TMyNode* node = SelectedNode(); node && AddNodeAction->isEnabled())
        RebuildCategoryTree(AddCategoryFromAddDialog(node->ID));
}

void TCategoryTree::EditNodeActionExecute()
{
    UpdateActions();
    const TMyNode* node = SelectedNode();
    if (!node || !EditNodeAction->isEnabled())
        return;
    // The ID is kept instead of the node, because the node may be gone by the time the editor
    // closes.
    const int id = node->ID;
    if (EditCategory(id))
        RebuildCategoryTree(id);
}

// ------------------------------------------------------------------------------------ deleting

void TCategoryTree::DeleteNodeActionExecute()
{
    UpdateActions();
    const TMyNode* node = SelectedNode();
    // queryKeyboardModifiers asks for the keys as they are held now, not as of the last event.
    // With Ctrl and Alt both down the command does nothing.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    if (!node || !DeleteNodeAction->isEnabled() || ((keys & Qt::ControlModifier) && (keys & Qt::AltModifier)))
        return;
    const int id = node->ID;
    if (Ask(mkQuestion, 13054, 14089, QStringLiteral("YES NO")) != mrYes)
        return;
    // The question was open: the category is looked up again.
    const TMyNode* current = Nodes() ? Nodes()->FindNode(id) : nullptr;
    if (!current || current->NodeType != 2)
        return;
    // The next selection and the subtree's IDs must be read while the category is still in the
    // list; after DeleteNode neither could be worked out from its ID.
    const int next = Nodes()->PreviousSiblingOrParent(id);
    const QString subtree = Nodes()->GetSubtreeIDs(id);
    if (!Nodes()->DeleteNode(id))
        return;
    // This runs only after a successful delete, so a refused one leaves the downloads in their
    // category.
    MoveDownloadsToDefault(subtree);
    SaveAndRebuild(next);
    Form.FillDownloadListView();
}

// No download keeps a category that is gone: those of the deleted ones go to the default category.
void TCategoryTree::MoveDownloadsToDefault(const QString& subtreeIDs)
{
    TDownloadFileList* list = List();
    if (!list)
        return;
    bool moved = false;
    // The number is searched with a space on both sides, so that 1 is not found inside 12: for "
    // 12 7 " a download of category 7 matches and one of category 1 does not. The text therefore
    // needs a space before its first ID and after its last.
    for (const auto& record : list->Records())
        if (record && subtreeIDs.contains(' ' + QString::number(record->NodeID) + ' ')) {
            record->SetNode(nidDefault);
            moved = true;
        }
    if (moved)
        list->SetModified();
}

// ------------------------------------------------------------------------------------ the rest

void TCategoryTree::MoveNodeActionExecute(bool up)
{
    const TMyNode* node = SelectedNode();
    if (!node)
        return;
    const int id = node->ID;
    // No UpdateActions is needed here: the move itself reports whether it took place, and the tree
    // is rebuilt only then.
    if (up ? Nodes()->MoveNodeUp(id, false) : Nodes()->MoveNodeDown(id, false))
        RebuildCategoryTree(id);
}

void TCategoryTree::ClearDeletedActionExecute()
{
    UpdateActions();
    if (!ClearDeletedAction->isVisible() || !ClearDeletedAction->isEnabled())
        return;
    if (Form.Log())
        Form.Log()->ShowLog(0);
    if (Commands.PurgeDeleted)
        Commands.PurgeDeleted();
    // The purge may have removed downloads that the list and the log tabs still show, so both are
    // refreshed after it.
    Form.FillDownloadListView();
    Form.RefreshLogTabs();
}

void TCategoryTree::ActiveAutoUpdateActionExecute()
{
    TMyNode* node = SelectedNode();
    if (!node || node->ParentID != nidAutoUpdate || !node->Schedule)
        return;
    // The check mark shows the stored state until the update after this command.
    node->Schedule->SActive = node->Schedule->SActive ? 0 : 1;
    // The ID is passed by value, so it stays valid even if the rebuild replaces the nodes. Saving
    // keeps the switched state for the next start.
    SaveAndRebuild(node->ID);
}
