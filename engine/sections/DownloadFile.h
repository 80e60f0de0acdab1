#pragma once

#include "engine/sections/DownloadEngine.h"
#include "engine/sections/PartFile.h"
#include "engine/sections/SectionTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>

class QAbstractSocket;
class TDownloadFileData;
class TDownloadFileList;
class TProgrammOptions;
class TSectionWorker;
class TSpeedLimit;
class TURL;
struct TProxySettings;
class TZIP;
struct TZIPFTAEntry;
struct TExplorerJob; // the FTP site explorer's folder job, defined by the FTP engine

// The abstract engine of one running download: the section table and the part file, the state machine and
// its reports to the record, the section, statistics and anti-freeze timers, progress and speed, the error
// count, and the services the protocol engines and their workers share (parked sockets, the certificate
// question, mirror restarts, the media probe). The HTTP and FTP engines fill in the protocol operations.
// Everything runs on the one event loop.
class TDownloadFile : public QObject, public IDownloadEngine {
public:
    static constexpr int MaxWorkers = 10;
    static constexpr int SocketSlots = 50;
    static constexpr int StatTimerStep = 10;

    explicit TDownloadFile(TDownloadFileData* record);
    ~TDownloadFile() override;

    // ---- protocol operations of the HTTP and FTP engines ----
    // 250 ms timer; the work runs on every second tick after the timer was switched on: parked sockets
    // freed, one new worker, the deletion pass, a pending restart, a pending completion, the certificate
    // question, then the state's follow-up (the engines supply the worker steps).
    virtual void OnSectionTimer();
    // Deletes the worker serving a section.
    virtual void DeleteSection(int index) = 0;
    // Stops all workers but keepIndex (-1: all); pausing becomes paused and erroring error when none is left.
    virtual void StopSections(int keepIndex) = 0;
    // Asks the section timer for one more worker when fewer run than allowed while downloading.
    virtual void RequestSections();
    // A worker finished or failed section index; restart: mark it for deletion so that it restarts.
    virtual void SectionDone(int index, bool restart) = 0;
    // 500 ms timer; StatTimerDue tells when a second is full.
    virtual void OnStatTimer() = 0;
    virtual bool HasRecentData() = 0;
    virtual bool IsSectionServed(int index) const = 0;
    // Evaluates the server's answer to a range request of a suffix (ZIP tail) entry.
    virtual void ParseRangeReply(int /*index*/, const QString& /*reply*/) {}
    virtual bool RestartWithMirror(const QString& url) = 0;
    bool IsSingleConnectionBusy() const override { return false; }
    void ContinueWithItem(TExplorerJob* /*item*/) override {}
    void SetExplorerItem(TExplorerJob* item) override { ExplorerItem = item; }
    TExplorerJob* ExplorerItemServed() const override { return ExplorerItem; }

    // ---- the record's view (IDownloadEngine) ----
    // Base part of the start; the engines call it first, then add their own and SetState(dsDownloading).
    void Start() override;
    void SetState(TDownloadState newState) override;
    TDownloadState State() const override { return FState; }
    // A worker inside one of its handlers keeps the engine busy too: a question opened there may retire the
    // engine, which must not be freed before the handler returns.
    bool IsBusy() const override { return Busy > 0 || HasBusyWorker(); }
    bool CanFree() const override;
    void Detach() override;
    bool IsDetached() const { return Detached; }
    QString CurrentURL() const override;
    bool IsCompletionPending() const override { return CompletionPending; }
    void SetURLAndTarget(const TURL& url, TProxySettings* proxy, const QString& targetPath, qint64 size,
                         const QString& lastModified, const QString& postData, bool allFromFolder) override;
    void RestartSections(int reason) override;
    void FlushBuffers() override;
    void SettingsChanged() override;
    void FreeClosedSockets() override { FreeParkedSockets(false); }
    void CancelConnectionWait() override { WaitingForDialUp = false; }
    void ConnectionEstablished() override;
    bool IsWaitingForConnection() const override { return WaitingForDialUp; }
    void WaitForConnection() override { WaitingForDialUp = true; }
    void WriteReserveTable() override;

    // ---- state, progress, errors ----
    void SetSubState(TDownloadSubState subState, int sectionIndex);
    // n <= 0: recount from the table; n > 0: n more bytes arrived.
    void UpdateProgress(qint64 n);
    // Once a second from OnStatTimer: lets the speed fall when nothing arrives, slides the window.
    void StatisticsTick();
    void WatchIdleDownload();
    // The window's speed figure as it stands now, reported to the record. The speed limiter asks for it
    // before it judges held workers: without data the figure is otherwise recomputed only by the
    // statistics tick, one to two seconds after the last byte, and a figure frozen above the cap would keep
    // the workers held that long whatever the cap needs.
    void RefreshSpeed();
    void AntiFreezeTick();
    virtual void AddLogLine(int worker, TLogKind kind, const QString& text);
    void CountError() { ++ErrorCounter; }
    void NoteWorkerError(int errorCode);
    bool MayKeepWorkers();
    // The download's effective section count; 1 without a record.
    virtual int GetMaxSections() const;
    void ApplyMaxSections(int section);
    int RunningWorkerCount() const { return RunningWorkers; }
    void CheckSectionCount();
    void MarkSectionForDelete(int index);
    void SetGrace(int index);
    void RemoveLogWorker(int logId);
    // Received body bytes of section index into its buffer and, past the threshold, the part file. True when
    // the section is finished.
    bool ReceiveSectionData(int index, const QByteArray& data, int status, bool force = false);
    // The part file takes no more data for now: the asking worker leaves its data in the socket and is
    // woken (WakeFromFileHold) when the part file can take it, or at the latest after FileHoldCheckMs to ask
    // again.
    bool PartFileHoldsReads();
    void WakeFileHeldWorkers();
    // Counts one statistics tick; true once a second (the Tag reached the step).
    bool StatTimerDue();
    // The error limit of OnStatTimer: true when the download was stopped for too many errors. The counter is
    // reset at the limit while other workers still receive data.
    bool EnforceErrorLimit(int lastSocketError);

    // ---- services ----
    // Keeps a closed worker socket until the next section-timer pass frees it (never inside its own events).
    void ParkSocket(QAbstractSocket* socket);
    void FreeParkedSockets(bool force);
    int ParkedSocketCount() const;
    // Restarts from the next mirror (or finally the own URL again); 0 when nothing restarted.
    int RestartWithNextMirror();
    // The certificate question: true when the download may go on. fingerprint: SHA-256 of the server's
    // certificate; an acceptance holds for that host and certificate only.
    bool ConfirmCertificate(const QString& problemFlags, const QString& description,
                            const QByteArray& fingerprint);
    // A TLS server refused the connection for want of a client certificate: the download stops, and once
    // it is in the error state the certificate dialog asks for the files (Cancel: "Certificate not
    // provide") and OK starts it again with them. Files the download already names are not asked for again,
    // unless their key is encrypted and the passphrase held does not open it.
    void ClientCertificateWanted();
    void StartAsNewFile();
    // The server cannot resume: the part file starts again from its first byte (kept in ZIP-contents mode)
    // with a fresh table, and the progress is counted again.
    void RestartFromZero();
    // Moves this download into the recycle bin (a download that only resolved another one's link).
    virtual void DeleteOwnDownload() {}
    QString GetCertificatFileName() const;
    QString GetPrivateKeyFileName() const;
    void SetCertificatFileName(const QString& name);
    void SetPrivateKeyFileName(const QString& name);
    QString GetPrivateKeyPassphrase() const;
    QString GetLogonUserName() const;
    QString GetLogonDomainName() const;
    // The media-information probe after a data block.
    void CheckMediaInfo();
    void ReadMediaInfo(int index);

    // ---- the remote ZIP directory ----
    // mode -1 when ZIP handling is not in effect, else the mode of the ZIP state.
    int ZipMode() const;
    bool ZipContentsMode() const;
    // A new ".zip" download first fetches the archive's end record and directory (mode 0).
    void StartZipHandling();
    // The server's answer to the end-record request: the tail starts at tailStart (0: no range).
    void TakeZipTailStart(qint64 tailStart);
    // Run by the flush of entry index before it is written, and after a flush.
    void CheckZipEndRecord(int index);
    void CheckZipDirectory(qint64 bufferOffset);
    void SaveZipState();
    qint64 ZipOffset() const;
    int PlaceNextZipRange();
    // Puts ZIP range k into the section table; the table index used, -1 when none.
    int AssignZipRange(int k);

    // ---- accessors ----
    qint64 TotalSize() const { return Table.FileSize; }
    TProgrammOptions* GetOptions() const { return Options; }
    TSpeedLimit* GetSpeedLimit() const;
    // An engine run without a download list (tests, benchmarks) takes this limiter; before any worker exists.
    void UseSpeedLimit(TSpeedLimit* limiter);
    QString RecordURL() const;
    bool ServesExplorerItem() const { return ExplorerItem != nullptr; }
    bool GetAllFromFolder() const;
    bool IsSizeProbe() const;
    bool ShowInfoWhenError() const;
    QString PartFilePath() const { return PartFile->PartFilePath; }
    // Lets go of the part file's handle, so that the finished file can be moved.
    void ClosePartFileHandle() { PartFile->CloseHandle(); }
    QString PartFileReservePath() const { return PartFile->ReservePath(); }
    // The record's completion found no data to move: the engine ends in the error state without a way
    // back from complete.
    void FailCompletion();
    TDownloadFileData* GetRecord() const { return Record; }

    // ---- fields ----
protected:
    // Changed only by the engine itself: the record is cleared when the engine is retired, the busy
    // counter only by TBusyScope.
    TDownloadFileData* Record;
    // The limiter of the record's list; it goes with the list, which a retired engine may outlive.
    QPointer<TSpeedLimit> Limiter;
    int Busy = 0;
    // Retired: no record, no timers, no workers, the part file closed (Detach).
    bool Detached = false;

    // The fields under "protected:" below are changed only by the engine and its section workers; tests
    // reach them through TDownloadFileTestAccess (tests/support/DownloadFileTestAccess.h).
    friend class TSectionWorker;
    friend class TDownloadHTTPSection;
    friend class TDownloadFTPSection;
    friend struct TDownloadFileTestAccess;

public:
    TProgrammOptions* Options;

protected:
    TDownloadState FState = dsPaused;

public:
    TDownloadSubState SubState = ssConnecting;
    std::unique_ptr<TURL> URL;
    bool IsHttps = false;
    TProxySettings* Proxy = nullptr;
    std::unique_ptr<TProxySettings> OwnProxy;
    QString LastModified;
    QString PostData;
    bool AllFromFolder = false;
    int FTPSSLType = 0; // 0 none, 1 "AUTH SSL", 2 "AUTH TLS", 3 implicit TLS (ftp URLs only)
    qint64 Received = 0;

    // Speed window.
    QDateTime WindowStart;
    QDateTime MidSampleTime;
    qint64 WindowStartBytes = 0;
    qint64 MidSampleBytes = 0;
    qint64 OpeningReadBytes = 0; // the read that set WindowStartBytes: no speed, but the limiter's
    int Speed = 0;
    int LimiterSpeed = 0; // see TDownloadFileData::LimiterSpeed
    double TimeLeft = 0;  // day fraction
    int TicksSinceProgress = 0;

    QTimer SectionTimer;
    QTimer StatTimer;
    QTimer AntiFreezeTimer;
    QTimer FileHoldTimer;
    static constexpr int FileHoldCheckMs = 500;
    int SectionTimerTag = 0;
    int StatTimerTag = 0;
    int AntiFreezeTag = 0;
    int AntiFreezeLimit = 0;
    std::array<qint64, SectionTableEntries> WatchCurrent{};
    std::array<qint64, SectionTableEntries> WatchGrace{};

protected:
    int RunningWorkers = 0;

public:
    std::array<bool, MaxWorkers> DeleteMarks{};
    bool DeletePending = false;
    bool RestartPending = false;
    int RestartReason = 0;
    int SectionCap = 0;
    int LastAllowedSections = 0;
    bool SectionCountChangeRequested = false;
    bool NewSectionWanted = false;
    int IdleTicks = 0; // stat ticks in a row that found the engine downloading with nothing running
    static constexpr int IdleTicksBeforeRetry = 4;
    bool QueueAfterStop = false;

    int ErrorCounter = 0;
    int WatchedErrorCode = 0;
    int ErrorRepeat = 0;
    bool ErrorWatchStarted = false;

    bool FirstDataPending = true;
    bool WaitingForDialUp = false;
    // The transfer finished; the record's completion (rename, checks) waits for the event loop's next
    // turn, outside the worker's read.
    bool CompletionPending = false;
    bool MediaProbe = true;
    bool CertificateAccepted = false;
    bool CertificateQuestionPending = false;
    bool ClientCertificatePending = false;
    QString CertificateQuestion;
    QByteArray CertificateFingerprint;
    bool OwnURLTried = false;
    int DownloadTimeSeconds = 0;

    std::array<QPointer<QAbstractSocket>, SocketSlots> ParkedSockets{};
    std::array<bool, SocketSlots> ParkedClosed{};
    bool SocketsParked = false;

    std::shared_ptr<TZIP> Zip;
    TExplorerJob* ExplorerItem = nullptr;

    int AssignFirstZipRange(TZIPFTAEntry& range);

    // The table's and the part file's view of this engine; it exists before both.
    class TTableLink;
    std::unique_ptr<TTableLink> Link;
    TSectionTable Table;

protected:
    std::unique_ptr<TPartFile> PartFile;

public:
    // Keeps the busy counter raised for the duration of a method.
    class TBusyScope {
    public:
        explicit TBusyScope(TDownloadFile* engine) : Engine(engine) { ++Engine->Busy; }
        ~TBusyScope() { --Engine->Busy; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TDownloadFile* Engine;
    };

    // Taken before a question to the user or a nested event loop, during which anything may happen: the
    // record removed, the engine replaced, the list destroyed, the download paused or stopped, the engine's
    // own socket events. It keeps the engine alive meanwhile; Holds() answers afterwards whether the engine
    // still serves its record, which is still in its list under its ID, in the state it was left in. When
    // it does not, the caller goes on without touching the record.
    class TWaitWatch {
    public:
        explicit TWaitWatch(TDownloadFile* engine);
        // The engine still serves its record, whatever its state.
        bool Serves() const;
        // It serves it in the state left, or in the one a stop under way ends in (pausing to paused,
        // erroring to error).
        bool Holds() const;

    private:
        TBusyScope Busy;
        TDownloadFile* Engine;
        TDownloadState State;
        int ID = 0;
        const TDownloadFileList* List = nullptr;
    };

protected:
    // The record takes over a finished video page or metalink file: true when it starts over on the media.
    virtual bool ResolvePageLink();
    // The interface text of a section and id (the id in decimal without a language).
    QString Text(int section, int id) const;
    int AllowedSectionsNow() const;

    // A worker occupies the slot (0 .. 9).
    virtual bool HasSlotWorker(int /*slot*/) const { return false; }
    virtual TSectionWorker* WorkerAt(int /*slot*/) const { return nullptr; }
    virtual bool HasBusyWorker() const { return false; }
    // Section-timer steps of the engines: at most one new worker for a picked entry while NewSectionWanted
    // is set, and the deletion pass over the marked slots.
    virtual void StartWorker() {}
    virtual void ReapMarkedWorkers() {}
    void ArmSectionTimer();
    // With workers left: pausing and erroring arm the deletion pass again; a complete download marks its
    // first worker for deletion, and with none found the count becomes 0.
    void FollowState();
    // Section-timer steps of both engines. A pending restart runs once no worker is left (from zero unless
    // its reason is 0); a pending completion completes the record once, never inside the worker's read
    // that delivered the last byte; pausing and erroring end once no worker is left.
    void FinishRestart();
    void CompleteWhenPending();
    void LeaveStoppingWhenIdle();
    // The download's effective FTP TLS type; without a record the field as it stands.
    int EffectiveFTPSSLType() const;
    // For ftp URLs: FTPSSLType becomes the effective type, and the port its default unless the URL names one.
    void ApplyFTPSSLType();

    // The clock of the speed window (tests step it).
    virtual QDateTime Now() const { return QDateTime::currentDateTimeUtc(); }

private:
    void TakeProxy(TProxySettings* proxy);
    void ReportState();
    void StopTimers();
    void LeaveStopping(TDownloadState newState);
    void EnterStopping(TDownloadState newState);
    void EnterDownloading();
    void EnterComplete();
    void ClearSpeedWindow();
    void UpdateSpeed(const QDateTime& now);
    void SlideWindow(const QDateTime& now, int periodSeconds);
    void ReportProgress();
    void RaiseAntiFreezeLimit();
    void CheckStalled(int index);
    void FailNoData();
    void UpdateWatch();
    void FinishDownload(qint64 finalLength);
    void AskCertificateQuestion();
    void PrepareCertificateQuestion(const QString& problemFlags);
    void AskClientCertificate();
    QByteArray FirstMediaBytes(int index);
};

// Host and certificate fingerprint pairs the user accepted (the download list keeps them program-wide).
bool IsCertificateAccepted(const QString& host, const QByteArray& fingerprint);
void AcceptCertificate(const QString& host, const QByteArray& fingerprint);
void ClearAcceptedCertificates();
