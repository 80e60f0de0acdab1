#pragma once

#include "engine/list/DownloadState.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class TDownloadFileData;
class TURL;
struct TExplorerJob;
struct TProxySettings;

// The record's view of the engine that runs its transfer. The engine base (TDownloadFile) implements it;
// the record starts, pauses, fails and frees engines only through these calls.
class IDownloadEngine {
public:
    virtual ~IDownloadEngine() = default;

    // Starts the transfer; the engine reports dsDownloading to the record through its own state change.
    virtual void Start() = 0;
    // Stop request towards dsPaused, or dsWaiting with the flag.
    virtual void Pause(bool backToQueue) = 0;
    // Stop request towards error.
    virtual void Fail(bool countError) = 0;
    // The engine's own state machine; every call ends with a report to TDownloadFileData::SetState.
    virtual void SetState(TDownloadState newState) = 0;
    virtual TDownloadState State() const = 0;

    // True while one of the engine's own methods runs (its busy counter is above 0): such an engine must
    // not be destroyed, whatever else holds.
    virtual bool IsBusy() const = 0;
    // True when the engine may be freed: idle, stopped, no worker, timer or parked socket left.
    virtual bool CanFree() const = 0;
    // The record leaves the list or replaces this engine: the engine forgets the record at once, stops its
    // timers and workers, flushes its part file once and closes it. It never reports to a record, changes
    // state or writes the part file again; it only waits to be freed (RetireDownloadEngine).
    virtual void Detach() = 0;

    // The URL the engine is using (it may be a mirror).
    virtual QString CurrentURL() const = 0;
    // A complete download still finishing its file (rename, checks): it keeps its target in use.
    virtual bool IsCompletionPending() const = 0;

    virtual void SetURLAndTarget(const TURL& url, TProxySettings* proxy, const QString& targetPath,
                                 qint64 size, const QString& lastModified, const QString& postData,
                                 bool allFromFolder) = 0;
    virtual void RestartSections(int reason) = 0;
    virtual void FlushBuffers() = 0;
    // The record's settings (section limit, login, proxy) changed while the engine runs.
    virtual void SettingsChanged() = 0;

    // The part file the engine writes, once the record has fixed its target (target path plus ".KVF").
    // Engines that open their part file only later may ignore it.
    virtual void SetPartFileName(const QString& /*partFilePath*/) {}

    // The site explorer's job this engine serves (the record owns it); null detaches it.
    virtual void SetExplorerItem(TExplorerJob* /*item*/) {}
    virtual TExplorerJob* ExplorerItemServed() const { return nullptr; }
    // An engine whose one open connection can take the next explorer job (ContinueWithItem).
    virtual bool IsSingleConnectionBusy() const { return false; }
    virtual void ContinueWithItem(TExplorerJob* /*item*/) {}

    virtual void FreeClosedSockets() {}
    virtual void CancelConnectionWait() {}
    virtual void ConnectionEstablished() {}
    // Marked while the engine waits for a dial-up connection before it asks for sections.
    virtual bool IsWaitingForConnection() const { return false; }
    virtual void WaitForConnection() {}
    virtual void WriteReserveTable() {}
};

// Creates the engine for a record when it starts (HTTP or FTP by its URL and proxy).
class IDownloadEngineFactory {
public:
    virtual ~IDownloadEngineFactory() = default;
    virtual std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData& record) = 0;
};

// The installed factory (core/ServiceHost.h); null means the built-in HTTP and FTP engines.
IDownloadEngineFactory* DownloadEngineFactory();

// Frees an engine as soon as none of its own methods is running (a modal question opened inside one lets
// timers run meanwhile). The engine must already be detached from its record (Detach).
void RetireDownloadEngine(std::unique_ptr<IDownloadEngine> engine);
// Frees the retired engines that are idle now; the list calls it from its periodic engine sweep.
void FreeRetiredEngines();
int RetiredEngineCount();
