#pragma once

// The engine of one FTP download: up to ten workers (TDownloadFTPSection), one per running section of the
// table; the remote file's size and date checked against the part file; a folder's listing turned into
// linked downloads or a URL list for the caught-links window; and the site explorer's listing jobs, which
// list folder after folder over one login.

#include "engine/ftp/DownloadFTPSection.h"
#include "engine/sections/DownloadFile.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>

class TSectionWorker;

// What a folder download needs of the download list and the main window. The main form implements it;
// without a window TNoWindowFTPFolderServices keeps the folder download as it is.
class IFTPFolderServices {
public:
    virtual ~IFTPFolderServices() = default;
    // The folder-download question: 6 download all ("REPLACE"), 7 offer the list ("RENAME"), 2 cancel;
    // dontAsk gets the state of the do-not-ask-again box.
    virtual int AskFolderDownload(const QString& url, bool& dontAsk) = 0;
    // Every URL becomes a new download like the folder download, with AllFromFolder = allFromFolder.
    virtual void AddLinkedDownloads(TDownloadFileData* record, const QStringList& urls,
                                    bool allFromFolder) = 0;
    // The folder download removes itself (to the recycle bin).
    virtual void DeleteOwnDownload(TDownloadFileData* record) = 0;
    // The caught-links window with the URLs of the file (one per line).
    virtual void ParseUrlList(const QString& fileName, const QString& pageFolder) = 0;
    virtual QString GetPageFolder(TDownloadFileData* record) = 0;
    // The per-user temporary folder ("/" at the end).
    virtual QString TempFolder() = 0;
};

// Without a window the question is cancelled, so nothing is added or removed.
class TNoWindowFTPFolderServices : public IFTPFolderServices {
public:
    int AskFolderDownload(const QString&, bool& dontAsk) override
    {
        dontAsk = false;
        return 2;
    }
    void AddLinkedDownloads(TDownloadFileData*, const QStringList&, bool) override {}
    void DeleteOwnDownload(TDownloadFileData*) override {}
    void ParseUrlList(const QString&, const QString&) override {}
    QString GetPageFolder(TDownloadFileData*) override { return {}; }
    // An owner-only "ftp" folder below the core's temp folder.
    QString TempFolder() override;
};
// Never null: the installed services (core/ServiceHost.h), or TNoWindowFTPFolderServices.
IFTPFolderServices* FTPFolderServices();

class TDownloadFTPFile : public TDownloadFile, public IFTPSectionEngine {
    Q_OBJECT
public:
    explicit TDownloadFTPFile(TDownloadFileData* record);
    ~TDownloadFTPFile() override;

    // ---- the engine base's protocol operations ----
    void DeleteSection(int index) override;
    void StopSections(int keepIndex) override;
    void SectionDone(int index, bool restart) override;
    void OnStatTimer() override;
    bool HasRecentData() override;
    bool IsSectionServed(int index) const override;
    void ParseRangeReply(int index, const QString& reply) override;
    bool RestartWithMirror(const QString& url) override;
    bool IsSingleConnectionBusy() const override;
    void ContinueWithItem(TExplorerJob* item) override;
    void Start() override;
    void Pause(bool backToQueue) override;
    void Fail(bool countError) override;

    // ---- the workers' view ----
    TDownloadFile* EngineBase() override { return this; }
    TFTPSharedState& Shared() override { return FTP; }
    TProgrammOptions* Settings() const override;
    TSectionEntry& Section(int index) override { return Table[index]; }
    bool ReceiveSectionData(int index, const QByteArray& data, int status, bool force) override
    {
        return TDownloadFile::ReceiveSectionData(index, data, status, force);
    }
    void CheckComplete(int index) override { Table.CheckComplete(index); }
    void RewindSection(int index) override { Table.RewindSection(index); }
    void AddLogLine(int worker, TLogKind kind, const QString& text) override
    {
        TDownloadFile::AddLogLine(worker, kind, text);
    }
    void MarkSectionForDelete(int worker) override { TDownloadFile::MarkSectionForDelete(worker); }
    void SetSubState(TDownloadSubState subState, int index) override
    {
        TDownloadFile::SetSubState(subState, index);
    }
    void SetGrace(int index) override { TDownloadFile::SetGrace(index); }
    void CountError() override { TDownloadFile::CountError(); }
    void NoteWorkerError(int worker) override { TDownloadFile::NoteWorkerError(worker); }
    bool MayKeepWorkers() override { return TDownloadFile::MayKeepWorkers(); }
    int RestartWithNextMirror() override { return TDownloadFile::RestartWithNextMirror(); }
    void RestartSections(int reason) override { TDownloadFile::RestartSections(reason); }
    bool IsRestarting() const override { return RestartPending; }
    void Pause() override { Pause(false); }
    void Fail() override { Fail(false); }
    bool IsSizeProbe() const override { return TDownloadFile::IsSizeProbe(); }
    qint64 KnownSize() const override { return Table.FileSize; }
    void ClearFirstDataPending() override { FirstDataPending = false; }
    bool ConfirmCertificate(const QString& flags, const QString& details,
                            const QByteArray& fingerprint) override
    {
        return TDownloadFile::ConfirmCertificate(flags, details, fingerprint);
    }
    QString CertificateFileName() const override { return GetCertificatFileName(); }
    QString PrivateKeyFileName() const override { return GetPrivateKeyFileName(); }
    QString PrivateKeyPassphrase() const override { return GetPrivateKeyPassphrase(); }
    void ClientCertificateWanted() override { TDownloadFile::ClientCertificateWanted(); }
    void ParkSocket(QAbstractSocket* socket) override { TDownloadFile::ParkSocket(socket); }
    void MarkResumable() override;
    bool MarkNotResumable(int worker) override;
    bool CheckRemoteFile(int worker, const QString& text, const QString& fileName,
                         bool fromTransfer) override;
    void SetCurrentSection(int worker) override;
    void RequestLogin(const QString& text) override;
    void LearnPassive() override { FTP.PassiveLearned = true; }
    void QueueDataSocketFree(int worker) override;
    int ProcessFolderListing(TDownloadFTPSection& worker, const QString& text, bool fromData) override;
    void ReportFileNotFound(bool deferred, const QString& url, const QString& reply) override;
    TExplorerJob* ExplorerJob() const override { return ExplorerItem; }
    void ParseListingIntoFolder(const QString& text) override;
    void ExplorerFailed(bool flag) override;

    void RestartWithURL(const QString& url);
    // The URLs of a folder's files and subfolders from its listing; names that are no plain single name are
    // left out, so a listing can only name entries inside the folder.
    QStringList FolderURLs(const QString& text, QStringList* lines = nullptr) const;
    // Saves the URL list for the caught-links window (owner-only); the file name, empty on failure.
    QString SaveFolderList(const QStringList& urls) const;

    bool SizeReported = false;
    int DataActivityCountdown = 0;
    int NameColumn = 0;
    std::array<std::unique_ptr<TDownloadFTPSection>, MaxWorkers> Workers;
    std::array<int, MaxWorkers> PendingDataFrees;
    TFTPSharedState FTP;
    bool DiskSpaceChecked = false;

private:
    bool HasSlotWorker(int slot) const override { return Workers[slot] != nullptr; }
    TSectionWorker* WorkerAt(int slot) const override { return Workers[slot].get(); }
    bool HasBusyWorker() const override
    {
        return std::any_of(Workers.begin(), Workers.end(), [](const auto& w) { return w && !w->IsIdle(); });
    }
    void StartWorker() override;
    void ReapMarkedWorkers() override;
    void FreeWorker(int slot);
    int RunningWorkerCount() const;
    void DownloadAll(const QStringList& urls, bool allFromFolder);
    // The same file is already in the target folder or in the history: the user chooses (true: handled).
    bool AlreadyDownloaded(qint64 size);
    int AskSameFile(int textId, const QString& value1, qint64 size, const QString& value4 = {});
};
