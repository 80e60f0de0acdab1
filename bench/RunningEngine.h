#pragma once

// A running engine that never stops by itself, for benchmarks that need busy downloads without traffic:
// it keeps the queue's limit reached and every tick sees its download running. Header-only.

#include "engine/list/DownloadFileData.h"
#include "engine/sections/DownloadEngine.h"

namespace Bench {

class TRunningEngine : public IDownloadEngine {
public:
    void Start() override {}
    void Pause(bool) override {}
    void Fail(bool) override {}
    void SetState(TDownloadState) override {}
    TDownloadState State() const override { return dsDownloading; }
    bool IsBusy() const override { return false; }
    bool CanFree() const override { return false; }
    void Detach() override {}
    QString CurrentURL() const override { return {}; }
    bool IsCompletionPending() const override { return false; }
    void SetURLAndTarget(const TURL&, TProxySettings*, const QString&, qint64, const QString&, const QString&,
                         bool) override
    {
    }
    void RestartSections(int) override {}
    void FlushBuffers() override {}
    void SettingsChanged() override {}
};

// Makes a running engine for every download the list starts.
class TRunningFactory : public IDownloadEngineFactory {
public:
    std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData&) override
    {
        return std::make_unique<TRunningEngine>();
    }
};

} // namespace Bench
