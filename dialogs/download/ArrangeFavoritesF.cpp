/*
 * Shows a favourites list as a tree and lets the user add folders, rename, delete and reorder
 * entries, or drag them into other folders. The list holds the data; each tree item carries just a
 * favourite's ID, 0 for the root, and FavoriteOf looks the favourite up again when needed. Moves,
 * drops and site edits change the list and rebuild the tree from it, while new folders, deletions
 * and renames update both in place. The Building flag keeps changes made by the code from being
 * taken for the user's. Prepare supplies the list and must run before any action.
 */
#include "dialogs/download/ArrangeFavoritesF.h"

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "dialogs/download/AddFavoriteF.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/FTPExpImages.h"
#include "dialogs/download/MyFavoriteList.h"

#include <QAction>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Sets up controls, actions and signals without texts or data, which come with Prepare. Buttons
// and menu entries trigger the same QAction objects, so each command has a single handler.
TArrangeFavoritesForm::TArrangeFavoritesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ArrangeFavoritesForm");
    auto* grid = new QGridLayout(this);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView->setDragDropMode(QAbstractItemView::InternalMove);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drag and drop events of a scrolling view arrive at its viewport, not at the view itself, so
    // the filter has to sit there.
    TreeView->viewport()->installEventFilter(this);
    grid->addWidget(TreeView, 0, 0, 7, 1);
    const auto action = [this](const char* name, QKeySequence key, void (TArrangeFavoritesForm::*handler)()) {
        auto* item = new QAction(this);
        item->setObjectName(name);
        item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(item, &QAction::triggered, this, handler);
        addAction(item);
        return item;
    };
    NewFolderAction =
        action("NewFolderAction", Qt::Key_Insert, &TArrangeFavoritesForm::NewFolderActionExecute);
    DeleteAction = action("DeleteAction", Qt::Key_Delete, &TArrangeFavoritesForm::DeleteActionExecute);
    EditAction = action("EditAction", QKeySequence(Qt::ALT | Qt::Key_Return),
                        &TArrangeFavoritesForm::EditActionExecute);
    // Up and Down are made by hand because the helper above takes handlers without parameters,
    // while MoveActionExecute needs the direction.
    UpAction = new QAction(this);
    UpAction->setObjectName("UpAction");
    UpAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(UpAction, &QAction::triggered, this, [this] { MoveActionExecute(true); });
    DownAction = new QAction(this);
    DownAction->setObjectName("DownAction");
    DownAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    connect(DownAction, &QAction::triggered, this, [this] { MoveActionExecute(false); });
    addActions({UpAction, DownAction});
    TreeViewPopupMenu = new QMenu(this);
    TreeViewPopupMenu->addActions({NewFolderAction, DeleteAction, EditAction});
    TreeViewPopupMenu->addSeparator();
    TreeViewPopupMenu->addActions({UpAction, DownAction});

    // With auto-default off, a focused button does not take over Enter from OK, the default
    // button. OK and Cancel pass no action and are connected separately below.
    const auto button = [&](QPushButton*& target, const char* name, QAction* bound, int line) {
        target = new QPushButton(this);
        target->setObjectName(name);
        target->setAutoDefault(false);
        if (bound)
            connect(target, &QPushButton::clicked, bound, &QAction::trigger);
        grid->addWidget(target, line, 1);
    };
    button(NewFolderBitBtn, "NewFolderBitBtn", NewFolderAction, 0);
    button(DeleteBitBtn, "DeleteBitBtn", DeleteAction, 1);
    button(EditBitBtn, "EditBitBtn", EditAction, 2);
    button(UpButton, "UpButton", UpAction, 3);
    button(DownButton, "DownButton", DownAction, 4);
    button(OkButton, "OkButton", nullptr, 5);
    button(CancelSpeedButton, "CancelSpeedButton", nullptr, 6);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelSpeedButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TArrangeFavoritesForm::UpdateActions);
    connect(TreeView, &QTreeWidget::itemChanged, this, &TArrangeFavoritesForm::LabelEdited);
    // The actions are refreshed before the menu opens so that its entries match the current item.
    // The position arrives in viewport coordinates and popup needs screen coordinates.
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        TreeViewPopupMenu->popup(TreeView->viewport()->mapToGlobal(at));
    });
    // Records the user's expanding and collapsing in the favourite, so a rebuild can restore it.
    // While the tree is being built the signals come from the code and are ignored; the root has
    // no favourite to store the state in.
    const auto expanded = [this](QTreeWidgetItem* item, bool state) {
        if (TMyFavorite* favorite = FavoriteOf(item); favorite && !Building)
            favorite->Expanded = state;
    };
    connect(TreeView, &QTreeWidget::itemExpanded, this,
            [expanded](QTreeWidgetItem* item) { expanded(item, true); });
    connect(TreeView, &QTreeWidget::itemCollapsed, this,
            [expanded](QTreeWidgetItem* item) { expanded(item, false); });
    // EditActionExecute calls the site dialog through this function object and takes a result of 1
    // as a change to show.
    EditSite = [this](TMyFavoriteList* list, TMyFavorite* favorite) {
        TAddFavoriteForm dialog(this);
        return dialog.ShowEdit(list, favorite);
    };
    resize(420, 300);
}

// Pairs each action with its button. Texts are copied from button to action and the enabled state
// from action to button, so a new command needs an entry here to stay in step.
std::array<std::pair<QAction*, QPushButton*>, 5> TArrangeFavoritesForm::ActionButtons() const
{
    return {{{NewFolderAction, NewFolderBitBtn},
             {DeleteAction, DeleteBitBtn},
             {EditAction, EditBitBtn},
             {UpAction, UpButton},
             {DownAction, DownButton}}};
}

void TArrangeFavoritesForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, 32100));
    // Kept in a member because BuildTree creates the root item anew each time and needs its text.
    RootText = InterfaceText(lsOtherForms, 31980);
    OkButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    NewFolderBitBtn->setText(InterfaceText(lsGeneralMessages, 13084));
    DeleteBitBtn->setText(InterfaceText(lsGeneralMessages, 13085));
    EditBitBtn->setText(InterfaceText(lsGeneralMessages, 13091));
    UpButton->setText(InterfaceText(lsOtherForms, 31311));
    DownButton->setText(InterfaceText(lsOtherForms, 31312));
    UpButton->setToolTip(InterfaceText(lsMainMenu, 11230) + " (Alt+Up)");
    DownButton->setToolTip(InterfaceText(lsMainMenu, 11231) + " (Alt+Down)");
    for (const auto& [item, button] : ActionButtons())
        item->setText(button->text());
}

// The list and the root text must be in place before the tree is built. The ID -1 asks for no
// selection, and the current item is cleared so the user starts without one.
void TArrangeFavoritesForm::Prepare(TMyFavoriteList* list)
{
    List = list;
    ApplyLanguageTexts();
    BuildTree(-1, false);
    TreeView->setCurrentItem(nullptr);
    UpdateActions();
}

// QDialog reports 0 for a rejection, so anything but acceptance, closing the window included, is
// returned as 2.
int TArrangeFavoritesForm::Execute(TMyFavoriteList* list)
{
    Prepare(list);
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Gives null for a missing item or list. The pointer refers to an entry of the list, so callers
// keep the ID rather than the pointer across operations that may change the list.
TMyFavorite* TArrangeFavoritesForm::FavoriteOf(const QTreeWidgetItem* item) const
{
    return item && List ? List->FindByID(item->data(0, Qt::UserRole).toInt()) : nullptr;
}

TMyFavorite* TArrangeFavoritesForm::SelectedFavorite() const
{
    return FavoriteOf(TreeView->currentItem());
}

// Deletes every item and builds the tree again, so item pointers taken earlier are invalid
// afterwards. Callers pass the ID to select, since that survives the rebuild.
void TArrangeFavoritesForm::BuildTree(int selectID, bool scroll)
{
    Building = true;
    TreeView->clear();
    auto* root = new QTreeWidgetItem(TreeView, {RootText});
    root->setIcon(0, FTPExpTreeImage(4));
    root->setData(0, Qt::UserRole, 0);
    // The root stands for the top level and has no name in the list, so it cannot be renamed.
    root->setFlags(root->flags() & ~Qt::ItemIsEditable);
    if (List)
        AddChildren(root, 0, selectID);
    root->setExpanded(true);
    Building = false;
    // Scrolling waits until the tree is complete, when the final position of the item is known. If
    // no ID matched there is no current item and nothing to scroll to.
    if (scroll && TreeView->currentItem())
        TreeView->scrollToItem(TreeView->currentItem());
    UpdateActions();
}

// Walks the children in list order: -1 asks for the first, then each child's ID asks for the one
// after it. If folder 5 holds 7 and then 9, the calls pass -1, 7 and 9, and the last returns null.
// Folders are filled by recursion before the next sibling is added.
void TArrangeFavoritesForm::AddChildren(QTreeWidgetItem* parent, int parentID, int selectID)
{
    for (TMyFavorite* child = List->NextChild(parentID, -1); child;
         child = List->NextChild(parentID, child->ID)) {
        auto* item = new QTreeWidgetItem(parent, {child->Name});
        item->setData(0, Qt::UserRole, child->ID);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setIcon(0, FTPExpTreeImage(child->IsFolder() ? 4 : 10));
        if (child->IsFolder())
            AddChildren(item, child->ID, selectID);
        item->setExpanded(child->Expanded);
        if (child->ID == selectID)
            TreeView->setCurrentItem(item);
    }
}

// Up and Down are enabled by calling the list's move methods with true, where MoveActionExecute
// passes false to carry the move out. The list is used only when a favourite was found, which
// implies that it is set.
void TArrangeFavoritesForm::UpdateActions()
{
    QTreeWidgetItem* current = TreeView->currentItem();
    const TMyFavorite* favorite = SelectedFavorite();
    // The root is recognised by its ID 0; with no current item this is false, so a new folder
    // needs a selected place.
    const bool isRoot = current && current->data(0, Qt::UserRole).toInt() == 0;
    NewFolderAction->setEnabled(isRoot || (favorite && favorite->IsFolder()));
    DeleteAction->setEnabled(favorite != nullptr);
    EditAction->setEnabled(favorite != nullptr);
    UpAction->setEnabled(favorite && List->MoveUp(favorite->ID, true));
    DownAction->setEnabled(favorite && List->MoveDown(favorite->ID, true));
    for (const auto& [item, button] : ActionButtons())
        button->setEnabled(item->isEnabled());
}

void TArrangeFavoritesForm::NewFolderActionExecute()
{
    UpdateActions();
    QTreeWidgetItem* current = TreeView->currentItem();
    if (!NewFolderAction->isEnabled() || !current)
        return;
    const TMyFavorite* parent = SelectedFavorite();
    // No favourite means the root here, because the check above let through just the root or a
    // folder.
    const int parentID = parent ? parent->ID : 0;
    QString name;
    // Takes the first free number among the siblings: with "New folder #1" and "New folder #2"
    // present, the new one becomes "New folder #3".
    for (int n = 1;; ++n) {
        name = "New folder #" + QString::number(n);
        if (!List->FindSibling(name, parentID, nullptr))
            break;
    }
    TMyFavorite* folder = List->Add(-1, parentID, 0, name, QString(), QString(), QString());
    // Setting data, flags and icon on an item already in the tree emits itemChanged, which
    // LabelEdited would otherwise handle as a rename.
    Building = true;
    auto* item = new QTreeWidgetItem(current, {name});
    item->setData(0, Qt::UserRole, folder->ID);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setIcon(0, FTPExpTreeImage(4));
    Building = false;
    TreeView->setFocus();
    // The parent is opened first so that the new item is visible when its name editor starts.
    // Building is off again, so the open state is also stored in the parent favourite.
    current->setExpanded(true);
    TreeView->setCurrentItem(item);
    TreeView->editItem(item);
}

void TArrangeFavoritesForm::DeleteActionExecute()
{
    const TMyFavorite* favorite = SelectedFavorite();
    if (!favorite)
        return;
    // The ID is read before the entry goes, and the favourite pointer is not used after this.
    // Deleting the tree item also deletes the items below it, so no rebuild is needed.
    List->Delete(favorite->ID);
    delete TreeView->currentItem();
    UpdateActions();
}

void TArrangeFavoritesForm::EditActionExecute()
{
    TMyFavorite* favorite = SelectedFavorite();
    if (!favorite)
        return;
    // A folder has just a name to edit, so it is renamed in the tree and LabelEdited finishes the
    // work; a site opens the dialog.
    if (favorite->IsFolder()) {
        TreeView->editItem(TreeView->currentItem());
        return;
    }
    const int id = favorite->ID;
    // The edit dialog is a nested loop: the favourite is found again by its ID.
    if (EditSite(List, favorite) == 1 && List->FindByID(id))
        BuildTree(id, true);
}

void TArrangeFavoritesForm::MoveActionExecute(bool up)
{
    const TMyFavorite* favorite = SelectedFavorite();
    if (!favorite)
        return;
    const int id = favorite->ID;
    // The tree is rebuilt only if the list reports a move. Selecting the same ID again lets a
    // repeated Alt+Up or Alt+Down carry on with the same favourite.
    if (up ? List->MoveUp(id, false) : List->MoveDown(id, false))
        BuildTree(id, true);
}

// itemChanged comes for any change to an item's data, not just for typed names, so changes made by
// the code, the root and unchanged names are sorted out first.
void TArrangeFavoritesForm::LabelEdited(QTreeWidgetItem* item)
{
    TMyFavorite* favorite = FavoriteOf(item);
    if (Building || !favorite || item->data(0, Qt::UserRole).toInt() == 0)
        return;
    // Outer spaces do not count: " News " is compared and stored as "News".
    const QString name = item->text(0).trimmed();
    if (name == favorite->Name)
        return;
    // The favourite itself is passed along with its folder to the sibling search, whereas a new
    // folder passes null. An empty or taken name is undone in the tree, silently if empty and with
    // a warning if taken; Building stops the restoring setText from calling this handler again.
    if (name.isEmpty() || List->FindSibling(name, favorite->ParentID, favorite)) {
        Building = true;
        item->setText(0, favorite->Name);
        Building = false;
        if (!name.isEmpty())
            MainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                                     .Title = InterfaceText(lsGeneralMessages, 13053),
                                                     .Text = InterfaceText(lsOtherForms, 31998),
                                                     .Seconds = 60,
                                                     .Owner = this});
        return;
    }
    favorite->Name = name;
}

// Refuses empty space below the items and the dragged item itself, then leaves the decision to the
// list. Dropping on the root asks for parent 0, the top level.
bool TArrangeFavoritesForm::CanDropOn(QTreeWidgetItem* target) const
{
    const TMyFavorite* favorite = SelectedFavorite();
    if (!target || !favorite || target == TreeView->currentItem())
        return false;
    return List->CanMove(favorite->ID, target->data(0, Qt::UserRole).toInt());
}

bool TArrangeFavoritesForm::DropOn(QTreeWidgetItem* target)
{
    if (!CanDropOn(target))
        return false;
    // The ID is copied because BuildTree deletes the items, the target among them; neither may be
    // used after it.
    const int id = SelectedFavorite()->ID;
    if (!List->SetParent(id, target->data(0, Qt::UserRole).toInt()))
        return false;
    BuildTree(id, true);
    return true;
}

// The tree's own moves are replaced by the list's rules: a drop changes the list, then the tree is built
// again from it.
bool TArrangeFavoritesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != TreeView->viewport())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        // One cast serves both events because QDragMoveEvent derives from QDropEvent. The position
        // is already in viewport coordinates, as itemAt expects.
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* target = TreeView->itemAt(drop->position().toPoint());
        // Drags from other widgets or programs have a different source and are refused. The result
        // is kept in a variable because DropOn rebuilds the tree and leaves the target pointer
        // invalid.
        const bool allowed = drop->source() == TreeView && CanDropOn(target);
        if (event->type() == QEvent::Drop && allowed)
            DropOn(target);
        if (allowed) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        // The tree never moves its items itself.
        if (event->type() == QEvent::Drop)
            drop->setDropAction(Qt::IgnoreAction);
        // Reporting the event as handled keeps it from the tree's own drop code, which would move
        // the item without asking the list.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
