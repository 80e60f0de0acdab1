#include "engine/sections/DownloadFile.h"

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/archives/MpegAudioInfo.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/DownloadWindows.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/ClientCertificate.h"
#include "engine/sections/SectionWorker.h"
#include "engine/sections/SpeedLimit.h"

#include <QAbstractSocket>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <set>

namespace {

constexpr int DownloadMessages = 7;
constexpr qint64 MsPerDay = 86400000;

std::set<std::pair<QString, QByteArray>>& AcceptedCertificateSet()
{
    static std::set<std::pair<QString, QByteArray>> accepted;
    return accepted;
}

const char* StateLogName(TDownloadState state)
{
    switch (state) {
    case dsPaused:
        return "Pause";
    case dsPausing:
        return "Pausing";
    case dsComplete:
        return "Downloaded";
    case dsDownloading:
        return "Downloading";
    case dsError:
        return "Error";
    case dsErroring:
        return "Erroring";
    default:
        return "Waiting";
    }
}

} // namespace

bool IsCertificateAccepted(const QString& host, const QByteArray& fingerprint)
{
    return !fingerprint.isEmpty() && AcceptedCertificateSet().count({host.toLower(), fingerprint}) > 0;
}

void AcceptCertificate(const QString& host, const QByteArray& fingerprint)
{
    if (!fingerprint.isEmpty())
        AcceptedCertificateSet().insert({host.toLower(), fingerprint});
}

void ClearAcceptedCertificates()
{
    AcceptedCertificateSet().clear();
}

// ---- the section table's and the part file's view of the engine ----

class TDownloadFile::TTableLink : public IPartFileEngine {
public:
    explicit TTableLink(TDownloadFile* engine) : E(engine) {}

    TDownloadState State() const override { return E->FState; }
    int RunningWorkerCount() const override { return E->RunningWorkers; }
    bool IsSectionServed(int index) const override { return E->IsSectionServed(index); }
    void DeleteSection(int index) override { E->DeleteSection(index); }
    void SectionDone(int index, bool restart) override { E->SectionDone(index, restart); }
    void RequestSections() override { E->RequestSections(); }
    void AddLogLine(int worker, TLogKind kind, const QString& text) override
    {
        E->AddLogLine(worker, kind, text);
    }
    void UpdateProgress(qint64 n) override { E->UpdateProgress(n); }
    void ClearSpeedWindow() override { E->ClearSpeedWindow(); }
    bool IsSizeProbe() const override { return E->IsSizeProbe(); }
    void MediaProbe() override { E->CheckMediaInfo(); }
    void CompleteDownload(qint64 finalLength) override { E->FinishDownload(finalLength); }
    void Fail(bool countError) override { E->Fail(countError); }
    QString Text(int section, int id) const override { return E->Text(section, id); }
    int ShowMessageDialog(int kind, const QString& caption, const QString& text, int seconds) override
    {
        return EngineMainWindowServices()->ShowMessageDialog(
            {.Kind = kind, .Title = caption, .Text = text, .Seconds = seconds});
    }
    int GetMaxSections() const override { return E->GetMaxSections(); }
    void SetRecordSize(qint64 size) override
    {
        if (E->Record)
            E->Record->SetSize(size);
    }
    void SetMediaProbe(bool on) override { E->MediaProbe = on; }
    void StartWatchFromTable() override
    {
        for (int i = 0; i < SectionTableEntries; ++i) {
            E->WatchCurrent[i] = E->Table[i].Current;
            E->WatchGrace[i] = 1;
        }
    }
    int ZipMode() const override { return E->ZipMode(); }
    bool ZipContentsMode() const override { return E->ZipContentsMode(); }
    qint64 ZipDirectoryOffset() const override { return E->Zip ? E->Zip->DirectoryOffset : 0; }
    bool ZipRangeMissing() const override { return E->Zip && E->Zip->NextMissingRange() >= 0; }
    int PlaceNextZipRange() override { return E->PlaceNextZipRange(); }
    qint64 ZipOffset() const override { return E->ZipOffset(); }
    void ZipEndRecordCheck(int index) override { E->CheckZipEndRecord(index); }
    void ZipDirectoryCheck(qint64 bufferOffset) override { E->CheckZipDirectory(bufferOffset); }
    void SaveZipState() override { E->SaveZipState(); }
    void ResumeHeldReads() override { E->WakeFileHeldWorkers(); }

private:
    TDownloadFile* E;
};

TSpeedLimit* TDownloadFile::GetSpeedLimit() const
{
    return Limiter;
}

void TDownloadFile::UseSpeedLimit(TSpeedLimit* limiter)
{
    Limiter = limiter;
}

// ---- creation ----

TDownloadFile::TDownloadFile(TDownloadFileData* record)
    : Record(record), Limiter(record && record->List ? record->List->GetSpeedLimit() : SpeedLimit()),
      Options(record && record->Options ? record->Options : ProgrammOptions()),
      Link(std::make_unique<TTableLink>(this)), Table(Link.get()),
      PartFile(std::make_unique<TPartFile>(&Table, Link.get(), this))
{
    WatchGrace.fill(1);
    if (Options) {
        if (Options->MinSectionSize > 0)
            Table.MinSectionSize = Options->MinSectionSize;
        PartFile->UseReserveDiskSpace = Options->UseReserveDiskSpace;
        PartFile->ConnectionType = Options->ConnectionType;
    }
    const int antiFreeze = Options ? Options->AntiFreezeTimerInterval : 0;
    AntiFreezeLimit = antiFreeze;
    SectionTimer.setInterval(250);
    StatTimer.setInterval(500);
    // An interval of 0 would fire without pause; such a watch never checks anyway.
    AntiFreezeTimer.setInterval(std::max(antiFreeze, 1) * 100);
    // A retired engine's timers may still be started by a worker that stops late; they never work for it.
    connect(&SectionTimer, &QTimer::timeout, this, [this] {
        TBusyScope busy(this);
        if (Detached)
            SectionTimer.stop();
        else
            OnSectionTimer();
    });
    connect(&StatTimer, &QTimer::timeout, this, [this] {
        // A tick inside another step (a question's nested event loop) finds that step's state half done.
        const bool nested = Busy > 0;
        TBusyScope busy(this);
        if (Detached) {
            StatTimer.stop();
            return;
        }
        OnStatTimer();
        if (!nested)
            WatchIdleDownload();
    });
    connect(&AntiFreezeTimer, &QTimer::timeout, this, &TDownloadFile::AntiFreezeTick);
    FileHoldTimer.setSingleShot(true);
    FileHoldTimer.setInterval(FileHoldCheckMs);
    connect(&FileHoldTimer, &QTimer::timeout, this, [this] {
        if (!Detached)
            WakeFileHeldWorkers();
    });
    if (Record) {
        if (!Record->Zip)
            Record->Zip = std::make_shared<TZIP>(
                Record->TargetPath.isEmpty() ? QString() : Record->TargetPath + QStringLiteral(".DAT"));
        Zip = Record->Zip;
    }
}

TDownloadFile::~TDownloadFile()
{
    ++Busy;
    if (FState == dsDownloading && QFileInfo::exists(PartFile->PartFilePath))
        PartFile->Flush();
    StopTimers();
    SectionTimer.stop();
    FreeParkedSockets(true);
    PartFile.reset();
    if (Record && Zip && Record->Zip == Zip && Zip->DirectoryOffset <= 0 && !Zip->Active)
        Record->Zip.reset();
}

void TDownloadFile::Detach()
{
    if (Detached)
        return;
    TBusyScope busy(this);
    Detached = true;
    // The record may be in its destructor: nothing below reaches it.
    Record = nullptr;
    StopTimers();
    SectionTimer.stop();
    SectionTimerTag = 0;
    RestartPending = CompletionPending = CertificateQuestionPending = ClientCertificatePending = false;
    NewSectionWanted = false;
    // Closed before the workers stop, so that no late byte lands in a file another engine may open next.
    PartFile->Close();
    StopSections(-1);
}

TDownloadFile::TWaitWatch::TWaitWatch(TDownloadFile* engine)
    : Busy(engine), Engine(engine), State(engine->FState)
{
    if (engine->Record) {
        ID = engine->Record->ID;
        List = engine->Record->List;
    }
}

bool TDownloadFile::TWaitWatch::Holds() const
{
    const TDownloadState now = Engine->FState;
    const bool sameCourse =
        now == State || (State == dsPausing && now == dsPaused) || (State == dsErroring && now == dsError);
    return sameCourse && Serves();
}

bool TDownloadFile::TWaitWatch::Serves() const
{
    // A record that is destroyed or leaves its list detaches its engine first; the look-up by ID also
    // catches a record that is no longer where it was.
    if (Engine->Detached)
        return false;
    const TDownloadFileData* record = Engine->Record;
    if (!record)
        return true;
    return record->List == List && (!List || List->FindByID(ID) == record) &&
           record->Engine.get() == static_cast<IDownloadEngine*>(Engine);
}

void TDownloadFile::Start()
{
    if (Detached)
        return;
    TBusyScope busy(this);
    ErrorCounter = 0;
    CompletionPending = false;
    PartFile->DiskFull = PartFile->DiskLow = false;
    WatchedErrorCode = 0;
    ErrorRepeat = 0;
    ErrorWatchStarted = false;
    SectionCap = 0;
    WatchGrace.fill(1);
    StartZipHandling();
}

QString TDownloadFile::Text(int section, int id) const
{
    return InterfaceTextOrNumber(section, id);
}

QString TDownloadFile::CurrentURL() const
{
    return URL ? URL->URL : QString();
}

QString TDownloadFile::RecordURL() const
{
    return Record ? Record->URL : CurrentURL();
}

bool TDownloadFile::GetAllFromFolder() const
{
    return Record ? Record->AllFromFolder : AllFromFolder;
}

bool TDownloadFile::IsSizeProbe() const
{
    return Record && Record->SizeProbe.Probe;
}

bool TDownloadFile::ShowInfoWhenError() const
{
    return Options && Options->IShowInfoWhenError && !IsSizeProbe() && !(Record && Record->IsInternal);
}

void TDownloadFile::SetURLAndTarget(const TURL& url, TProxySettings* proxy, const QString& targetPath,
                                    qint64 size, const QString& lastModified, const QString& postData,
                                    bool allFromFolder)
{
    TBusyScope busy(this);
    // Workers that were stopped but not yet freed still point at the URL and the own proxy copy: both are
    // overwritten in place and never replaced, so those pointers stay valid.
    if (URL)
        *URL = url;
    else
        URL = std::make_unique<TURL>(url);
    IsHttps = url.Protocol == QLatin1String("https");
    if (Record)
        Record->RefreshURL();
    if (!lastModified.isEmpty())
        LastModified = lastModified;
    PostData = postData;
    AllFromFolder = allFromFolder;
    TakeProxy(IsHttps ? nullptr : proxy);
    PartFile->SetPath(targetPath);
    PartFile->URL = url.URL;
    Table.FileSize = size;
    FTPSSLType = 0;
    ApplyFTPSSLType();
    Table.ResetSectionTable();
    PartFile->ReadTrailer();
}

void TDownloadFile::TakeProxy(TProxySettings* proxy)
{
    if (!proxy) {
        Proxy = nullptr;
        return;
    }
    if (proxy == OwnProxy.get() || !proxy->OwnCopy) {
        Proxy = proxy;
        return;
    }
    if (!OwnProxy)
        OwnProxy = std::make_unique<TProxySettings>();
    proxy->CopyTo(*OwnProxy);
    Proxy = OwnProxy.get();
}

int TDownloadFile::EffectiveFTPSSLType() const
{
    if (!Record)
        return FTPSSLType;
    // A stored 0 or 1 lets the setting apply; 2 and more are the types 0, 1, ... chosen for the download.
    const int stored = Record->FTPSSLType;
    if (stored > 1)
        return stored - 2;
    return Options ? Options->FTPSSLType : 0;
}

void TDownloadFile::ApplyFTPSSLType()
{
    if (!URL || URL->Protocol != QLatin1String("ftp"))
        return;
    FTPSSLType = EffectiveFTPSSLType();
    // Implicit TLS listens on its own port unless the link names one.
    static const QRegularExpression portWritten(QStringLiteral("^[^/]*//([^/]*@)?[^/@:]*:\\d+(/|$)"));
    if (!portWritten.match(URL->URL).hasMatch())
        URL->Port = FTPSSLType == 3 ? 990 : 21;
}

// ---- state machine ----

void TDownloadFile::ReportState()
{
    if (Record)
        Record->SetState(FState, SubState, 0);
}

void TDownloadFile::SetSubState(TDownloadSubState subState, int sectionIndex)
{
    SubState = subState;
    if (Record)
        Record->SetState(FState, SubState, sectionIndex + 1);
}

void TDownloadFile::StopTimers()
{
    AntiFreezeTimer.stop();
    StatTimer.stop();
    AntiFreezeTag = 0;
    StatTimerTag = 0;
}

void TDownloadFile::LeaveStopping(TDownloadState newState)
{
    FState = newState;
    Table.ClearUnstartedSplits();
    if (newState == dsPaused)
        Table.ClearProxyStatus();
    if (QFileInfo::exists(PartFile->PartFilePath))
        PartFile->Flush();
    AddLogLine(0, lkInfo, QStringLiteral("Download state changed to ") + StateLogName(newState));
    if (Record && Record->SizeProbe.Probe) {
        Record->SizeProbe.Probe = false;
        if (Record->SizeProbe.ReportedState != newState || newState == dsError) {
            EngineMainWindowServices()->RequestQueueRun();
            SetState(Record->SizeProbe.ReportedState);
        }
    }
    if (Record && !Record->PendingFileName.isEmpty()) {
        SetState(dsComplete);
        if (Record->ImgSrcForID > 0)
            DeleteOwnDownload();
    }
    if (Zip)
        Zip->Reset();
    if (QueueAfterStop) {
        QueueAfterStop = false;
        SetState(dsWaiting);
        // Queued while it was still stopping (a login given before the refused run ended): the queue ran
        // then and found it busy, so it is asked again now that the download waits.
        QTimer::singleShot(0, this, [this] {
            if (!Detached && Record && Record->List && FState == dsWaiting)
                Record->List->StartNext(false);
        });
    }
}

void TDownloadFile::EnterStopping(TDownloadState newState)
{
    if (!DeletePending) {
        SectionTimer.stop();
        SectionTimerTag = 0;
    }
    StopTimers();
    RestartPending = false;
    FState = newState == dsError || newState == dsErroring ? dsErroring : dsPausing;
    AddLogLine(0, lkInfo, QStringLiteral("Download state changed to ") + StateLogName(FState));
    StopSections(-1);
}

void TDownloadFile::EnterDownloading()
{
    FState = dsDownloading;
    if (AntiFreezeLimit > 0)
        AntiFreezeTimer.start();
    StatTimer.start();
    FirstDataPending = true;
    AddLogLine(0, lkInfo, QStringLiteral("Download state changed to Downloading"));
    PartFile->OpenPending = true;
}

void TDownloadFile::EnterComplete()
{
    FState = dsComplete;
    if (Record && !Record->PendingFileName.isEmpty()) {
        Record->TakePendingFile();
        Record->CloseProgressForm();
    }
    StopTimers();
    AddLogLine(0, lkInfo, QStringLiteral("Download state changed to Downloaded"));
}

void TDownloadFile::SetState(TDownloadState s)
{
    if (Detached)
        return;
    TBusyScope busy(this);
    const TDownloadState c = FState;
    const bool pendingName = Record && !Record->PendingFileName.isEmpty();
    if ((c == dsPausing && s == dsPaused) || (c == dsErroring && s == dsError)) {
        LeaveStopping(s);
    } else if (c == dsDownloading && (s == dsPaused || s == dsPausing || s == dsError || s == dsErroring)) {
        EnterStopping(s);
    } else if ((c == dsPaused || c == dsError || c == dsWaiting) && s == dsDownloading) {
        EnterDownloading();
    } else if ((c == dsPaused || c == dsComplete || c == dsError) && s == dsWaiting) {
        FState = dsWaiting;
    } else if (c == dsError && s == dsPaused) {
        FState = dsPaused;
        AddLogLine(0, lkInfo, QStringLiteral("Download state changed to Pause"));
    } else if (c == dsWaiting && s == dsPaused) {
        FState = dsPaused;
        StopTimers();
        if (pendingName)
            SetState(dsComplete);
    } else if ((c == dsDownloading || pendingName) && s == dsComplete) {
        EnterComplete();
    } else if ((c == dsPausing || c == dsErroring) && s == dsWaiting) {
        QueueAfterStop = true;
    }
    ReportState();
}

bool TDownloadFile::CanFree() const
{
    return !IsBusy() && RunningWorkers == 0 && FState != dsPausing && FState != dsDownloading &&
           FState != dsErroring && !SectionTimer.isActive() && !StatTimer.isActive() &&
           !AntiFreezeTimer.isActive() && !SocketsParked;
}

void TDownloadFile::RestartSections(int reason)
{
    TBusyScope busy(this);
    StopSections(-1);
    RestartPending = true;
    RestartReason = reason;
    SectionTimer.start();
    PartFile->OpenFailed = false;
}

void TDownloadFile::FlushBuffers()
{
    TBusyScope busy(this);
    if (QFileInfo::exists(PartFile->PartFilePath))
        PartFile->Flush();
}

void TDownloadFile::SettingsChanged()
{
    SectionCountChangeRequested = true;
}

void TDownloadFile::ConnectionEstablished()
{
    const bool waited = WaitingForDialUp;
    WaitingForDialUp = false;
    if (waited)
        RequestSections();
}

void TDownloadFile::WriteReserveTable()
{
    PartFile->WriteReserveTable();
}

bool TDownloadFile::ResolvePageLink()
{
    return Record && Record->ResolvePageLink();
}

void TDownloadFile::FinishDownload(qint64 finalLength)
{
    // A page the record took over stays in the downloading state until its completion runs on the next
    // tick; the table's later checks must not finish (and read) it again.
    if (CompletionPending)
        return;
    // A final length of 0 is spelt -1000 to the flush (0 means: no cut).
    PartFile->FlushAndWriteTrailer(true, -1, QByteArray(), finalLength > 0 ? finalLength : -1000);
    const bool takenOver = ResolvePageLink();
    CompletionPending = true;
    if (!takenOver)
        SetState(dsComplete);
    // The record completes (moves the file, and may ask) once the read that delivered the last byte has
    // returned, never inside it; waiting for the section timer's pass cost every download half a second.
    QTimer::singleShot(0, this, [this] {
        TBusyScope busy(this);
        if (!Detached)
            CompleteWhenPending();
    });
    SectionTimer.start();
    if (!takenOver) {
        const QString target = Record ? Record->TargetPath : PartFile->PartFilePath.chopped(4);
        AddLogLine(0, lkInfo, QStringLiteral("DOWNLOAD FILE COMPLETE: ") + target);
    }
}

// ---- progress and speed ----

void TDownloadFile::ClearSpeedWindow()
{
    WindowStart = MidSampleTime = QDateTime();
    WindowStartBytes = MidSampleBytes = OpeningReadBytes = 0;
    Speed = LimiterSpeed = 0;
    TimeLeft = 0;
}

void TDownloadFile::UpdateSpeed(const QDateTime& now)
{
    if (!WindowStart.isValid())
        WindowStart = now;
    // Whole days of the elapsed time do not count, as the window never spans one.
    const double age = double(WindowStart.msecsTo(now) % MsPerDay) / 1000.0;
    const auto perSecond = [](qint64 bytes, double seconds) {
        return int(
            std::clamp<qint64>(RoundHalfEven(double(bytes) / seconds), 0, std::numeric_limits<int>::max()));
    };
    const qint64 windowBytes = Received - WindowStartBytes;
    if (age > 1)
        Speed = perSecond(windowBytes, age);
    // Shown speeds wait for a second of data; the limiter must not, or a fast link passes its whole first
    // second (or the whole file) before anything is held. It also counts every byte it let through.
    LimiterSpeed = perSecond(windowBytes + OpeningReadBytes, std::max(age, 1.0));
    const qint64 size = Table.SizeKnown() ? Table.FileSize : 0;
    TimeLeft = size > 0 && Speed > 0 ? double(size - Received) / Speed / 86400.0 : 0;
}

void TDownloadFile::SlideWindow(const QDateTime& now, int periodSeconds)
{
    const qint64 period = qint64(periodSeconds) * 1000;
    if (!MidSampleTime.isValid()) {
        if (WindowStart.isValid() && WindowStart.msecsTo(now) > period) {
            MidSampleTime = now;
            MidSampleBytes = Received;
        }
        return;
    }
    if (MidSampleTime.msecsTo(now) <= period)
        return;
    if (Received == MidSampleBytes) {
        WindowStartBytes += RoundHalfEven(double(Received - WindowStartBytes) / 2);
    } else {
        WindowStart = MidSampleTime;
        WindowStartBytes = MidSampleBytes;
    }
    MidSampleTime = QDateTime();
    OpeningReadBytes = 0;
}

void TDownloadFile::ReportProgress()
{
    if (!Record)
        return;
    Record->LimiterSpeed = LimiterSpeed;
    Record->SetProgress(Speed, TimeLeft, Received, Table.SizeKnown() ? Table.FileSize : 0);
}

void TDownloadFile::UpdateProgress(qint64 n)
{
    const QDateTime now = Now();
    if (Received == WindowStartBytes)
        WindowStart = now; // idle time does not count
    const bool sizeKnown = Table.SizeKnown();
    // Bytes of chosen ZIP entries whose ranges are not placed yet count as present in the table.
    if (n <= 0 || (sizeKnown && Received + n > Table.FileSize))
        Received = std::max<qint64>(0, Table.ReceivedBytes() - ZipOffset());
    else
        Received += n;
    if (sizeKnown && Received > Table.FileSize)
        Received = Table.FileSize - 1;
    if (Received > 0 && WindowStartBytes == 0) {
        WindowStartBytes = Received; // bytes present at the start are no speed
        OpeningReadBytes = std::clamp<qint64>(n, 0, Received);
    }
    UpdateSpeed(now);
    SlideWindow(now, 20);
    TicksSinceProgress = 0;
    ReportProgress();
}

void TDownloadFile::StatisticsTick()
{
    if (Speed > 0 && TicksSinceProgress >= 1) {
        const QDateTime now = Now();
        // A limiter holding workers back makes idle seconds the limiter's, not the server's.
        if (TicksSinceProgress > 5 && !(Limiter && Limiter->IsActive())) {
            WindowStartBytes = Received;
            OpeningReadBytes = 0;
        }
        UpdateSpeed(now);
        ReportProgress();
        SlideWindow(now, 10);
    }
    ++TicksSinceProgress;
}

// A downloading engine with no worker and no section-timer pass armed would wait for ever (a table that
// yields no section, a start that fell through): once that has lasted two seconds it counts an error and
// asks for a section again, and the error limit ends the download at worst.
void TDownloadFile::WatchIdleDownload()
{
    const bool idle = FState == dsDownloading && RunningWorkers == 0 && !SectionTimer.isActive() &&
                      !RestartPending && !CompletionPending && !WaitingForDialUp &&
                      !PartFile->PreallocRunning;
    IdleTicks = idle ? IdleTicks + 1 : 0;
    if (IdleTicks < IdleTicksBeforeRetry)
        return;
    IdleTicks = 0;
    ++ErrorCounter;
    AddLogLine(0, lkInfo, QStringLiteral("No section is running: a new one is asked for"));
    if (EnforceErrorLimit(0))
        return;
    NewSectionWanted = true;
    ArmSectionTimer();
}

void TDownloadFile::RefreshSpeed()
{
    if (FState != dsDownloading || (Speed <= 0 && LimiterSpeed <= 0))
        return;
    UpdateSpeed(Now());
    ReportProgress();
}

bool TDownloadFile::StatTimerDue()
{
    StatTimerTag += int(RoundHalfEven(StatTimer.interval() / 100.0));
    if (StatTimerTag < StatTimerStep)
        return false;
    StatTimerTag = 0;
    return true;
}

// ---- the anti-freeze watch ----

void TDownloadFile::RaiseAntiFreezeLimit()
{
    const int interval = Options ? Options->AntiFreezeTimerInterval : 0;
    if (!Table.SizeKnown() || Received <= 0 || double(Received) / double(Table.FileSize) < 0.97 ||
        AntiFreezeLimit != interval)
        return;
    const bool ftp = URL && URL->Protocol == QLatin1String("ftp");
    AntiFreezeLimit = std::max<int>(RoundHalfEven(interval / (ftp ? 2.0 : 4.0)), 15);
}

void TDownloadFile::FailNoData()
{
    if (WaitingForDialUp)
        return;
    AddLogLine(0, lkError,
               Text(DownloadMessages, 20050) + QStringLiteral(". ") + Text(DownloadMessages, 20071));
    if (Record)
        Record->ShowBalloonHint(0, Text(DownloadMessages, 20071));
    const bool ask = ShowInfoWhenError();
    Fail(true);
    if (!ask)
        return;
    bool dontShow = false;
    MainWindowServices()->ShowMessageDialog(
        {.Kind = mkError,
         .Title = Text(DownloadMessages, 20050),
         .Text = Text(DownloadMessages, 20071) + QStringLiteral("\r\n") + RecordURL(),
         .Seconds = 20,
         .CheckBoxCaption = Text(lsOtherForms, 30013),
         .CheckBox = &dontShow});
    if (dontShow && Options)
        Options->IShowInfoWhenError = false;
}

void TDownloadFile::CheckStalled(int index)
{
    const TSectionEntry& entry = Table[index];
    const bool nothingYet = FirstDataPending && entry.End == UnknownEnd;
    if (WatchGrace[index] != 0 && !nothingYet)
        return;
    if (nothingYet) {
        FailNoData();
    } else if (IsSectionServed(index)) {
        AddLogLine(0, lkInfo,
                   QStringLiteral("Section hanging. Close socket, after which section should restart"));
        SectionDone(index, true);
    }
    WatchGrace[index] = 1;
}

void TDownloadFile::UpdateWatch()
{
    for (int i = 0; i < SectionTableEntries; ++i) {
        const bool moved = Table[i].Current != WatchCurrent[i];
        if (moved || WatchGrace[i] == 0) {
            WatchCurrent[i] = Table[i].Current;
            WatchGrace[i] = 0;
        } else if (WatchGrace[i] == 2) {
            WatchGrace[i] = 0;
        } else if (WatchGrace[i] > 2) {
            --WatchGrace[i];
        }
    }
}

void TDownloadFile::AntiFreezeTick()
{
    TBusyScope busy(this);
    if (!AntiFreezeTimer.isActive() || Detached)
        return;
    AntiFreezeTag += int(RoundHalfEven(AntiFreezeTimer.interval() / 1000.0));
    RaiseAntiFreezeLimit();
    if (AntiFreezeTag < AntiFreezeLimit)
        return;
    AntiFreezeTag = 0;
    for (int i = 0; i < SectionTableEntries && FState == dsDownloading; ++i) {
        const TSectionEntry& e = Table[i];
        if (e.End > 0 && e.Current != e.End && e.Current == WatchCurrent[i])
            CheckStalled(i);
    }
    UpdateWatch();
}

void TDownloadFile::SetGrace(int index)
{
    if (index >= 0 && index < SectionTableEntries)
        WatchGrace[index] = 4;
}

// ---- workers, sections and errors ----

void TDownloadFile::AddLogLine(int worker, TLogKind kind, const QString& text)
{
    if (Record)
        Record->AddLogLine(worker, kind, text);
}

void TDownloadFile::RemoveLogWorker(int logId)
{
    if (Record)
        Record->Log->RemoveWorker(logId);
}

bool TDownloadFile::PartFileHoldsReads()
{
    if (Detached || !PartFile->MustHoldReads())
        return false;
    // The allocation's end wakes the workers; the timer makes sure that no hold outlasts its reason.
    if (!FileHoldTimer.isActive())
        FileHoldTimer.start();
    return true;
}

void TDownloadFile::WakeFileHeldWorkers()
{
    TBusyScope busy(this);
    FileHoldTimer.stop();
    for (int slot = 0; slot < MaxWorkers && !Detached; ++slot)
        if (TSectionWorker* worker = WorkerAt(slot); worker && worker->FileHeld)
            worker->WakeFromFileHold();
}

bool TDownloadFile::ReceiveSectionData(int index, const QByteArray& data, int status, bool force)
{
    TBusyScope busy(this);
    if (index < 0 || index >= SectionTableEntries)
        return false;
    if (Record)
        Record->FetchedBytes += data.size();
    return PartFile->ReceiveSectionData(index, data, status, force);
}

void TDownloadFile::NoteWorkerError(int errorCode)
{
    if (RunningWorkers <= 1 || !HasRecentData())
        return;
    if (!ErrorWatchStarted) {
        ErrorWatchStarted = true;
        WatchedErrorCode = errorCode;
    } else if (errorCode == WatchedErrorCode) {
        ++ErrorRepeat;
    } else {
        ErrorRepeat = 0;
    }
    if (ErrorRepeat > 4)
        SectionCap = RunningWorkers - 1;
}

bool TDownloadFile::MayKeepWorkers()
{
    return GetMaxSections() >= RunningWorkers && (SectionCap == 0 || SectionCap >= RunningWorkers);
}

int TDownloadFile::GetMaxSections() const
{
    if (!Record)
        return 1;
    const TProgrammOptions* options = Options;
    const int fromSettings = options ? options->CurrentMaxSections(false) : 1;
    int count = Record->MaxSections > 0       ? Record->MaxSections
                : Record->SiteMaxSections > 0 ? Record->SiteMaxSections
                                              : fromSettings;
    // On the two slowest connection types the speed mode's count caps a per-download or per-site one.
    if (options && fromSettings < count && (options->ConnectionType == 1 || options->ConnectionType == 2))
        count = fromSettings;
    return std::max(count, 1);
}

int TDownloadFile::AllowedSectionsNow() const
{
    return GetMaxSections();
}

void TDownloadFile::ApplyMaxSections(int section)
{
    TBusyScope busy(this);
    LastAllowedSections = AllowedSectionsNow();
    if (LastAllowedSections > RunningWorkers) {
        if (FState == dsDownloading && SubState == ssReceiving)
            RequestSections();
        return;
    }
    if (LastAllowedSections == RunningWorkers)
        return;
    if (section >= 0 && section < RunningWorkers) {
        MarkSectionForDelete(section);
        SetSubState(ssReceiving, section);
        return;
    }
    for (int i = LastAllowedSections; i < RunningWorkers && i < MaxWorkers; ++i) {
        MarkSectionForDelete(i);
        SetSubState(ssReceiving, i);
    }
}

void TDownloadFile::CheckSectionCount()
{
    const int allowed = AllowedSectionsNow();
    if (allowed > LastAllowedSections && Record && Record->ResumeMode == 2 && SubState == ssReceiving) {
        RequestSections();
        LastAllowedSections = allowed;
    } else if (!(Options && Options->SpeedMode == 3)) {
        if (allowed < LastAllowedSections && SectionCountChangeRequested)
            ApplyMaxSections(-1);
        LastAllowedSections = allowed;
    }
    SectionCountChangeRequested = false;
}

void TDownloadFile::MarkSectionForDelete(int index)
{
    if (index < 0 || index >= MaxWorkers)
        return;
    AddLogLine(0, lkInfo,
               QStringLiteral("Start delete section [") + QString::number(index + 1) + QLatin1Char(']'));
    DeleteMarks[index] = true;
    DeletePending = true;
    SectionTimer.start();
}

bool TDownloadFile::EnforceErrorLimit(int lastSocketError)
{
    const int limit = Options ? Options->MaxNumberRestartAttempt : 50;
    if (ErrorCounter >= limit && HasRecentData())
        ErrorCounter = 0; // other workers still receive: the errors are retries, not a failure
    const bool probe = IsSizeProbe();
    if (!(ErrorCounter > limit || (probe && ErrorCounter != 0)))
        return false;
    AddLogLine(0, lkInfo,
               probe ? QStringLiteral("Error while get size. Download stopped")
                     : QStringLiteral("Maximum number of errors (") + QString::number(limit) +
                           QStringLiteral(") for one download reached"));
    ErrorCounter = 0;
    if (Record) {
        const QString text = lastSocketError <= 0 ? Text(DownloadMessages, 20073)
                                                  : FormatMessageText(Text(DownloadMessages, 20072),
                                                                      QString::number(lastSocketError));
        Record->ShowBalloonHint(1, text);
    }
    Fail(true);
    return true;
}

// ---- parked sockets ----

void TDownloadFile::ParkSocket(QAbstractSocket* socket)
{
    if (!socket)
        return;
    const auto slot = std::find_if(ParkedSockets.begin(), ParkedSockets.end(),
                                   [](const QPointer<QAbstractSocket>& p) { return p.isNull(); });
    if (slot == ParkedSockets.end()) {
        // With every slot taken the socket is still freed, only not by the timer: deleteLater never frees
        // it inside one of its own events.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The engine owns a parked socket, so that it outlives the worker that closed it.
    socket->setParent(this);
    *slot = socket;
    ParkedClosed[slot - ParkedSockets.begin()] = socket->state() == QAbstractSocket::UnconnectedState;
    SocketsParked = true;
    EngineMainWindowServices()->RequestFreeClosedSockets();
}

int TDownloadFile::ParkedSocketCount() const
{
    return int(std::count_if(ParkedSockets.begin(), ParkedSockets.end(),
                             [](const QPointer<QAbstractSocket>& p) { return !p.isNull(); }));
}

void TDownloadFile::FreeParkedSockets(bool force)
{
    if (!force && !SocketsParked)
        return;
    QMutexLocker lock(GlobalFileLock());
    bool kept = false;
    for (int i = 0; i < SocketSlots; ++i) {
        QAbstractSocket* socket = ParkedSockets[i];
        if (!socket)
            continue;
        if (!force && socket->state() != QAbstractSocket::UnconnectedState) {
            socket->close();
            ParkedClosed[i] = true;
            kept = kept || socket->state() != QAbstractSocket::UnconnectedState;
            if (socket->state() != QAbstractSocket::UnconnectedState)
                continue;
        }
        if (socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        ParkedSockets[i] = nullptr;
        ParkedClosed[i] = false;
        delete socket;
    }
    SocketsParked = kept;
}

// ---- mirrors ----

int TDownloadFile::RestartWithNextMirror()
{
    TBusyScope busy(this);
    if (!Record || !Record->PendingFileName.isEmpty() || !Record->Mirrors || Record->Mirrors->Count() == 0 ||
        HasRecentData())
        return 0;
    TMirrors& mirrors = *Record->Mirrors;
    TMirrorItem* mirror = nullptr;
    if (!Record->MirrorSwitched) {
        Record->MirrorSwitched = true;
        OwnURLTried = false;
        mirror = mirrors.CurrentItem();
        mirrors.ResetUsed();
        if (mirror)
            mirror->State = TMirrorItem::InUse;
    }
    if (!mirror)
        mirror = mirrors.NextMirror();
    if (mirror)
        return RestartWithMirror(mirror->URL) ? 1 : 0;
    if (OwnURLTried)
        return 0;
    OwnURLTried = true;
    return RestartWithMirror(Record->Attached().PendingURL.isEmpty() ? Record->URL
                                                                     : Record->Attached().PendingURL)
               ? 1
               : 0;
}

// ---- the certificate question ----

void TDownloadFile::PrepareCertificateQuestion(const QString& problemFlags)
{
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = FormatMessageText(Text(lsUserMessages, 14220), URL ? URL->Host : QString()) + lineBreak;
    for (int n = 1; n <= problemFlags.size() && n <= 9; ++n)
        if (problemFlags[n - 1] == QLatin1Char('1'))
            text += Text(lsUserMessages, 14220 + n) + lineBreak;
    text += Text(lsUserMessages, 14231) + lineBreak + Text(lsUserMessages, 14232);
    CertificateQuestion = text;
    CertificateQuestionPending = true;
}

void TDownloadFile::AskCertificateQuestion()
{
    CertificateQuestionPending = false;
    const TWaitWatch watch(this);
    const int answer = EngineMainWindowServices()->ShowMessageDialog(
        {.Kind = mkQuestion,
         .Title = Text(lsGeneralMessages, 13052) + QLatin1Char(' ') + CurrentURL(),
         .Text = CertificateQuestion,
         .Seconds = 60,
         .Buttons = QStringLiteral("YES NO"),
         .DefaultButton = QStringLiteral("NO")});
    // A download removed, replaced, paused or started again meanwhile is not restarted by the answer.
    if (answer != mrYes || !watch.Holds())
        return;
    CertificateAccepted = true;
    AcceptCertificate(URL ? URL->Host : QString(), CertificateFingerprint);
    Start();
}

bool TDownloadFile::ConfirmCertificate(const QString& problemFlags, const QString& /*description*/,
                                       const QByteArray& fingerprint)
{
    TBusyScope busy(this);
    const QByteArray print = fingerprint.isEmpty() ? CertificateFingerprint : fingerprint;
    const QString host = URL ? URL->Host : QString();
    // An acceptance names the certificate it was given for: another certificate of the same host (or of
    // this download after a redirect) is asked about again.
    if (!print.isEmpty() &&
        ((CertificateAccepted && print == CertificateFingerprint) || IsCertificateAccepted(host, print)))
        return true;
    // The program's own hidden jobs (the update check) have nobody to ask: a certificate that does not
    // verify ends them.
    if (Record && Record->IsInternal) {
        AddLogLine(0, lkError, QStringLiteral("Certificate refused"));
        if (FState == dsDownloading)
            Fail(false);
        return false;
    }
    if (CertificateQuestionPending) {
        AskCertificateQuestion();
    } else if (FState == dsDownloading) {
        Fail(false);
        CertificateFingerprint = print;
        CertificateAccepted = false;
        PrepareCertificateQuestion(problemFlags);
    }
    return false;
}

void TDownloadFile::ClientCertificateWanted()
{
    TBusyScope busy(this);
    if (FState != dsDownloading)
        return;
    // A file that was named and exists was offered already (or could not be read): asking again would
    // only repeat the refusal. A key still locked needs its passphrase, which the dialog asks for.
    const TClientCertificate::TResult held =
        TClientCertificate::Load(GetCertificatFileName(), GetPrivateKeyFileName(), GetPrivateKeyPassphrase())
            .Result;
    const bool offered = held != TClientCertificate::ccNone && held != TClientCertificate::ccLocked;
    if (offered)
        AddLogLine(0, lkError, QStringLiteral("Certificate not provide"));
    Fail(false);
    ClientCertificatePending = !offered;
    ArmSectionTimer();
}

void TDownloadFile::AskClientCertificate()
{
    ClientCertificatePending = false;
    QString certificate = GetCertificatFileName();
    QString key = GetPrivateKeyFileName();
    QString passphrase;
    IDownloadWindows* windows = DownloadWindows();
    const TWaitWatch watch(this);
    const int answer =
        windows ? windows->RunCertificateDialog(URL ? URL->Host : QString(), certificate, key, passphrase)
                : 2;
    // Removed, replaced or started again meanwhile: the answer belongs to a download that moved on.
    if (!watch.Holds())
        return;
    if (answer != 1 || certificate.isEmpty() || !QFile::exists(certificate)) {
        AddLogLine(0, lkError, QStringLiteral("Certificate not provide"));
        return;
    }
    SetCertificatFileName(certificate);
    SetPrivateKeyFileName(key);
    if (Record)
        Record->PrivateKeyPassphrase = passphrase;
    Start();
}

// ---- small services ----

void TDownloadFile::RestartFromZero()
{
    TBusyScope busy(this);
    PartFile->RestartFromZero(Table.ZipContentsActive());
    if (Zip)
        Zip->ClearRangesDone();
    UpdateProgress(0);
}

void TDownloadFile::OnSectionTimer()
{
    TBusyScope busy(this);
    if (++SectionTimerTag < 2)
        return;
    SectionTimer.stop();
    SectionTimerTag = 0;
    FreeParkedSockets(false);
    StartWorker();
    if (DeletePending)
        ReapMarkedWorkers();
    if (RestartPending)
        FinishRestart();
    CompleteWhenPending();
    if (CertificateQuestionPending && FState == dsError)
        ConfirmCertificate(QString(), QString(), CertificateFingerprint);
    if (ClientCertificatePending && FState == dsError)
        AskClientCertificate();
    FollowState();
}

void TDownloadFile::ArmSectionTimer()
{
    if (!SectionTimer.isActive())
        SectionTimer.start();
}

void TDownloadFile::RequestSections()
{
    if (RunningWorkers >= AllowedSectionsNow() || FState != dsDownloading || Detached)
        return;
    // The connection is dialled first; the list tells the engine when it is up or was given up.
    if (EngineMainWindowServices()->DialForConnection()) {
        WaitingForDialUp = true;
        return;
    }
    NewSectionWanted = true;
    ArmSectionTimer();
}

void TDownloadFile::FollowState()
{
    if (RunningWorkers <= 0)
        return;
    if (FState == dsPausing || FState == dsErroring) {
        DeletePending = true;
        ArmSectionTimer();
    } else if (FState == dsComplete) {
        int first = 0;
        while (first < MaxWorkers && !HasSlotWorker(first))
            ++first;
        if (first == MaxWorkers)
            RunningWorkers = 0;
        else
            MarkSectionForDelete(first);
    }
}

void TDownloadFile::FinishRestart()
{
    if (RunningWorkers > 0) {
        ArmSectionTimer();
        return;
    }
    if (RestartReason != 0)
        RestartFromZero();
    RestartPending = false;
    Start();
}

void TDownloadFile::CompleteWhenPending()
{
    if (!CompletionPending)
        return;
    CompletionPending = false;
    if (Record)
        Record->Complete();
}

void TDownloadFile::LeaveStoppingWhenIdle()
{
    if (FState == dsPausing)
        SetState(dsPaused);
    else if (FState == dsErroring)
        SetState(dsError);
}

void TDownloadFile::StartAsNewFile()
{
    if (!Record || Record->PendingFileName.isEmpty())
        return;
    Record->PendingFileName.clear();
    if (Record->MarkNewOnData)
        Record->NotRead = true;
    Record->DownloadTime = 0;
    Received = 0;
    if (Options && Options->IShowProgressWindowOnBegin && EngineMainWindowServices()->Exists())
        Record->ShowProgressForm(false);
}

QString TDownloadFile::GetCertificatFileName() const
{
    return Record ? Record->CertificatFileName : QString();
}

QString TDownloadFile::GetPrivateKeyFileName() const
{
    return Record ? Record->PrivateKeyFileName : QString();
}

QString TDownloadFile::GetPrivateKeyPassphrase() const
{
    return Record ? Record->PrivateKeyPassphrase : QString();
}

void TDownloadFile::SetCertificatFileName(const QString& name)
{
    if (Record)
        Record->CertificatFileName = name;
}

void TDownloadFile::SetPrivateKeyFileName(const QString& name)
{
    if (Record)
        Record->PrivateKeyFileName = name;
}

QString TDownloadFile::GetLogonUserName() const
{
    return qEnvironmentVariable("USER");
}

QString TDownloadFile::GetLogonDomainName() const
{
    return QString();
}

// ---- the media-information probe ----

void TDownloadFile::CheckMediaInfo()
{
    if (!MediaProbe)
        return;
    static const QStringList probed = {QStringLiteral("mp3"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
                                       QStringLiteral("avi"), QStringLiteral("dat")};
    const QString name = Record ? Record->GetDisplayName() : PartFile->PartFilePath.chopped(4);
    if (!probed.contains(QFileInfo(name).suffix().toLower())) {
        MediaProbe = false;
        return;
    }
    for (int i = 0; i < SectionTableEntries; ++i) {
        if (Table[i].Start == 0 && Table[i].Current > 10000) {
            MediaProbe = false;
            ReadMediaInfo(i);
            return;
        }
    }
}

QByteArray TDownloadFile::FirstMediaBytes(int index)
{
    constexpr qint64 headBytes = 10000;
    const TFTSBuffer& buffer = Table.Buffers[index];
    if (buffer.Offset == 0)
        return buffer.Data.size() >= headBytes ? buffer.Data.left(headBytes) : QByteArray();
    if (buffer.Offset == headBytes)
        return QByteArray();
    // The part before the buffer is on disk already.
    const qint64 fromFile = std::min(buffer.Offset, headBytes);
    QMutexLocker lock(GlobalFileLock());
    QFile file(PartFile->PartFilePath);
    QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(fromFile) : QByteArray();
    if (head.size() != fromFile)
        return QByteArray();
    return head + buffer.Data.left(headBytes - fromFile);
}

void TDownloadFile::ReadMediaInfo(int index)
{
    try {
        const TMpegAudioInfo info =
            AnalyseMpegAudio(FirstMediaBytes(index), Table.SizeKnown() ? Table.FileSize : Received);
        if (!info.Valid || !Record)
            return;
        const QString bitRate = info.BitRate < 1 ? QStringLiteral("- ") : QString::number(info.BitRate);
        Record->SetCommentIfEmpty(FormatMessageText(Text(lsMainForm, 12150), QString::number(info.Layer),
                                                    bitRate, QString::number(info.SampleRate),
                                                    FormatMediaDuration(info.Duration)));
    } catch (...) {
        // The probe only adds a description; a failure leaves the download as it is.
        ReportCaughtException(Record ? Record->Log.get() : nullptr, "the media probe");
    }
}

void TDownloadFile::FailCompletion()
{
    FState = dsError;
}
