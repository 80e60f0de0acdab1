// Queuing and pausing many downloads at once, and their schedule marks: what the scheduler, the dial-up
// support and the main window's commands do to the whole list.
#include "engine/list/DownloadFileList.h"

#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {

bool InRecycleBin(const TDownloadFileData& record)
{
    return record.NodeID == kRecycleBinNodeID;
}

// The test depends on the mode. With scheduledOnly the record needs its schedule mark and may be
// paused or failed; otherwise only dsPaused passes, so a failed download is not retried by a plain
// queue-all. With connectionWaitOnly a record that has an engine must also be waiting for the
// connection, while one without an engine still passes.
bool MayQueue(const TDownloadFileData& record, bool scheduledOnly, bool connectionWaitOnly)
{
    if (InRecycleBin(record))
        return false;
    const bool stateFits = scheduledOnly
                               ? record.Sheduled && (record.State == dsPaused || record.State == dsError)
                               : record.State == dsPaused;
    if (!stateFits)
        return false;
    return !connectionWaitOnly || !record.Engine || record.Engine->IsWaitingForConnection();
}

} // namespace

void TDownloadFileList::QueueAll(bool scheduledOnly, bool connectionWaitOnly)
{
    // Queuing may ask about a clash with an existing file; while the question is open the list may change,
    // so each download is looked up again by its ID.
    std::vector<int> ids;
    for (const auto& record : Records())
        if (MayQueue(*record, scheduledOnly, connectionWaitOnly))
            ids.push_back(record->ID);
    for (int id : ids) {
        TDownloadFileData* record = FindByID(id);
        // The conditions are tested again because a question asked for an earlier download may
        // have let this one be removed, started or binned since its ID was collected.
        if (!record || !MayQueue(*record, scheduledOnly, connectionWaitOnly))
            continue;
        if (record->ResolveTargetClash(true, false))
            continue;
        if (record->Engine)
            record->Engine->SetState(dsWaiting);
        else
            record->SetState(dsWaiting);
    }
    // The queue runs once, after every state is set, so the whole batch is already waiting when
    // downloads are picked.
    StartNext(false);
}

// Appends the ID of each download it pauses to `ids`, each followed by a space: pausing 7 and 12
// adds "7 12 ". Text already in `ids` is kept.
void TDownloadFileList::PauseAll(bool connectionWait, bool scheduledOnly, QString& ids)
{
    // Size probes are switched off on every matching record, including those that are not running
    // and so are not reached by the pausing loop below.
    for (const auto& record : Records())
        if (!scheduledOnly || record->Sheduled)
            record->SizeProbe.Probe = false;
    std::vector<int> running;
    for (const auto& record : Records())
        if ((record->State == dsDownloading || record->State == dsWaiting) &&
            (!scheduledOnly || record->Sheduled))
            running.push_back(record->ID);
    for (int id : running) {
        TDownloadFileData* record = FindByID(id);
        if (!record || (record->State != dsDownloading && record->State != dsWaiting))
            continue;
        // Raised only once a running or waiting download is found, so a call that finds none
        // leaves the queue's flag as it was.
        QueueSuspended = true;
        if (InRecycleBin(*record))
            continue;
        if (connectionWait && record->Engine)
            record->Engine->WaitForConnection();
        record->SizeProbe.Probe = false;
        record->Pause(false);
        ids += QString::number(id) + ' ';
    }
}

void TDownloadFileList::ToggleSchedule(int id)
{
    TDownloadFileData* record = FindByID(id);
    if (!record || record->State == dsComplete)
        return;
    record->Sheduled = record->Sheduled ? 0 : 1;
    // The flag only rises here: removing the last mark leaves it true, and ClearScheduleFlags is
    // what resets it. True therefore does not prove that a marked record exists.
    HasScheduled = HasScheduled || record->Sheduled;
    SetModified();
    EngineMainWindowServices()->UpdateDownloadListItem(IndexOfID(id));
}

void TDownloadFileList::ToggleScheduleByIDs(const QString& ids)
{
    for (int id : ParseIDList(ids))
        ToggleSchedule(id);
    StartNext(false);
}

void TDownloadFileList::ClearScheduleFlags()
{
    for (const auto& record : Records())
        record->Sheduled = 0;
    HasScheduled = false;
    SetModified();
}
