// The site explorer's actions: adding chosen entries to the downloads, copying and opening their
// addresses, the filter, refreshing, stopping, removing a site, the login and the favourites.
#include "dialogs/download/SiteExplorerF.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "core/URLsList.h"
#include "dialogs/download/AddFavoriteF.h"
#include "dialogs/download/AllFilterF.h"
#include "dialogs/download/ArrangeFavoritesF.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/FTPExpImages.h"
#include "dialogs/download/MyFavoriteList.h"
#include "engine/list/DownloadFileData.h"
#include "platform/Shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>

namespace {

// An item carries the address of its folder entry as a number; a null item or one without data
// gives null. The item does not own the entry, so items must go, or no longer be used, once the
// entry is deleted.
TFileFolder* FolderOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<TFileFolder*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool ListHasSelection(const QTreeWidget* list)
{
    return !list->selectedItems().isEmpty();
}

} // namespace

void TSiteExplorerForm::UpdateActions()
{
    const QList<TFileFolder*> entries = SelectedEntries();
    // Selected list entries count unless the tree has the focus; then the folder selected in the
    // tree is meant. AddURLsActionExecute makes the same choice, and the two must agree.
    const bool fromList = !entries.isEmpty() && !TreeView->hasFocus();
    TFileFolder* selected = SelectedFolder();
    const bool anyEntry = std::any_of(entries.begin(), entries.end(), [](const TFileFolder* e) {
        return e->Kind == fkFile || e->Kind == fkFolder;
    });
    // From the list at least one file or folder is needed, so the parent entry alone does not
    // enable the action. From the tree it must be a folder, not a site's root.
    AddURLsAction->setEnabled(fromList ? anyEntry : selected && selected->Kind == fkFolder);
    OpenInBrowserAction->setEnabled(ListHasSelection(ListView));
    CopyURLAction->setEnabled(ListHasSelection(ListView));
    TFileFolder* folder = selected ? selected : CurrentFolder;
    RefreshAction->setEnabled(folder && (folder->State == flListed || folder->State == flFailed));
    TMainHost* host = HostOf(folder);
    StopAction->setEnabled(host && host->ListJob && host->ListJob->State == dsDownloading);
    OpenAllSubfoldersAction->setEnabled(TMainHost::CanOpenSubfolders(selected));
    QTreeWidgetItem* current = TreeView->currentItem();
    // Collapsing folds the whole site, so it is offered for anything below the root, but for the
    // root itself only while it is expanded.
    CollapseAction->setEnabled(selected && (selected->Kind != fkRoot || (current && current->isExpanded())));
    DeleteAction->setEnabled(HostOf(selected) != nullptr);
    FilterAction->setChecked(ProgrammOptions() && ProgrammOptions()->UseFilterModeFTPExp > 0);
    LoginAction->setEnabled(!URLComboBox->currentText().trimmed().isEmpty());
}

void TSiteExplorerForm::AddURLsActionExecute()
{
    // The enabled state may be older than the current selection, so it is worked out again before
    // it is relied on.
    UpdateActions();
    if (!AddURLsAction->isEnabled() || !MainWindow)
        return;
    const QList<TFileFolder*> entries = SelectedEntries();
    if (!entries.isEmpty() && !TreeView->hasFocus()) {
        TMainHost* host = HostOf(entries.first());
        TDownloadFileData* job = host ? host->GetListJob() : nullptr;
        // A single entry is handed over directly, together with the login of the site's list job
        // if there is one.
        if (entries.size() == 1) {
            MainWindow->AddDownloadFromSiteExplorer(entries.first()->GetURL(), job ? job->User : QString(),
                                                    job ? job->Password : QString());
            return;
        }
        // Several entries go through a list file, with the second field of each link left empty
        // and the parent entry left out. The file has to be written before the main window is
        // called, because that call carries no list. If writing fails, nothing is added.
        TURLsList list;
        for (const TFileFolder* entry : entries)
            if (entry->Kind != fkParent)
                list.Links.push_back({entry->GetURL(), QString()});
        if (list.Links.empty() || !WriteURLsList(URLsListPath(), list))
            return;
        MainWindow->AddURLsFromSiteExplorer();
        return;
    }
    TFileFolder* folder = SelectedFolder();
    TMainHost* host = HostOf(folder);
    if (!folder || !host)
        return;
    TDownloadFileData* job = host->GetListJob();
    MainWindow->AddDownloadFromSiteExplorer(folder->GetURL(), job->User, job->Password);
}

void TSiteExplorerForm::CopyURLActionExecute()
{
    QStringList urls;
    for (QTreeWidgetItem* item : ListView->selectedItems()) {
        if (const TFileFolder* entry = FolderOf(item))
            urls << EntryURL(entry).trimmed();
    }
    // With nothing to copy, the clipboard keeps what it holds.
    if (urls.isEmpty())
        return;
    const QString text = urls.join("\r\n");
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    if (MainWindow)
        MainWindow->SetLastClipboardURL(text);
}

void TSiteExplorerForm::OpenInBrowserActionExecute()
{
    for (QTreeWidgetItem* item : ListView->selectedItems())
        if (const TFileFolder* entry = FolderOf(item))
            ShellOpenDocument(entry->GetURL());
}

void TSiteExplorerForm::FilterActionExecute()
{
    TProgrammOptions* options = ProgrammOptions();
    if (options) {
        TAllFilterForm filter(this, *options);
        // The form works on the program's options, and only an answer of 1 fills the file list
        // again.
        if (filter.Execute(6) == 1)
            FillFileList(CurrentFolder, false);
    }
    // Done after a cancel too, so that the action's check mark shows the stored option again.
    UpdateActions();
}

void TSiteExplorerForm::RefreshActionExecute()
{
    // The folder selected in the tree goes before the one on show, as in UpdateActions. One that
    // is neither listed nor failed is left alone.
    TFileFolder* folder = SelectedFolder() ? SelectedFolder() : CurrentFolder;
    if (folder && (folder->State == flListed || folder->State == flFailed))
        ShowFolder(folder, true);
}

void TSiteExplorerForm::StopActionExecute()
{
    TFileFolder* folder = SelectedFolder() ? SelectedFolder() : CurrentFolder;
    TMainHost* host = HostOf(folder);
    if (!host || !host->ListJob || host->ListJob->State != dsDownloading)
        return;
    host->Stop();
    RepaintTree();
}

void TSiteExplorerForm::OpenAllSubfoldersActionExecute()
{
    TFileFolder* folder = SelectedFolder();
    TMainHost* host = HostOf(folder);
    if (!host || !TMainHost::CanOpenSubfolders(folder))
        return;
    folder->OpenSubfolders = true;
    host->QueueSubfolders(folder, false);
}

void TSiteExplorerForm::CollapseActionExecute()
{
    // Whichever folder is selected, the top item of its site is folded. Without a site or a tree
    // item nothing happens.
    TMainHost* host = HostOf(SelectedFolder());
    if (QTreeWidgetItem* top = host ? ItemOf(host->Root.get()) : nullptr)
        top->setExpanded(false);
}

void TSiteExplorerForm::DeleteActionExecute()
{
    TMainHost* host = HostOf(SelectedFolder());
    if (!host)
        return;
    const QString name = host->HostName();
    const int answer = MainWindowServices()->ShowMessageDialog(
        {.Kind = mkQuestion,
         .Title = InterfaceText(lsGeneralMessages, 13054),
         .Text = InterfaceText(lsOtherForms, 31925).replace("%1", name),
         .Seconds = 30,
         .Buttons = "YES NO",
         .DefaultButton = "YES",
         .Owner = this});
    // The question let anything happen: the site is looked up again.
    const auto it = std::find_if(Hosts.begin(), Hosts.end(), [&](const auto& h) { return h.get() == host; });
    // The address kept from before the question is only compared, not followed, until the search
    // has found it among the sites. A site gone in the meantime is treated like a "no".
    if (answer != mrYes || it == Hosts.end())
        return;
    // The log on show can belong to the site being removed, so the view lets go of it before the
    // site is erased.
    if (ShownLog == host->GetListJob()->Log.get())
        ShowLog(nullptr, true);
    // The current folder and the list items can point into the site's folder tree, so both are
    // cleared before the erase.
    CurrentFolder = nullptr;
    ListView->clear();
    Hosts.erase(it);
    RebuildAllTrees();
    ListView->clear();
    LogListView->clear();
    UpdateActions();
}

void TSiteExplorerForm::LoginActionExecute()
{
    const QString typed = URLComboBox->currentText().trimmed();
    const TURL url(typed);
    // UpdateActions enables the login for any non-empty text, so the address is checked here; one
    // that is not a valid ftp address ends the command without a message.
    if (typed.isEmpty() || !url.Valid || url.Protocol != "ftp")
        return;
    TMainHost* host = OpenHost(typed);
    host->FindOrAddPath("/");
    RebuildHostTree(host, nullptr);
    host->PrepareLogin();
    host->GetListJob()->ShowLoginDialog(LoginText);
}

void TSiteExplorerForm::ClearLogActionExecute()
{
    if (!ShownLog)
        return;
    // The count is taken before the items are cleared, since afterwards it would add nothing. With
    // 5 lines dropped earlier and 120 on show, the total becomes 125.
    ShownLog->DroppedCount += ShownLog->Count();
    ShownLog->Items.clear();
    ShowLog(ShownLog, true);
}

void TSiteExplorerForm::ClearURLHistoryListActionExecute()
{
    // Clearing an editable combo box also empties its edit line, so the typed address is saved and
    // put back. The stored history is cleared separately below.
    const QString text = URLComboBox->currentText();
    URLComboBox->clear();
    URLComboBox->setEditText(text);
    ClearRecentEntries(MainWindowServices()->TempFolder(), "FTPExpURLComboBox");
}

void TSiteExplorerForm::ToolBarAdjustActionExecute()
{
    // The toolbar is rebuilt only when an adjusting function is set and answers true.
    if (RunToolbarAdjust && RunToolbarAdjust(*this))
        BuildToolbar();
}

void TSiteExplorerForm::ListViewActivate(QTreeWidgetItem* item)
{
    TFileFolder* entry = FolderOf(item);
    if (!entry)
        return;
    if (entry->Kind == fkFile) {
        // The add command goes by the list's selection and the focus, not by the item passed here.
        AddURLsActionExecute();
        return;
    }
    QTreeWidgetItem* current = TreeView->currentItem();
    // Without a current tree item the folder is shown directly. Otherwise the move is made in the
    // tree, by changing its current item.
    if (!current) {
        ShowFolder(entry, false);
        return;
    }
    // At a top-level item there is nothing above to go to, and the parent entry does nothing.
    if (entry->Kind == fkParent) {
        if (current->parent())
            TreeView->setCurrentItem(current->parent());
        return;
    }
    // The child is found by its entry, not its name. If the tree has no item for it yet, the call
    // ends without effect.
    for (int i = 0; i < current->childCount(); ++i)
        if (FolderOf(current->child(i)) == entry) {
            TreeView->setCurrentItem(current->child(i));
            return;
        }
}

// ---- favourites ----

void TSiteExplorerForm::AddFavoriteActionExecute()
{
    // With no folder selected the dialog opens with these fields empty. The login is filled in
    // only when the site already has a list job.
    QString name, url, user, password;
    if (TFileFolder* folder = SelectedFolder()) {
        TMainHost* host = HostOf(folder);
        name = host ? host->HostName() : QString();
        url = folder->GetURL();
        if (host && host->ListJob) {
            user = host->ListJob->User;
            password = host->ListJob->Password;
        }
    }
    TAddFavoriteForm dialog(this);
    dialog.ShowAdd(Favorites.get(), name, url, user, password);
    RebuildFavoritesMenu();
}

void TSiteExplorerForm::ArrangeFavoritesActionExecute()
{
    TArrangeFavoritesForm dialog(this);
    // The dialog edits the favourites list itself, so anything other than 1 has to undo the
    // changes by loading the stored list again.
    if (dialog.Execute(Favorites.get()) == 1)
        Favorites->Save();
    else
        Favorites->Load();
    RebuildFavoritesMenu();
}

void TSiteExplorerForm::RebuildFavoritesMenu()
{
    const QList<QAction*> items = FavoritesMenu->actions();
    // The first three actions are the menu's fixed part and stay; a new fixed action needs this
    // number raised. The loop runs over a copy of the action list, so removing does not shift the
    // indexes.
    for (qsizetype i = 3; i < items.size(); ++i) {
        FavoritesMenu->removeAction(items[i]);
        // Removing an action does not delete its submenu. deleteLater keeps both alive until
        // control returns to the event loop, which matters when a command of this same menu led
        // here.
        if (QMenu* sub = items[i]->menu())
            sub->deleteLater();
        items[i]->deleteLater();
    }
    AddFavoritesTo(FavoritesMenu, 0);
}

void TSiteExplorerForm::AddFavoritesTo(QMenu* menu, int parentID)
{
    // The walk starts with -1 and goes on from the last ID found, until no child is left. A folder
    // calls the method again with its own ID as the parent, so the submenus nest as the favourites
    // do.
    for (TMyFavorite* favorite = Favorites->NextChild(parentID, -1); favorite;
         favorite = Favorites->NextChild(parentID, favorite->ID)) {
        QAction* item = nullptr;
        if (favorite->IsFolder()) {
            QMenu* sub = menu->addMenu(FTPExpTreeImage(4), favorite->Name);
            AddFavoritesTo(sub, favorite->ID);
            // The submenu's own action stands for the folder, so folders and sites get their ID
            // and connection through the same lines below.
            item = sub->menuAction();
        } else {
            item = menu->addAction(FTPExpTreeImage(10), favorite->Name);
        }
        item->setData(favorite->ID);
        connect(item, &QAction::triggered, this, [this, id = favorite->ID] {
            // Looked up again: the menu may outlive an edit of the list.
            if (const TMyFavorite* chosen = Favorites->FindByID(id))
                OpenSite(chosen->URL, chosen->User, chosen->Password);
        });
    }
}
