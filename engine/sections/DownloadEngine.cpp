#include "engine/sections/DownloadEngine.h"

#include "core/ServiceHost.h"

#include <QCoreApplication>
#include <QTimer>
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

// A retired engine that was busy is freed by a later sweep; without a list left to sweep (it may be the
// list that went) this one comes back until every retired engine is freed.
void ScheduleRetiredSweep()
{
    static bool scheduled = false;
    if (scheduled || !QCoreApplication::instance())
        return;
    scheduled = true;
    QTimer::singleShot(250, QCoreApplication::instance(), [] {
        scheduled = false;
        FreeRetiredEngines();
        if (!RetiredEngines().empty())
            ScheduleRetiredSweep();
    });
}
} // namespace

void RetireDownloadEngine(std::unique_ptr<IDownloadEngine> engine)
{
    if (!engine)
        return;
    if (!engine->IsBusy()) {
        engine.reset();
        return;
    }
    RetiredEngines().push_back(std::move(engine));
    ScheduleRetiredSweep();
}

void FreeRetiredEngines()
{
    std::erase_if(RetiredEngines(), [](const auto& engine) { return !engine->IsBusy(); });
}

int RetiredEngineCount()
{
    return int(RetiredEngines().size());
}
