/*
 * Looks the installed download windows up in the service host at each call.
 */
#include "engine/list/DownloadWindows.h"

#include "core/ServiceHost.h"

IDownloadWindows* DownloadWindows()
{
    return ServiceHost().DownloadWindows;
}
