#pragma once

#include "engine/sections/DownloadFile.h"

// The engine fields that only the engine and its workers change, for tests that put an engine into a
// state by hand or look at its part file.
struct TDownloadFileTestAccess {
    static TDownloadState& State(TDownloadFile& engine) { return engine.FState; }
    static int& RunningWorkers(TDownloadFile& engine) { return engine.RunningWorkers; }
    static std::unique_ptr<TPartFile>& PartFile(TDownloadFile& engine) { return engine.PartFile; }
    static const TURL* URL(const TDownloadFile& engine) { return engine.URL.get(); }
};
