#pragma once

#include <QString>
#include <deque>

class TDownloadFileData;

// One queue run's view of the list, built by a single pass in list order.
struct TQueueClasses {
    std::deque<TDownloadFileData*> High, Normal, Low;         // waiting, by priority, in list order
    std::deque<TDownloadFileData*> RunningLow, RunningNormal; // running and resumable, nearest the end first
    bool HighRunning = false;
};

// The text a site-manager entry's site must occur in a URL with: lower case, without a leading "www."
// and then without a leading "*".
QString SiteLimitMask(const QString& site);
