#pragma once

#include "platform/Com.h"

// The classes of the toolbar band's module and the commands of its buttons and menus.
namespace KVBar {
inline const TIID LIBID{"{1D42BE06-0FE5-4E5C-95B1-AA1A6A50F89D}"};
inline const TIID CLSID_ToolBandObj{"{AF630916-6D0D-4BBD-B187-54389ED9374F}"};
inline const TIID IID_IToolBandObj{"{45BBD46D-BBC9-4611-BCF0-5D7CE2AC6A16}"};
inline const TIID CLSID_DragClass{"{D5792E69-3840-486A-85E8-65EA2BC74354}"};
inline const TIID IID_IDragClass{"{6DE5A296-89AB-4BBC-86E6-49575AD32631}"};
inline const char* const ProgID = "KVBar.ToolBandObj.1";
inline const char* const VersionIndependentProgID = "KVBar.ToolBandObj";
inline const char* const Title = "KV Bar";
inline const char* const ToolbarKey = "\\Software\\Microsoft\\Internet Explorer\\Toolbar";
} // namespace KVBar

// Commands; the placeholders (search box, category box, drop area, speed graph) hold a control.
enum TBandCommand : int {
    cmdSearchBoxPlace = 1,
    cmdHomeMenu = 32788,
    cmdPortal = 32789,
    cmdIntegration = 32795,
    cmdHome = 32796,
    cmdLaunch = 32797,
    cmdAddPage = 32798,
    cmdSearch = 32799,
    cmdCategoryPlace = 32800,
    cmdAddAllLinks = 32803,
    cmdCaptions = 32805,
    cmdSpeedMaximum = 32807,
    cmdSpeedMedium = 32808,
    cmdSpeedLow = 32809,
    cmdSpeedAutomatic = 32810,
    cmdIntegrationMenu = 32811,
    cmdSpeedAdjustable = 32812,
    cmdSpeedMode = 32814,
    cmdGraphPlace = 32816,
    cmdClipboard = 32817,
    cmdSpeedText = 32818,
    cmdDropAreaPlace = 32823,
};
