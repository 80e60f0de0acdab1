#pragma once

#include "core/ColumnLayouts.h"
#include "core/ConnectionTypes.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <array>
#include <memory>
#include <vector>

// Every user setting of the main program in typed fields, with its factory default, read from the
// settings store at start-up and written back whenever something changed. The main window owns the one
// instance and publishes it through ProgrammOptions(); tests make their own.
class TProgrammOptions {
public:
    static constexpr int UnlimitedSpeed = 2147483647;

    TProgrammOptions();
    ~TProgrammOptions();
    TProgrammOptions(const TProgrammOptions&) = delete;
    TProgrammOptions& operator=(const TProgrammOptions&) = delete;

    // Every setting to its factory default; `keep` (a manual reset) takes the language, the plug-in
    // folders of the other browsers and the list layouts from the store instead.
    void SetDefaults(bool keep);
    // Reads every setting; a first start, a requested reset or any failed read ends in the factory
    // defaults, written back at once. Never fails outward.
    void LoadOptions();
    // Writes every setting in one store write. `keepViews`: the column widths are not taken from the
    // list views first. Never fails outward; answers whether the store took the values.
    bool SaveOptions(bool keepViews = false);
    // SaveOptions on the file-write queue, for saves the event loop makes while downloads may run.
    void SaveOptionsLater();

    // Bytes per second and the number of sections the current speed mode allows.
    int CurrentSpeedLimit() const;
    int CurrentMaxSections(bool plain = false) const;
    QString GetCallBackNumber() const;

    // Connection types (ConnectionTypes.cpp).
    void LoadConnectionTypes();
    // False when the chosen type is not in the list (the parameters are left as they are then).
    bool ApplyConnectionType();
    void UpdateConnectionSpeed();
    // Shows the first-run window; answers its modal result (0 without a main window).
    int ChooseConnectionType();
    // The chosen connection type, or null when the list does not hold it.
    const TConnectionType* ChosenConnectionType() const;

    // Column layouts (ColumnLayouts.cpp). skipStore: only the built-in layout.
    void LoadListColumns(bool skipStore = false);
    void LoadHistoryColumns(bool skipStore = false);
    void LoadLogColumns(bool skipStore = false);
    void LoadFTPExplorerColumns(bool skipStore = false);
    void SaveListColumns(bool noWrite, bool noRead);
    void SaveHistoryColumns(bool noWrite, bool noRead);
    void SaveLogColumns(bool noWrite, bool noRead);
    void SaveFTPExplorerColumns(const QList<TViewColumn>& listView, bool noWrite, bool noRead);

    // Hot keys (HotKeys.cpp): ids 1 to 7 with the main window; refusals are ignored.
    void RegisterHotKeys();
    void UnregisterHotKeys();
    static int HotKeyModifiers(const QString& text);
    static int HotKeyVirtualKey(const QString& text);
    static QString HotKeyText(const QString& text, bool useNoneText);

    std::unique_ptr<T3RKRegistry> Registry;
    std::array<QString, 9> UserAgents;
    std::vector<TConnectionType> ConnectionTypes;
    int ConnectionSpeed = 7000;
    QString UserAgent;
    QString DefaultDownloadExtensions;
    QString DefaultIgnoreURLFromSites;
    bool IsToolbarInstalled = false;

    std::array<bool, 11> ListColumnVisible{};
    std::array<int, 11> ListColumnWidth{};
    std::array<bool, 7> HistoryColumnVisible{};
    std::array<int, 7> HistoryColumnWidth{};
    std::array<int, 3> LogColumnWidth{};
    std::array<bool, 5> FTPExplorerColumnVisible{};
    std::array<int, 5> FTPExplorerColumnWidth{};

    // Start, tray and windows.
    QString Language;
    bool UseAutoShowHideForFloatingWindow = false;
    bool LaunchOnStartup = false;
    bool StartMinimizedToTray = false;
    bool ShowTrayIcon = false;
    bool ShowTrayIconAnimation = false;
    bool UseMinimizeToTrayOnClose = false;
    bool UseSiteManagerContextMenu = false;
    int LVColorMode = 0;
    bool UseToolButtonCaption = false;
    bool UseFTPExplorerToolButtonCaption = false;
    bool ShowDownloadsFromSubNodes = false;
    bool NeedQueryOnSort = false;
    int PFIndicatorResID = 0;
    QChar ForceStartDownloadLetter;
    // Interface behaviour.
    bool IShowAddDialog = false;
    bool IAddItemToBegin = false;
    bool IShowProgressWindowOnBegin = false;
    bool IAskWhenDelete = false;
    bool IAskWhenForceFolder = false;
    bool IShowInfoWhenError = false;
    bool ISortByDateWhenAppStart = false;
    bool IAutomaticallyDeleteDownloaded = false;
    bool IUseUnreadReadMark = false;
    bool IReadType = false;
    bool IUseByteSizes = false;
    bool UseSetLastCategoryFolderAsDefault = false;
    // Balloons.
    bool BaloonTrayDownloadComplete = false;
    bool BaloonTrayDownloadError = false;
    bool BaloonTrayAllDownloadComplete = false;
    bool BaloonTrayLastNews = false;
    // Link capture and browsers.
    bool URLClipboardMonitoring = false;
    bool IEInt = false;
    bool AdvancedIEInt = false;
    bool OpenCanceledURLsInBrowser = false;
    bool UseAltCtrlKeys = false;
    QString DownloadExtensions;
    QString IgnoreURLFromSites;
    bool UseGetImgSrcForTextHtmlFiles = false;
    bool UseAskGetImgSrcForTextHtmlFiles = false;
    // Reporting sends the link of every finished download to the portal: a new installation asks for
    // none until the user turns it on; a stored value is kept.
    bool dontSendLinks = true;
    QString NM_dllsPath; // several folders separated by "|"
    QString Opera_dllPath;
    QString Chrome_dllPath;
    QString Safari_dllPath;
    // Connection and speed.
    int ConnectionType = 0; // 0: not chosen yet; n: entry n of ConnectionTypes
    int SpeedMode = 0;      // 0 unlimited, 1 average, 2 slow, 3 smart, 4 manual
    int ManualSpeedLimit = 0;
    bool SmartType = false;
    QString SmartPrograms;
    int SpeedModePar10 = 0;
    int SpeedModePar11 = 0;
    int SpeedModePar20 = 0;
    int SpeedModePar21 = 0;
    // Dial-up.
    bool UseDialUp = false;
    bool DontConnectIfOtherConnectionActive = false;
    QString DialUpConnectionName;
    int DialUpNumberRedials = 0;
    bool DialUpUseNumberRedialsNotLimited = false;
    int DialUpPauseBetweenRedial = 0;
    bool UseDialUpMinSpeed = false;
    int DialUpMinSpeed = 0;
    bool UseCallBack = false;
    QString CallBackNumber;
    // Download engine.
    int MaxNumberSections = 0;
    int MaxNumberSimultaneouslyDownloads = 0;
    int AntiFreezeTimerInterval = 0;
    int MinSectionSize = 0;
    int MaxNumberRestartAttempt = 0;
    int AttemptPause = 0;
    bool UseErrorIgnoring = false;
    bool UseAutoGetSize = false;
    bool UseCheckLastModified = false;
    bool UseFileDateTimeFromServer = false;
    bool UseAutoRenameFile = false;
    bool UseAutoRenameFileOnDisk = false;
    bool UseReserveDiskSpace = false;
    bool UseSearchFileInHistory = false;
    bool UseZIP = false;
    bool UseZIPFireMode = false;
    int VideoQuality = 0;
    // Folders and description files.
    QString DefaultSaveFolder;
    int UseSubFolderType = 0; // 0 to 5: how a new download's folder is proposed
    bool UseUpdateDescriptIonFile = false;
    bool UseOEMForDescriptIonFile = false;
    bool UseTXTDescriptionFile = false;
    bool UseTXTDescriptionFileOnly = false;
    // After the downloads.
    bool ShowDownloadCompleteDialog = false;
    bool AutoStartAll = false;
    bool AutoStartAllOnce = false;
    bool AutoStartAllOnInetFire = false;
    bool AutoStartAllOnInetFireOnce = false;
    bool AutoReconnect = false;
    int AutoShutDown = 0; // 0 none, 1 shut down, 2 hibernate, 3 stand by
    bool AutoShutDownOnce = false;
    bool AutoHangUp = false;
    bool AutoHangUpOnce = false;
    bool AutoQuit = false;
    bool AutoQuitOnce = false;
    // Antivirus.
    bool UseAntivirusCheckingWhenDownload = false;
    QString AntivirusFileName;
    QString AntivirusFileNameParameters;
    bool UseAntiVirusForFollowingExtentions = false;
    QString AntiVirusForFollowingExtentions;
    // Update check and news.
    bool UseAutoFU = false;
    int FUInterval = 0;
    bool UseLastNews = false;
    int LastNewsPeriod = 0;
    double LastNewsDateTime = 0; // days since 30 December 1899, with the time as the fraction
    // Proxies, HTTP and FTP.
    bool UseIEProxySettings = false;
    bool UseHTTPProxy = false;
    int HTTPProxyServerID = 0;
    bool UseFTPProxy = false;
    int FTPProxyServerID = 0;
    bool UseFTPPASVMode = false;
    int FTPSSLType = 0;
    bool UseAutoFullDownloadFTPFolder = false;
    bool UseProxyLocalAddressBypass = false;
    QString ProxyBypassAddresses;
    bool HadAutoSetPasvMode = false;
    int UserAgentIndex = 0; // 0 to 8
    QString HTTPVer;        // "HTTP/1.0" or "HTTP/1.1"
    bool UseAutoRefferer = false;
    bool UseCookies = false;
    bool NotUseHTTPCache = false;
    // FTP explorer.
    int MaxNumberRestartAttemptFTPExp = 0;
    bool UseFreeOnExitFTPExp = false;
    // Scheduler.
    bool UseSheduleForAllDownloads = false;
    bool UseStartShedule = false;
    int SheduleMode = 0;
    QTime SheduleStartTime;
    QString SheduleDays;
    QDate SheduleDate;
    bool UseStopShedule = false;
    QTime SheduleStopTime;
    bool ShedulerAlwaysStop = false;
    bool SheduledShutDown = false;
    bool SheduledHangUp = false;
    bool SheduledQuit = false;
    bool SheduledUncheckFiles = false;
    // Sounds.
    bool UseSounds = false;
    std::array<bool, 4> UsePartSounds{};
    QString SndAddDownload;
    QString SndFileCompleted;
    QString SndAllDone;
    QString SndError;
    // Global hot keys: modifier letters, a blank, the virtual-key code ("SC 79"); empty = none.
    QString OpenCloseHK;
    QString StartStopHK;
    QString MaxSpHK;
    QString MedSpHK;
    QString LowSpHK;
    QString AutoSpHK;
    QString ManSpHK;
    // History.
    bool UseHistory = false;
    bool ShowHistoryByDateAdded = false;
    int MaxNumberRecordsInHistory = 0;
    // Extension filters: 0 none, 1 DownloadExtensions, 2 the kind's own list.
    int UseFilterMode = 0;
    int UseFilterModeImp = 0;
    int UseFilterModeGroup = 0;
    int UseFilterModeFTP = 0;
    int UseFilterModeZIP = 0;
    int UseFilterModeFTPExp = 0;
    QString CDownloadExtensions;
    QString ZIPDownloadExtensions;
    QString FTPExpDownloadExtensions;
    // List layouts.
    bool UseListViewGridLines = false;

private:
    enum class TLayoutKind { List, History, Log };
    QString ProgramFolder() const;
    void BuildUserAgents();
    void TakeLayoutWidths(TLayoutKind kind);
    void LayoutValues(TLayoutKind kind, QList<QPair<QString, QString>>& values) const;
    void SaveLayout(TLayoutKind kind, bool noWrite, bool noRead);
    void AddPluginFolderValues(QList<QPair<QString, QString>>& values) const;
    QList<QPair<QString, QString>> StoredValues(bool keepViews);
};

// The program's settings object, as the service host holds it; null before it exists.
TProgrammOptions* ProgrammOptions();
