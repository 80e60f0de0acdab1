/*
 * Builds the explorer window and turns an address into an open site. OpenSite, the Enter key and
 * the address button all end in URLSpeedButtonClick, which checks the text, finds or creates a
 * host in Hosts, selects its folder in the tree and records the masked address in the history.
 * Hosts owns the sites, while the tree items and the shown log point into them, so teardown has to
 * detach the log before the hosts go. Construction runs in a fixed order: controls, actions,
 * menus, then texts, columns and tool bar, each step using what the earlier ones made. Layout
 * numbers go through the settings store, which may be absent.
 */
#include "dialogs/download/SiteExplorerF.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/FTPExpImages.h"
#include "dialogs/download/MyFavoriteList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/StartDownload.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Handed to AddRecentEntry as the cap each time an address is recorded.
constexpr int kHistoryCap = 40;
// The history is written and read back under this one key; changing it in one place only would
// split the two.
const QString HistoryBox = QStringLiteral("FTPExpURLComboBox");
// MaskedURL writes this text and OpenHost compares against it to recognise a masked address coming
// back from the history, so both must share the constant.
const QString PasswordMask = QStringLiteral("****");

// The store belongs to the program options and is null while those do not exist, so callers test
// the result and do not keep it.
T3RKRegistry* Store()
{
    TProgrammOptions* options = ProgrammOptions();
    return options ? options->Registry.get() : nullptr;
}

// The fallback is used when there is no store or the setting does not convert to a number, because
// ok stays false in both cases. A stored 0 converts and is returned as 0, not replaced.
int StoredNumber(const QString& name, int fallback)
{
    bool ok = false;
    const int value = Store() ? Store()->ReadSetting(name).toInt(&ok) : 0;
    return ok ? value : fallback;
}

// Without a store the value is dropped silently.
void StoreNumber(const QString& name, int value)
{
    if (Store())
        Store()->WriteSetting(name, QString::number(value));
}

// The proxy list knows a proxy of that ID with a type.
bool ProxyTypeKnown(int id)
{
    TProxySettings proxy;
    // The checks run left to right: without a proxy list GetProxy is not called, and ProxyType is
    // read only after GetProxy has succeeded.
    return ServiceHost().Proxies && ServiceHost().Proxies->GetProxy(id, proxy) && proxy.ProxyType != 0;
}

QAction* MakeAction(QObject* owner, const char* name, QKeySequence shortcut = {})
{
    // The owner becomes the Qt parent and deletes the action, so the action pointers in the form
    // are plain references.
    auto* action = new QAction(owner);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QTreeWidget* MakeList(QWidget* parent, const char* name)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This policy makes the view emit customContextMenuRequested instead of showing a menu itself;
    // CreateMenus connects that signal to the popups.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets Qt measure one row and reuse its height for the rest, which matters in long listings.
    // It holds only while the rows share one height.
    list->setUniformRowHeights(true);
    return list;
}

} // namespace

QString MaskedURL(const QString& url)
{
    const qsizetype scheme = url.indexOf("://");
    const qsizetype at = url.indexOf('@', scheme < 0 ? 0 : scheme + 3);
    const qsizetype slash = url.indexOf('/', scheme < 0 ? 0 : scheme + 3);
    if (scheme < 0 || at < 0 || (slash >= 0 && slash < at))
        return url;
    const qsizetype colon = url.indexOf(':', scheme + 3);
    if (colon < 0 || colon > at || colon + 1 == at)
        return url;
    return url.left(colon + 1) + PasswordMask + url.mid(at);
}

TSiteExplorerForm::TSiteExplorerForm(ISiteExplorerMainWindow* mainWindow, QWidget* parent)
    : QMainWindow(parent), MainWindow(mainWindow)
{
    setObjectName("SiteExplorerForm");
    // A window of its own with its own taskbar button, not owned by the main window.
    setWindowFlag(Qt::Window);
    // CreateActions attaches actions to the tree, the list and the login button, and CreateMenus
    // fills the menus with those actions, so these three calls cannot change places.
    CreateControls();
    CreateActions();
    CreateMenus();
    ReadGeometry();
    SortIndex = StoredNumber("FTPExpSortByIndex", 1);
    // The magnitude must be 1 to 5 while the sign is kept: -3 stays, but 0, 6 and -6 all become 1.
    if (SortIndex == 0 || std::abs(SortIndex) > 5)
        SortIndex = 1;
    // Texts must be set before BuildColumns because they fill ColumnCaptions, and after
    // CreateMenus because they title the menus. Later language changes run the same method again.
    ApplyLanguageTexts();
    FollowLanguage(this, &TSiteExplorerForm::ApplyLanguageTexts);
    SetFTPExpTreeImages(MainWindow ? MainWindow->FolderPictures() : QList<QIcon>());
    BuildColumns(true);
    // The slots refer to actions made earlier, and BuildToolbar works from the slots.
    CreateToolbarSlots();
    BuildToolbar();
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), HistoryBox, history, false);
    URLComboBox->addItems(history);
    // Adding items to an empty combo box makes the first one current; index -1 takes that back, so
    // the window starts with an empty address.
    URLComboBox->setCurrentIndex(-1);
    ShowCounts(0, 0, 0);
    // The list has to exist before the menu is built from it.
    Favorites = std::make_unique<TMyFavoriteList>(MainWindowServices()->DataFolder() + "favorites.xml");
    RebuildFavoritesMenu();
    UpdateActions();
}

TSiteExplorerForm::~TSiteExplorerForm()
{
    // Runs first, while the splitters and the window still have the sizes to be saved.
    WriteGeometry();
    if (TProgrammOptions* options = ProgrammOptions()) {
        QList<TViewColumn> columns;
        // Each column is saved as its data column number, taken from the header's user role, with
        // its width. The position alone would not identify it, since columns can be switched on
        // and off.
        for (int c = 0; c < ListView->columnCount(); ++c)
            columns << TViewColumn{ListView->headerItem()->data(c, Qt::UserRole).toInt(),
                                   ListView->columnWidth(c)};
        options->SaveFTPExplorerColumns(columns, false, false);
    }
    // The hosts' jobs log into this window: they go first.
    ShownLog = nullptr;
    Hosts.clear();
}

void TSiteExplorerForm::CreateControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    Panel1 = new QWidget(central);
    Panel1->setObjectName("Panel1");
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(Panel1);
    ToolBar->setObjectName("ToolBar");
    // The filter watches for a double click on the bar, which opens its adjustment.
    ToolBar->installEventFilter(this);
    panelLayout->addWidget(ToolBar);
    layout->addWidget(Panel1);

    URLPanel = new QWidget(central);
    URLPanel->setObjectName("URLPanel");
    auto* urlLayout = new QHBoxLayout(URLPanel);
    urlLayout->setContentsMargins(4, 0, 4, 0);
    URLLabel = new QLabel(URLPanel);
    URLLabel->setObjectName("URLLabel");
    URLComboBox = new QComboBox(URLPanel);
    URLComboBox->setObjectName("URLComboBox");
    URLComboBox->setEditable(true);
    // Without this, Enter would make Qt add the typed text to the drop-down itself, password
    // included. The entries come from the history instead, where passwords are masked.
    URLComboBox->setInsertPolicy(QComboBox::NoInsert);
    URLComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    URLSpeedButton = new QToolButton(URLPanel);
    URLSpeedButton->setObjectName("URLSpeedButton");
    LoginSpeedButton = new QToolButton(URLPanel);
    LoginSpeedButton->setObjectName("LoginSpeedButton");
    for (QWidget* widget :
         std::initializer_list<QWidget*>{URLLabel, URLComboBox, URLSpeedButton, LoginSpeedButton})
        urlLayout->addWidget(widget);
    layout->addWidget(URLPanel);

    Splitter = new QSplitter(Qt::Horizontal, central);
    Splitter->setObjectName("Splitter");
    // The tree is created first and so is pane 0, with the list panel as pane 1. The stretch
    // factors below and the sizes in ReadGeometry and WriteGeometry rely on that order.
    TreeView = new QTreeWidget(Splitter);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* listPanel = new QWidget(Splitter);
    listPanel->setObjectName("ListViewPanel");
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    LogSplitter = new QSplitter(Qt::Vertical, listPanel);
    LogSplitter->setObjectName("LogSplitter");
    ListView = MakeList(LogSplitter, "ListView");
    ListView->setDragEnabled(true);
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    LogListView = MakeList(LogSplitter, "LogListView");
    LogListView->setColumnCount(3);
    LogListView->header()->setSectionsClickable(false);
    LogListView->setFocusPolicy(Qt::ClickFocus);
    LogListView->setColumnWidth(0, 37);
    LogListView->setColumnWidth(1, 117);
    LogListView->setColumnWidth(2, 335);
    listLayout->addWidget(LogSplitter);
    // Extra width goes to the list side, and in the inner splitter extra height goes to the file
    // list, so the tree and the log keep their sizes when the window grows.
    Splitter->setStretchFactor(1, 1);
    LogSplitter->setStretchFactor(0, 1);
    layout->addWidget(Splitter, 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar");
    setStatusBar(bar);
    const int widths[4] = {200, 80, 80, 125};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[size_t(i)] = new QLabel(bar);
        StatusPanels[size_t(i)]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[size_t(i)]->setMinimumWidth(widths[i]);
        // The first panel takes the spare width; the other three stay near their minimum widths.
        bar->addWidget(StatusPanels[size_t(i)], i == 0 ? 1 : 0);
    }

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TSiteExplorerForm::TimerTimer);
    Timer->start();

    connect(URLSpeedButton, &QToolButton::clicked, this, &TSiteExplorerForm::URLSpeedButtonClick);
    // Enter in the box takes the same path as the button, so both get the same checks and history
    // handling.
    connect(URLComboBox->lineEdit(), &QLineEdit::returnPressed, this,
            &TSiteExplorerForm::URLSpeedButtonClick);
    connect(URLComboBox, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeViewChange(); });
    // Each item carries its folder's address as a number in the user role. Open and closed states
    // are written through to the folder, so they are not lost when the items are thrown away. An
    // item without a folder gives null and is skipped.
    connect(TreeView, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (auto* folder = reinterpret_cast<TFileFolder*>(item->data(0, Qt::UserRole).value<quintptr>()))
            folder->Expanded = true;
    });
    connect(TreeView, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (auto* folder = reinterpret_cast<TFileFolder*>(item->data(0, Qt::UserRole).value<quintptr>()))
            folder->Expanded = false;
    });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateActions();
        UpdateStatusURL();
    });
    connect(ListView, &QTreeWidget::itemActivated, this, &TSiteExplorerForm::ListViewActivate);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TSiteExplorerForm::ColumnClick);
    // On both views the filter follows focus changes to refresh the actions; on the list it also
    // handles Enter.
    ListView->installEventFilter(this);
    TreeView->installEventFilter(this);
}

void TSiteExplorerForm::CreateActions()
{
    AddURLsAction = MakeAction(this, "AddURLsAction");
    OpenInBrowserAction = MakeAction(this, "OpenInBrowserAction");
    CopyURLAction = MakeAction(this, "CopyURLAction");
    ExitAction = MakeAction(this, "ExitAction", QKeySequence(Qt::ALT | Qt::Key_F4));
    RefreshAction = MakeAction(this, "RefreshAction", QKeySequence(Qt::Key_F5));
    StopAction = MakeAction(this, "StopAction", QKeySequence(Qt::Key_F8));
    OpenAllSubfoldersAction = MakeAction(this, "OpenAllSubfoldersAction");
    DeleteAction = MakeAction(this, "DeleteAction");
    CollapseAction = MakeAction(this, "CollapseAction");
    FilterAction = MakeAction(this, "FilterAction");
    FilterAction->setCheckable(true);
    ClearLogAction = MakeAction(this, "ClearLogAction");
    ClearURLHistoryListAction = MakeAction(this, "ClearURLHistoryListAction");
    FTPExpOptionsAction = MakeAction(this, "FTPExpOptionsAction");
    OptionsAction = MakeAction(this, "OptionsAction");
    SiteManagerAction = MakeAction(this, "SiteManagerAction");
    AboutAction = MakeAction(this, "AboutAction");
    // The about window belongs to the main window, which does not offer it yet.
    AboutAction->setEnabled(false);
    ToolBarAdjustAction = MakeAction(this, "ToolBarAdjustAction");
    AddFavoriteAction = MakeAction(this, "AddFavoriteAction");
    ArrangeFavoritesAction = MakeAction(this, "ArrangeFavoritesAction");
    LoginAction = MakeAction(this, "LoginAction");
    // The two arrays run in parallel: entry 0 is the size action with tag 2. The tag is kept as
    // the action's data and later picks its caption from ColumnCaptions. Column 0 has no action
    // here and so cannot be switched off this way.
    const char* columnNames[4] = {"LVCSizeAction", "LVCTypeAction", "LVCDateTimeAction", "LVCURLAction"};
    const int columnTags[4] = {2, 1, 3, 4}; // the data column each toggles: Size, Type, Date/Time, URL
    for (int i = 0; i < 4; ++i) {
        ColumnActions[size_t(i)] = MakeAction(this, columnNames[i]);
        ColumnActions[size_t(i)]->setCheckable(true);
        ColumnActions[size_t(i)]->setData(columnTags[i]);
        // The triggered signal answers to the user, not to setChecked, so a check mark set from
        // code does not toggle the column again.
        connect(ColumnActions[size_t(i)], &QAction::triggered, this,
                [this, tag = columnTags[i]] { ToggleColumn(tag); });
    }
    // The button takes over the action's text, tip and enabled state and triggers it when clicked.
    LoginSpeedButton->setDefaultAction(LoginAction);
    // Del and Ctrl+C act on the tree and the file list only, not in the address box.
    DeleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    DeleteAction->setShortcutContext(Qt::WidgetShortcut);
    // With this context a shortcut works while a widget holding the action has the focus. Del is
    // therefore tied to the tree and Ctrl+C to the file list, and the address box keeps its own
    // use of both keys.
    TreeView->addAction(DeleteAction);
    CopyURLAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CopyURLAction->setShortcutContext(Qt::WidgetShortcut);
    ListView->addAction(CopyURLAction);

    // Each handler takes no arguments; the connection drops the checked flag that triggered
    // passes.
    const std::pair<QAction*, void (TSiteExplorerForm::*)()> handlers[] = {
        {AddURLsAction, &TSiteExplorerForm::AddURLsActionExecute},
        {OpenInBrowserAction, &TSiteExplorerForm::OpenInBrowserActionExecute},
        {CopyURLAction, &TSiteExplorerForm::CopyURLActionExecute},
        {RefreshAction, &TSiteExplorerForm::RefreshActionExecute},
        {StopAction, &TSiteExplorerForm::StopActionExecute},
        {OpenAllSubfoldersAction, &TSiteExplorerForm::OpenAllSubfoldersActionExecute},
        {DeleteAction, &TSiteExplorerForm::DeleteActionExecute},
        {CollapseAction, &TSiteExplorerForm::CollapseActionExecute},
        {FilterAction, &TSiteExplorerForm::FilterActionExecute},
        {ClearLogAction, &TSiteExplorerForm::ClearLogActionExecute},
        {ClearURLHistoryListAction, &TSiteExplorerForm::ClearURLHistoryListActionExecute},
        {AddFavoriteAction, &TSiteExplorerForm::AddFavoriteActionExecute},
        {ArrangeFavoritesAction, &TSiteExplorerForm::ArrangeFavoritesActionExecute},
        {LoginAction, &TSiteExplorerForm::LoginActionExecute},
        {ToolBarAdjustAction, &TSiteExplorerForm::ToolBarAdjustActionExecute},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    const std::pair<QAction*, int> optionPages[] = {
        {FTPExpOptionsAction, 17}, {OptionsAction, -1}, {SiteManagerAction, 10}};
    // The page is copied into the lambda because the table is gone once this method returns. It is
    // passed on unchanged, with this window as second argument; without a main window the action
    // does nothing.
    for (const auto& [action, page] : optionPages)
        connect(action, &QAction::triggered, this, [this, page = page] {
            if (MainWindow)
                MainWindow->ShowOptionsDialog(page, this);
        });
    // A shortcut needs a widget that holds its action; adding these to the window itself makes the
    // keys work from anywhere in it.
    addActions({AddURLsAction, OpenInBrowserAction, ExitAction, RefreshAction, StopAction});
}

// Titles stay empty here because ApplyLanguageTexts sets them, at the start and after each
// language change.
void TSiteExplorerForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    FileMenu = bar->addMenu(QString());
    FileMenu->addActions({AddURLsAction, OpenInBrowserAction, CopyURLAction});
    FileMenu->addSeparator();
    FileMenu->addAction(ExitAction);
    ServerMenu = bar->addMenu(QString());
    ServerMenu->addActions({RefreshAction, OpenAllSubfoldersAction});
    ServerMenu->addSeparator();
    ServerMenu->addActions({StopAction, DeleteAction});
    ViewMenu = bar->addMenu(QString());
    ViewMenu->addAction(ToolBarAdjustAction);
    ColumnsMenu = ViewMenu->addMenu(QString());
    for (QAction* action : ColumnActions)
        ColumnsMenu->addAction(action);
    ToolsMenu = bar->addMenu(QString());
    ToolsMenu->addActions({FilterAction, ClearLogAction, ClearURLHistoryListAction});
    ToolsMenu->addSeparator();
    ToolsMenu->addActions({FTPExpOptionsAction, OptionsAction});
    FavoritesMenu = bar->addMenu(QString());
    FavoritesMenu->addActions({AddFavoriteAction, ArrangeFavoritesAction});
    FavoritesMenu->addSeparator();
    HelpMenu = bar->addMenu(QString());
    HelpMenu->addAction(AboutAction);
    // Enabled and checked states are brought up to date just before a menu opens. The favourites
    // and help menus are not hooked up.
    for (QMenu* menu : {FileMenu, ServerMenu, ViewMenu, ToolsMenu})
        connect(menu, &QMenu::aboutToShow, this, &TSiteExplorerForm::UpdateActions);

    // The popups share their action objects with the main menu, so a state or text set once shows
    // in both.
    ColumnsListViewPopupMenu = new QMenu(this);
    for (QAction* action : ColumnActions)
        ColumnsListViewPopupMenu->addAction(action);
    ListViewPopupMenu = new QMenu(this);
    ListViewPopupMenu->addActions({AddURLsAction, CopyURLAction});
    ListViewPopupMenu->addSeparator();
    ListViewPopupMenu->addAction(OpenInBrowserAction);
    TreeViewPopupMenu = new QMenu(this);
    TreeViewPopupMenu->addActions({AddURLsAction, RefreshAction, OpenAllSubfoldersAction, CollapseAction});
    TreeViewPopupMenu->addSeparator();
    TreeViewPopupMenu->addActions({StopAction, DeleteAction});
    LogPopupMenu = new QMenu(this);
    CopyLogMenuItem = LogPopupMenu->addAction(QString());
    CopyLogMenuItem->setObjectName("CopyLogMenuItem");
    SelectAllLogMenuItem = LogPopupMenu->addAction(QString());
    SelectAllLogMenuItem->setObjectName("SelectAllLogMenuItem");
    LogPopupMenu->addSeparator();
    SaveSelectedToFileLogMenuItem = LogPopupMenu->addAction(QString());
    SaveSelectedToFileLogMenuItem->setObjectName("SaveSelectedToFileLogMenuItem");
    SaveToFileLogMenuItem = LogPopupMenu->addAction(QString());
    SaveToFileLogMenuItem->setObjectName("SaveToFileLogMenuItem");
    connect(CopyLogMenuItem, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(SelectedLogLines().join("\r\n")); });
    connect(SelectAllLogMenuItem, &QAction::triggered, LogListView, &QTreeWidget::selectAll);
    connect(SaveSelectedToFileLogMenuItem, &QAction::triggered, this,
            [this] { SaveLog(SelectedLogLines()); });
    connect(SaveToFileLogMenuItem, &QAction::triggered, this, [this] { SaveLog(FullLogLines()); });

    // Hooks a popup to a view. Actions are refreshed before it appears, and the point is mapped
    // through the viewport because item views report it in viewport coordinates. View and menu are
    // captured by value, as the helper's parameters do not outlive the call.
    const auto popup = [this](QTreeWidget* view, QMenu* menu) {
        connect(view, &QWidget::customContextMenuRequested, this, [this, view, menu](const QPoint& at) {
            UpdateActions();
            menu->popup(view->viewport()->mapToGlobal(at));
        });
    };
    popup(ListView, ListViewPopupMenu);
    popup(TreeView, TreeViewPopupMenu);
    popup(LogListView, LogPopupMenu);
    connect(ListView->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ColumnsListViewPopupMenu->popup(ListView->header()->mapToGlobal(at));
    });
}

void TSiteExplorerForm::ApplyLanguageTexts()
{
    // The old caption is needed below to recognise and replace the front part of a title that
    // already names a location.
    const QString oldBase = BaseCaption;
    BaseCaption = QApplication::applicationName() + " " + InterfaceText(lsOtherForms, 31900);
    if (windowTitle().isEmpty() || !windowTitle().contains(" - ["))
        setWindowTitle(BaseCaption);
    else if (windowTitle().startsWith(oldBase))
        setWindowTitle(BaseCaption + windowTitle().mid(oldBase.size()));
    // The order is that of the data columns, 0 to 4, which the column tags index: 1 is the type, 2
    // the size, 3 the date and time, 4 the URL.
    ColumnCaptions = {InterfaceText(lsMainForm, 12011), InterfaceText(lsOtherForms, 31961),
                      InterfaceText(lsMainForm, 12013), InterfaceText(lsOtherForms, 31962),
                      InterfaceText(lsMainForm, 12019)};
    SelectionText = InterfaceText(lsOtherForms, 31970);
    FoldersText = InterfaceText(lsOtherForms, 31971);
    FilesText = InterfaceText(lsOtherForms, 31972);
    FilteredFilesText = InterfaceText(lsOtherForms, 31973);
    SizeText = InterfaceText(lsOtherForms, 31974);
    LoginText = InterfaceText(lsOtherForms, 31953);
    FileMenu->setTitle(InterfaceText(lsMainMenu, 11020));
    ServerMenu->setTitle(InterfaceText(lsOtherForms, 31920));
    ViewMenu->setTitle(InterfaceText(lsMainMenu, 11050));
    ColumnsMenu->setTitle(InterfaceText(lsMainMenu, 11051));
    ToolsMenu->setTitle(InterfaceText(lsOtherForms, 31940));
    FavoritesMenu->setTitle(InterfaceText(lsOtherForms, 31980));
    HelpMenu->setTitle(InterfaceText(lsMainMenu, 11080));
    const std::pair<QAction*, QString> hinted[] = {
        {AddURLsAction, InterfaceText(lsOtherForms, 31911)},
        {OpenInBrowserAction, InterfaceText(lsOtherForms, 31912)},
        {CopyURLAction, InterfaceText(lsMainMenu, 11025)},
        {ExitAction, InterfaceText(lsOtherForms, 31913)},
        {RefreshAction, InterfaceText(lsOtherForms, 31921)},
        {StopAction, InterfaceText(lsOtherForms, 31922)},
        {OpenAllSubfoldersAction, InterfaceText(lsOtherForms, 31923)},
        {DeleteAction, InterfaceText(lsOtherForms, 31924)},
        {CollapseAction, InterfaceText(lsOtherForms, 31926)},
        {FilterAction, InterfaceText(lsOtherForms, 31941)},
        {FTPExpOptionsAction, InterfaceText(lsOtherForms, 31942)},
    };
    for (const auto& [action, text] : hinted) {
        action->setText(text);
        action->setToolTip(text);
    }
    const std::pair<QAction*, QString> plain[] = {
        {ClearLogAction, InterfaceText(lsOtherForms, 31943)},
        {ClearURLHistoryListAction, InterfaceText(lsOtherForms, 31944)},
        {ToolBarAdjustAction, InterfaceText(lsMainMenu, 11053)},
        {AddFavoriteAction, InterfaceText(lsOtherForms, 31981)},
        {ArrangeFavoritesAction, InterfaceText(lsOtherForms, 31982)},
        {OptionsAction, InterfaceText(lsOtherForms, 31936)},
        {SiteManagerAction, InterfaceText(lsOtherForms, 31937)},
        {AboutAction, InterfaceText(lsOtherForms, 31938)},
        {LoginAction, InterfaceText(lsOtherForms, 31952)},
    };
    for (const auto& [action, text] : plain)
        action->setText(text);
    // The login action's tip differs from its text, so it is set apart from the tables above.
    LoginAction->setToolTip(InterfaceText(lsOtherForms, 31954));
    URLLabel->setText(InterfaceText(lsOtherForms, 31950));
    URLSpeedButton->setText(InterfaceText(lsOtherForms, 31951));
    LogListView->setHeaderLabels({InterfaceText(lsMainForm, 12132), InterfaceText(lsMainForm, 12133),
                                  InterfaceText(lsMainForm, 12134)});
    CopyLogMenuItem->setText(InterfaceText(lsMainForm, 12140));
    SelectAllLogMenuItem->setText(InterfaceText(lsMainForm, 12141));
    SaveSelectedToFileLogMenuItem->setText(InterfaceText(lsMainForm, 12142));
    SaveToFileLogMenuItem->setText(InterfaceText(lsMainForm, 12143));
    for (int i = 0; i < 4; ++i)
        ColumnActions[size_t(i)]->setText(ColumnCaptions[size_t(ColumnActions[size_t(i)]->data().toInt())]);
    // Columns already built keep their place and width; only their titles follow the language.
    for (int c = 0; c < ListView->columnCount(); ++c) {
        // On the first call the columns are not built yet and the view's default column has no
        // tag; the validity test skips it, where a bare toInt would have read 0.
        const QVariant tag = ListView->headerItem()->data(c, Qt::UserRole);
        if (tag.isValid() && tag.toInt() >= 0 && tag.toInt() < 5)
            ListView->headerItem()->setText(c, ColumnCaptions[size_t(tag.toInt())]);
    }
    // On the first call the bar is still empty, and BuildToolbar fills it later in the
    // constructor.
    if (ToolBar->actions().size() > 0)
        ApplyToolbarLook();
}

void TSiteExplorerForm::ReadGeometry()
{
    const int left = StoredNumber("FTPExpFormLeft", 80), top = StoredNumber("FTPExpFormTop", 80);
    const int width = StoredNumber("FTPExpFormWidth", 650), height = StoredNumber("FTPExpFormHeight", 500);
    // Sizes below 200 by 150 are raised, so a damaged or tiny stored value still gives a usable
    // window.
    setGeometry(left, top, std::max(width, 200), std::max(height, 150));
    // WriteGeometry stores 2 for a maximized window and 0 otherwise.
    if (StoredNumber("FTPExpFormWindowState", 0) == 2)
        setWindowState(Qt::WindowMaximized);
    const int tree = std::max(StoredNumber("FTPExpTreeViewWidth", 140), 4);
    // With the defaults the tree gets 140 of 650 and the list 510. Qt spreads the given sizes over
    // the real width, so they act as proportions if the window ends up different.
    Splitter->setSizes({tree, std::max(width - tree, 100)});
    // A log pane closed by the user is saved as height 0 and comes back at 50; the tree likewise
    // comes back at 4 or more.
    const int log = std::max(StoredNumber("FTPExpLogListViewHeight", 110), 50);
    LogSplitter->setSizes({std::max(height - log, 100), log});
}

void TSiteExplorerForm::WriteGeometry()
{
    if (!Store())
        return;
    // A maximized or minimized window leaves the stored position and size untouched, so the last
    // normal ones remain for the next start.
    if (windowState() == Qt::WindowNoState) {
        StoreNumber("FTPExpFormTop", geometry().top());
        StoreNumber("FTPExpFormLeft", geometry().left());
        StoreNumber("FTPExpFormHeight", geometry().height());
        StoreNumber("FTPExpFormWidth", geometry().width());
    }
    StoreNumber("FTPExpFormWindowState", isMaximized() ? 2 : 0);
    StoreNumber("FTPExpTreeViewWidth", Splitter->sizes().value(0));
    StoreNumber("FTPExpLogListViewHeight", LogSplitter->sizes().value(1));
}

void TSiteExplorerForm::OpenSite(const QString& url, const QString& user, const QString& password)
{
    // A window hidden with its tree still filled is shown as it was; the trees are rebuilt only
    // when there are no items.
    if (!isVisible() && TreeView->topLevelItemCount() == 0)
        RebuildAllTrees();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // An empty address means just bringing the window forward.
    if (url.isEmpty())
        return;
    // The login travels in members because URLSpeedButtonClick takes no arguments. It has to be
    // set before that call, which moves it onto the host's listing job and clears it.
    PendingUser = user;
    PendingPassword = password;
    URLComboBox->setEditText(url);
    URLSpeedButtonClick();
}

TMainHost* TSiteExplorerForm::FindHost(const QString& url) const
{
    const TURL parsed(url);
    for (const auto& host : Hosts)
        if (host->HostName().compare(parsed.Host, Qt::CaseInsensitive) == 0 &&
            host->Scheme() == parsed.Protocol)
            return host.get();
    return nullptr;
}

// Only a shown explorer is open for links; a hidden one keeps its sites for its next showing.
bool TSiteExplorerForm::ReuseForUrl(const QString& url)
{
    if (!isVisible() || !TURL(url).Valid || !FindHost(url))
        return false;
    // The empty login leaves the one already on the site's job as it is.
    OpenSite(url, QString(), QString());
    return true;
}

bool TSiteExplorerForm::IsFileList(const QObject* source) const
{
    // The view and its viewport are separate widgets and either can be the source, so both count
    // as the file list; null does not.
    return source && (source == ListView || source == ListView->viewport());
}

TMainHost* TSiteExplorerForm::OpenHost(const QString& url)
{
    // An open site is returned unchanged: port and login from the new address are applied to new
    // hosts only.
    if (TMainHost* host = FindHost(url))
        return host;
    Hosts.push_back(std::make_unique<TMainHost>(this));
    // The object lives on the heap, so this pointer stays valid when the vector grows.
    TMainHost* host = Hosts.back().get();
    host->SetURL(url);
    // The box and the history show passwords masked: the mask is no password of the site's.
    if (host->Password == PasswordMask)
        host->Password.clear();
    return host;
}

void TSiteExplorerForm::URLSpeedButtonClick()
{
    TProgrammOptions* options = ProgrammOptions();
    // This is a notice and not a stop: after the message the address is still processed.
    if (options && options->UseFTPProxy && !options->UseIEProxySettings &&
        !ProxyTypeKnown(options->FTPProxyServerID))
        MainWindowServices()->ShowMessageDialog({.Kind = mkError,
                                                 .Title = InterfaceText(lsGeneralMessages, 13052),
                                                 .Text = InterfaceText(lsOtherForms, 31928),
                                                 .Seconds = 60,
                                                 .Owner = this});
    // Blanks around a pasted address are removed before it is parsed.
    const QString typed = URLComboBox->currentText().trimmed();
    const TURL url(typed);
    if (!url.Valid || url.Protocol != "ftp") {
        MainWindowServices()->ShowMessageDialog(
            {.Kind = mkError,
             .Title = InterfaceText(lsGeneralMessages, 13052),
             .Text = InterfaceText(lsOtherForms, 31927).replace("%1", "ftp://"),
             .Seconds = 30,
             .Owner = this});
        return;
    }
    TMainHost* host = OpenHost(typed);
    TFileFolder* folder = host->FindOrAddPath(url.Path);
    // Either part alone is enough to count as a login. It is put on the job before the tree is
    // rebuilt, so that whatever the rebuild starts already finds it there.
    if (!PendingUser.isEmpty() || !PendingPassword.isEmpty()) {
        TDownloadFileData* job = host->GetListJob();
        job->UseLogin = 999999;
        job->User = PendingUser;
        job->Password = PendingPassword;
        PendingUser.clear();
        PendingPassword.clear();
    }
    RebuildHostTree(host, folder);
    // The address is masked before it is stored, so the password does not reach the saved history.
    AddRecentEntry(MainWindowServices()->TempFolder(), HistoryBox, MaskedURL(typed), kHistoryCap);
    // Clearing the box and adding items both change its edit text, so the text is taken first and
    // put back at the end. Reloading from the store makes the drop-down match what was saved.
    const QString shown = URLComboBox->currentText();
    URLComboBox->clear();
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), HistoryBox, history, false);
    URLComboBox->addItems(history);
    URLComboBox->setEditText(shown);
}

void TSiteExplorerForm::closeEvent(QCloseEvent* event)
{
    TProgrammOptions* options = ProgrammOptions();
    // Without options the sites are kept, as when the setting is off: their work is stopped but
    // hosts and tree remain for the next showing.
    if (!options || !options->UseFreeOnExitFTPExp) {
        for (const auto& host : Hosts)
            host->Stop();
        RepaintTree();
    } else {
        // The shown log and the current folder belong to the hosts, so both are let go before
        // Hosts is cleared.
        ShowLog(nullptr, true);
        CurrentFolder = nullptr;
        Hosts.clear();
        URLComboBox->setEditText(QString());
        ListView->clear();
        LogListView->clear();
        TreeView->clear();
        setWindowTitle(BaseCaption);
        URLComboBox->setFocus();
    }
    event->accept();
}

bool TSiteExplorerForm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus changes are only observed here; the event still goes on to its widget.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        UpdateActions();
    if (watched == ToolBar && event->type() == QEvent::MouseButtonDblClick) {
        ToolBarAdjustActionExecute();
        return true;
    }
    if (watched == ListView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The item is null when the list has no current row.
            ListViewActivate(ListView->currentItem());
            // Ends the key here. Passed on, it could make the view emit itemActivated, which leads
            // to the same handler, and the entry would be activated twice.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
