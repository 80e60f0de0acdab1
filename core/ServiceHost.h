#pragma once

// The one place where the services of the windows and the desktop are wired in. The program fills a
// TServiceHost at start-up and installs it with a TServiceScope for its whole run; a test installs its
// fakes the same way, so no pointer outlives the scope that set it. An empty field means the service's
// no-window default: every accessor below answers that default, never null (ProxyList() and
// DownloadEngineFactory() answer null: "no list", "the built-in engines").
//
// The program's data is wired here too: the settings object (ProgrammOptions()), the language, the
// history (HistoryInterface()), the category tree (MyNodeList()), the site manager (SitePasswordList()),
// the download list (DownloadFileList(), which also owns the speed limiter), the process-wide file lock
// (GlobalFileLock()) and the add-download windows (AddDownloadWindows()). The application object (app/)
// owns them and installs them with the windows in one scope; an empty field reads as "none".
//
// Index of the interfaces the windows implement, by provider:
//   Main window
//     IMainWindowServices        core/MainWindowServices.h               message box, folders, views,
//                                                                        hot keys
//     IEngineMainWindowServices  engine/list/EngineMainWindowServices.h  list rows, deferred requests,
//                                                                        sounds, balloons, plug-in events;
//                                                                        creates:
//       IDownloadProgressWindow, IDownloadCompleteDialog, ILoginDialog (same header)
//     ICompletionServices        engine/list/CompleteDownload.h          shown history, save dialog, pop-ups
//     IHTTPEngineServices        engine/http/DownloadHTTPFile.h          not-a-file question, login dialog
//     IFTPFolderServices         engine/ftp/DownloadFTPFile.h            folder download question, linked
//                                                                        downloads
//     IKeyboardState             core/URL.h                              keys held while a link is caught
//   Download dialogs
//     IDownloadDialogServices    core/DownloadDialogServices.h
//     IDownloadWindows           engine/list/DownloadWindows.h           progress, completion, login,
//                                                                        certificate
//   Settings and management dialogs
//     IManagementDialogServices  core/ManagementDialogServices.h         the options dialog's site list
//     IProxyList                 engine/list/StartDownload.h             the proxy list by ID
//     IConnectionTypeChooser     core/ConnectionTypes.h                  runs the connection-type window
//   Desktop and browser
//     IShellLauncher             platform/Shell.h                        opens documents, starts programs
//     IBrowserValues             core/URL.h                              browser hook values
//     IShellWindows              engine/pages/ExtFuncIE.h                open browser windows
//   Engines
//     IDownloadEngineFactory     engine/sections/DownloadEngine.h        tests replace the engines

class IMainWindowServices;
class IEngineMainWindowServices;
class ICompletionServices;
class IHTTPEngineServices;
class IFTPFolderServices;
class IKeyboardState;
class IDownloadDialogServices;
class IDownloadWindows;
class IManagementDialogServices;
class IProxyList;
class IConnectionTypeChooser;
class IShellLauncher;
class IBrowserValues;
class IShellWindows;
class IDownloadEngineFactory;
class QRecursiveMutex;
class TProgrammOptions;
class TLanguage;
class THistoryInterface;
class TMyNodeList;
class TSitePasswordList;
class TDownloadFileList;
class IAddDownloadWindows;

struct TServiceHost {
    // Main window.
    IMainWindowServices* MainWindow = nullptr;
    IEngineMainWindowServices* EngineMainWindow = nullptr;
    ICompletionServices* Completion = nullptr;
    IHTTPEngineServices* HTTPEngine = nullptr;
    IFTPFolderServices* FTPFolder = nullptr;
    IKeyboardState* Keyboard = nullptr;
    // Download dialogs.
    IDownloadDialogServices* DownloadDialogs = nullptr;
    IDownloadWindows* DownloadWindows = nullptr;
    // Settings and management dialogs.
    IManagementDialogServices* ManagementDialogs = nullptr;
    IProxyList* Proxies = nullptr;
    IConnectionTypeChooser* ConnectionTypeChooser = nullptr;
    // Desktop and browser.
    IShellLauncher* ShellLauncher = nullptr;
    IBrowserValues* BrowserValues = nullptr;
    IShellWindows* ShellWindows = nullptr;
    // Engines.
    IDownloadEngineFactory* EngineFactory = nullptr;
    // The program's data.
    TProgrammOptions* Options = nullptr;
    TLanguage* Language = nullptr;
    THistoryInterface* History = nullptr;
    TMyNodeList* Categories = nullptr;
    TSitePasswordList* Sites = nullptr;
    TDownloadFileList* DownloadList = nullptr;
    QRecursiveMutex* FileLock = nullptr;
    IAddDownloadWindows* AddDownloadWindows = nullptr;
};

// The services installed now: the base fields (below), overlaid by every scope from the first to the last.
const TServiceHost& ServiceHost();

// Installs the non-empty fields of a host over the current ones for its lifetime and takes them off
// again when it ends. Scopes nest and must end in the reverse order of their start (checked).
class TServiceScope {
public:
    explicit TServiceScope(const TServiceHost& host);
    ~TServiceScope();
    TServiceScope(const TServiceScope&) = delete;
    TServiceScope& operator=(const TServiceScope&) = delete;

    // The owner's set of services changed (one built or freed): this scope now installs `host`, at its
    // place among the scopes.
    void Update(const TServiceHost& host);

private:
    TServiceHost Own;
    int Depth = 0;
};

// The base fields, under every scope, for a test that runs on one instance of a data service throughout
// and for the add-download windows, which install themselves for their lifetime; null clears the field.
// The program's own services are installed by the application object's scope.
void SetProgrammOptions(TProgrammOptions* options);
void SetLanguage(TLanguage* language);
void SetHistoryInterface(THistoryInterface* history);
void SetMyNodeList(TMyNodeList* list);
void SetSitePasswordList(TSitePasswordList* list);
void SetDownloadFileList(TDownloadFileList* list);
void SetGlobalFileLock(QRecursiveMutex* lock);
void SetAddDownloadWindows(IAddDownloadWindows* windows);
