/*
 * Registers the main window's commands on sites, categories and downloaded files, each with an
 * execute rule and, where its state varies, an update rule. The selection is read anew on each
 * call and nothing is kept from an update for the execute that follows, so the execute rules make
 * their own checks. The list from WinMenuFiles goes by value into the commands of the desktop
 * menu. PopupListMenu and ExecuteWinMenu share a mark and a point, which place the file menu where
 * the list's menu was opened.
 */
#include "mainwindow/actions/SiteActions.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MakerSite.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/ProgramIdentity.h"
#include "mainwindow/SiteExplorerWindow.h"
#include "mainwindow/actions/DownloadActions.h"
#include "platform/DesktopApplications.h"
#include "platform/Shell.h"

namespace {

using TSender = TMainActionList::TSender;

constexpr int kSiteManagerPage = 10;
constexpr const char* kSupportHost = Maker::Site;

// The folder of a download's address ("ftp://host/pub/" for "ftp://host/pub/file.zip"), so that the
// explorer opens on the folder that holds the file.
QString FolderOfURL(const QString& url)
{
    const int slash = url.lastIndexOf('/');
    return slash > url.indexOf("//") + 1 ? url.left(slash + 1) : url + '/';
}

bool IsViewOfStatesOrPortal(int id)
{
    // The update and the execute rule of the folder command both ask this, so it is hidden and
    // refused for the same views: 3, 30 to 39, the recycle bin and all IDs from 70000 up.
    return id > 69999 || id == 3 || id == kRecycleBinNodeID || (id >= 30 && id <= 39);
}

} // namespace

TSiteActions::TSiteActions(ISiteActionsHost& form, TMainActionList& actions,
                           std::function<QList<int>()> selectedIDs)
    : Form(form), Actions(actions), SelectedIDs(std::move(selectedIDs))
{
    // The rules registered here capture this object's address, so it must stay alive and in place
    // for as long as the action list can call them.
    Actions
        .Add("FTPExplorerAction",
             [this](TSender) {
                 if (ISiteExplorerWindow* explorer = Form.SiteExplorer())
                     explorer->OpenSite(QString(), QString(), QString());
             })
        ->setShortcut(QKeySequence(Qt::Key_F7));
    Actions.Add(
        "OpenWithFTPExplorerAction", [this](TSender) { ExecuteOpenWithExplorer(); },
        [this](QAction& action) { UpdateOpenWithExplorer(action); });
    Actions.Add("SiteManagerAction", [this](TSender) { Form.ShowOptionsDialog(kSiteManagerPage); });
    Actions.Add(
        "SitePropertiesAction", [this](TSender) { ExecuteSiteProperties(); },
        [this](QAction& action) { UpdateSiteProperties(action); });
    Actions.Add(
        "OpenNodeFolderAction", [this](TSender) { ExecuteOpenNodeFolder(); },
        [this](QAction& action) { UpdateOpenNodeFolder(action); });
    Actions.Add(
        "WinMenuAction", [this](TSender) { ExecuteWinMenu(); },
        [this](QAction& action) { UpdateWinMenu(action); });
    Actions.Add("OnlineSupportAction",
                [](TSender) { ShellOpenDocument(SupportPageURL(QSysInfo::prettyProductName())); });
    Actions.Add("BugReportAction", [this](TSender) { Form.OpenReportWindow(); });
}

QList<TDownloadFileData*> TSiteActions::Selected() const
{
    return SelectedDownloads(Form.IsHistoryShown(), SelectedIDs);
}

TDownloadFileData* TSiteActions::OnlyDownload() const
{
    const QList<TDownloadFileData*> selected = Selected();
    return selected.size() == 1 ? selected.first() : nullptr;
}

QString TSiteActions::MenuText(int id) const
{
    return InterfaceText(lsMainMenu, id);
}

// ---- FTP site explorer ----

QString TSiteActions::ExplorerAddress() const
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        const bool ftp = records.size() == 1 && records.first()->URL.toLower().startsWith("ftp://");
        return ftp ? records.first()->URL : QString();
    }
    const TDownloadFileData* record = OnlyDownload();
    return record && record->Scheme() == QLatin1String("ftp") ? record->URL : QString();
}

void TSiteActions::UpdateOpenWithExplorer(QAction& action)
{
    const bool enabled = !ExplorerAddress().isEmpty();
    // The comparison has to come before setEnabled, which would make the two values equal and
    // leave the visibility as it was.
    if (enabled != action.isEnabled())
        action.setVisible(enabled);
    action.setEnabled(enabled);
}

// A history record keeps no login: the explorer asks for one when the server wants it.
void TSiteActions::ExecuteOpenWithExplorer()
{
    const QString address = ExplorerAddress();
    ISiteExplorerWindow* explorer = address.isEmpty() ? nullptr : Form.SiteExplorer();
    if (!explorer)
        return;
    // Outside the history the address came from the one selected download, so the login is taken
    // from that same record; in the history the null record yields empty texts.
    const TDownloadFileData* record = Form.IsHistoryShown() ? nullptr : OnlyDownload();
    explorer->OpenSite(FolderOfURL(address), record ? record->User : QString(),
                       record ? record->Password : QString());
}

// ---- site manager ----

void TSiteActions::UpdateSiteProperties(QAction& action)
{
    const QList<TDownloadFileData*> selected = Selected();
    const bool shown = !selected.isEmpty() && SitePasswordList() && ProgrammOptions() &&
                       ProgrammOptions()->UseSiteManagerContextMenu;
    action.setVisible(shown);
    action.setEnabled(shown);
    // The text is set only for a shown action, because first() needs an element and the password
    // list may be null. Of several selected downloads the first decides: caption 11250 when an
    // entry is found for its address, 11249 when none is.
    if (shown)
        action.setText(MenuText(SitePasswordList()->FindForURL(selected.first()->URL) ? 11250 : 11249));
}

// The editor may stay open a while: the download and the site entry are looked up again afterwards.
void TSiteActions::ExecuteSiteProperties()
{
    const QList<TDownloadFileData*> selected = Selected();
    // EditSite is empty until somebody sets it, and calling an empty std::function throws, so it
    // is tested along with the list.
    if (selected.isEmpty() || !SitePasswordList() || !EditSite)
        return;
    const QString url = selected.first()->URL;
    TSitePassword* entry = SitePasswordList()->FindForURL(url);
    EditSite(entry, entry ? QString() : TURL(url).Host);
}

// ---- category folder ----

void TSiteActions::UpdateOpenNodeFolder(QAction& action)
{
    const TMyNode* node = Form.SelectedCategoryNode();
    // Two separate conditions: a category without a save folder leaves the command in sight but
    // disabled, while the views of IsViewOfStatesOrPortal hide it.
    action.setEnabled(node && !node->SaveTo.isEmpty());
    action.setVisible(!IsViewOfStatesOrPortal(Form.ShowingCategory()));
}

void TSiteActions::ExecuteOpenNodeFolder()
{
    const TMyNode* node = Form.SelectedCategoryNode();
    if (!node || node->SaveTo.isEmpty() || IsViewOfStatesOrPortal(Form.ShowingCategory()))
        return;
    // A save folder that does not exist on disk is passed over without a message, and it is not
    // created here.
    if (QFileInfo(node->SaveTo).isDir())
        ShellOpenDocument(node->SaveTo);
}

// ---- the desktop's menu of the downloaded files ----

void TSiteActions::UpdateWinMenu(QAction& action)
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        // The first selected record, or below the first download, settles the state alone.
        // ExecuteWinMenu gathers its own list afterwards and stops when that is empty, since a
        // file can vanish in between.
        action.setEnabled(!records.isEmpty() && QFileInfo(records.first()->FileName).isFile());
        return;
    }
    const QList<TDownloadFileData*> selected = Selected();
    const TDownloadFileData* first = selected.isEmpty() ? nullptr : selected.first();
    action.setEnabled(first && DownloadFileExists(*first) && first->State != dsDownloading);
}

QStringList TSiteActions::WinMenuFiles() const
{
    QStringList files;
    if (Form.IsHistoryShown())
        for (const THistoryFileData* record : Form.SelectedHistoryRecords())
            if (QFileInfo(record->FileName).isFile())
                files << record->FileName;
    for (const TDownloadFileData* record : Selected()) {
        // An empty path would make the name tested below a bare ".KVF" in the current directory.
        if (record->TargetPath.isEmpty())
            continue;
        // A complete download whose file is gone still gets a second chance: for "a.zip" first
        // "a.zip" is tried, then "a.zip.KVF". An unfinished one is looked for under "a.zip.KVF"
        // only, even when an "a.zip" exists.
        if (record->State == dsComplete && QFileInfo(record->TargetPath).isFile())
            files << record->TargetPath;
        else if (QFileInfo(record->TargetPath + ".KVF").isFile())
            files << record->TargetPath + ".KVF";
    }
    return files;
}

// The desktop's own file menu is not open to other programs: this one holds what the desktop does with
// files: opening them, opening them with another of the programs registered for their type, and showing
// them in their folder.
void TSiteActions::ExecuteWinMenu()
{
    const QStringList files = WinMenuFiles();
    if (files.isEmpty())
        return;
    // popup returns at once, so the menu lives on the heap and deletes itself on closing. Its
    // commands hold copies of the file list, because the local one is gone by the time they run.
    auto* menu = new QMenu(Form.Window());
    menu->setObjectName(QStringLiteral("WinMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(MenuText(11026), [files] {
        for (const QString& file : files)
            ShellOpenDocument(file);
    });
    QMenu* openWith = menu->addMenu(MenuText(11299));
    openWith->setObjectName(QStringLiteral("OpenWithMenu"));
    // The programs offered are those for the first file, but the chosen one is started once for
    // each file, so three files make three starts. A file for which no command line comes back is
    // left out.
    for (const TDesktopApplication& application : ApplicationsForFile(files.first())) {
        QAction* item = openWith->addAction(application.Name, [files, application] {
            for (const QString& file : files)
                if (const QStringList command = ApplicationCommand(application, file); !command.isEmpty())
                    ShellStartProgram(command.first(), command.mid(1));
        });
        item->setData(application.Entry);
    }
    // With no program to offer the submenu stays visible but cannot be opened.
    openWith->setEnabled(!openWith->isEmpty());
    menu->addAction(MenuText(11027), [files] {
        for (const QString& file : files)
            ShellShowInFolder(file);
    });
    // The cursor may have moved on to the chosen item by now, so a point noted by PopupListMenu
    // goes before it.
    menu->popup(WinMenuFromListPopup ? ListPopupAt : QCursor::pos());
}

void TSiteActions::PopupListMenu(QMenu& menu, const QPoint& globalAt)
{
    // Both are set before the menu opens, for ExecuteWinMenu to read. The handler below is
    // single-shot, so a menu object that is shown many times does not gather a handler with each
    // showing.
    WinMenuFromListPopup = true;
    ListPopupAt = globalAt;
    // A chosen command runs after the menu hid: the mark goes only once that is over.
    QObject::connect(
        &menu, &QMenu::aboutToHide, &menu,
        [this] { QTimer::singleShot(0, Form.Window(), [this] { WinMenuFromListPopup = false; }); },
        Qt::SingleShotConnection);
    menu.popup(globalAt);
}

// ---- copying files ----

void TSiteActions::CopyFilesToFolder(const QString& files, const QString& folder)
{
    if (files.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Trimming also removes the carriage return of Windows line ends: "a.txt\r\nb.txt" gives
    // "a.txt" and "b.txt". The result of a copy is not looked at, so a refused or failed file does
    // not stop those after it.
    for (const QString& line : files.split('\n')) {
        const QString source = line.trimmed();
        if (!source.isEmpty())
            CopyOneFile(source, folder);
    }
}

// The question is a nested loop: the files are looked at again after it.
bool TSiteActions::CopyOneFile(const QString& source, const QString& folder)
{
    if (!QFileInfo(source).isFile()) {
        Form.ShowMessageDialog({.Kind = mkError,
                                .Title = InterfaceText(lsGeneralMessages, 13052),
                                .Text = FormatMessageText(InterfaceText(lsUserMessages, 14211), source),
                                .Seconds = 30});
        return false;
    }
    const QString target = IncludeBackslash(folder) + QFileInfo(source).fileName();
    // Canonical paths see through links and "..", so a source already lying in the folder is
    // recognised under another spelling too. For a missing target the path is empty, which cannot
    // equal that of an existing source.
    const bool sameFile = QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath();
    if (QFileInfo::exists(target)) {
        const int answer =
            Form.ShowMessageDialog({.Kind = mkError,
                                    .Title = InterfaceText(lsGeneralMessages, 13052),
                                    .Text = FormatMessageText(InterfaceText(lsUserMessages, 14144), target),
                                    .Seconds = 30,
                                    .Buttons = "YES NO",
                                    .DefaultButton = "YES"});
        if (answer != mrYes)
            return false;
        // The target is the source itself: removing it would destroy the file to be copied, so a
        // YES counts as done and nothing is touched.
        if (sameFile)
            return true;
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(target);
    }
    if (!QFileInfo(source).isFile() || !QFile::copy(source, target)) {
        Form.ShowMessageDialog(
            {.Kind = mkWarning,
             .Title = InterfaceText(lsGeneralMessages, 13053),
             .Text = FormatMessageText(InterfaceText(lsUserMessages, 14142), source, folder),
             .Seconds = 30});
        return false;
    }
    return true;
}

// ---- support page ----

QString TSiteActions::SupportPageURL(const QString& systemVersion)
{
    // The multi-argument arg fills all places in one pass. With chained calls the "%20" in an
    // encoded "Windows%2011" could be taken for another place marker.
    return QStringLiteral("%1/index.phtml?page=support&tmp=1&lng=Russian&product=%2&version=%3&os=%4&name=")
        .arg(kSupportHost, ProgramIdentity::ApplicationTitle, ProgramIdentity::VersionText,
             QString::fromLatin1(QUrl::toPercentEncoding(systemVersion)));
}
