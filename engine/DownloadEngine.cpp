#include "engine/DownloadEngine.h"

namespace {
IDownloadEngineFactory* engineFactory = nullptr;
}

IDownloadEngineFactory* DownloadEngineFactory()
{
    return engineFactory;
}

void SetDownloadEngineFactory(IDownloadEngineFactory* factory)
{
    engineFactory = factory;
}
