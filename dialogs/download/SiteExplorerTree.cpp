// The site explorer's tree of folders, its file list with columns, sorting and filter, and the status
// panels.
#include "dialogs/download/SiteExplorerF.h"

#include "core/FileTypeIcons.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/SizeFormat.h"
#include "dialogs/download/FTPExpImages.h"
#include "engine/list/DownloadFileData.h"
#include "platform/ViewGridLines.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Tree nodes and list rows both keep their entry as a plain address in column 0 under UserRole.
// They do not own it, so FolderRemoved has to clear it when the entry goes. A missing item or a
// cleared address gives null.
TFileFolder* FolderOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<TFileFolder*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QVariant Pointer(const TFileFolder* folder)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(folder));
}

QString FormattedSize(qint64 size)
{
    return FormatSizeDecimals(size, 2, 1);
}

// The system's short date as it was when the program started, then the time unless it is midnight.
QString DateText(const QDateTime& dateTime)
{
    static const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!dateTime.isValid())
        return {};
    QString text = dateTime.date().toString(format);
    if (dateTime.time() != QTime(0, 0))
        text += " " + dateTime.time().toString("hh:mm:ss");
    return text;
}

// Takes what follows the last dot, in its original case: "a.tar.gz" gives "gz", while "README" and
// "name." give an empty text.
QString ExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Looks an icon up once per extension and keeps it while the program runs, the style's fallback
// icon included. The key is lower case, so "ZIP" and "zip" share an entry.
QIcon FileIcon(const QString& extension)
{
    static QHash<QString, QIcon> icons;
    const QString key = extension.toLower();
    if (!icons.contains(key)) {
        QPixmap small;
        GetFileTypeIcons("file." + key, nullptr, &small);
        icons.insert(key, small.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon)
                                         : QIcon(small));
    }
    return icons.value(key);
}

} // namespace

// Scheme, host, the port unless 21, and the path: without the port the address would name another server,
// and the login stays out of what is shown and copied.
QString EntryURL(const TFileFolder* entry)
{
    const TExplorerHost* host = entry ? entry->Host : nullptr;
    if (!host)
        return {};
    return host->Protocol + "://" + host->Host +
           (host->Port != 21 ? ":" + QString::number(host->Port) : QString()) + entry->Path;
}

// Null for a null folder and for a host that is not a TMainHost; callers test the result.
TMainHost* TSiteExplorerForm::HostOf(const TFileFolder* folder) const
{
    return folder ? dynamic_cast<TMainHost*>(folder->Host) : nullptr;
}

// This is the tree's current node, which can be null or a node whose folder was removed; both give
// null.
TFileFolder* TSiteExplorerForm::SelectedFolder() const
{
    return FolderOf(TreeView->currentItem());
}

// Searches the whole tree by address, since folders hold no link to their nodes. Nodes are
// replaced on each rebuild, so the result must not be kept across one.
QTreeWidgetItem* TSiteExplorerForm::ItemOf(const TFileFolder* folder) const
{
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (FolderOf(*it) == folder)
            return *it;
    return nullptr;
}

void TSiteExplorerForm::RebuildAllTrees()
{
    // Clearing and refilling would otherwise report changes of the current node while the tree is
    // half built. The blocker inside RebuildHostTree restores the blocked state it found, so
    // signals stay off until this one ends.
    const QSignalBlocker blocker(TreeView);
    TreeView->clear();
    for (const auto& host : Hosts)
        RebuildHostTree(host.get(), nullptr);
}

// Replaces the nodes below a host's root, keeping the root node if there is one. With a folder
// given, that folder becomes current and is shown; with null, the folder current before is found
// again without any signal.
void TSiteExplorerForm::RebuildHostTree(TMainHost* host, TFileFolder* folder)
{
    if (!host || !host->Root)
        return;
    TreeView->setUpdatesEnabled(false);
    QTreeWidgetItem* top = ItemOf(host->Root.get());
    // Must be read before the children are deleted, as the current node may be among them.
    TFileFolder* selected = SelectedFolder();
    {
        const QSignalBlocker blocker(TreeView);
        if (top) {
            qDeleteAll(top->takeChildren());
        } else {
            top = new QTreeWidgetItem(TreeView, {host->Scheme() + "://" + host->HostName()});
            top->setData(0, Qt::UserRole, Pointer(host->Root.get()));
        }
        AddTreeChildren(top, host->Root.get(), folder);
        top->setExpanded(host->Root->Expanded);
        SetTreeImages(top);
        // The rebuilt nodes are new: the one shown before is found again by its folder.
        if (!folder && selected && HostOf(selected) == host)
            if (QTreeWidgetItem* again = ItemOf(selected))
                TreeView->setCurrentItem(again);
    }
    TreeView->setUpdatesEnabled(true);
    if (folder) {
        QTreeWidgetItem* item = folder == host->Root.get() ? top : ItemOf(folder);
        if (item) {
            // AddTreeChildren may already have made this node current while signals were blocked.
            // Setting it again would then send no signal, so TreeViewChange is called directly.
            if (TreeView->currentItem() == item)
                TreeViewChange();
            else
                TreeView->setCurrentItem(item);
            TreeView->scrollToItem(item);
        }
    }
}

// Recurses through the subfolders and leaves out files and the parent entry. The node for select
// is made current on the way; RebuildHostTree keeps signals blocked meanwhile and catches up
// afterwards.
void TSiteExplorerForm::AddTreeChildren(QTreeWidgetItem* parent, TFileFolder* folder, TFileFolder* select)
{
    for (const auto& child : folder->Children) {
        if (child->Kind != fkFolder)
            continue;
        auto* item = new QTreeWidgetItem(parent, {child->Name});
        item->setData(0, Qt::UserRole, Pointer(child.get()));
        AddTreeChildren(item, child.get(), select);
        item->setExpanded(child->Expanded);
        SetTreeImages(item);
        if (child.get() == select)
            TreeView->setCurrentItem(item);
    }
}

// A root shows just whether it failed (3) or not (2), even while being listed. Other folders show
// being listed (9), failed (8), listed (4) or none of these (6). A node whose folder was removed
// keeps its last picture.
void TSiteExplorerForm::SetTreeImages(QTreeWidgetItem* item)
{
    const TFileFolder* folder = FolderOf(item);
    if (!folder)
        return;
    int image = 6;
    if (folder->Kind == fkRoot)
        image = folder->State == flFailed ? 3 : 2;
    else if (folder->State == flBeingListed)
        image = 9;
    else if (folder->State == flFailed)
        image = 8;
    else if (folder->State == flListed)
        image = 4;
    item->setIcon(0, FTPExpTreeImage(image));
    item->setData(0, Qt::UserRole + 1, image);
}

void TSiteExplorerForm::RepaintTree()
{
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        SetTreeImages(*it);
    UpdateActions();
}

// Clears the addresses the form holds to this very folder; those to its subfolders are left as
// they are. Its tree node stays until the next rebuild but points to nothing, so TreeViewChange
// ignores it.
void TSiteExplorerForm::FolderRemoved(TFileFolder* folder)
{
    if (CurrentFolder == folder) {
        CurrentFolder = nullptr;
        ListView->clear();
    } else {
        // From the bottom up, so that taking a row out does not shift the ones still to be
        // checked.
        for (int row = ListView->topLevelItemCount() - 1; row >= 0; --row)
            if (FolderOf(ListView->topLevelItem(row)) == folder)
                delete ListView->takeTopLevelItem(row);
    }
    if (QTreeWidgetItem* item = ItemOf(folder))
        item->setData(0, Qt::UserRole, Pointer(nullptr));
}

// Carries a change of the current node to the rest of the form: file list, listing queue and log
// through ShowFolder, then the address box, the title and the actions.
void TSiteExplorerForm::TreeViewChange()
{
    TFileFolder* folder = SelectedFolder();
    if (!folder)
        return;
    ShowFolder(folder, false);
    URLComboBox->setEditText(MaskedURL(folder->GetURL()));
    if (TMainHost* host = HostOf(folder))
        setWindowTitle(BaseCaption + " - [" + host->HostName() + "]");
    UpdateActions();
}

// Shows at once what is already known of the folder, then queues it with its host and turns the
// log panel to that host's listing log. A folder without a TMainHost gets just the list.
void TSiteExplorerForm::ShowFolder(TFileFolder* folder, bool force)
{
    FillFileList(folder, false);
    if (TMainHost* host = HostOf(folder)) {
        host->QueueFolder(folder, force);
        ShowLog(host->GetListJob()->Log.get(), false);
    }
}

bool TSiteExplorerForm::FilterOn() const
{
    const TProgrammOptions* options = ProgrammOptions();
    return options && (options->UseFilterModeFTPExp == 1 || options->UseFilterModeFTPExp == 2);
}

// Mode 2 has its own list of extensions; any other mode returns the general one, even with the
// filter off. Callers therefore have to ask FilterOn as well.
QString TSiteExplorerForm::FilterList() const
{
    const TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return {};
    return options->UseFilterModeFTPExp == 2 ? options->FTPExpDownloadExtensions
                                             : options->DownloadExtensions;
}

// Null means the folder shown now. With onlyIfSelected, a folder other than the tree's current one
// is ignored, so news about it does not replace what the user is looking at. Rows are made anew,
// which drops the selection.
void TSiteExplorerForm::FillFileList(TFileFolder* folder, bool onlyIfSelected)
{
    if (!folder)
        folder = CurrentFolder;
    if (onlyIfSelected && SelectedFolder() != folder)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ListView->setUpdatesEnabled(false);
    ListView->clear();
    int folders = 0, files = 0;
    qint64 size = 0;
    CurrentFolder = folder;
    if (folder && !folder->Children.empty()) {
        // Sorting comes before the rows are made, as they are added in the order of the children.
        // Two passes then put folders and the parent entry above the files whatever the sort
        // column.
        TMainHost::Sort(folder, SortIndex);
        for (const auto& child : folder->Children) {
            if (child->Kind != fkFolder && child->Kind != fkParent)
                continue;
            int image = 4;
            // The parent row shows the state of the folder it leads to, one level up, not that of
            // its own entry.
            if (child->Kind == fkParent)
                image = folder->Parent && folder->Parent->State != flListed ? 6 : 4;
            else
                image = child->State == flListed ? 4 : (child->State == flFailed ? 8 : 6);
            AddFileRow(child.get(), QString(), FTPExpTreeImage(image));
            // Adds 1 for a real folder and 0 for the parent entry, which is shown but not counted.
            folders += child->Kind == fkFolder;
        }
        const QStringList allowed = FilterList().split(' ', Qt::SkipEmptyParts);
        for (const auto& child : folder->Children) {
            if (child->Kind != fkFile)
                continue;
            const QString extension = ExtensionOf(child->Name);
            // The name's extension is put in upper case but the list is not, so its words must be
            // upper case to match: "a.zip" passes with "ZIP". Files without an extension pass the
            // filter.
            if (FilterOn() && !extension.isEmpty() && !allowed.contains(extension.toUpper()))
                continue;
            AddFileRow(child.get(), extension, FileIcon(extension));
            ++files;
            size += child->Size;
        }
    }
    // Gives keyboard users a starting row after a refill. While the form is hidden the row becomes
    // current but is not selected.
    if (ListView->topLevelItemCount() > 0 && ListView->selectedItems().isEmpty() && ListView->hasFocus()) {
        ListView->setCurrentItem(ListView->topLevelItem(0), 0,
                                 isVisible() ? QItemSelectionModel::ClearAndSelect
                                             : QItemSelectionModel::NoUpdate);
    }
    ListView->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    ShowCounts(folders, files, size);
}

// The order here is the numbering of the data columns: 0 name, 1 type, 2 size, 3 date, 4 address.
// Header tags and the stored widths use the same numbers. A file of size 0 gets an empty size,
// like a folder.
QStringList TSiteExplorerForm::RowTexts(const TFileFolder* entry, const QString& type) const
{
    return {entry->Name, type,
            entry->Kind == fkFile && entry->Size > 0 ? FormattedSize(entry->Size) : QString(),
            DateText(entry->DateTime), EntryURL(entry)};
}

// Each visible column finds its text through the data number in the header, so BuildColumns must
// have run. With the type column hidden, visible column 1 carries tag 2 and gets the size.
void TSiteExplorerForm::AddFileRow(TFileFolder* entry, const QString& type, const QIcon& icon)
{
    const QStringList texts = RowTexts(entry, type);
    auto* row = new QTreeWidgetItem(ListView);
    for (int c = 0; c < ListView->columnCount(); ++c) {
        const int data = ListView->headerItem()->data(c, Qt::UserRole).toInt();
        row->setText(c, texts.value(data));
        if (data == 2)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    row->setIcon(0, icon);
    row->setData(0, Qt::UserRole, Pointer(entry));
}

// The texts are copied first, because replace changes the string it is called on and would use up
// the placeholder.
void TSiteExplorerForm::ShowCounts(int folders, int files, qint64 size)
{
    StatusPanels[1]->setText(QString(FoldersText).replace("%1", QString::number(folders)));
    StatusPanels[2]->setText(
        QString(FilterOn() ? FilteredFilesText : FilesText).replace("%1", QString::number(files)));
    StatusPanels[3]->setText(QString(SizeText).replace("%1", FormattedSize(size)));
}

// One selected entry shows its masked address, several show their number and total size, none
// empties the panel.
void TSiteExplorerForm::UpdateStatusURL()
{
    const QList<TFileFolder*> entries = SelectedEntries();
    if (entries.size() == 1) {
        StatusPanels[0]->setText(MaskedURL(entries.first()->GetURL()));
        return;
    }
    qint64 size = 0;
    for (const TFileFolder* entry : entries)
        size += entry->Size;
    StatusPanels[0]->setText(entries.size() > 1 ? QString(SelectionText)
                                                      .replace("%1", QString::number(entries.size()))
                                                      .replace("%2", FormattedSize(size))
                                                : QString());
}

// Entries come in display order; rows that no longer point to an entry are left out.
QList<TFileFolder*> TSiteExplorerForm::SelectedEntries() const
{
    QList<TFileFolder*> entries;
    for (int row = 0; row < ListView->topLevelItemCount(); ++row)
        if (ListView->topLevelItem(row)->isSelected())
            if (TFileFolder* entry = FolderOf(ListView->topLevelItem(row)))
                entries << entry;
    return entries;
}

// Rebuilds the header from the options. Data column 0 is added whatever they say, so there is at
// least one column and tags.last() is valid.
void TSiteExplorerForm::BuildColumns(bool initial)
{
    TProgrammOptions* options = ProgrammOptions();
    ListView->clear();
    QStringList captions;
    QList<int> tags, widths;
    for (int data = 0; data < 5; ++data) {
        if (data > 0 && options && !options->FTPExplorerColumnVisible[size_t(data)])
            continue;
        captions << ColumnCaptions[size_t(data)];
        tags << data;
        const int stored = options ? options->FTPExplorerColumnWidth[size_t(data)] : 0;
        // Nothing stored gives 100. A stored 30 becomes 100 for the name and 50 for the others, so
        // no column comes back too narrow to grasp.
        widths << std::max(stored > 0 ? stored : 100, data == 0 ? 100 : 50);
    }
    ListView->setColumnCount(int(captions.size()));
    ListView->setHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c) {
        ListView->headerItem()->setData(c, Qt::UserRole, tags[c]);
        ListView->setColumnWidth(c, widths[c]);
        if (tags[c] == 2)
            ListView->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Tags rise from left to right, so the last is 4 exactly when the address column is visible,
    // and that one takes the remaining width.
    ListView->header()->setStretchLastSection(tags.last() == 4);
    for (QAction* action : ColumnActions)
        action->setChecked(tags.contains(action->data().toInt()));
    ApplyGridLines(options && options->UseListViewGridLines);
    SetSortIcons();
    // CurrentFolder is read after the waiting events have run, so a change they make to it is
    // followed.
    if (!initial) {
        QApplication::processEvents();
        FillFileList(CurrentFolder, false);
    }
}

// SortIndex is the data column plus 1, negative for the reverse order; without the 1, column 0
// could carry no sign. Sorting by size is 3 or -3.
void TSiteExplorerForm::SetSortIcons()
{
    for (int c = 0; c < ListView->columnCount(); ++c) {
        const int data = ListView->headerItem()->data(c, Qt::UserRole).toInt();
        ListView->headerItem()->setIcon(
            c, data + 1 == std::abs(SortIndex) ? FTPExpTreeImage(SortIndex < 0 ? 1 : 0) : QIcon());
    }
}

// A click on the sorted column turns the order round, any other column starts forwards: with 3,
// clicking the size gives -3 and clicking the name gives 1.
void TSiteExplorerForm::ColumnClick(int visibleColumn)
{
    const int column = ListView->headerItem()->data(visibleColumn, Qt::UserRole).toInt() + 1;
    SortIndex = column == std::abs(SortIndex) ? -SortIndex : column;
    SetSortIcons();
    if (TProgrammOptions* options = ProgrammOptions(); options && options->Registry)
        options->Registry->WriteSetting("FTPExpSortByIndex", QString::number(SortIndex));
    FillFileList(CurrentFolder, false);
}

// Column 0 is refused, so the name cannot be hidden.
void TSiteExplorerForm::ToggleColumn(int dataColumn)
{
    TProgrammOptions* options = ProgrammOptions();
    if (!options || dataColumn < 1 || dataColumn > 4)
        return;
    // The widths on screen are stored first, since BuildColumns sets them again from the options.
    // Hidden columns keep their stored width and return with it.
    for (int c = 0; c < ListView->columnCount(); ++c)
        options->FTPExplorerColumnWidth[size_t(ListView->headerItem()->data(c, Qt::UserRole).toInt())] =
            ListView->columnWidth(c);
    options->FTPExplorerColumnVisible[size_t(dataColumn)] =
        !options->FTPExplorerColumnVisible[size_t(dataColumn)];
    BuildColumns(false);
}

void TSiteExplorerForm::ApplyGridLines(bool on)
{
    for (QTreeWidget* list : {ListView, LogListView})
        SetViewGridLines(list, on);
}
