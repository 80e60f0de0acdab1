#pragma once

#include "engine/list/DownloadState.h"

#include <QSet>

class TDownloadFileData;

// Which downloads the list shows for the category shown in the tree: a category node (with or without
// its sub-categories), the recycle bin (4), all downloads (1), the unfinished ones (3) and the state views
// 31 downloading, 32 paused, 33 scheduled, 34 queued, 35 complete, 36 failed. History nodes and the portal
// (70000 and above) show no downloads.
struct TCategoryFilter {
    int ShowingID = 1;
    bool FromSubNodes = false;
    // The shown category and its sub-categories (used with FromSubNodes).
    QSet<int> SubtreeIDs;

    bool Shows(const TDownloadFileData& record) const;
};

// The state view a download belongs to: 35 complete, 31 downloading, 36 error, 34 queued, 32 paused.
int StateCategoryOf(TDownloadState state);
