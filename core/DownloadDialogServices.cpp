#include "core/DownloadDialogServices.h"

namespace {

IDownloadDialogServices* gServices = nullptr;

} // namespace

IDownloadDialogServices* DownloadDialogServices()
{
    static TNoDownloadDialogServices standIn;
    return gServices ? gServices : &standIn;
}

void SetDownloadDialogServices(IDownloadDialogServices* services)
{
    gServices = services;
}
