/*
 * Decides whether a record shows under ShowingID. A state view compares its own number with the
 * one the record's state maps to; the other views go by the record's node. A record in the recycle
 * bin shows in no other view.
 */
#include "mainwindow/listview/DownloadListFilter.h"

#include "engine/list/DownloadFileData.h"

namespace {

constexpr int AllDownloads = 1;
constexpr int Unfinished = 3;
constexpr int ScheduledView = 33;

bool IsStateView(int id)
{
    return id == Unfinished || (id >= 31 && id <= 39);
}

} // namespace

int StateCategoryOf(TDownloadState state)
{
    switch (state) {
    case dsComplete:
        return 35;
    case dsDownloading:
        return 31;
    case dsError:
    case dsErroring:
        return 36;
    case dsWaiting:
        return 34;
    case dsPaused:
    case dsPausing:
        return 32;
    // 1 is no state view, so a record in another state matches none of 31 to 39 by its state.
    default:
        return AllDownloads;
    }
}

bool TCategoryFilter::Shows(const TDownloadFileData& record) const
{
    if (ShowingID >= 70000)
        return false;
    const bool inRecycleBin = record.NodeID == kRecycleBinNodeID;
    if (IsStateView(ShowingID)) {
        if (inRecycleBin)
            return false;
        const int mapped = ShowingID == Unfinished ? (record.State == dsComplete ? AllDownloads : Unfinished)
                                                   : StateCategoryOf(record.State);
        // A paused record with Sheduled set maps to 32 and so shows in both 32 and 33.
        return mapped == ShowingID || (ShowingID == ScheduledView && record.Sheduled);
    }
    if (inRecycleBin)
        return ShowingID == kRecycleBinNodeID;
    if (ShowingID == AllDownloads)
        return true;
    return FromSubNodes ? SubtreeIDs.contains(record.NodeID) : record.NodeID == ShowingID;
}
