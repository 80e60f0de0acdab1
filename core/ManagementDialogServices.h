#pragma once

// What the core needs of the settings and management dialogs (the options dialog, the site-manager
// editor, the category editor). The dialogs implement it once they exist; ManagementDialogServices()
// answers a do-nothing stand-in until then, so callers never test for null.
class IManagementDialogServices {
public:
    virtual ~IManagementDialogServices() = default;

    // The options dialog, when it is open, sets its site list's item count to the site manager's Count
    // (0 without a list) and redraws it. Called after the site manager re-sorted its entries.
    virtual void RefreshSiteList() = 0;
};

class TNoManagementDialogServices : public IManagementDialogServices {
public:
    void RefreshSiteList() override {}
};

// Never null: the installed services (core/ServiceHost.h), or the do-nothing stand-in.
IManagementDialogServices* ManagementDialogServices();
