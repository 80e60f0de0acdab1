// The portal pane of the main window: navigation with the country or a form, the pane's search and its
// history, the pages about a download, and what the pane does with the browser's events.
#include "mainwindow/portal/MainFPortal.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "core/AddDownloadOptions.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/PortalSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/portal/PortalPane.h"
#include "mainwindow/portal/PortalReport.h"
#include "mainwindow/portal/WebBrowser.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/WindowMessages.h"

namespace {

using TSender = TMainActionList::TSender;

// MarkUserActive loads this into the form's ActivityHold; a finished page cuts it down to 2.
constexpr int kUserActiveHoldSeconds = 7;
constexpr int kShownSearches = 10;
constexpr qint64 kMinCommentedHistorySize = 200000;

// The pane's tool bar, from the left: action, caption text and the picture while the skin gives none.
const struct {
    // The key under which RegisterActions adds the action. CreatePortalPane and
    // TranslatePortalPane look it up by this name, so a renamed action must change in both places.
    const char* Name;
    int TextID;
    QStyle::StandardPixmap Picture;
} PortalButtons[] = {
    {"BackAction", 12170, QStyle::SP_ArrowBack},
    {"ForwardAction", 12171, QStyle::SP_ArrowForward},
    {"RefreshAction", 12172, QStyle::SP_BrowserReload},
    {"StopAction", 12173, QStyle::SP_BrowserStop},
    {"HomeAction", 12174, QStyle::SP_DirHomeIcon},
    {"AdvSearchAction", 12175, QStyle::SP_FileDialogContentsView},
};

// The main window's search commands and the web-search categories they open.
const struct {
    const char* Name;
    // Handed unchanged to ShowSearchWindow, so the numbers must agree with the categories that
    // window knows.
    int Category;
} SearchCommands[] = {
    {"SearchFilesAction", 0}, {"SearchProgramsAction", 1}, {"SearchGamesAction", 2},
    {"SearchMusicAction", 3}, {"SearchArchivesAction", 4}, {"SearchDocumentsAction", 5},
};

// A login written into a link never goes to the portal.
QString Encoded(const QString& url)
{
    // The login is removed while the link is still plain text. Encoding comes second and makes the
    // whole link one form value, so its own "&" and "=" do not split the form.
    return PercentEncode(WithoutLogin(url));
}

} // namespace

// The form becomes the QObject parent and is kept by reference. The commands are registered here,
// long before a pane may exist, so their handlers must cope with a missing pane.
TMainFormPortal::TMainFormPortal(TMainForm& form, TMainActionList& actions)
    : QObject(&form), Form(form), Actions(actions)
{
    setObjectName(QStringLiteral("MainFormPortal"));
    History.Load(Form.Folders().Temp);
    RegisterActions();
    RegisterListActions();
}

TMainFormPortal::~TMainFormPortal() = default;

void TMainFormPortal::RegisterActions()
{
    // Looks the pane up at each click instead of now, because PortalPane is still null during
    // construction. The handlers copy this lambda, since the local one ends with the method.
    const auto browser = [this] { return PortalPane ? PortalPane->PortalBrowser : nullptr; };
    // Back, Forward and Stop start disabled; the CommandStateChange handler in ConnectBrowser
    // switches them once the browser reports its state.
    Actions
        .Add("BackAction",
             [browser](TSender) {
                 if (TWebBrowser* web = browser())
                     web->GoBack();
             })
        ->setEnabled(false);
    Actions
        .Add("ForwardAction",
             [browser](TSender) {
                 if (TWebBrowser* web = browser())
                     web->GoForward();
             })
        ->setEnabled(false);
    Actions.Add("RefreshAction", [browser](TSender) {
        if (TWebBrowser* web = browser())
            web->Refresh();
    });
    Actions
        .Add("StopAction",
             [browser](TSender) {
                 if (TWebBrowser* web = browser())
                     web->Stop();
             })
        ->setEnabled(false);
    // Unlike the browser commands above, this works without a pane: NavigatePortal chooses the
    // portal node first, which builds it.
    Actions.Add("HomeAction", [this](TSender) { NavigatePortal(PortalSite::Root()); });
    Actions.Add("VelmoraAction", [this](TSender) { NavigatePortal(PortalSite::Root()); });
    Actions.Add("AdvSearchAction", [this](TSender) { NavigatePortal(PortalSite::AdvancedSearchAddress()); });
    for (const auto& command : SearchCommands) {
        // Copied into the handler by value. ShowSearchWindow, in contrast, is tested at the click,
        // so it can be installed after this object is made.
        const int category = command.Category;
        Actions.Add(QString::fromLatin1(command.Name), [this, category](TSender) {
            if (ShowSearchWindow)
                ShowSearchWindow(category);
        });
    }
}

// The portal commands on the list's one selected row, a download or a history record: a history record
// is named by its own address, on the page the download's command would open.
void TMainFormPortal::RegisterListActions()
{
    Actions.Add(
        "AddCommentToKVTopAction",
        [this](TSender) {
            OnSelectedRow(PortalSite::CommentsAddress(), "url=", [this](int id) { AddPortalComment(id); });
        },
        [this](QAction& action) {
            // In the history view the ID list stays empty, so no download record is looked up and
            // UpdateForRow decides by the history record alone.
            const QList<int> ids = Form.IsHistoryShown() ? QList<int>() : Form.SelectedDownloadIDs();
            TDownloadFileData* record =
                ids.size() == 1 && Form.DownloadList() ? Form.DownloadList()->FindByID(ids.first()) : nullptr;
            UpdateForRow(action, record && record->CanReportToPortal(true));
        });
    Actions.Add(
        "ReadCommentsOnKVTopAction",
        [this](TSender) {
            OnSelectedRow(PortalSite::FilePageAddress(),
                          "readcomments=1&url=", [this](int id) { ReadPortalComments(id); });
        },
        [this](QAction& action) {
            // Reading comments needs just one selected row; the CanReportToPortal test applies to
            // writing one.
            UpdateForRow(action, !Form.IsHistoryShown() && Form.SelectedDownloadIDs().size() == 1);
        });
    Actions.Add(
        "FindMirrorsAction",
        [this](TSender) {
            if (Form.SelectedDownloadIDs().size() == 1)
                FindMirrorsOnPortal(Form.SelectedDownloadIDs().first());
        },
        [this](QAction& action) {
            // Mirrors are offered for downloads only, so this does not go through UpdateForRow,
            // which would also enable the command for history records.
            action.setEnabled(!Form.IsHistoryShown() && Form.SelectedDownloadIDs().size() == 1);
        });
}

// A history record has no download ID to pass on, so its address is posted directly to the page
// with formStart in front. A download goes through onDownload, which applies that command's own
// checks. With no row or several rows selected nothing happens.
void TMainFormPortal::OnSelectedRow(const QString& page, const QString& formStart,
                                    const std::function<void(int)>& onDownload)
{
    qint64 size = 0;
    QString url;
    if (HistoryRowSelected(size, url))
        NavigatePortal(page, formStart + Encoded(url));
    else if (!Form.IsHistoryShown() && Form.SelectedDownloadIDs().size() == 1)
        onDownload(Form.SelectedDownloadIDs().first());
}

// In the history view only records above 200000 bytes are worth a comment.
void TMainFormPortal::UpdateForRow(QAction& action, bool downloadAllows)
{
    qint64 size = 0;
    QString url;
    // The limit itself is excluded: a history record of 200000 bytes leaves the command disabled,
    // one of 200001 enables it. Without a single history record, downloadAllows decides.
    action.setEnabled(HistoryRowSelected(size, url) ? size > kMinCommentedHistorySize : downloadAllows);
}

// True only in the history view with exactly one record selected. On false, size and url keep what
// the caller put in them.
bool TMainFormPortal::HistoryRowSelected(qint64& size, QString& url) const
{
    if (!Form.IsHistoryShown())
        return false;
    const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
    if (records.size() != 1)
        return false;
    size = records.first()->Size;
    url = records.first()->URL;
    return true;
}

// ------------------------------------------------------------------------------------------ the pane

QWidget* TMainFormPortal::CreatePortalPane(QStackedWidget* pages)
{
    // Later calls answer the same pane, so the signals below are connected only once.
    if (PortalPane)
        return PortalPane;
    QToolBar* mainBar = Form.MainToolBar();
    // 24 pixels stand in when the window has no main tool bar.
    const int buttonSize = mainBar ? mainBar->iconSize().height() : 24;
    PortalPane = new TPortalPane(buttonSize, pages);
    pages->addWidget(PortalPane);
    for (const auto& button : PortalButtons) {
        QAction* action = Actions.Action(QString::fromLatin1(button.Name));
        if (action->icon().isNull())
            action->setIcon(Form.style()->standardIcon(button.Picture));
        PortalPane->PortalToolBar->addAction(action);
    }
    connect(PortalPane, &TPortalPane::SearchRequested, this, &TMainFormPortal::RunPaneSearch);
    connect(PortalPane, &TPortalPane::CloseRequested, &Form, &TMainForm::CloseHistoryBitBtnClick);
    // These steps need PortalPane to be set: ConnectBrowser uses it unchecked, while the filling
    // and translating methods would return without doing anything.
    ConnectBrowser();
    FillPortalSearchHistory();
    TranslatePortalPane();
    Form.ApplySkinToPortalPane();
    return PortalPane;
}

void TMainFormPortal::ConnectBrowser()
{
    TWebBrowser* web = PortalPane->PortalBrowser;
    // A callback rather than a signal connection, because the decision has to come back to the
    // browser through cancel.
    web->BeforeNavigate = [this](const QString& url, bool& cancel) { BrowserBeforeNavigate(url, cancel); };
    connect(web, &TWebBrowser::StatusTextChange, this,
            [this](const QString& text) { PortalStatusText = text; });
    connect(web, &TWebBrowser::ProgressChange, this, [this] { MarkUserActive(); });
    connect(web, &TWebBrowser::CommandStateChange, this, [this, web](int command, bool enabled) {
        if (command == TWebBrowser::CommandForward)
            Actions.Action("ForwardAction")->setEnabled(enabled);
        else if (command == TWebBrowser::CommandBack)
            Actions.Action("BackAction")->setEnabled(enabled);
        else if (command == TWebBrowser::CommandUpdate)
            Actions.Action("StopAction")->setEnabled(web->Busy());
    });
    connect(web, &TWebBrowser::TitleChange, this, &TMainFormPortal::BrowserTitleChange);
    connect(web, &TWebBrowser::DocumentComplete, this, &TMainFormPortal::BrowserDocumentComplete);
}

void TMainFormPortal::TranslatePortalPane()
{
    // The texts can be set before a pane exists without harm, as CreatePortalPane calls this again
    // once there is one.
    if (!PortalPane)
        return;
    for (const auto& button : PortalButtons) {
        QString text = Form.InterfaceText(lsMainForm, button.TextID);
        if (QLatin1String(button.Name) == QLatin1String("HomeAction"))
            text += " - " + PortalSite::Host();
        QAction* action = Actions.Action(QString::fromLatin1(button.Name));
        action->setText(text);
        action->setToolTip(text);
    }
    // Emptied first so that a second translation does not add the entries twice. The chosen scope
    // falls back to the first entry. RunPaneSearch sends the entry's index to the portal, so the
    // order of the two entries matters.
    PortalPane->PortalScopeComboBox->clear();
    PortalPane->PortalScopeComboBox->addItems(
        {Form.InterfaceText(lsMainForm, 12180), Form.InterfaceText(lsMainForm, 12181)});
    PortalPane->PortalScopeComboBox->setCurrentIndex(0);
    PortalPane->PortalSearchButton->setText(Form.InterfaceText(lsOtherForms, 30522));
    PortalPane->PortalCloseButton->setToolTip(Form.InterfaceText(lsMainForm, 12182));
    PortalPane->SearchLabel->setText(Form.InterfaceText(lsMainMenu, 11070) + ":");
}

void TMainFormPortal::FillPortalSearchHistory()
{
    if (!PortalPane)
        return;
    QStringList queries;
    // Offers at most ten queries, even when the history holds more.
    for (int i = 0; i < History.Count() && i < kShownSearches; ++i)
        queries << History.Query(i);
    PortalPane->SetSearchEntries(queries);
}

void TMainFormPortal::RunPaneSearch()
{
    if (!PortalPane)
        return;
    // Text of spaces alone becomes empty here and ends in the warning, without a page load or a
    // history entry.
    const QString text = PortalPane->PortalSearchComboBox->currentText().trimmed();
    if (text.isEmpty()) {
        Form.ShowMessageDialog({.Kind = mkWarning,
                                .Title = Form.InterfaceText(lsOtherForms, 30530),
                                .Text = Form.InterfaceText(lsOtherForms, 30531),
                                .Seconds = 30});
        return;
    }
    // With the second scope chosen and the text "abc", the address ends in "?bu=1&ss=abc". No form
    // text is given, so this is a GET and NavigatePortal adds the country.
    NavigatePortal(PortalSite::SearchAddress() +
                   "?bu=" + QString::number(PortalPane->PortalScopeComboBox->currentIndex()) +
                   "&ss=" + PercentEncode(text));
    History.Add(text, 0);
    FillPortalSearchHistory();
    // The drop-down entries have just been replaced, so the searched text is put back into the
    // edit field.
    PortalPane->PortalSearchComboBox->setEditText(text);
    PortalPane->PortalBrowser->setFocus();
}

// ------------------------------------------------------------------------------------------ navigation

void TMainFormPortal::NavigatePortal(const QString& url, const QString& formText)
{
    // A page may be asked for while the window is hidden or minimized, so the window is brought up
    // before the portal view is chosen.
    if (!Form.isVisible() || Form.isMinimized()) {
        Form.showNormal();
        Form.raise();
    }
    if (!Form.isActiveWindow())
        Form.activateWindow();
    if (!Form.IsPortalShown() && Form.CategoryTree()) {
        // Choosing the node builds the pane; the node's own page is not loaded, this one is.
        NodePageSuppressed = true;
        Form.CategoryTree()->RebuildCategoryTree(url.contains(PortalSite::SearchAddress()) ? nidPortal + 5
                                                                                           : nidPortal);
        NodePageSuppressed = false;
    }
    // Still null when choosing the node built no pane, for instance because the form has no
    // category tree; the request is then dropped.
    if (!PortalPane)
        return;
    // The referer carries the program's title and not the address of a page. Each header line
    // needs its own "\r\n", since another one may be appended below.
    QString headers = QStringLiteral("Referer: %1\r\n").arg(TMainForm::ApplicationTitle);
    QByteArray post;
    QString address = url;
    if (!formText.isEmpty()) {
        // Callers must pass form text that is already percent-encoded: characters outside Latin-1
        // would be lost in this conversion.
        post = formText.toLatin1();
        headers += QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    } else {
        // Only addresses without form text get the country; a POST goes to the address exactly as
        // given.
        address = PortalSite::WithCountry(url, Form.CountryCode);
    }
    PortalPane->PortalBrowser->Navigate(address, headers, post);
}

void TMainFormPortal::PortalNodeSelected(int nodeID)
{
    // The second test is the other half of NavigatePortal's flag: the node was chosen for a page
    // that is about to be loaded.
    if (!PortalPane || NodePageSuppressed)
        return;
    // Returning to the portal's main node keeps the page that is already in the browser. Other
    // nodes load their page each time they are chosen.
    if (nodeID == nidPortal && !PortalPane->PortalBrowser->LocationURL().isEmpty())
        return;
    const QString address = PortalSite::NodeAddress(nodeID);
    if (!address.isEmpty())
        NavigatePortal(address);
}

// ----------------------------------------------------------------------- pages about a download

QString TMainFormPortal::DownloadLink(int downloadID) const
{
    // An unknown ID, or a form without a download list, gives an empty link, which the callers
    // take as a sign to open nothing. A record's ReportURL goes before its URL.
    TDownloadFileData* record = Form.DownloadList() ? Form.DownloadList()->FindByID(downloadID) : nullptr;
    if (!record)
        return {};
    return Encoded(record->ReportURL.isEmpty() ? record->URL : record->ReportURL);
}

void TMainFormPortal::AddPortalComment(int downloadID)
{
    TDownloadFileData* record = Form.DownloadList() ? Form.DownloadList()->FindByID(downloadID) : nullptr;
    // Checked here again although the command's state depends on it, because the method is public
    // and can be called without the command.
    if (record && record->CanReportToPortal(true))
        NavigatePortal(PortalSite::CommentsAddress(), "url=" + DownloadLink(downloadID));
}

void TMainFormPortal::ReadPortalComments(int downloadID)
{
    const QString link = DownloadLink(downloadID);
    if (!link.isEmpty())
        NavigatePortal(PortalSite::FilePageAddress(), "readcomments=1&url=" + link);
}

void TMainFormPortal::FindMirrorsOnPortal(int downloadID)
{
    const QString link = DownloadLink(downloadID);
    if (!link.isEmpty())
        NavigatePortal(PortalSite::FilePageAddress(), "did=" + QString::number(downloadID) + "&url=" + link);
}

void TMainFormPortal::ShowPortalFileInfo(const QString& url)
{
    // Encoded as every other link of these forms, so that an "&" of the link cannot add a field.
    NavigatePortal(PortalSite::FilePageAddress(), "url=" + Encoded(url));
}

void TMainFormPortal::SearchPortalForFile(int downloadID)
{
    TDownloadFileData* record = Form.DownloadList() ? Form.DownloadList()->FindByID(downloadID) : nullptr;
    // The search is by file name, so a record without one has nothing to look for.
    if (!record || !record->HasLink() || record->URLFileName.isEmpty())
        return;
    QString address = PortalSite::SearchAddress() + "?st=4&ss=" + PercentEncode(record->URLFileName);
    // The size narrows the search only when it is known: a file of 5000 bytes adds
    // "&wantsize=5000", a size of 0 adds nothing.
    if (record->Size > 0)
        address += "&wantsize=" + QString::number(record->Size);
    NavigatePortal(address);
    // Tested only now, because the NavigatePortal call above may have just built the pane.
    if (PortalPane)
        PortalPane->PortalBrowser->setFocus();
}

// ------------------------------------------------------------------------------- browser events

QString TMainFormPortal::StatusPanelText() const
{
    const int country = PortalStatusText.indexOf(QLatin1String("country="));
    return country < 0 ? PortalStatusText : PortalStatusText.left(qMax(0, country - 2));
}

void TMainFormPortal::MarkUserActive()
{
    // In the other speed modes browsing does not touch the activity fields. Each call starts the
    // hold again at its full length, so steady progress events keep it from running out.
    if (Form.Options() && Form.Options()->SpeedMode == 3) {
        Form.UserActive = true;
        Form.ActivityHold = kUserActiveHoldSeconds;
    }
}

namespace {

// The browser hands over the address percent-encoded, so the tagged part ("?<mirror1>...") may arrive as
// "?%3Cmirror1%3E...": it is found in either form and decoded, while the link keeps its own encoding.
void SplitTaggedLink(QString& link, QString& params)
{
    int at = int(link.indexOf(QLatin1String("?<")));
    if (at < 0)
        at = int(link.indexOf(QLatin1String("?%3C"), 0, Qt::CaseInsensitive));
    if (at < 0)
        return;
    // Starts behind the "?" so that the options begin with their first tag. From
    // "f.zip?%3Cmirror1%3Ex" the link becomes "f.zip" and params "<mirror1>x". The options must be
    // copied out before truncate removes them from the link.
    params = QUrl::fromPercentEncoding(link.mid(at + 1).toUtf8());
    link.truncate(at);
}

// A page decides only what a drop may: referer, cookies, description and mirrors; never the save path,
// the file name, a login, a hidden or paused start.
QString PageLinkOptions(const QString& link, const QString& params)
{
    // The text is parsed and then built anew from the four allowed fields instead of having the
    // others cut out. A field added to TAddDownloadOptions therefore stays out until it is passed
    // on here.
    TAddDownloadOptions given;
    ParseAddDownloadOptions(params, given);
    return BuildLinkOptionsText(link, given.Referer, given.Cookies, given.Description, given.Mirrors);
}

} // namespace

// A link the program would catch in a browser becomes a download, as a link from a browser does.
void TMainFormPortal::BrowserBeforeNavigate(const QString& url, bool& cancel)
{
    QString link = url;
    QString params;
    // A page marks a link as a download by this ending, whose nine characters are chopped before
    // the link is split and tested.
    const bool tagged = link.endsWith(QLatin1String(".download"));
    if (tagged) {
        link.chop(9);
        SplitTaggedLink(link, params);
    }
    TProgrammOptions* options = Form.Options();
    // A marked link is caught whatever its extension; other links must match the extensions in the
    // options.
    const bool caught =
        tagged || (options && ShouldCatchURL(link, options->DownloadExtensions, false, QString()));
    // cancel is left alone, so the address loads in the pane as a normal page and counts as user
    // activity.
    if (!caught || !TURL(link).Valid) {
        MarkUserActive();
        return;
    }
    // Set before the steps that can still return, so the browser does not open a caught link even
    // when no download is added.
    cancel = true;
    if (!params.isEmpty() && AddMirrorsFromParams(link, params))
        return;
    // Without the settings store or the intake window the link cannot be handed over, and the
    // method ends with the load cancelled.
    T3RKRegistry* store = Form.Registry();
    if (!store || !Form.LinkIntake())
        return;
    if (!params.isEmpty())
        store->WriteSetting("AddingURLOptions", PageLinkOptions(link, params));
    // Link and options are stored before the message is posted, so they are in place when it is
    // handled. The message itself carries neither.
    store->WriteSetting("AddingURL", link, Form.PublishHandleInRegistry);
    // Posted: the add-download window opens once the browser's event is over.
    PostMessage(Form.LinkIntake()->Handle(), RegisterWindowMessage("KVAddUrlMessage"), 1, 0);
}

void TMainFormPortal::BrowserTitleChange(const QString& title)
{
    QString caption = PortableMode ? QStringLiteral("%1 Portable %2") : QStringLiteral("%1 %2");
    caption = caption.arg(TMainForm::ApplicationTitle, TMainForm::VersionText);
    // The page's title appears only while the portal is shown; otherwise a title change sets the
    // plain program caption.
    if (Form.IsPortalShown() && !title.isEmpty())
        caption += " - " + title;
    Form.setWindowTitle(caption);
}

void TMainFormPortal::BrowserDocumentComplete()
{
    // The page is complete, so a longer hold is cut to 2. A hold of 2 or less stays as it is and
    // is not lengthened.
    if (Form.Options() && Form.Options()->SpeedMode == 3 && Form.ActivityHold > 2)
        Form.ActivityHold = 2;
    // Used without a null test: this handler is connected by ConnectBrowser, which runs only once
    // the pane exists.
    TWebBrowser* web = PortalPane->PortalBrowser;
    // The page takes the focus only in the active window with the portal in view, and not while
    // the user is typing in the search box.
    if (Form.IsPortalShown() && Form.isActiveWindow() && !PortalPane->PortalSearchComboBox->hasFocus())
        web->setFocus();
    // Built with WithCountry just as NavigatePortal builds it, because the comparison is for the
    // exact address. The same page under another country or with further parameters does not count
    // as shown.
    const QString news = PortalSite::WithCountry(PortalSite::NewsPageAddress(), Form.CountryCode);
    if (NewsPageShown && web->LocationURL() == news)
        NewsPageShown();
}

void TMainForm::SearchOnPortal(int downloadID)
{
    PortalObject->SearchPortalForFile(downloadID);
}
