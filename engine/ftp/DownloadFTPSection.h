#pragma once

// One worker of an FTP download: one control connection (directly, through an HTTP CONNECT tunnel, a SOCKS
// proxy or an FTP proxy; plain, explicit or implicit TLS) and at most one data connection at a time. It
// logs in, probes whether the server resumes, finds the file, and fetches the byte range of one entry of
// the engine's section table, or a listing of the file or of a folder.
//
// The reply machine is keyed by the verb of the last command sent. Replies are assembled up to their line
// end, and a multi-line reply up to its final line, before they are judged, however the bytes arrive.
// Everything runs on the event loop of the main thread; the worker never frees itself: it asks its engine
// once (MarkSectionForDelete) and the engine frees it when IsIdle() holds.

#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/sections/SectionTable.h"
#include "engine/sections/SectionWorker.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>

class QSslSocket;
class TDownloadFile;
class TDownloadFTPSection;
class TFTPDataConnection;
class TSOCKSEngine;
class TProgrammOptions;
struct TExplorerJob;
class TFileFolder;

// State of one FTP download that all its workers share (the engine owns it).
struct TFTPSharedState {
    int FTPSSLType = 0;       // 0 none, 1 "AUTH SSL", 2 "AUTH TLS", 3 implicit TLS
    bool DataTLS = false;     // data connections use TLS ("PROT P")
    bool ListingDone = false; // the first worker's listing probe is over
    bool PathIsFile = false;  // the full URL path names a file
    bool PassiveLearned = false;
};

// What a worker needs of its engine (the FTP engine implements it; tests use a recording fake). Every method
// may be called from inside a socket event of the worker.
class IFTPSectionEngine {
public:
    virtual ~IFTPSectionEngine() = default;

    // The engine base the workers belong to (their speed limiter and log); null for a stand-in.
    virtual TDownloadFile* EngineBase() { return nullptr; }
    virtual TFTPSharedState& Shared() = 0;
    virtual TProgrammOptions* Settings() const = 0;
    virtual TSectionEntry& Section(int sectionIndex) = 0;
    // Data intake for one entry; true when the entry reached its end.
    virtual bool ReceiveSectionData(int sectionIndex, const QByteArray& data, int status, bool force) = 0;
    virtual void CheckComplete(int sectionIndex) = 0;
    virtual void RewindSection(int sectionIndex) = 0;
    virtual void AddLogLine(int logId, TLogKind kind, const QString& text) = 0;
    virtual void MarkSectionForDelete(int workerNumber) = 0;
    virtual void SetSubState(TDownloadSubState subState, int sectionIndex) = 0;
    virtual void SetGrace(int sectionIndex) = 0;
    virtual void CountError() = 0;
    virtual void NoteWorkerError(int workerNumber) = 0;
    virtual bool MayKeepWorkers() = 0;
    // 0 when no mirror took over.
    virtual int RestartWithNextMirror() = 0;
    virtual void RestartSections(int reason) = 0;
    virtual bool IsRestarting() const = 0;
    virtual void Pause() = 0;
    virtual void Fail() = 0;
    virtual bool HasRecentData() = 0;
    virtual void ParseRangeReply(int sectionIndex, const QString& reply) = 0;
    virtual bool IsSizeProbe() const = 0;
    virtual qint64 KnownSize() const = 0;
    virtual void ClearFirstDataPending() = 0;
    // Whether a server certificate with problems may be used ("1" at the position of each problem in flags).
    virtual bool ConfirmCertificate(const QString& flags, const QString& details,
                                    const QByteArray& fingerprint) = 0;
    // The client certificate and key files of the download; empty when none.
    virtual QString CertificateFileName() const { return {}; }
    virtual QString PrivateKeyFileName() const { return {}; }
    virtual QString PrivateKeyPassphrase() const { return {}; }
    // The server ended the connection for want of a client certificate (the engine asks for one).
    virtual void ClientCertificateWanted() {}
    // Takes a closed socket; the engine frees it later, never inside its own events.
    virtual void ParkSocket(QAbstractSocket* socket) = 0;
    virtual void MarkResumable() = 0;
    virtual bool MarkNotResumable(int workerNumber) = 0;
    // A size reply, a listing line or a transfer reply; true when a size above 0 is known.
    virtual bool CheckRemoteFile(int workerNumber, const QString& text, const QString& fileName,
                                 bool fromTransfer) = 0;
    virtual void SetCurrentSection(int workerNumber) = 0;
    virtual void RequestLogin(const QString& text) = 0;
    virtual void LearnPassive() = 0;
    virtual void QueueDataSocketFree(int workerNumber) = 0;
    // The folder-download decision for a listing; answers the number of usable entries.
    virtual int ProcessFolderListing(TDownloadFTPSection& worker, const QString& text, bool fromData) = 0;
    // File not found: deferred true when reported from the listing's end; `reply` is the server's refusal
    // (its reason goes to the log), empty when none came.
    virtual void ReportFileNotFound(bool deferred, const QString& url, const QString& reply) = 0;

    // The site explorer's job; null for downloads.
    virtual TExplorerJob* ExplorerJob() const = 0;
    // Merges a listing into the job's folder.
    virtual void ParseListingIntoFolder(const QString& text) = 0;
    virtual void ExplorerFailed(bool flag) = 0;
};

// Password sent for anonymous logins.
QString FTPAnonymousPassword();
void SetFTPAnonymousPassword(const QString& password);

// What a worker's connection is doing (its end, Terminating and EndReported, is kept apart: a worker being
// stopped still takes the data of the step it was in).
enum class TFTPStep : quint8 {
    Control,     // commands on the control connection: connecting, greeting, login, path search
    Banner,      // a greeting in continuation lines of 220 is being received
    ProxyLogin,  // logging in to the FTP proxy itself, before the server's login
    ResumeProbe, // "REST 100" / "REST 0" and the path search after it, until the data connection is asked for
    Listing,     // the data connection carries a listing
    Transfer,    // "RETR" was sent: file data is expected
};

class TDownloadFTPSection : public TSectionWorker {
    Q_OBJECT
public:
    // Upper bound of one reply (a greeting or help text); more is a broken server.
    static constexpr qsizetype MaxReplyBytes = 256 * 1024;
    // Upper bound of a collected listing.
    static constexpr qsizetype MaxListingBytes = 64 * 1024 * 1024;
    // Section-timer passes of grace a connection event gives: the deletion pass frees the worker at once.
    static constexpr int FullGrace = 120;
    // EndMark while a command other than "QUIT" waits for its reply, or after a failed proxy negotiation.
    static constexpr int CommandOutstanding = 666;

    TDownloadFTPSection(IFTPSectionEngine* engine, int slot, int logId);
    ~TDownloadFTPSection() override;

    // ---- the section worker's operations ----
    int WorkerKind() const override { return wkFTP; }
    void Connect() override;
    void CloseIfActive() override { CloseConnections(true); }
    bool IsActive() const override { return IsControlActive(); }
    void ResumeWorker() override { ResumeRead(); }
    void WakeFromFileHold() override;

    IFTPSectionEngine* Engine;
    QTcpSocket* ControlSocket = nullptr; // a QSslSocket with TLS
    std::unique_ptr<TFTPDataConnection> Data;
    bool DataHold = false;
    QString LastVerb;
    QString LastCommand;
    qint64 RestOffset = 0;
    TFTPStep Step = TFTPStep::Control;
    // The control connection was lost while a listing came: until the next listing or transfer the worker
    // counts as listing (its size may still be unknown).
    bool ListingCut = false;
    bool UseProxy = false;
    bool RestSupported = false;
    bool ListingReplyDone = false;
    // The explorer folder whose "LIST" still waits for its final reply, and a next folder handed over
    // meanwhile: it follows that reply, so the reply is never taken for the next folder's commands.
    TFileFolder* ListedFolder = nullptr;
    bool RestartListingPending = false;
    int ReconnectCountdown = 0;
    // CommandOutstanding, or 0 after "QUIT" or a clean data end: a data connection that ends while a
    // command is outstanding counts as the worker's fault.
    int EndMark = 0;
    TURL URL;
    const TProxySettings* Proxy = nullptr;
    qint64 LastReadSize = 0;
    int LastListenPort = 0;
    bool Passive = false;
    QString ListingText;
    bool ListingPending = false;
    bool FileNotFoundPending = false;
    bool LateWrite = false;
    int MultilineCode = 0;
    bool DataConnectSent = false;
    QString DataHost;
    int DataPort = 0;
    bool SizeAnswered = false;
    bool ProtAccepted = false;
    std::unique_ptr<TSOCKSEngine> ControlSocks;
    std::unique_ptr<TSOCKSEngine> DataSocks;
    bool DataEndHandled = false;
    bool PathIsFolder = false;
    bool Terminating = false; // the worker is ending and only waits to be deleted
    bool CertWanted = false;  // this connection's server asked for a client certificate
    bool EndReported = false; // it asked the engine to delete it (once)
    // The final reply of the current "RETR" or "LIST" came; until it does, a data connection that ended
    // without the whole section (or an empty listing) waits for it: that reply says whether the server
    // sent all there was or refused ("550" after the data connection closed, as proftpd answers).
    bool FinalReplyDone = false;
    int DataEndWaitTicks = 0;                   // > 0 while a data end waits for the final reply
    static constexpr int DataEndWaitLimit = 10; // seconds
    bool WaitedDataPassive = false;             // the waiting data connection was a passive one

    // The step's views.
    bool IsTransferring() const { return Step == TFTPStep::Transfer; }
    bool IsListing() const { return Step == TFTPStep::Listing || ListingCut; }
    // A transfer in progress gives way to commands on the control connection only.
    void StopTransfer();

    void Setup(int workerNumber, const TURL& url, int sectionIndex, const TProxySettings* proxy);
    void Reconnect() { Connect(); }
    void SendCommand(const QString& line);
    void ProcessReply(const QString& text);
    bool IsReply(const QString& text, int code);
    static bool NotMultilineStart(int code, const QString& text);
    bool CloseConnections(bool freeNow);
    void Disconnect() { CloseConnections(true); }
    void DisconnectAndTryMirror(bool freeNow);
    void ScheduleReconnect(bool closeControl, bool force);
    bool IsControlActive() const;
    void Terminate();
    // Notes a socket event in the grace count; when the worker is being stopped,
    // finishes that and answers true, so the event is not handled further.
    bool EndIfTerminating();
    void Tick();
    static QString UrlFileName(const QString& path);
    static QString UrlFolder(const QString& path);
    void RestartListing();
    // Reads the data the speed limiter held back.
    void ResumeRead();
    // Frees the data connection (the engine calls it from its statistics tick).
    void FreeDataSockets();
    // The FTP-proxy login name for the proxy's greeting.
    static QString BuildProxyUserName(const QString& greeting, const QString& user, const QString& host,
                                      int port);
    // The file's own line of a listing, empty when there is none.
    QString FindListingLine(const QString& text, const QString& name) const;
    // The text logged for a command line (secrets masked).
    QString LogFormOfCommand(const QString& line) const;

private:
    using TReplyRow = void (TDownloadFTPSection::*)(const QString&);

    // Control connection.
    void CreateControlSocket();
    void OnControlConnecting();
    void OnControlConnect();
    void OnControlRead();
    void OnControlDisconnect();
    void OnControlError(QAbstractSocket::SocketError error);
    void StartControlSocks();
    void ReadControlSocks();
    // Begins a SOCKS handshake towards host:port on socket; fail closes the connection, resolved continues
    // after a SOCKS4 host lookup.
    void BeginSocks(TSOCKSEngine& socks, QTcpSocket* socket, const QString& host, int port,
                    const std::function<void()>& fail, const std::function<void()>& resolved);
    // Takes one reply of a SOCKS handshake: -1 failed (fail was called), 0 goes on, 1 done.
    int StepSocks(TSOCKSEngine& socks, QTcpSocket* socket, const std::function<void()>& fail);
    void TakeReplies();
    void Fake(const QString& verb, int code, const QString& lastCommand = {});
    void Drop() { DisconnectAndTryMirror(true); }
    void Log(TLogKind kind, const QString& text);
    QString Tag() const;
    QString FullPath() const { return URL.Path; }
    QString TransferName() const;
    void SendConnectRequest(QTcpSocket* socket, const QString& host, const QString& port, bool viaCommand);
    void StartTunnelTls();
    // The proxy's answer to the control connection's "CONNECT": false when it refused (logged, dropped).
    bool TakeTunnelReply(const QString& text);
    bool UnsafeURL() const;
    void SendUser();

    // Reply rows.
    void ReplyGreeting(const QString& text);
    void ReplyAuth(const QString& text);
    void ReplyAuthConnected(const QString& text);
    void ReplyPbsz(const QString& text);
    void ReplyUser(const QString& text);
    void ReplyPass(const QString& text);
    void ReplySyst(const QString& text);
    void ReplyType(const QString& text);
    void ReplyRest(const QString& text);
    void ReplyCwd(const QString& text);
    void ReplyCwdExplorer(const QString& text);
    void ReplySize(const QString& text);
    void ReplyProt(const QString& text);
    void ReplyPasv(const QString& text);
    void ReplyPort(const QString& text);
    void ReplyList(const QString& text);
    void ReplyRetr(const QString& text);
    void LoginRefused(const QString& text, bool afterPass);
    void AfterCwdOk();
    // The URL names a folder: its path and text end in "/".
    void AppendSlashToPath();
    // "CWD" to the folder of the URL's path; false when that is the root.
    bool CwdToParentFolder();
    void StartRetr();
    void StartListing(const QString& command);
    // The data connection stands: "REST " with the section's offset where the server resumes, else "RETR";
    // the first worker's first connection lists the file instead.
    void RequestTransfer();

    // Data connection.
    void SendPasvOrPort();
    int OpenListener();
    int NextListenPort();
    void CreateDataSocket(const QString& host, int port);
    void SendTransferCommand();
    void OnDataConnect();
    void OnDataReady();
    void OnDataRead(bool fromSocket);
    void ReadDataHandshake();
    void OnDataDisconnect();
    // The judgement of a data connection's end, once the final reply is known (or waited for in vain).
    void JudgeTransferEnd(bool refused);
    void JudgeEmptyListing(bool passive);
    void OnDataError(int code, const QString& message);
    void DrainData(bool process);
    void TakeListing(const QString& text);
    void TakeFileData(QByteArray data);
    void CloseDataConnection();
    void DropDataConnection();
    bool AcceptCertificate(QSslSocket* socket, const QList<QSslError>& errors);
    void UseClientCertificate(QSslSocket* socket);
    void OnAlertReceived(QSsl::AlertLevel level, QSsl::AlertType type);
    QHostAddress ControlPeer() const;

    QByteArray ReplyBuffer;
    bool ControlClosing = false;
    bool ControlTls = false; // the control connection is encrypted or about to be
    // Implicit TLS through a proxy: the handshake starts once the tunnel to the server is open.
    bool TlsAfterTunnel = false;
    static const std::map<QString, TReplyRow>& ReplyTable();
};
