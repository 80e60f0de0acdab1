#pragma once

#include "dialogs/settings/OptionsF.h"

// One page of the settings dialog: its sheet, its place in the tree, its caption and help topic, and
// the builder of its controls (none: the page shows that its settings are not offered yet). A new page
// is one source file with its builder, named in this table.
struct TOptionsPageInfo {
    const char* Sheet;
    int Parent; // the page whose tree node holds this one; -1 at the top
    int CaptionId;
    const char* HelpTopic;
    TOptionsPageBuilder Build;
};

const TOptionsPageInfo& OptionsPageInfo(int page);
