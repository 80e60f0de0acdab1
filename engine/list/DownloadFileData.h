#pragma once

#include "core/CompactText.h"
#include "core/LogList.h"
#include "engine/list/DownloadState.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class IDownloadCompleteDialog;
class IDownloadEngine;
struct TExplorerJob;
class QDateTime;
class IDownloadProgressWindow;
class ILoginDialog;
class QTimer;
class TDownloadFileList;
class TMirrors;
class TMyNode;
class TProgrammOptions;
struct TProxySettings;
class TURL;
class TZIP;
struct TZIPErrorEntry;

// The size probe of one download.
struct TGetSize {
    bool Probe = false;
    TDownloadState ReportedState = dsPaused;
    bool StartAsProbe = false;
};

constexpr int kRecycleBinNodeID = 4;

// Feed of a record's log lines towards its creator or the main window's log view (the log list's own
// callback type).
using TLogCallback = std::function<void(const TLogList& log, const TLogItem& item)>;

// The windows, timer, proxy and explorer job a record gets while it runs or shows something; an idle record
// of a long list has none of them, so they are made together on first use. Destroyed in reverse order of
// declaration, after the record's engine, as the fields were when the record held them itself.
struct TRecordAttachments {
    TRecordAttachments();
    ~TRecordAttachments();
    std::unique_ptr<TProxySettings> RunProxy;
    std::unique_ptr<IDownloadProgressWindow> ProgressForm;
    std::unique_ptr<IDownloadCompleteDialog> CompleteDialog;
    std::unique_ptr<ILoginDialog> LoginDialog;
    std::unique_ptr<QTimer> RestartTimer;
    // The site explorer's job of a download started through StartExplorerItem; its engine serves it.
    std::unique_ptr<TExplorerJob> ExplorerJob;
    // A video page's or metalink's media address and title, found once the page has arrived.
    QString ResolvedURL;
    QString ResolvedTitle;
    // The link a running download still uses while a change of its link waits (saved in its place).
    QString PendingURL;
};

// One download: what is kept between runs and what belongs to it while it runs. Every state change goes
// through SetState, which fans out to the list's counters, the list view, the plug-in event and the queue.
class TDownloadFileData {
public:
    TDownloadFileData(int listPosition, TLogCallback logCallback, bool isInternal, TProgrammOptions* options,
                      TDownloadFileList* list);
    ~TDownloadFileData();
    TDownloadFileData(const TDownloadFileData&) = delete;
    TDownloadFileData& operator=(const TDownloadFileData&) = delete;

    // What is attached to the record: read through Attached() (an empty set when nothing is), made by
    // Attach() when something is to be attached.
    const TRecordAttachments& Attached() const;
    TRecordAttachments& Attach();
    // The record's progress window, null while it has none.
    IDownloadProgressWindow* ProgressWindow() const { return Attached().ProgressForm.get(); }

    // Ordered by alignment, so that a list of 100 000 records pays for no padding between them; the owners
    // of windows and engines keep their order among themselves (they are destroyed in reverse).
    // What only a started download, an open window or a waiting question has (see TRecordAttachments):
    // one pointer in every idle record instead of six.
    std::unique_ptr<TRecordAttachments> Attachments;
    TDownloadFileList* List = nullptr;
    TProgrammOptions* Options = nullptr;
    TMyNode* Node = nullptr;
    QString URL;
    // The file name of the parsed link (shares ServerFileName's text where they are equal). The parsed link
    // itself is not kept: Link() makes it when asked, and a running download's engine holds its own copy.
    QString URLFileName;
    TCompactText ReportURL;
    QString SaveDir;
    QString TargetPath;
    qint64 Size = 0;
    qint64 DownloadedSize = 0;
    TCompactText Comment;
    TCompactText LastModified;
    TCompactText SaveAs;
    TCompactText User;
    TCompactText Password;
    TCompactText Referer;
    double Date = 0; // days since 30 December 1899, time of day as the fraction
    TCompactText ContentType;
    TCompactText ExtraCookies;
    QString ServerFileName;
    double TimeLeft = 0; // day fraction
    std::unique_ptr<IDownloadEngine> Engine;
    TCompactText CertificatFileName;
    TCompactText PrivateKeyFileName;
    // Opens an encrypted private key; held for this run only: never stored, shown or logged.
    TCompactText PrivateKeyPassphrase;
    TCompactText PendingFileName;
    // Body bytes the engines took from the network for this download in this process (never stored): what
    // was on disk before is no part of it.
    qint64 FetchedBytes = 0;
    TLogOnDemand Log;
    std::shared_ptr<TZIP> Zip; // shared with the engine
    qint64 ZipOffsetCD = 0;    // central-directory offset kept in the list file
    std::unique_ptr<TMirrors> Mirrors;
    TCompactText PostData;

private:
    // Made by the first watch: most records are never watched.
    mutable std::shared_ptr<const int> Life;

public:
    int ListPosition = 0;
    int LastTick = 0;
    int NodeID = 1;
    int ID = 0;
    int UseLogin = 0;
    int MaxSections = 0;
    int SiteMaxSections = 0;
    int UseProxy = 0;
    int DownloadTime = 0;
    int LastCheckOnUpdateDate = 0;
    int ImgSrcForID = 0;
    int ProxyID = 0;
    int Speed = 0;
    // The speed the limiter compares with the cap: counted from the window's first byte, over at least
    // one second, so that it is not 0 during a fast link's first second as the shown speed is.
    int LimiterSpeed = 0;
    int WorkerCounter = 0;
    int ZipContentsMode = 0;
    int stodt = 0;
    TDownloadState State = dsPaused;
    TDownloadSubState SubState = ssConnecting;
    quint8 ResumeMode = 0;
    quint8 Sheduled = 0;
    quint8 Priority = 0;
    quint8 FTPSSLType = 0;
    bool StartedFromExplorer = false;
    bool IsInternal = false;
    bool NotRead = false;
    bool CheckSameFile = true;
    bool ErrorCounted = false;
    TGetSize SizeProbe;
    bool MirrorSwitched = false;
    bool OwnLogCallback = false;
    bool AllFromFolder = false;
    bool MarkNewOnData = false;

    // Ends with the record; a TRecordWatch sees through it whether the record still exists.
    std::weak_ptr<const int> LifeToken() const;

    // Reading.
    QString GetDisplayName();
    // Whether the unfinished download can be previewed: 0 no, 1 as audio, 2 as video. `kind` tells the
    // recognised type even when nothing has arrived yet (the answer is 0 then).
    int GetPreviewKind(bool allowAvi, int& kind);
    // The remote ZIP directory: read from the part file once fetched; the user's choice of entries applied
    // (the running download fetches only them); a download started again to fetch only chosen entries.
    void LoadZipDirectory();
    bool SaveZipSelection();
    void RestartForZipContents();
    // Offers to fetch the damaged ranges of the finished ZIP archive again (all of it when the server
    // cannot resume); the ranges are merged on the way.
    void RepairZip(std::vector<TZIPErrorEntry>& damaged);
    // Writes what has arrived into a playable file at `previewPath` (replacing it); an ".mp3" or ".ogg"
    // copy joins the received beginnings of consecutive sections. True when anything was copied.
    bool WritePreviewCopy(const QString& previewPath);
    QString GetCurrentURL() const;
    // Whether the record was given a link (by SetURL); Link() then answers it parsed afresh from URL, with
    // the record's login and URLFileName on it.
    bool HasLink() const { return LinkScheme != lsNone; }
    TURL Link() const;
    QString GetTargetPath(const QString& newServerName = {}, bool alsoSaveAs = false);
    bool IsMp3();
    QString Scheme() const;
    // True while the download runs from one of its mirrors (the engines then ignore the server's file date).
    bool MirrorsFlag() const;
    // Content type and modification time as a server reported them (markup and control characters dropped).
    void SetServerValues(const QString& contentType, const QString& lastModified);

    // Changing the record itself.
    // A login inside the link ("scheme://user:password@host/...") moves into User and Password with the
    // login flag on, unless the record has a login of its own; URL keeps the link without it.
    void SetURL(const QString& text);
    void AssignTargetPath(const QString& name = {});
    void SetSaveAs(const QString& name);
    void SetSize(qint64 size);
    void SetResumeMode(quint8 mode);
    void SetProgress(int speed, double timeLeft, qint64 downloaded, qint64 size);
    void ResetSpeed();
    void AddDownloadTime(int seconds);
    void AddLogLine(int worker, TLogKind kind, const QString& text);
    void SetCommentIfEmpty(const QString& text);
    void SetLogin(const QString& user, const QString& password, bool storeForSite);
    void ApplyProperties(const QString& url, const QString& saveDir, const QString& description,
                         const QString& saveAs, bool useLogin, const QString& user, const QString& password,
                         int maxSections, int categoryID, const QString& referer, const QString& mirrorText,
                         quint8 priority, int proxyID, quint8 ftpSSLType, const QString& extraCookies,
                         int portalMark);
    void ApplyAddParameters(const QString& url, const QString& saveDir, const QString& description,
                            const QString& saveAs, int maxSections, int categoryID, const QString& referer,
                            const QString& mirrorText, const QString& extraCookies);
    void SetNode(int nodeID);
    // Dated now and moved to where new downloads appear.
    void MarkAsNew();

    // Windows.
    void ShowProgressForm(bool toggle);
    void UpdateProgressForm();
    void RefreshURL();
    void RefreshFileName();
    void CloseProgressForm();
    void FreeHiddenProgressForm();
    void ShowBalloonHint(int kind, const QString& message);
    void RefreshRow();
    void ShowCompleteDialog(const QString& name, const QString& path, qint64 size, const QString& url);
    void ShowLoginDialog(const QString& message);
    // The add and properties window in properties mode; 1 when confirmed.
    int ShowPropertiesDialog();
    void ApplyLanguage();
    void ApplySkin();

    // Queue and control.
    void SetState(TDownloadState newState, TDownloadSubState newSubState = ssConnecting, int section = 0);
    void Enqueue();
    void StartNow();
    void Pause(bool backToQueue = false);
    // The file already there under PendingFileName is the result: it becomes the target, and the record's
    // figures become that file's.
    void TakePendingFile();
    void StartOrPause();
    void ChangeURLDelayed(const QString& newURL);
    void ChangeURL(const QString& newURL);
    void RestartTimerTimer();
    void StartEngine();
    // Starts one entry of the FTP site explorer (job.Folder) with the job's callbacks: on the engine's open
    // connection when it can take another entry, else through StartEngine.
    void StartExplorerItem(const TExplorerJob& job);
    // The public start of the program's own downloads (update check, news).
    void Start();
    // Completion of a finished transfer: final name, file date, description files, history.
    void Complete();
    // A finished video page or metalink file: its media address becomes ResolvedURL (with its title and
    // mirrors); true when one was found, so that the download starts over on it.
    bool ResolvePageLink();
    // A finished HTML page: its pictures and style sheets become downloads of their own and a copy of the
    // page that shows them is saved, which becomes the target; true when that happened.
    bool AddPageResources();
    // Adds mirrors, one per line: their number, -1 when every one was known already, 0 for none.
    int AddMirrors(const QString& text);
    // The server's modification time as local time; invalid when it cannot be determined.
    QDateTime GetServerFileTime() const;
    // The description file beside the target (target path + ".txt"); with updateOnly only the description
    // of an existing file is replaced.
    void WriteDescriptionFile(bool updateOnly);
    // Writes or replaces this file's line in "descript.ion" of the target folder.
    void UpdateDescriptIon();
    // Events: 1 file opened or moved, 2 selected in the list, -1 the explicit command.
    void MarkRead(int event);
    void MarkUnread();
    void EnableQueue(bool open);
    // Detaches the engine and hands it to the list, which frees it once none of its methods is running.
    void RetireEngine();

    // Sections, linked downloads, plug-in information and the portal report (DownloadFileDataExtras.cpp).
    // The sections the download may use; plain: the settings' own count instead of the speed mode's.
    int GetMaxSections(bool plain) const;
    bool CanAddSection() const;
    void AddSection();
    bool CanRemoveSection() const;
    // Closes that section (an index of the running ones), or with -1 the surplus ones.
    void RemoveSection(int section);
    quint8 GetFTPSSLType() const;
    // The folder the links of this download are saved into, ending in "/".
    QString GetPageFolder();
    void AddLinkedDownloads(const QStringList& urls, bool allFromFolder);
    QString GetPluginInfo();
    bool CanReportToPortal(bool force);
    void QueuePortalReportIfAllowed();

    // Target-file clashes.
    bool ResolveTargetClash(bool ask, bool forceRename);
    void HandleTargetClash(bool queueAfter);
    static QString MakeUniqueFileName(TDownloadFileData& record);

private:
    // The protocol of the parsed link, so that Scheme() and the walks over every record need no parse;
    // lsNone until SetURL was given a link.
    enum TLinkScheme : quint8 { lsNone, lsUnknown, lsFTP, lsHTTP, lsHTTPS };
    TLinkScheme LinkScheme = lsNone;

    void ShowStateInProgressForm(int section);
    void FanOutStopped();
    void SetModifiedInList();
    void ApplySaveDir(const QString& saveDir);
    void ApplyMirrorText(const QString& text, bool emptyFrees);
    void ApplyURLChange(const QString& url);
    void ApplyCategory(int categoryID);
};

// Taken by a record's own code before a question to the user or a nested event loop, during which the
// record may be removed or its list destroyed: Get() answers the record afterwards while it still exists
// and is still in its list under its ID (null otherwise), Holds() also while its state is the one left.
class TRecordWatch {
public:
    explicit TRecordWatch(const TDownloadFileData& record);
    TDownloadFileData* Get() const;
    bool Holds() const;

private:
    std::weak_ptr<const int> Life;
    TDownloadFileData* Record;
    const TDownloadFileList* List;
    int ID;
    TDownloadState State;
};

// Texts of states and sub-states (filled by the main window when the language changes).
QString StateName(TDownloadState state);
QString SubStateName(TDownloadSubState subState);
void SetStateNames(const QString (&states)[DownloadStateCount],
                   const QString (&subStates)[DownloadSubStateCount]);
// Whether the server resumes (modes 0 unknown, 1 refused, 2 supported), as the windows name it.
QString ResumeModeName(quint8 mode);
void SetResumeModeNames(const QString (&names)[3]);

// A value from outside (server reply, listing) without "<", ">", "&" and control characters, so that it can
// never end or open an element of the program's files.
QString StripServerText(const QString& text);
// The category node of an ID, null when the tree or the node does not exist.
TMyNode* FindCategoryNode(int id);
bool CategoryTreeExists();
// The pseudo-URL of the temporary record of a group properties edit; it names no real server.
inline const QString GroupPropertiesURL = QStringLiteral("http://group-properties.invalid/");

// Day count of a date-time value (days since 30 December 1899) and back.
double DateTimeToDays(const QDateTime& dateTime);
QDateTime DaysToDateTime(double days);

// The link without a login written inside it ("http://u:p@host/f" -> "http://host/f"); other links as
// they are.
QString LinkWithoutLogin(const QString& text);
