#include "core/ManagementDialogServices.h"

#include "core/ServiceHost.h"

IManagementDialogServices* ManagementDialogServices()
{
    static TNoManagementDialogServices standIn;
    IManagementDialogServices* services = ServiceHost().ManagementDialogs;
    return services ? services : &standIn;
}
