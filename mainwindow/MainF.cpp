/*
 * Runs the main window's life from start to shutdown and passes requests from the rest of the
 * program to its parts. FormCreate builds the widgets and actions, opens the download list,
 * applies the stored placement and the command line, and last starts the timer and hot keys. The
 * service pointers are copied from the program block by ServicesChanged. FormDestroy takes the
 * parts down in a fixed order and sets List to null, which later calls test. InstallHooks has to
 * come between the two, because it writes into objects that FormCreate makes.
 */
#include "mainwindow/MainF.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/MyRas.h"
#include "core/ProgrammOptions.h"
#include "core/RefererList.h"
#include "core/Reg3rk.h"
#include "core/Scrambler.h"
#include "core/ServiceHost.h"
#include "core/SitePasswordList.h"
#include "core/URLsList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/PartFile.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFSiteExplorer.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/actions/ArchiveActions.h"
#include "mainwindow/actions/AutomationActions.h"
#include "mainwindow/actions/DialUpF.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/actions/FileActions.h"
#include "mainwindow/actions/ListFileActions.h"
#include "mainwindow/actions/NetworkActivity.h"
#include "mainwindow/actions/ProgramActions.h"
#include "mainwindow/actions/QueueActions.h"
#include "mainwindow/actions/SchedulerActions.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/actions/ZipPreviewActions.h"
#include "mainwindow/intake/CommandLineHandOver.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkHost.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/intake/NotAFileDialogs.h"
#include "mainwindow/intake/RunningInstance.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/FindF.h"
#include "mainwindow/listview/ListColors.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/listview/MainFStatusBar.h"
#include "mainwindow/listview/MainStatusBar.h"
#include "mainwindow/plugins/KVInterface.h"
#include "mainwindow/plugins/PluginManager.h"
#include "mainwindow/portal/BannerList.h"
#include "mainwindow/portal/CountryCode.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalReport.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "mainwindow/tray/EventSounds.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "mainwindow/tray/MainFTray.h"
#include "mainwindow/tray/MessageF.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/Autostart.h"
#include "platform/DesktopIdleTime.h"
#include "platform/FileAssociation.h"
#include "platform/GlobalHotKeys.h"
#include "platform/NamedMutex.h"
#include "platform/Shell.h"

namespace {

// Moves the file when it lies in `from` and not yet in `to`; answers false only when a move failed.
bool MoveIfAbsent(const QString& from, const QString& to)
{
    // Nothing to move counts as success, and a file already in `to` is not overwritten.
    if (!QFile::exists(from) || QFile::exists(to))
        return true;
    // When renaming fails the file is copied, and the source is deleted only after the copy
    // succeeded, so a failed copy leaves it in place.
    return QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from));
}

// A stored integer, or `fallback` when the value is missing or not a number.
int ReadInt(T3RKRegistry& store, const QString& name, int fallback, bool* present = nullptr)
{
    bool ok = false;
    const int value = store.ReadSetting(name).toInt(&ok);
    if (present)
        *present = ok;
    return ok ? value : fallback;
}

// Days since 30 December 1899 as a local date-time.
QDateTime FromDayNumber(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // 1.5 days are 129600000 ms and give 31 December 1899, 12:00; rounding to whole milliseconds
    // absorbs the error of the binary fraction.
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

} // namespace

TMainForm::TMainForm(IProgramServices& program, const TMainFormParameters& parameters)
    : Parameters(parameters), Program(program)
{
    setObjectName(QStringLiteral("MainForm"));
    AnswerQuestionsByDefault = Parameters.Unattended;
    // Only takes over the service pointers; widgets, timer and list wait for FormCreate, and
    // FormDestroy returns early for a window that never got there.
    ServicesChanged();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

// These are copies, so the call has to be repeated after the program replaces a service; otherwise
// the window goes on using the old object.
void TMainForm::ServicesChanged()
{
    const TProgramServices& services = Program.Services();
    FolderPaths = services.Folders;
    PublishHandleInRegistry = services.PublishHandleInRegistry;
    SettingsStore = services.SettingsStore;
    GlobalLock = services.GlobalLock;
    OptionsObject = services.Options;
    History = services.History;
    NodeList = services.Categories;
    List = services.DownloadList;
    Sites = services.Sites;
    Referers = services.Referers;
    LanguageTexts = services.Language;
}

QDateTime TMainForm::Now() const
{
    // A clock given in the parameters replaces the system's, and with it the time that the update
    // check and the automatic start are compared with.
    return Parameters.Clock ? Parameters.Clock() : QDateTime::currentDateTime();
}

const TMyNode* TMainForm::SelectedCategoryNode() const
{
    return TreeView ? TreeView->SelectedNode() : nullptr;
}

QString TMainForm::InterfaceText(int section, int id) const
{
    return LanguageTexts ? LanguageTexts->GetText(section, id) : QString();
}

void TMainForm::FormCreate()
{
    // Installed on the application, the filter sees the input of all the program's windows;
    // eventFilter notes its time in LastInputMs, which is set to the present here so that a fresh
    // start does not look like a long idle time.
    qApp->installEventFilter(this);
    LastInputMs = QDateTime::currentMSecsSinceEpoch();
    ExitRequested = false;
    ShowingCategoryID = ReadInt(*SettingsStore, QStringLiteral("ShowingCategoryID"), 1);
    TMessageForm::SetActionHandler([this](int action) { RunCountdownAction(action); });
    CreateBannerList();
    setWindowTitle(PortableMode ? QStringLiteral("%1 Portable %2").arg(ApplicationTitle, VersionText)
                                : QStringLiteral("%1 %2").arg(ApplicationTitle, VersionText));
    ApplyStartupSkin();
    SpeedIndicator = std::make_unique<TTimeSpeedIndicator>(SpeedGraphLook());
    BuildWidgets();
    CreateSpeedGraph();
    CreateBaloonHint();
    // Links and notices from other processes reach this window from here on.
    LinkHost = std::make_unique<TMainFormLinkHost>(*this);
    // The intake works through LinkHost and so is made after it; FormDestroy releases the two in
    // the opposite order.
    Intake = std::make_unique<TLinkIntake>(*LinkHost, ApplicationTitle);
    Intake->SetClipboardMonitoring(OptionsObject->URLClipboardMonitoring);
    // The smallest size the user can drag the window to.
    setMinimumSize(470, 200);
    CheckHistoryRebuild();
    TreeView->RebuildCategoryTree(ShowingCategoryID);
    ApplyLanguageTexts();
    RestoreToolBarLayout();
    LoadDownloadListFile();
    ResetScheduler();
    if (OptionsObject->UseDialUp)
        InitDialUp();
    CountryCode = GetCountryCode();
    CreatePortalServices();
    StartPlugins();
    CheckFlvFileType();
    // Placement comes before ApplyCommandLine, which shows the window, so that it appears at its
    // stored place at once.
    RestoreGeometry();
    RestoreLogPanel();
    ScaleDefaultColumns();
    ReadStartupValues();
    ApplyCommandLine();
    FinishStartUp();
    StartingUp = false;
}

void TMainForm::InstallHooks(const TMainFormHooks& hooks)
{
    OptionsDialogRunner = hooks.OptionsDialog;
    ImpExpWindowRunner = hooks.ImpExpWindow;
    ExplorerFactory = hooks.SiteExplorer;
    RunAboutWindow = hooks.AboutWindow;
    AboutSkinRunner = hooks.AboutSkinWindow;
    ShowReportWindow = hooks.ReportWindow;
    StartVersionCheck = hooks.StartVersionCheck;
    UpdateJobStopped = hooks.UpdateJobStopped;
    UpdateCheckJob = hooks.UpdateCheckJob;
    // From here on the hooks go straight to the objects that use them, through pointers that are
    // not tested: FormCreate has to have made these objects, and FormDestroy must not have
    // released them yet.
    PortalObject->ShowSearchWindow = hooks.SearchWindow;
    SiteActionList->EditSite = hooks.EditSite;
    Intake->SetAddDownloadWindowFactory(hooks.AddDownloadWindow);
    LinkListActions->Windows = hooks.LinkListWindows;
}

void TMainForm::AnswerStartUpQuestionsByDefault()
{
    AnswerQuestionsByDefault = true;
    // The questions open now: a message box takes its default answer, another window is cancelled (the
    // connection-type window then keeps the default type).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->isModal())
            continue;
        if (auto* box = qobject_cast<TMessageForm*>(widget))
            box->AnswerByDefault();
        else if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
    }
}

// The order follows the dependencies: the view needs the model, BuildActions needs the list view
// and the tree, and the status bar logic needs the action list that BuildActions makes. The timer
// is only prepared here; FinishStartUp starts it.
void TMainForm::BuildWidgets()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    TreeView = new TCategoryTree(*this, splitter);
    auto* logSplitter = new QSplitter(Qt::Vertical, splitter);
    logSplitter->setObjectName(QStringLiteral("LogSplitter"));
    logSplitter->setHandleWidth(4);
    ListModel = new TDownloadListModel(this);
    ListModel->SetList(List);
    // The download list and the history view take turns in one place.
    ListPages = new QStackedWidget(logSplitter);
    ListPages->setObjectName(QStringLiteral("ListPages"));
    ListView = new TDownloadListView(ListModel, ListPages);
    ListPages->addWidget(ListView);
    SetupDownloadListView();
    BuildHistoryView(ListPages);
    LogPanel = new TLogPanel([this](int section, int id) { return InterfaceText(section, id); }, logSplitter);
    LogPanel->SetList(List);
    LogPanel->LogsFolder = FolderPaths.Data + "logs/";
    LogPanel->SetGridLines(OptionsObject->UseListViewGridLines);
    logSplitter->setStretchFactor(0, 3);
    logSplitter->setStretchFactor(1, 1);
    // Focusing a row shows its download's log at once.
    connect(ListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                TDownloadFileData* record = current.isValid() ? ListModel->RecordAt(current.row()) : nullptr;
                LogPanel->ShowLog(record ? record->ID : 0, -1);
            });
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    StatusPanels = new TMainStatusBar(this);
    setStatusBar(StatusPanels);
    BuildActions();
    StatusBarLogic = std::make_unique<TMainFormStatusBar>(*this, *ActionList, *StatusPanels);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);

    Tray = new TMainFormTray(*this);
}

void TMainForm::ApplyLanguageTexts()
{
    QString states[7];
    // The text numbers follow the order of the states: state 0 reads 13021 and state 6 reads
    // 13027. The sub-states and resume modes below use 13031 to 13033 and 13041 to 13043 in the
    // same way.
    for (int i = 0; i < 7; ++i)
        states[i] = InterfaceText(lsGeneralMessages, 13021 + i);
    QString subStates[3];
    for (int i = 0; i < 3; ++i)
        subStates[i] = InterfaceText(lsGeneralMessages, 13031 + i);
    SetStateNames(states, subStates);
    QString resumeModes[3];
    for (int i = 0; i < 3; ++i)
        resumeModes[i] = InterfaceText(lsGeneralMessages, 13041 + i);
    SetResumeModeNames(resumeModes);
    QStringList captions;
    // Caption and column are tied by number: column 3 takes text 12014, so a column put in the
    // middle shifts the texts of those after it.
    for (int key = 0; key < TDownloadListModel::cColumnCount; ++key)
        captions << InterfaceText(lsMainForm, 12011 + key);
    ListModel->SetColumnCaptions(captions);
    ApplyMainMenuTexts(
        *ActionList, [this](int section, int id) { return InterfaceText(section, id); }, ApplicationTitle);
    SetSystemMenuCloseCaption();
    ApplyHotKeys();
    ApplyListViewTexts();
    StatusPanels->RefererLabel = InterfaceText(lsMainForm, 12054);
    TreeView->ApplyLanguageTexts();
    ApplyViewMenuTexts();
    ApplyHistoryTexts();
    ApplyViewActionTexts();
    PortalObject->TranslatePortalPane();
}

// The list named on the command line, else the last one used, else "lists/default.xml" of the data
// folder; a default list that an older version kept in the program folder moves there first.
void TMainForm::LoadDownloadListFile()
{
    StartupMark = 100;
    QString name = GetListFileFromCommandLine();
    // A list given on the command line is also stored, so the next start opens it without the
    // argument.
    if (!name.isEmpty())
        SettingsStore->WriteSetting(QStringLiteral("DefaultDownloadList"), name);
    else
        name = SettingsStore->ReadSetting(QStringLiteral("DefaultDownloadList"));
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        OpenListFile(name);
        return;
    }
    // A named list that is missing, for instance on a drive that is not mounted, leads to the
    // standard list too, but its name stays in the settings because the branch below wants an
    // empty `name`.
    const QString standard = FolderPaths.Data + "lists/default.xml";
    if (name.isEmpty() && QFile::exists(FolderPaths.Program + "lists/default.xml")) {
        SettingsStore->WriteSetting(QStringLiteral("DefaultDownloadList"), standard);
        MoveIfAbsent(FolderPaths.Program + "lists/default.xml", standard);
    }
    OpenListFile(standard);
}

// Another process holding the list keeps it: this one gets an empty list that never saves, and the
// program block ends the process with the reason instead of running on it.
void TMainForm::OpenListFile(const QString& path)
{
    if (!List->SetFileName(path))
        ListRefusal = List->ListInUseText();
}

void TMainForm::RestoreGeometry()
{
    const QRect screen = ScreenRect();
    bool present = false;
    // Without stored values the window takes three quarters of the screen and sits in its centre:
    // an area of 1920 by 1080 gives 1440 by 810 at left 240, top 135.
    const int height = ReadInt(*SettingsStore, "MainFormHeight", RoundHalfEven(screen.height() * 0.75));
    const int width = ReadInt(*SettingsStore, "MainFormWidth", RoundHalfEven(screen.width() * 0.75));
    int top = ReadInt(*SettingsStore, "MainFormTop", RoundHalfEven(screen.height() / 2.0 - height / 2.0));
    int left = ReadInt(*SettingsStore, "MainFormLeft", RoundHalfEven(screen.width() / 2.0 - width / 2.0));
    // A stored corner beyond the primary screen's size goes back to the edge; left 2500 on a
    // screen 1920 wide becomes 0.
    if (top < 0 || top > screen.height())
        top = 0;
    if (left < 0 || left > screen.width())
        left = 0;
    // Size and place are set before the state, so they are what the user gets back on leaving the
    // maximised window.
    resize(width, height);
    move(left, top);
    // The states as stored: 0 normal, 1 minimised, 2 maximised.
    const int state = ReadInt(*SettingsStore, "MainFormWindowState", 0, &present);
    if (present && state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (present && state == 1)
        setWindowState(Qt::WindowMinimized);
    TreeView->RestoreWidth(ReadInt(*SettingsStore, "TreeViewWidth", 135), width);
}

void TMainForm::ReadStartupValues()
{
    PendingStartupUpdateCheck = false;
    if (OptionsObject->UseAutoFU) {
        bool ok = false;
        const int last = SettingsStore->ReadSetting(QStringLiteral("LastFUDate")).toInt(&ok);
        const int today = int(QDate(1899, 12, 30).daysTo(Now().date()));
        // Days are counted from 30 December 1899. The check is due when no date is stored or when
        // the shorter of five days and FUInterval has passed: with 45000 stored and an interval of
        // 3 it is not due on day 45002 and is due on 45003.
        PendingStartupUpdateCheck = !ok || !(today < last + 5 && today < last + OptionsObject->FUInterval);
    }
    bool ok = false;
    const double autoStart =
        SettingsStore->ReadSetting(QStringLiteral("TimeForAutoStartAllDateTime")).toDouble(&ok);
    AutoStartAllTime = ok ? FromDayNumber(autoStart) : QDateTime();
    // A moment that has already passed is dropped, not caught up on.
    if (AutoStartAllTime.isValid() && AutoStartAllTime <= Now())
        AutoStartAllTime = QDateTime();
    TemporaryStartList = SettingsStore->ReadSetting(QStringLiteral("TemporaryStartStopDownloadingList"));
    if (!TemporaryStartList.isEmpty())
        TemporaryQueueList = SettingsStore->ReadSetting(QStringLiteral("TemporaryStartStopQueueList"));
}

void TMainForm::ApplyCommandLine()
{
    // A start at logon returns before show(), so no window appears here, and the settings pairs
    // and link hand-over below are skipped. The timer, once FinishStartUp starts it, first ticks
    // after about 2 ms instead of 500.
    if (Argument(0) == QLatin1String("-autorun")) {
        AutorunStart = true;
        Timer->setInterval(2);
        return;
    }
    // FormCreate has already acted on the stored options, so after the command line changed them
    // they are read again and the clipboard setting is passed on a second time.
    if (HasSettingsPairs(Parameters.Arguments))
        ApplyCommandLineSettings(Parameters.Arguments, [this] {
            OptionsObject->LoadOptions();
            Intake->SetClipboardMonitoring(OptionsObject->URLClipboardMonitoring);
        });
    show();
    // The list a browser left for a program that was not running; opened once the window runs.
    if (Argument(0) == QLatin1String("-addurls"))
        QTimer::singleShot(0, LinkListActions.get(), &TMainFormLinkLists::AddingURLsAction);
    else if (!HasSettingsPairs(Parameters.Arguments))
        QTimer::singleShot(0, this, &TMainForm::HandOverCommandLine);
}

// The program's own command line takes the road of a second start's: a link opens its add-download
// window, a part file is imported, a link file or a browser's page is offered.
void TMainForm::HandOverCommandLine()
{
    // This runs from a zero timer, so the window may have been taken down in between. An argument
    // that is itself a hand-over switch is left out.
    if (Destroyed || !Intake || Argument(0).isEmpty() || IsHandOverSwitch(Argument(0)))
        return;
    WriteLinkHandOff(*SettingsStore, LinkHandOffFromParams(Parameters.Arguments), PublishHandleInRegistry);
    Intake->TakeAddingUrl();
}

void TMainForm::FinishStartUp()
{
    // Start-up can end in a request to exit; then no handle is published and no download is
    // started, though the list view and hot keys below are still set up.
    if (!ExitRequested && List) {
        SettingsStore->WriteSetting(QStringLiteral("ApplicationHandle"), WindowHandleText(),
                                    PublishHandleInRegistry);
        ActivityHold = 0;
        UserActive = false;
        const QPoint cursor = QCursor::pos();
        CursorSum = cursor.x() + cursor.y();
        StartupMark = 0;
        List->StartNext(true);
    }
    FillDownloadListView();
    CurrentTotalSpeed = 0;
    if (Parameters.StartTimer)
        Timer->start();
    OptionsObject->RegisterHotKeys();
}

QString TMainForm::WindowHandleText()
{
    return QString::number(Intake->Handle());
}

ISiteExplorerWindow* TMainForm::SiteExplorer()
{
    // The window is made on first use. The answer is null without a factory, and FormDestroy sets
    // Destroyed first, so that nothing called during shutdown brings the explorer back; callers
    // have to test the result.
    if (!Explorer && ExplorerFactory && !Destroyed) {
        ExplorerHost = std::make_unique<TMainFormSiteExplorerHost>(*this);
        Explorer = ExplorerFactory(*ExplorerHost);
    }
    return Explorer.get();
}

void TMainForm::FormDestroy()
{
    if (Destroyed)
        return;
    // Set before any part goes, so that during the teardown FillDownloadListView does nothing and
    // SiteExplorer makes no new window.
    Destroyed = true;
    // A window whose start-up never ran holds nothing.
    if (!LinkListActions)
        return;
    FlvTypeCheck.reset();
    // The basket writes its placement while the settings still exist.
    LinkListActions->DropBasket().Close();
    SendSpeedToBands(0, 666);
    // The explorer's jobs and geometry need the settings and the intake.
    Explorer.reset();
    ExplorerHost.reset();
    Intake.reset();
    LinkHost.reset();
    // The news download is no record of the list; it goes first, and the report with it.
    NewsRecord.reset();
    Reporter.reset();
    qApp->removeEventFilter(this);
    if (OptionsObject)
        OptionsObject->UnregisterHotKeys();
    // Disconnected as well as stopped, so that no tick reaches the window while its parts go.
    Timer->disconnect(this);
    Timer->stop();
    // A dial-up under way ends with the window, before the list it would report to.
    delete DialUpForm;
    DialUpForm = nullptr;
    // The views let go of the records before they go.
    if (LogPanel) {
        LogPanel->ShowLog(0);
        LogPanel->SetList(nullptr);
    }
    if (ListModel)
        ListModel->SetList(nullptr);
    List = nullptr;
}

void TMainForm::StoreWindowPlacement()
{
    TimerMessageForm.reset();
    Balloons.reset();
    SpeedIndicator.reset();
    // After an import the settings belong to the next start, and writing the placement now would
    // put this run's values over the imported ones. StoreGeometry asks the tree for its width, so
    // this has to run before the widgets are destroyed.
    if (SettingsStore && !SettingsImported)
        StoreGeometry();
}

void TMainForm::FinishShutdown()
{
    PluginManager.reset();
    PluginHost.reset();
    // The handler set in FormCreate captures this window and could be called on a destroyed object
    // if it stayed.
    TMessageForm::SetActionHandler(nullptr);
}

void TMainForm::StoreGeometry(bool clearHandle)
{
    T3RKRegistry& store = *SettingsStore;
    // ApplicationHandle has to stay the first entry: it is written on its own through values[0]
    // and then removed from the rest.
    QList<QPair<QString, QString>> values = {{"ApplicationHandle", "0"},
                                             {"MainFormWindowState", QString::number(isMaximized()   ? 2
                                                                                     : isMinimized() ? 1
                                                                                                     : 0)}};
    // A maximised or minimised window leaves the stored corner and size alone, so the last normal
    // placement survives.
    if (!isMaximized() && !isMinimized()) {
        // As restored: the frame's corner (move) and the inner size (resize); a window placed by its
        // inner corner would move down by its title bar at every start.
        const QPoint corner = pos();
        values += {{"MainFormTop", QString::number(corner.y())},
                   {"MainFormLeft", QString::number(corner.x())},
                   {"MainFormHeight", QString::number(height())},
                   {"MainFormWidth", QString::number(width())}};
    }
    values += {{"TreeViewWidth", QString::number(TreeView->StoredWidth())}};
    // While the history or the portal is shown the stored category is kept, and the next start
    // returns to it.
    if (!IsHistoryShown() && !IsPortalShown())
        values += {{"ShowingCategoryID", QString::number(ShowingCategoryID)}};
    // The handle goes where the add-ins look for it; the rest where the settings live.
    if (clearHandle)
        store.WriteSetting(values[0].first, values[0].second, PublishHandleInRegistry);
    values.removeFirst();
    store.WriteSettings(values);
}

void TMainForm::ExitActionExecute()
{
    // Set before close(), which runs closeEvent at once and would otherwise keep the program
    // running under the tray option.
    ExitCommand = true;
    ExitRequested = false;
    close();
}

bool TMainForm::TrayUsable() const
{
    return Tray && Tray->Icon() && Tray->Icon()->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

// With the option set the close box keeps the program running: hidden in the tray, or minimised where
// there is no tray to bring the window back from.
void TMainForm::closeEvent(QCloseEvent* event)
{
    const bool keepRunning = !ExitCommand && OptionsObject && OptionsObject->UseMinimizeToTrayOnClose;
    if (keepRunning) {
        event->ignore();
        if (TrayUsable())
            hide();
        else
            showMinimized();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // The signal is sent only for a close that was accepted; hiding in the tray returned above.
    emit ProgramExit();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Hiding is put off to the event loop, so that the change of state has been dealt with before
    // the window goes.
    if (OptionsObject && OptionsObject->UseMinimizeToTrayOnClose && TrayUsable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // The input cases only note the time and let the event go on to its widget. A tooltip event is
    // swallowed when ApplicationEventsShowHint answers true.
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        LastInputMs = QDateTime::currentMSecsSinceEpoch();
        break;
    case QEvent::ToolTip:
        if (ApplicationEventsShowHint(qobject_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event)))
            return true;
        break;
    case QEvent::Show:
    case QEvent::WindowActivate:
        NoteProgressWindowInFront(watched);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

int TMainForm::GetIdleMilliseconds() const
{
    // The desktop sees typing in every program; only where no X server answers does the input inside
    // this program's own windows have to stand for it.
    static const TDesktopIdleTime desktop;
    qint64 idle = desktop.IdleMilliseconds();
    if (idle < 0)
        idle = QDateTime::currentMSecsSinceEpoch() - LastInputMs;
    // The limit keeps the cast in range: INT_MAX milliseconds are about 24.8 days, and longer idle
    // times stay at that value.
    return int(std::min<qint64>(idle, INT_MAX));
}

QRect TMainForm::ScreenRect() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TMainForm::FillDownloadListView()
{
    if (ListModel && !Destroyed)
        FillDownloadListViewNow();
}

void TMainForm::UpdateDownloadListItem(int downloadID)
{
    // The tree's counts follow once a tick, however many rows changed.
    RecountCategories = true;
    // The recount is noted even while the history or the portal covers the list; just the row
    // update is left out then.
    if (ListModel && !IsHistoryShown() && !IsPortalShown())
        ListModel->DownloadChanged(downloadID);
}

void TMainForm::RepaintSectionsIfSelected(const TDownloadFileData& record)
{
    if (StatusBarLogic)
        StatusBarLogic->RepaintSectionsIfSelected(record.ID);
}

void TMainForm::ShowDownloadInList(int downloadID)
{
    if (!isVisible() || isMinimized())
        showNormal();
    if (!List || !ListModel || downloadID <= 0 || ShowingCategoryID >= 70000)
        return;
    // The row may be hidden by the category in view, so category 1 is selected and the row looked
    // up again. If it is still missing, the tree stays on category 1 and no row is selected.
    if (ListModel->RowOfID(downloadID) < 0)
        TreeView->SelectCategoryNode(1);
    if (ListModel->RowOfID(downloadID) < 0)
        return;
    SelectDownloadListItem(downloadID);
    activateWindow();
    ListView->setFocus();
}

void TMainForm::SelectDownloadListItem(int downloadID)
{
    if (ListView)
        ListView->SelectDownload(downloadID);
}

QList<int> TMainForm::SelectedDownloadIDs() const
{
    return ListView ? ListView->SelectedDownloadIDs() : QList<int>();
}

int TMainForm::FocusedDownloadID() const
{
    return ListView ? ListView->FocusedDownloadID() : 0;
}

void TMainForm::SelectDownloadIDs(const QList<int>& ids)
{
    if (ListView)
        ListView->SelectDownloadIDs(ids);
}

void TMainForm::ProcessPendingMessages()
{
    // Timers, input and even a close can be handled inside this call, so callers have to fetch
    // list and selection again afterwards.
    QCoreApplication::processEvents();
}

bool TMainForm::RegisterHotKey(int id, int modifiers, int virtualKey)
{
    if (!HotKeys) {
        HotKeys = std::make_unique<TGlobalHotKeys>();
        connect(HotKeys.get(), &TGlobalHotKeys::HotKeyPressed, this, [this](int pressed) {
            // The hot key object outlives the intake, which FormDestroy releases, so a late key
            // press may find none.
            if (Intake)
                Intake->HotKeyMessage(pressed);
        });
    }
    return HotKeys->Register(id, modifiers, virtualKey);
}

void TMainForm::UnregisterHotKey(int id)
{
    if (HotKeys)
        HotKeys->Unregister(id);
}

void TMainForm::QueueSound(int kind)
{
    if (Sounds)
        Sounds->QueueSound(kind);
}

void TMainForm::SetRunAtLogon(bool on)
{
    // The switch has to match the one ApplyCommandLine tests as its first argument, or a start at
    // logon would show the window.
    SetAutostartEntry(on, QStringLiteral("kelvane"), ApplicationTitle,
                      QCoreApplication::applicationFilePath(), {QStringLiteral("-autorun")});
}

bool TMainForm::SoundPending(int kind) const
{
    return Sounds && Sounds->Pending(kind);
}

void TMainForm::BroadcastPluginEvent(const QString& event, const QString& parameters)
{
    if (PluginManager)
        PluginManager->BroadcastEvent(event, parameters);
}

void TMainForm::StartAllAction()
{
    // DownloadActions exists from BuildActions on and is not tested, so neither this nor
    // StopAllAction may be called earlier.
    DownloadActions->StartAll();
}

void TMainForm::StopAllAction()
{
    DownloadActions->StopAll();
}

void TMainForm::BuildActions()
{
    // ActionList comes first, since the groups below register their commands in it. Where two
    // groups register the same name the first one wins, so moving a line can change which rules
    // run.
    ActionList = new TMainActionList(this);
    DownloadActions = std::make_unique<TDownloadActions>(
        *this, *ActionList,
        TActionSelection{[this] { return ActionSelection(); },
                         [this](const QList<int>& ids) { ReselectForActions(ids); }});
    // FormDestroy takes this pointer as the sign that the window was built, and returns early
    // while it is null.
    LinkListActions = std::make_unique<TMainFormLinkLists>(*this);
    AfterDoneActions = std::make_unique<TSchedulerActions>(*this, *ActionList);
    FileActions = std::make_unique<TFileActions>(*this, *ActionList, [this] { return ActionSelection(); });
    RegisterHousekeepingActions();
    RegisterSpeedModeActions();
    RegisterToolBarActions();
    RegisterPluginActions();
    QueueActions = std::make_unique<TQueueActions>(*this, *ActionList, *ListView);
    AutomationActions = std::make_unique<TAutomationActions>(*this, *ActionList);
    Sounds = std::make_unique<TEventSounds>(this, SoundTimerTag);
    ZipPreview = std::make_unique<TZipPreviewActions>(*this, *ActionList);
    SiteActionList = std::make_unique<TSiteActions>(*this, *ActionList, [this] { return ActionSelection(); });
    PortalObject = new TMainFormPortal(*this, *ActionList);
    RegisterUpdateActions();
    NotAFileDialogs = std::make_unique<TNotAFileDialogs>();
    BuildAppearanceActions();
    RegisterProgramActions(*this, *ActionList);
    new TListFileActions(*this, *ActionList);
    RegisterToolActions();
    BuildMainMenu(*ActionList);
    // A child of the window: its archive work reports back to it, and not once the window is gone.
    new TArchiveActions(*this, *ActionList, [this] { return ActionSelection(); });
    AddSpeedModeMenu();
    CreateToolButtons();
    BuildViewMenus();
    RegisterListViewActions();
    RegisterHistoryActions();
    TreeView->RegisterActions(*ActionList);
    RegisterViewActions();
    RegisterLogActions();
    BuildViewColumnsMenu();
    RegisterWindowKeys();
    // Selecting rows may send this signal many times in a row; RequestUpdate folds them into one
    // run.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, ActionList,
            &TMainActionList::RequestUpdate);
}

// The program's own folder browser (not the desktop's), so that it looks the same everywhere.
QString TMainForm::BrowseForFolder(const QString& start, const QString& title)
{
    return QFileDialog::getExistingDirectory(this, title, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QList<int> TMainForm::ActionSelection() const
{
    // Several action groups are given this as their source of downloads, so a change here alters
    // what they all act on.
    return SelectedDownloadIDs();
}

void TMainForm::ReselectForActions(const QList<int>& ids)
{
    SelectDownloadIDs(ids);
}

void TMainForm::StepLogView(int lines)
{
    if (LogPanel)
        LogPanel->LoadOlderLogLines(lines);
}

void TMainForm::RefreshLogTabs()
{
    if (LogPanel)
        LogPanel->RefreshLogTabs();
}
