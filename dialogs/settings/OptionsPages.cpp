/*
 * Holds the fixed table that gives each settings page its sheet name, tree parent, caption id,
 * help topic and builder, and hands out one row by page number. Parent is itself a row number in
 * this table: the rows with 12 hang under InterfaceTabSheet, the thirteenth row counted from zero.
 * Inserting or moving a row therefore shifts the numbers after it, and the Parent values that
 * point there must follow. The array's size is TOptionsForm::PageCount, so a surplus row does not
 * compile, while a lacking one leaves an entry of null pointers at the end.
 */
#include "dialogs/settings/OptionsPages.h"

#include <array>

#include "dialogs/settings/AntivirusPage.h"
#include "dialogs/settings/AutoPage.h"
#include "dialogs/settings/DownloadsPage.h"
#include "dialogs/settings/FTPExplorerPage.h"
#include "dialogs/settings/HTTPPage.h"
#include "dialogs/settings/HotKeysPage.h"
#include "dialogs/settings/MiscDownloadsPage.h"
#include "dialogs/settings/OptionsConnectionPages.h"
#include "dialogs/settings/OptionsGeneralPages.h"
#include "dialogs/settings/OptionsIntegrationPage.h"
#include "dialogs/settings/OtherPage.h"
#include "dialogs/settings/PluginsPage.h"
#include "dialogs/settings/PortalPage.h"
#include "dialogs/settings/ProxyPage.h"
#include "dialogs/settings/SchedulerPage.h"
#include "dialogs/settings/SiteManagerPage.h"
#include "dialogs/settings/SoundsPage.h"

namespace {

// In the tree's flat order: a page's number is its node's position.
const std::array<TOptionsPageInfo, TOptionsForm::PageCount> Pages = {{
    {"GeneralTabSheet", -1, 15010, "::/settings_general.htm", BuildGeneralPage},
    {"IntegrationTabSheet", 0, 15013, "::/settings_integration.htm", BuildIntegrationPage},
    {"ConnectionTabSheet", -1, 15050, "::/settings_connection.htm", BuildConnectionPage},
    {"ConnectionDialUpTabSheet", 2, 15080, "::/settings_dialer.htm", BuildDialUpPage},
    {"HTTPTabSheet", 2, 15450, "::/settings_httpset.htm", BuildHTTPPage},
    {"DownloadsTabSheet", -1, 15100, "::/settings_downloads.htm", BuildDownloadsPage},
    {"AdditionalTabSheet", 5, 15460, "::/settings_downmisc.htm", BuildMiscDownloadsPage},
    {"ProxyTabSheet", -1, 15150, "::/settings_proxy.htm", BuildProxyPage},
    {"AutoTabSheet", -1, 15200, "::/settings_auto.htm", BuildAutoPage},
    {"AutomationAntivirusTabSheet", 8, 15204, "::/settings_antivir.htm", BuildAntivirusPage},
    {"SiteManagerTabSheet", -1, 15250, "::/settings_sitemanager.htm", BuildSiteManagerPage},
    {"ShedulerTabSheet", -1, 15300, "::/settings_scheduler.htm", BuildSchedulerPage},
    {"InterfaceTabSheet", -1, 15400, "::/settings_interface.htm", BuildInterfacePage},
    {"InterfaceEventsTabSheet", 12, 15405, "::/settings_events.htm", BuildEventsPage},
    {"SoundsTabSheet", 12, 15420, "::/settings_sound.htm", BuildSoundsPage},
    {"HotKeysTabSheet", 12, 15470, "::/settings_hotkeys.htm", BuildHotKeysPage},
    {"OtherTabSheet", -1, 15350, "::/settings_other.htm", BuildOtherPage},
    {"FTPExplorerTabSheet", 16, 15490, "::/settings_ftpex.htm", BuildFTPExplorerPage},
    {"KVTopTabSheet", 16, 15500, "::/settings_kvtop.htm", BuildPortalPage},
    {"PlugInsTabSheet", -1, 15550, "::/settings_plugins.htm", BuildPluginsPage},
}};

} // namespace

// The number must lie from 0 to PageCount - 1: the index is not checked, and -1, the Parent mark
// of a top page, would become a huge size_t. The reference stays valid for the whole run, as the
// table is static.
const TOptionsPageInfo& OptionsPageInfo(int page)
{
    return Pages[size_t(page)];
}
