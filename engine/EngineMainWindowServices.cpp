/*
 * Holds the one installed services pointer, without owning it, and falls back to a shared default
 * object.
 */
#include "engine/EngineMainWindowServices.h"

namespace {
IEngineMainWindowServices* services = nullptr;
}

// Case and outer blanks are ignored: " yes " gives 6. Unlisted words, and an empty one, give 1.
int IEngineMainWindowServices::DefaultAnswer(const QString& button)
{
    const QString word = button.trimmed().toUpper();
    if (word == "YES" || word == "REPLACE")
        return 6;
    if (word == "NO" || word == "RENAME")
        return 7;
    if (word == "CANCEL")
        return 2;
    return 1;
}

IEngineMainWindowServices* EngineMainWindowServices()
{
    static IEngineMainWindowServices defaultServices;
    return services ? services : &defaultServices;
}

void SetEngineMainWindowServices(IEngineMainWindowServices* newServices)
{
    services = newServices;
}
