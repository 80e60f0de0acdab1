#include "core/DownloadDialogServices.h"

#include "core/ServiceHost.h"

IDownloadDialogServices* DownloadDialogServices()
{
    static TNoDownloadDialogServices standIn;
    IDownloadDialogServices* services = ServiceHost().DownloadDialogs;
    return services ? services : &standIn;
}
