#include "core/ManagementDialogServices.h"

namespace {
TNoManagementDialogServices NoServices;
IManagementDialogServices* CurrentServices = nullptr;
} // namespace

IManagementDialogServices* ManagementDialogServices()
{
    return CurrentServices ? CurrentServices : &NoServices;
}

void SetManagementDialogServices(IManagementDialogServices* services)
{
    CurrentServices = services;
}
