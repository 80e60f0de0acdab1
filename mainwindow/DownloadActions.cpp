/*
 * Registers the actions that start all downloads, stop all downloads and exit, and carries out the
 * first two by walking the download list. The update rules set the enabled state and put the
 * current count into the caption. The list is fetched from the form on each use and may be null;
 * the update rules then disable their actions and the loops do nothing.
 */
#include "mainwindow/DownloadActions.h"

#include <QAction>

#include "core/Language.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"

namespace {

// "Start all (3)": the base caption with the count, or the base alone when there is none.
QString Counted(const QString& base, int count)
{
    return count > 0 ? base + " (" + QString::number(count) + ')' : base;
}

} // namespace

// The handlers capture this, so the object must still exist whenever one of the actions runs or
// updates.
TDownloadActions::TDownloadActions(TMainForm& form, TMainActionList& actions, TActionSelection selection)
    : Form(form), Actions(actions), Selection(std::move(selection))
{
    Actions.Add(
        "StartAllAction", [this](TMainActionList::TSender) { StartAll(); },
        [this](QAction& action) { UpdateStartAll(action); });
    Actions.Add(
        "StopAllAction", [this](TMainActionList::TSender) { StopAll(); },
        [this](QAction& action) { UpdateStopAll(action); });
    Actions.Add("ExitAction", [this](TMainActionList::TSender) { Form.ExitActionExecute(); });
}

TDownloadFileList* TDownloadActions::List() const
{
    return Form.DownloadList();
}

QString TDownloadActions::MenuText(int id) const
{
    return Form.InterfaceText(lsMainMenu, id);
}

void TDownloadActions::UpdateStartAll(QAction& action)
{
    const int paused = List() ? List()->GetPausedCount() : 0;
    action.setEnabled(paused > 0);
    action.setText(Counted(MenuText(11041), paused));
}

// A stop of everything keeps the queue suspended until this update has run once, so that nothing starts
// while the downloads are still pausing.
void TDownloadActions::UpdateStopAll(QAction& action)
{
    TDownloadFileList* list = List();
    if (list && list->QueueSuspended) {
        list->QueueSuspended = false;
        // This one pass shows the plain caption, disabled; the next one goes by the running count
        // again.
        action.setEnabled(false);
        action.setText(MenuText(11042));
        return;
    }
    const int running = list ? list->GetInProgressCount(true) : 0;
    action.setEnabled(running > 0);
    action.setText(Counted(MenuText(11042), running));
}

void TDownloadActions::StartAll()
{
    TDownloadFileList* list = List();
    for (int index = 0; list && index < list->Count(); ++index) {
        TDownloadFileData* record = list->At(index);
        if (record && record->NodeID != kRecycleBinNodeID &&
            (record->State == dsPaused || record->State == dsError))
            record->Enqueue();
    }
    // Called once after the loop, when every eligible record has been enqueued, not once for each
    // record.
    if (list)
        list->StartNext(false);
}

void TDownloadActions::StopAll()
{
    TDownloadFileList* list = List();
    for (int index = 0; list && index < list->Count(); ++index) {
        TDownloadFileData* record = list->At(index);
        // Waiting downloads are paused as well, otherwise they would stay candidates for the next
        // free place.
        if (record && (record->State == dsDownloading || record->State == dsWaiting))
            record->Pause();
    }
    Form.WasOfflineForAutoStart = false;
    Form.WasOffline = false;
}
