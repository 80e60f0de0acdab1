/*
 * Hands out the engine factory and parks engines dropped while still busy, so that a running one
 * is not destroyed under its own work. FreeRetiredEngines later destroys those that have become
 * idle; until then RetiredEngineCount counts them.
 */
#include "engine/DownloadEngine.h"

#include "core/ServiceHost.h"

#include <vector>

IDownloadEngineFactory* DownloadEngineFactory()
{
    return ServiceHost().EngineFactory;
}

namespace {
std::vector<std::unique_ptr<IDownloadEngine>>& RetiredEngines()
{
    static std::vector<std::unique_ptr<IDownloadEngine>> engines;
    return engines;
}
} // namespace

void RetireDownloadEngine(std::unique_ptr<IDownloadEngine> engine)
{
    if (!engine)
        return;
    if (!engine->IsBusy())
        engine.reset();
    else
        RetiredEngines().push_back(std::move(engine));
}

void FreeRetiredEngines()
{
    std::erase_if(RetiredEngines(), [](const auto& engine) { return !engine->IsBusy(); });
}

int RetiredEngineCount()
{
    return int(RetiredEngines().size());
}
