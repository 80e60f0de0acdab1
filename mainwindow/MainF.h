#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QRecursiveMutex>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/HistoryFileList.h"
#include "core/MainWindowServices.h"
#include "engine/ftp/DownloadFTPFile.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/list/CompleteDownload.h"
#include "engine/list/EngineMainWindowServices.h"
#include "mainwindow/ImpExpWindow.h"
#include "mainwindow/MainFormHooks.h"
#include "mainwindow/ProgramIdentity.h"
#include "mainwindow/ProgramServices.h"
#include "mainwindow/SiteExplorerWindow.h"
#include "mainwindow/actions/ArchiveActions.h"
#include "mainwindow/actions/AutomationActions.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/actions/FileActions.h"
#include "mainwindow/actions/LinkListActions.h"
#include "mainwindow/actions/ListFileActions.h"
#include "mainwindow/actions/ProgramActions.h"
#include "mainwindow/actions/QueueActions.h"
#include "mainwindow/actions/SchedulerActions.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/actions/ZipPreviewActions.h"
#include "mainwindow/listview/HistoryPeriod.h"
#include "mainwindow/plugins/KVInterface.h"
#include "mainwindow/skins/SkinLooks.h"
#include "mainwindow/tray/MyBaloonHint.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/PowerControl.h"
#include "platform/WindowMessages.h"

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class TToolBarAdjustForm;
struct TToolBarAdjustTarget;
namespace MainToolBar {
struct TTBButton;
}
class QTimer;
class QStackedWidget;
class QTableView;
class THistoryListModel;
class THistoryPanel;
class T3RKRegistry;
class TCategoryTree;
class TDownloadFileList;
class TDownloadListModel;
class TDownloadListView;
struct TCategoryFilter;
class TFileTypeOwnerCheck;
struct TFindStruct;
struct TListColors;
class THistoryInterface;
class TLanguage;
class TLogPanel;
class TMainActionList;
class TDownloadActions;
class TFileActions;
class TQueueActions;
class TAutomationActions;
class TEventSounds;
class TZipPreviewActions;
class TGlobalHotKeys;
class TLinkIntake;
class TMainFormLinkLists;
class TNamedMutex;
class ILinkIntakeHost;
class TMessageForm;
class TMyNodeList;
class TMyRas;
class TDialUpForm;
class TSchedulerActions;
class TPluginManager;
class TKVInterface;
class TProgrammOptions;
class TServiceScope;
class TRefererList;
class TSitePasswordList;
class TTimeSpeedIndicator;
class TMySkin;
class TSkinnedMenus;
class TNetworkActivity;
class TBannerList;
class TIndicatorPaintBox;
class IToolbarPictures;
struct TSpeedGraphLook;
struct TImageList;
class TMainStatusBar;
class TMainFormTray;
class TNotAFileDialogs;
class TSiteActions;
class TMainFormStatusBar;
class TMainFormPortal;
class TPortalReport;

// What the program block hands the main window: the folder of the program's own files and the command
// line; tests also stop the timer from starting so that they drive the ticks, and set the clock.
struct TMainFormParameters {
    QString ProgramFolder; // empty: the executable's folder
    QStringList Arguments; // without the program's own name
    bool StartTimer = true;
    std::function<QDateTime()> Clock; // empty: the current time
    // Nobody can answer a question at start (no screen): each start-up question takes its default answer
    // at once instead of counting down.
    bool Unattended = false;
};

// The main window: the view of the program. The application object owns the long-lived services and
// hands them over; FormCreate builds the window over them and loads the download list, FormDestroy lets
// go of them and writes the window placement. Its timer carries out all periodic work. It is the one
// implementation of what the core and the engine need of the windows.
class TMainForm : public QMainWindow,
                  public IMainWindowServices,
                  public IEngineMainWindowServices,
                  public ICompletionServices,
                  public IHTTPEngineServices,
                  public IFTPFolderServices,
                  public IBaloonHintActions,
                  public IZipPreviewHost,
                  public IListFileHost,
                  public IArchiveActionsHost,
                  public IFileActionsHost,
                  public ILinkListActionsHost,
                  public ISiteActionsHost,
                  public IAutomationActionsHost,
                  public IQueueActionsHost,
                  public ISchedulerActionsHost,
                  public IDownloadActionsHost,
                  public ICategoryTreeHost,
                  public IProgramActionsHost,
                  public IPluginRequestHost {
    Q_OBJECT
public:
    static constexpr const char* ApplicationTitle = ProgramIdentity::ApplicationTitle;
    static constexpr const char* VersionText = ProgramIdentity::VersionText;
    static constexpr const char* HelpFileName = ProgramIdentity::HelpFileName;

    TMainForm(IProgramServices& program, const TMainFormParameters& parameters);
    ~TMainForm() override;
    // The window as the parent of the commands' objects and dialogs (the narrow hosts below).
    QWidget* Window() override { return this; }
    // Shows the window, or puts it into the tray (minimised where there is none).
    void ShowMinimizeAction() override;

    // ---- start-up and shutdown, run by the application object ----
    // The window over the services built so far, then the rest of the start-up.
    void FormCreate();
    // Lets go of the services the application object frees next (views, intake, timer, hot keys).
    void FormDestroy();
    // Writes the window placement, with the settings store still there.
    void StoreWindowPlacement();
    // Last of the shutdown: the plug-ins and what the window alone holds.
    void FinishShutdown();
    // The application object built or freed a service: the window takes the current set.
    void ServicesChanged();
    // A settings import replaced the stored settings or the category tree during this run: the shutdown
    // does not write its own over them.
    bool SettingsWereImported() const { return SettingsImported; }
    bool CategoriesWereImported() const { return CategoriesImported; }
    // The windows of the dialogs layer, from the program block; each hook goes where it is used.
    void InstallHooks(const TMainFormHooks& hooks);
    // From the window's creation until its start-up is done.
    bool InStartUp() const { return StartingUp; }
    // The program is told to end while it starts: the open question and every later one of the start-up
    // take their default answers at once, so that the start-up ends and the program can shut down in order.
    void AnswerStartUpQuestionsByDefault();
    // Closes the window and so ends the program.
    void ExitActionExecute() override;

    // ---- the main timer ----
    void TimerTimer();
    QTimer* MainTimer() const { return Timer; }
    // Why the download list could not be taken (another process holds it); empty when it was.
    const QString& ListInUseRefusal() const { return ListRefusal; }
    int TimerTag = 0; // T: seconds since start, raised at the start of every tick

    // ---- message dialogs ----
    int ShowNotAFileDialogBox(const QString& text, QString& link, int seconds, const QString& title);
    void HandleConnectionLoss(const QString& errorText);
    // The answer of a failure that reached the top: socket errors the engines handle themselves are
    // dropped; any other marks the crash for the next start.
    void AppException(const QString& message, bool isSocketError);
    void CheckFileWithAntivirus(const QString& path);
    // Evaluates the version file the update check left in the temp folder and deletes it: offers a newer
    // version for download, or says there is none (only when the user asked).
    void ProcessUpdateCheckResult(bool interactive, bool startupCheck);
    static bool IsNewerVersion(const QString& offered, const QString& own);
    QString UpdateURL;
    // The update window of the program block: starts a check (`silent`: the automatic one, which shows
    // no window and no failure), and hears that the check's job paused, failed or finished.
    std::function<void(bool silent)> StartVersionCheck;
    std::function<void()> UpdateJobStopped;
    // The update window's check job while one exists; set by the program block with that window.
    std::function<TDownloadFileData*()> UpdateCheckJob;
    void FastUpdateActionExecute();

    // ---- deferred requests, carried out by the next tick ----
    bool ExitRequested = false;
    void RequestExit() override { ExitRequested = true; }
    int PowerPrompt = 0;
    bool HangUpPrompt = false;
    bool QuitPrompt = false;
    bool PowerPromptFromScheduler = false;
    bool RefillListView = false;
    bool RecountCategories = false;
    bool RunQueue = false;
    bool AutorunStart = false;
    bool SaveOptionsPending = false;
    bool FreeDropBasket = false;
    QString ClipboardText;
    QString PendingDeleteIDs;
    bool PendingDeleteFiles = false;
    int ParkedSocketCount = 0;

    // ---- state the timer keeps ----
    int Timer60Phase = 0;
    int LastCountTick = 0;
    int ActiveCount = 0;
    int CurrentTotalSpeed = 0;
    bool UserActive = false;
    QString ActiveProgramName;
    int ActivityHold = 0;
    int CursorSum = 0;
    int OpenMessageDialogs = 0;
    bool ExportIndicator = false;
    bool WasOffline = true;
    bool WasIdleNoDownloads = true;
    bool WasOfflineForAutoStart = true;
    QDateTime AutoStartAllTime; // invalid: none pending
    QDateTime TimedStartAll() const override { return AutoStartAllTime; }
    void SetTimedStartAll(const QDateTime& moment) override { AutoStartAllTime = moment; }
    void WatchConnectionForAutoStart() override { WasOfflineForAutoStart = true; }
    void TreatConnectionAsUp() override
    {
        WasOfflineForAutoStart = false;
        WasOffline = false;
    }
    int SoundTimerTag = 0;
    int TemporaryStartHold = 0;
    bool InConnectionLoss = false;
    bool PendingStartupUpdateCheck = false;
    bool StartedByProgram = false;
    int ShowingCategoryID = 1;
    int ShowingCategory() const override { return ShowingCategoryID; }
    void SetShownCategory(int id, const QString& subtreeIDs) override
    {
        ShowingCategoryID = id;
        ShownSubtreeIDs = subtreeIDs;
    }
    const TMyNode* SelectedCategoryNode() const override;
    QString ShownSubtreeIDs; // " 1  21 ": the shown node and its descendants, each framed by blanks
    bool PublishHandleInRegistry = true;
    bool PublishesHandleInRegistry() const override { return PublishHandleInRegistry; }
    QString CountryCode = QStringLiteral("ENG"); // the user's country for the portal, set at start
    QString TemporaryStartList;
    QString TemporaryQueueList;
    QString& StoppedForAWhile() override { return TemporaryStartList; }
    QString& QueuedForAWhile() override { return TemporaryQueueList; }

    // ---- services, owned; null before their step of start-up and after shutdown ----
    const TMainFolders& Folders() const override { return FolderPaths; }
    T3RKRegistry* Registry() const override { return SettingsStore; }
    // Settings and data files into a folder and back, by a selection mask (MainFSettingsTransfer.cpp);
    // true when every chosen step succeeded.
    bool ExportSettings(const QString& mask, const QString& folder);
    bool ImportSettings(const QString& mask, const QString& folder);
    QString SettingsTransferError() const { return TransferError; }
    // The import and export window, installed by the program block; without it its two actions stay off.
    void SetImpExpWindowRunner(TImpExpWindowRunner runner) { ImpExpWindowRunner = std::move(runner); }
    // Runs it over this window's transfer; 0 when none is installed or one is open already.
    int RunImpExpWindow(QWidget* owner, bool isExport, bool fromOptionsDialog);
    TProgrammOptions* Options() const { return OptionsObject; }
    TDownloadFileList* DownloadList() const override { return List; }
    // Frees the download list (written first) and opens the list file at `path` in its place; with
    // `empty` an empty list is written there first. The views let go of the old records before they go.
    // False, with a message and the previous list opened again, when another process holds that file or
    // the empty list cannot be written (MainFListFile.cpp).
    bool ReplaceDownloadList(const QString& path, bool empty) override;
    bool IsOptionsDialogOpen() const override { return OptionsDialogOpen; }
    TMyNodeList* Nodes() const { return NodeList; }
    TPluginManager* Plugins() const { return PluginManager.get(); }
    TKVInterface* PluginHostObject() const { return PluginHost.get(); }
    TTimeSpeedIndicator* SpeedGraph() const { return SpeedIndicator.get(); }
    // The current skin's pictures and colours; the toolbar takes its pictures through ToolbarPictures.
    TMySkin* Skin() const { return SkinObject.get(); }
    int OwnActionPictureCount() const override;
    // The action shows the skin's pictures `index` and, while checked, `checkedIndex` (-1: as unchecked)
    // on the toolbar and in the menus, or its own where the skin has none.
    void ShowActionPicture(QAction& action, int index, int checkedIndex = -1, bool force = false) override;
    // The skin's picture of the command of that name (null: none), as the main toolbar shows it.
    QIcon SkinCommandPicture(const QString& action) const;
    // The portal pane's tool bar takes the main toolbar's skin.
    void ApplySkinToPortalPane();
    const IToolbarPictures* ToolbarPictures() const;
    // The row above the lists; the toolbar belongs at its left, before the speed graph.
    QWidget* ToolBarPanelWidget() const { return ToolBarPanel; }
    // The banners the progress windows show, read once at start-up.
    TBannerList* Banners() const { return BannerListObject.get(); }
    // The skin's pictures for the graph, the tree, the pop-ups and the toolbar, after a change of skin.
    void ReapplySkin();
    // What the progress windows take from the current skin (their windows live above this one and ask
    // for it when they are made).
    TProgressWindowLook ProgressWindowLook() const;
    // The about-skin window lives in a higher layer: the program block installs how it is shown; without
    // that the menu item opens nothing.
    using TAboutSkinRunner =
        std::function<void(QWidget* owner, const QString& caption, const QString& picture)>;
    void SetAboutSkinRunner(TAboutSkinRunner runner) { AboutSkinRunner = std::move(runner); }
    void OtherSkinsMenuItemClick();
    void AboutSkinMenuItemClick();
    // The skins page of the maker's site on `host`.
    static QString OtherSkinsPage(const QString& host);
    TLanguage* Texts() const { return LanguageTexts; }
    TLogPanel* Log() const override { return LogPanel; }
    // The window's commands, found by their object names.
    TMainActionList* MainActionList() const override { return ActionList; }
    // The download list's selection, by download ID: the selected rows top to bottom, the focused row (0
    // for none), and selecting exactly the rows of the given IDs.
    QList<int> SelectedDownloadIDs() const override;
    int FocusedDownloadID() const override;
    void SelectDownloadIDs(const QList<int>& ids) override;
    TCategoryTree* CategoryTree() const { return TreeView; }
    // Links and notices from other processes; null outside the window's lifetime.
    TLinkIntake* LinkIntake() const override { return Intake.get(); }
    // Link import, the caught-links window and the batch that adds its links.
    TMainFormLinkLists* LinkLists() const { return LinkListActions.get(); }
    TDownloadListModel* ListViewModel() const override { return ListModel; }
    TMainStatusBar* MainStatusBar() const { return StatusPanels; }
    TMainFormStatusBar* StatusBarPanels() const { return StatusBarLogic.get(); }
    // The site explorer, site manager, category folder and file-menu actions.
    TSiteActions* SiteActions() const { return SiteActionList.get(); }
    // The portal pane, its pages about downloads and the search history (MainFPortal.cpp).
    TMainFormPortal* Portal() const { return PortalObject; }
    // The FTP site explorer, made on first use by the factory the program block sets; null without one.
    void SetSiteExplorerFactory(TSiteExplorerFactory factory) { ExplorerFactory = std::move(factory); }
    ISiteExplorerWindow* SiteExplorer() override;
    // The explorer when it was made already; none is made for asking.
    ISiteExplorerWindow* MadeSiteExplorer() const { return Explorer.get(); }
    // Shows the problem-report window (not modally); set by the program block, which owns that window.
    std::function<void()> ShowReportWindow;
    void OpenReportWindow() override
    {
        if (ShowReportWindow)
            ShowReportWindow();
    }
    // Shows the about window modally over the main window; set by the program block.
    std::function<void(QWidget* owner)> RunAboutWindow;
    void OpenAboutWindow() override
    {
        if (RunAboutWindow)
            RunAboutWindow(this);
    }
    bool IsWindowShown() const override;
    QString InterfaceText(int section, int id) const;
    QString Argument(int index) const
    {
        return index < Parameters.Arguments.size() ? Parameters.Arguments[index] : QString();
    }
    QDateTime Now() const override;
    static int IsoWeek(const QDate& date);
    // The tray exists and the desktop has a tray to show it in.
    bool TrayUsable() const;
    // The tray icon and its menu; the icon is null where there is none.
    TMainFormTray* TrayArea() const { return Tray; }
    // The open questions for links that answered with a page; a link handed over meanwhile for the same
    // file name answers the first of them.
    TNotAFileDialogs& NotAFileDialogRegister() { return *NotAFileDialogs; }
    // The title of the last balloon the tray showed.
    QString LastBalloonTitle;
    // ---- appearance (MainFAppearance.cpp) ----
    void SetMainFont(const QString& name, int size);
    void FontDialogActionExecute();
    // The font chosen in the font window: applied, stored, and the status bar written anew.
    void FontDialogApply(const QFont& font);
    // Once per installation the balloon of completed downloads is switched on.
    void EnableTrayCompleteHintOnce();
    // The two bitmap resources of a progress-indicator picture number (0 to 17).
    static QPair<int, int> ProgressIndicatorResources(int pictureID);
    void Color0Click(int tag);
    QMenu* ProgressIndicatorMenu() const { return IndicatorMenu.get(); }
    // Milliseconds since the user's last key or mouse input in the program's windows.
    int GetIdleMilliseconds() const;

    // ---- the download list view ----
    // A click on the column of that key; without a sender (the program's own call) the first sort of a
    // list that adds new downloads at its top runs descending.
    void ListViewColumnClick(int key, bool bySender = true);
    bool AskBeforeSorting();
    void SortByDateAddedActionExecute(bool bySender);
    void UseLVGridLinesActionExecute();
    void SetListColorMode(int mode);
    QString SelectedFinishedFile() const;
    void CheckMD5OfSelection();
    void ListViewDblClick(int downloadID);

    // ---- the media preview of unfinished downloads (MainFPreview.cpp) ----
    // No player that fails on a partly received AVI file is the desktop's choice for AVI files, so AVI
    // downloads may be previewed. None of those players exists here.
    bool AviPlayerMissing = true;
    // For the download of that ID: with `checkOnly`, whether a preview can be played now, `caption` the
    // command's text for audio or video (empty for neither); otherwise writes the preview copy and opens
    // it. False, with an empty caption, for an ID the list does not hold.
    bool PreviewMediaDownload(int downloadID, QString& caption, bool checkOnly) override;
    // Copies what has arrived into the preview folder, under the download's name, and opens the copy.
    void OpenPreviewCopy(TDownloadFileData& record);
    void FindActionExecute();
    void FindNextActionExecute();
    // The next row after the selection (or from the top) whose searched fields hold the find text; -1.
    int FindNextMatch();
    TFindStruct& FindOptions() { return *Find; }
    const TListColors& ListColors() const { return *Colors; }

    // ---- the history view (MainFHistory.cpp) ----
    // The records the history view shows, filled again on every change of node and by every search.
    THistoryRecordList ShownHistory;
    int HistorySortColumn = 0; // column tag + 1, negative for descending, 0 unsorted
    bool HistorySearchShown = false;
    // The category shown before a history or portal node was chosen; closing the history returns to it.
    int LastNormalCategoryID = 1;
    THistoryPeriod GetHistoryPeriod() const;
    // The category new downloads are proposed for: the default one while the history shows.
    int GetShownCategoryId() const { return IsHistoryShown() ? 1 : ShowingCategoryID; }
    // Takes the records of the shown node's period (those holding the text, when one is given) into
    // ShownHistory, sets the panel's caption and answers the count; the rows follow with
    // FillHistoryListView.
    int FillHistoryView(const QString& searchText, bool keepSort) override;
    void FillHistoryListView() override;
    // The download list or the history view, whichever the shown node asks for.
    void SwitchContentLayout();
    // Builds the year and month nodes again, once a month, or when the history asked for it.
    void CheckHistoryRebuild();
    // Asks, then deletes the shown period's records (with `all`, every record); answers the number deleted.
    int ClearHistoryWithConfirmation(bool all);
    void HistorySummaryActionExecute();
    void SFilesSpeedButtonClick();
    // A click on a history column header sorts by it; the same column again reverses the order.
    void HistoryColumnClick(int tag);
    void CloseHistoryBitBtnClick();
    // After the options were applied: the history nodes, the tree and the shown records again.
    void ReloadCategoryView();
    // The tree chose another node: the right side follows it.
    void CategoryNodeChanged(int previousID) override;
    // A right click on the shown history node while search results show: its records again.
    void HistoryNodeRightClicked(int id) override;
    THistoryPanel* HistoryPanel() const { return HistoryBar; }
    QTableView* HistoryListView() const override { return HistoryView; }
    // The find over the history rows: the next row after the selection whose file name, URL, path or
    // description (as the find options choose) holds the find text; -1 when none.
    int FindNextHistoryMatch() const;
    void SelectHistoryRow(int row);
    // The records of the selected history rows, top to bottom.
    QList<const THistoryFileData*> SelectedHistoryRecords() const override;
    // The records of every history row, top to bottom.
    QList<const THistoryFileData*> ShownHistoryRecords() const override;
    void AddToShownHistory(const QString& path, const QString& url, const QString& comment, qint64 size,
                           double addDate) override;

    // ---- housekeeping (MainFHousekeeping.cpp) ----
    // Runs the options dialog for one modal call on a page (-1: the page used last). The dialog lives in
    // a higher layer: the program block installs how it is run; without that nothing opens.
    using TOptionsDialogRunner = std::function<int(QWidget* owner, TProgrammOptions& options, int page)>;
    void SetOptionsDialogRunner(TOptionsDialogRunner runner) { OptionsDialogRunner = std::move(runner); }
    // True when a plug-in replaces the scheduler.
    bool ShowOptionsDialog(QWidget* owner, int page);
    // The desktop session ends: the list, the settings, the column layouts, the window placement and the
    // category tree are written now, while the program still runs (the session may yet be cancelled).
    void EndSession();
    // SIGTERM, SIGINT, SIGHUP and the session manager's request to save reach EndSession; the signals
    // then end the program as the exit command does. Once per process.
    void InstallSessionEndHandlers();
    QString GetListFileFromCommandLine() const;
    // Keeps the layout after the window, the track bar or the log panel changed size.
    void FormResize();
    // The paused, failed and queued downloads the drop basket lists: 10 of them while at most five run
    // at once, else 20; false without a list or with none.
    bool GetQueueSnapshot(struct TPausedErrorQueueFileInfoArray& snapshot) const;
    // How long a hint stays: 70 ms a character and 2 s more.
    static int HintDisplayTime(const QString& hint);
    // The hint a widget shows now.
    QString HintOf(QWidget* widget) const;
    bool ApplicationEventsShowHint(QWidget* widget, class QHelpEvent* event);

    // ---- work of later parts of the main window, reached from start-up and the timer ----
    void FillDownloadListViewNow() override;
    virtual void CheckScheduledStart();
    virtual void CheckScheduledStop();
    virtual void CheckCategoryUpdates(int trigger);
    virtual void SendStatisticsStep();
    virtual void StepLogView(int lines);
    virtual void ParseUrlListText(const QString& text);
    virtual bool IsConnectionReady() const;
    virtual bool NetworkActivityOf(const QString& programs, QString& activeProgram);
    void StartAllAction() override;

    // ---- the portal report, the news and the FLV player page (MainFPortalReport.cpp) ----
    bool IsIgnoredForPortalReport(const QString& host) const override;
    void QueueDownloadReport(int downloadID) override;
    // Null before start-up and after shutdown.
    TPortalReport* PortalReport() const { return Reporter.get(); }
    // Starts the internal download of the news after the newest item seen; `silent` is kept in
    // SilentCheck.
    void FetchNews(bool silent);
    void ProcessDownloadedNews();
    void EvaluateNews(TDownloadFileData& record) override;
    // The unread count: stored, shown by the news node, and the tree's captions refreshed.
    void SetNewsCount(int count);
    TDownloadFileData* NewsDownload() const { return NewsRecord.get(); }
    int UnreadNewsCount = 0;
    QString NewsHintText;
    int UnreadNews() const override { return UnreadNewsCount; }
    QString NewsHint() const override { return NewsHintText; }
    int NewsFetchAttempts = 0;
    bool SilentCheck = false;
    // Plays a video in the player page; false when the page could not be made.
    bool PlayFlvFile(const QString& path, const QString& sourceURL);
    bool ShowFlvPage(const QString& path, const QString& title, int height, int width);
    // A finished file: a video is played in the player page, anything else (or a video the page cannot
    // take) is opened with the desktop's program for it.
    void OpenDownloadedFile(const QString& path, const QString& sourceURL) override;
    // The two captions of the buttons that open a finished file, by its kind.
    void GetOpenActionCaptions(const QString& path, QString& caption, QString& secondCaption) const;
    // Another program opens ".flv" files: the built-in player page is not offered them.
    bool FlvOwnedByOtherPlayer = false;
    // Asks the desktop which program opens ".flv" files and, when none does, makes this program open them
    // (with "-playflv"); the answer sets FlvOwnedByOtherPlayer once it arrives. A portable program leaves
    // the desktop alone: the check stays null.
    void CheckFlvFileType();
    std::unique_ptr<TFileTypeOwnerCheck> FlvTypeCheck;

    // ---- language and skin menus ----
    // Re-reads the texts of the main window and of every open window after a language change.
    void ApplyLanguageEverywhere();
    void LanguageMenuItemClick(QAction* item);
    void SkinMenuItemClick(QAction* item);
    void UpdateSkinsMenu();
    void UpdateLanguageMenu();
    // The names of the skin files in the skins folder, sorted without regard to case.
    void ListSkins(QStringList& names) const;
    QString SkinFileName; // empty: the built-in pictures
    // The Close command of the window's system menu: minimize to the tray or exit with its key. The
    // desktop here gives no access to that menu, so the caption is kept for whoever shows one.
    void SetSystemMenuCloseCaption();
    QString SystemMenuCloseCaption;
    // The menu shortcuts of the seven hot-key commands from the hot-key settings.
    void ApplyHotKeys();
    // The names of a folder's entries, without "." and "..", sorted without regard to case. As the
    // desktop's attribute masks have it, files always come; 0x10 adds folders, 0x02 hidden entries.
    static void ListFolderEntries(const QString& folder, int attributeMask, QStringList& names);
    void StopAllAction() override;

    // ---- scheduler, dial-up and after-done actions (MainFScheduler.cpp, MainFDialUp.cpp,
    // MainFAfterDone.cpp) ----
    bool StartArmed = true;
    bool StopArmed = true;
    bool StartedBySchedule = false;
    QString SchedulerPluginTitle; // a plug-in that replaces the scheduler: its title and version
    // ---- plug-ins (MainFPlugins.cpp) ----
    // Whether the setting ShedulerReplacedByPlugin is "Yes" and the scheduler plug-in is loaded and
    // enabled; then SchedulerPluginTitle names it and, when asked, its settings open.
    bool IsSchedulerReplacedByPlugin(bool showSettings) override;
    // Rebuilds the plug-ins menu: the options entry, a separator, then every enabled plug-in.
    void ListPluginsInMenu();
    QMenu* PluginsMenu() const { return PluginsPopupMenu; }
    // An item of the plug-ins menu: -1 the options entry, else the plug-in of that index.
    void PluginMenuItemClick(int tag);
    // The plug-ins button pops the plug-ins menu up under itself; its right button and the main menu's
    // entry open the options dialog's plug-ins page.
    void PluginsActionExecute();
    void PluginsToolButtonMouseUp();
    void ResetScheduler();
    void StartScheduledDownloads();
    void StopScheduledDownloads();
    QString ShedulerActionHint() override;
    void AllDownloadsFinished();
    // The once-option rule: with `once` on, it and its action setting go off and the settings are saved.
    bool ClearOnceOptionInt(bool& once, int& option);
    // Asks whether an after-done choice holds once or always; Cancel clears `checked`.
    void ConfirmAfterDoneAction(const QString& question, bool& checked, bool& once) override;
    TMyRas* DialUp() const override { return DialUpSupport.get(); }
    TDialUpForm* DialUpWindow() const override { return DialUpForm; }
    // The dial-up window, made on first use; null without dial-up support.
    TDialUpForm* DialUpWindowForDialing() override;
    bool InitDialUp() override;
    void Dial() override;
    void DialUpFailed();
    void DialUpConnected();
    TSchedulerActions* SchedulerActions() const { return AfterDoneActions.get(); }
    // Holds off the system's idle sleep for a while; asked every minute while downloads run.
    void KeepSystemAwake();

    // ---- the main toolbar (MainFToolBar.cpp) ----
    void CreateToolButtons();
    // Rebuilds the toolbar from "ToolButtons", upgrading an older layout first.
    void RestoreToolBarLayout();
    void ApplyToolButtonCaptions();
    void UpdateToolBarPictures();
    void ToolBarAdjustActionExecute();
    TToolBarAdjustTarget MainToolBarAdjustTarget();
    QToolBar* MainToolBar() const { return ToolBar; }
    // The first button bound to the action; null when the toolbar has none.
    QToolButton* ToolButtonOf(const QString& actionName) const;
    // The catalogue IDs of the toolbar's buttons from left to right, -1 for a separator.
    QList<int> ToolBarTags() const;
    TToolBarAdjustForm* ToolBarAdjustWindow() const { return ToolBarAdjustForm; }

    // ---- speed modes and the toolbar bands (MainFSpeedModes.cpp) ----
    // The mode actions: 0 unlimited, 1 average, 2 slow, 3 automatic, 4 manual.
    void SetSpeedMode(int mode);
    void SpeedModeToolButtonMouseUp(Qt::MouseButton button);
    void SpeedModeActionExecute();
    void SpeedModeActionUpdate(QAction& action);
    QString SpeedModeActionHint() const;
    void SetSpeedTrackBarVisible(bool show);
    void SpeedTrackBarChange(int position);
    QMenu* SpeedModeMenu() const { return SpeedModePopupMenu; }
    void NotifyBandsSettingsChanged();
    // One speed sample to every band of "IEBarHandle"; speed 0 with scale 666 is the closing notice.
    void SendSpeedToBands(int speed, int scale);
    void ReplaySpeedGraph(TWindowHandle target);

    // ---- the settings dialog's needs of the window (MainFOptionsHost.cpp) ----
    void ShowOptionsDialog(int page) override { ShowOptionsDialog(this, page); }
    void ShowHelpTopic(const QString& topic) override;
    int LastOptionsPage = 0;

    // ---- IMainWindowServices ----
    bool IsPresent() const override { return true; }
    // The one message box of the program, also the engine's (IEngineMainWindowServices).
    int ShowMessageDialog(const TMessageDialog& message) override;
    void BroadcastSettingsChanged() override;
    // The desktop session starts the program, hidden, at login.
    void SetRunAtLogon(bool on) override;
    bool IsHistoryShown() const override { return ShowingCategoryID > 99999; }
    bool IsPortalShown() const override { return ShowingCategoryID >= 70000 && ShowingCategoryID <= 99999; }
    bool IsUserActive() const override { return UserActive; }
    QList<TViewColumn> ListViewColumns() const override;
    QList<int> LogViewColumnWidths() const override { return {}; }
    void RefreshLogTabs() override;
    bool RegisterHotKey(int id, int modifiers, int virtualKey) override;
    void UnregisterHotKey(int id) override;
    QString ProgramFolder() const override { return FolderPaths.Program; }
    QString DataFolder() const override { return FolderPaths.Data; }
    QString TempFolder() const override { return FolderPaths.Temp; }

    // ---- IEngineMainWindowServices ----
    bool Exists() const override { return true; }
    bool IsStartingUp() const override { return StartupMark == 100; }
    QString FirstCommandLineParameter() const override { return Argument(0); }
    int TimerSeconds() const override { return TimerTag; }
    void FillDownloadListView() override;
    void SortListViewByDateAdded() override;
    void UpdateDownloadListItem(int downloadID) override;
    void SelectDownloadListItem(int downloadID) override;
    void RepaintSectionsIfSelected(const TDownloadFileData& record) override;
    void RequestListRefresh() override { RefillListView = true; }
    void RequestQueueRun() override { RunQueue = true; }
    void RequestFreeClosedSockets() override { ++ParkedSocketCount; }
    // The ZIP-contents window for the download once the event loop is free; its choice is applied then.
    void RequestZipContents(int downloadID) override;
    // Shows the ZIP-contents window for the download's remote directory: 1 or 10 when entries are to be
    // downloaded, 2 when there is no directory or the user cancelled.
    int ShowZipContents(TDownloadFileData& record) override;
    void RunPendingUpdateCheck() override;
    void HideUpdateWindowIfVisible() override;
    void QueueSound(int kind) override;
    void ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int seconds) override;
    void ShowBalloonHint(int downloadID, int kind, const QString& message) override;
    void BroadcastPluginEvent(const QString& event, const QString& parameters) override;
    void AllDownloadsDone() override;
    bool DialForConnection() override;
    void SetTotalSpeedFigure(int bytesPerSecond) override { CurrentTotalSpeed = bytesPerSecond; }
    void ResetSpeedFigures() override { CurrentTotalSpeed = 0; }
    void ProcessPendingMessages() override;
    QString BrowseForFolder(const QString& start, const QString& title) override;
    QRect MainWindowRect() const override { return frameGeometry(); }
    QRect ScreenRect() const override;
    // The properties window, modal (MainFEngineServices.cpp).
    int ShowPropertiesDialog(TDownloadFileData& record, const QString& proposedName) override;
    // The properties window of the download, not modal: the list's command and the progress window's
    // button; the window finds the download again by its ID when it is applied.
    void ShowPropertiesWindow(TDownloadFileData& record) override;
    // The properties window of the download of that ID, modal (the drop basket's and the plug-ins' road);
    // false when the list does not hold it.
    bool ShowDownloadProperties(int downloadID);
    bool IsNewVersionSetupURL(const QString& url) const override;
    std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record) override;
    std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() override;
    std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) override;
    // The progress window shown or activated last, while it is visible.
    std::optional<QRect> FrontProgressWindowRect() const override;
    bool IsLogTabVisible() const override;
    TDownloadFileData* UpdateWindowDownload() override;

    // ---- ICompletionServices ----
    void RunAntivirusCheck(const QString& path) override { CheckFileWithAntivirus(path); }
    int AskWithDontAsk(const TMessageDialog& message) override { return ShowMessageDialog(message); }
    void ShowCompletionPopup(TDownloadFileData& record) override;
    void EvaluateUpdateCheck(TDownloadFileData& record) override;
    void RememberLastCompleted(int downloadID) override { LastCompletedID = downloadID; }
    QString AskSaveFileName(const QString& proposal, const QString& filter,
                            const QString& defaultExtension) override;
    void RecycleDownload(int downloadID) override;
    // The download that completed last (0: none yet), the one the tray balloon of a completion names.
    int LastCompletedID = 0;

    // ---- IBaloonHintActions ----
    // Shows the main window with the download's row selected, showing all downloads when the category
    // shown does not hold it.
    void ShowDownloadInList(int downloadID) override;
    // The notification pop-up; null outside the window's lifetime.
    TMyBaloonHint* BaloonHint() const { return Balloons.get(); }
    bool IsRunningScheduledStart() const override { return StartedBySchedule; }
    void SearchOnPortal(int downloadID) override;

    // ---- IHTTPEngineServices ----
    int ShowNotAFileDialog(const QString& title, QString& link, const QString& text, int seconds) override
    {
        return ShowNotAFileDialogBox(text, link, seconds, title);
    }
    void ShowMessageDialogWithDontAsk(int kind, const QString& caption, const QString& text,
                                      const QString& checkText, int seconds) override;
    void ShowLoginDialog(TDownloadFileData& record) override;

    // ---- IFTPFolderServices ----
    QString TempFolder() override { return FolderPaths.Temp; }
    void ParseUrlList(const QString& fileName, const QString& pageFolder) override;
    int AskFolderDownload(const QString& url, bool& dontAsk) override;
    void AddLinkedDownloads(TDownloadFileData* record, const QStringList& urls, bool allFromFolder) override;
    void DeleteOwnDownload(TDownloadFileData* record) override;
    QString GetPageFolder(TDownloadFileData* record) override;

    // The window's handle as published in ApplicationHandle.
    virtual QString WindowHandleText();
    bool SoundPending(int kind) const;
    TEventSounds* EventSounds() const { return Sounds.get(); }
    TQueueActions* QueueCommands() const { return QueueActions.get(); }
    TAutomationActions* AutomationCommands() const { return AutomationActions.get(); }

    // ---- the log panel's command (MainFLogAction.cpp) ----
    // Shows or hides the log panel as the command's check mark says; the user's toggle is stored.
    void UseLogActionExecute(bool byUser);
    bool LogPanelWanted() const;
    // A download's log was asked for: a hidden panel is switched on, as the program (nothing is stored).
    void RevealLogPanel();
    // ---- the antivirus, browser-integration and forum commands (MainFToolActions.cpp) ----
    static QString ForumPage();
    // ---- the tray balloon's click (MainFPopups.cpp) ----
    void TrayBalloonClick();

signals:
    // The window closed for good: the program ends.
    void ProgramExit();
    // A new skin was applied: whoever shows its pictures (the toolbar) takes them again.
    void SkinApplied();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString ListRefusal;
    bool StartingUp = true;
    bool AnswerQuestionsByDefault = false;
    // Start-up steps, in their order.
    void BuildWidgets();
    void CreateBaloonHint();
    void ApplyStartupSkin();
    void CreateBannerList();
    void CreateSpeedGraph();
    TSpeedGraphLook SpeedGraphLook() const;
    QList<QIcon> MessageKindIcons() const;
    static QList<QIcon> SkinIcons(const TImageList& list);
    void ApplySkinToActions();
    void ApplySkinToToolBar();
    void ApplySkinToSpeedModes();
    void ApplySkinToMenus();
    bool ToolCaptionsShown() const;
    void SetToolButtonCaptions();
    // The skin's picture `index` of the action strips (`checkedIndex` while the action is checked); null
    // without a skin that has it.
    QIcon SkinActionPicture(int index, int checkedIndex = -1) const;
    int SkinActionCount() const;
    void BuildViewMenus();
    void ApplyViewMenuTexts();
    void ApplyLanguageTexts();
    void LoadDownloadListFile();
    // Opens the list file as the download list; the reason when it was refused (then no list is left).
    QString OpenReplacementList(const QString& path, bool empty);
    // The command line's link, part file, link file or page, handed over once the window runs.
    void HandOverCommandLine();
    void OpenListFile(const QString& path);
    void StartPlugins();
    void RegisterPluginActions();
    void HookRightButton(QToolButton* button, std::function<void()> onRelease);
    void RestoreGeometry();
    void ReadStartupValues();
    void ApplyCommandLine();
    void FinishStartUp();
    // Shutdown steps.
    void StoreGeometry(bool clearHandle = true);
    void CountUpdateCheck();
    void RegisterUpdateActions();
    // A progress window that is shown or activated becomes the one in front.
    void NoteProgressWindowInFront(QObject* watched);
    QPointer<QWidget> FrontProgressWindow;

    // Timer steps.
    void ShowPowerPrompts();
    void CarryOutRequests();
    void DetectUserActivity();
    void RunPeriodicJobs();
    void RaisePluginTimerEvents();
    void FirstTick();
    // The first run of this version: the values to write join `values`; answers the browsers to tell
    // of a plug-in installed again.
    QStringList FirstRunOfVersion(QList<QPair<QString, QString>>& values);
    // The browser plug-ins after an update (MainFBrowserPlugins.cpp): the copies the browsers hold are
    // refreshed, and a plug-in whose files changed size is installed again, silently, its new size
    // joining `values`. Answers the browsers whose windows are open, to be told by the notice.
    void RefreshPluginCopies();
    void RefreshPluginCopy(const QString& path);
    QStringList ReinstallChangedPlugins(QList<QPair<QString, QString>>& values);
    void TellPluginsReinstalled(const QStringList& browsers);
    void RunCategoryTriggers();
    void AskStartWhenOnline();
    void AskStartAtTime();
    void RunCountdownAction(int action);
    bool ClearOnceOption(bool& once, bool& option);
    // Saves the list, the settings and the category tree, and only then asks for the power action.
    void CarryOutPowerAction(TPowerAction action);
    void HangUpDialUp();

    TMainFormParameters Parameters;
    TMainFolders FolderPaths;
    int StartupMark = 0;
    bool Destroyed = false;
    bool ExitCommand = false; // the exit command closes; the close box may only hide
    bool CategoriesImported = false;
    // An import replaced the stored settings: the program ends without writing its own back over them.
    bool SettingsImported = false;
    qint64 LastInputMs = 0;

    // The owner of the services below; they are its, the window only uses them.
    IProgramServices& Program;
    T3RKRegistry* SettingsStore = nullptr;
    QString TransferError;
    QRecursiveMutex* GlobalLock = nullptr;
    TProgrammOptions* OptionsObject = nullptr;
    THistoryInterface* History = nullptr;
    TMyNodeList* NodeList = nullptr;
    TDownloadFileList* List = nullptr;
    std::unique_ptr<TTimeSpeedIndicator> SpeedIndicator;
    std::unique_ptr<TMySkin> SkinObject;
    std::unique_ptr<TNetworkActivity> NetworkCheck;
    std::unique_ptr<TBannerList> BannerListObject;
    TIndicatorPaintBox* IndicatorPaintBox = nullptr;
    QWidget* ToolBarPanel = nullptr;
    TSitePasswordList* Sites = nullptr;
    TRefererList* Referers = nullptr;
    TLanguage* LanguageTexts = nullptr;
    std::unique_ptr<TKVInterface> PluginHost;
    std::unique_ptr<TPluginManager> PluginManager;
    QMenu* PluginsPopupMenu = nullptr;
    std::unique_ptr<ILinkIntakeHost> LinkHost;
    std::unique_ptr<TLinkIntake> Intake;
    std::unique_ptr<TMainFormLinkLists> LinkListActions;
    std::unique_ptr<TGlobalHotKeys> HotKeys;
    std::unique_ptr<TNamedMutex> AddNewUrlMutex;
    std::unique_ptr<TMessageForm> TimerMessageForm;
    std::unique_ptr<TMyBaloonHint> Balloons;
    QMenu* SkinsMenu = nullptr;
    QMenu* LanguageMenu = nullptr;
    std::unique_ptr<TDownloadActions> DownloadActions;
    TSiteExplorerFactory ExplorerFactory;
    std::unique_ptr<ISiteExplorerMainWindow> ExplorerHost;
    std::unique_ptr<ISiteExplorerWindow> Explorer;
    std::unique_ptr<TMyRas> DialUpSupport;
    TDialUpForm* DialUpForm = nullptr;
    std::unique_ptr<TSchedulerActions> AfterDoneActions;
    std::unique_ptr<TFileActions> FileActions;
    std::unique_ptr<TQueueActions> QueueActions;
    std::unique_ptr<TAutomationActions> AutomationActions;
    std::unique_ptr<TEventSounds> Sounds;
    std::unique_ptr<TZipPreviewActions> ZipPreview;
    std::unique_ptr<TSiteActions> SiteActionList;
    TMainFormPortal* PortalObject = nullptr; // a child of the window
    std::unique_ptr<TNotAFileDialogs> NotAFileDialogs;
    std::unique_ptr<TPortalReport> Reporter;
    std::unique_ptr<TDownloadFileData> NewsRecord;
    // The news check of the main timer: within the news period, at most five attempts in a row.
    void CheckNews();
    // The report queue and sender, the ignore lists and the news count of the last run.
    void CreatePortalServices();

    THistoryPanel* HistoryBar = nullptr;
    QTableView* HistoryView = nullptr;
    THistoryListModel* HistoryModel = nullptr;
    QStackedWidget* ListPages = nullptr;
    TOptionsDialogRunner OptionsDialogRunner;
    TAboutSkinRunner AboutSkinRunner;
    QAction* OtherSkinsMenuItem = nullptr;
    QAction* AboutSkinMenuItem = nullptr;
    QObject* ToolBarSkinPainter = nullptr;
    TSkinnedMenus* SkinnedMenus = nullptr;
    TImpExpWindowRunner ImpExpWindowRunner;
    bool ImpExpWindowOpen = false;
    void RegisterSettingsTransferActions();
    bool OptionsDialogOpen = false;
    void BuildHistoryView(QWidget* parent);
    void BuildHistoryColumnsMenu();
    void RegisterHistoryActions();
    void RegisterHousekeepingActions();
    void ApplyHistoryTexts();
    void SetupHistoryColumns();
    void SaveShownColumns();
    void ShowHistoryOfNode();
    void RegisterSpeedModeActions();
    void AddSpeedModeMenu();
    void RegisterToolBarActions();
    void ApplyToolBarMenuTexts();
    QString BandList() const;
    QAction* ToolButtonAction(const MainToolBar::TTBButton& entry);
    void AddToolButton(const MainToolBar::TTBButton& entry);
    QToolBar* ToolBar = nullptr;
    QObject* ToolBarItems = nullptr; // owns the separators and stand-ins of the current layout
    QMenu* ToolbarPopupMenu = nullptr;
    QMenu* SpeedModePopupMenu = nullptr;
    QMenu* SpeedModeMenuItem = nullptr;
    QSlider* SpeedTrackBar = nullptr;
    TToolBarAdjustForm* ToolBarAdjustForm = nullptr;
    QTimer* Timer = nullptr;
    TMainFormTray* Tray = nullptr;
    TCategoryTree* TreeView = nullptr;
    TDownloadListView* ListView = nullptr;
    TDownloadListModel* ListModel = nullptr;
    TLogPanel* LogPanel = nullptr;
    TMainStatusBar* StatusPanels = nullptr;
    std::unique_ptr<TMainFormStatusBar> StatusBarLogic;
    TMainActionList* ActionList = nullptr;
    void BuildActions();
    void BuildAppearanceActions();
    // Opened from the progress windows, none of them its parent.
    std::unique_ptr<QMenu> IndicatorMenu;
    void SetupDownloadListView();
    void RegisterListViewActions();
    void ApplyListViewTexts();
    void RegisterViewActions();
    void ApplyViewActionTexts();
    QMenu* AdjustListViewMenu = nullptr;
    QMenu* ColorModeMenu = nullptr;
    int SortByDateAddedTag = 0;
    TCategoryFilter ShownCategoryFilter() const;
    void StartSelectedNow();
    std::unique_ptr<TListColors> Colors;
    std::unique_ptr<TFindStruct> Find;
    QList<int> ActionSelection() const;
    void ReselectForActions(const QList<int>& ids);

    // The commands, menus and keys of the window as a user meets it, made after the others.
    void RegisterLogActions();
    void RestoreLogPanel();
    void ScaleDefaultColumns();
    void RegisterToolActions();
    void RegisterWindowKeys();
    void BrwIntActionExecute();
    void BuildViewColumnsMenu();
};
