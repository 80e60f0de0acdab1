// The least the tree's drops need of the download actions, acting on the program's download list; the
// main window's actions take their place once they exist.
#include <QDate>

#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

template <typename Action> void ForEachListed(const QString& ids, Action action)
{
    TDownloadFileList* list = DownloadFileList();
    if (!list)
        return;
    // Each download is looked up by ID as its turn comes: acting on one may change the others.
    for (int id : ParseIDList(ids))
        if (TDownloadFileData* record = list->FindByID(id); record && record->NodeID != kRecycleBinNodeID)
            action(*record);
}

void Start(const QString& ids)
{
    ForEachListed(ids, [](TDownloadFileData& record) {
        if (record.State == dsPaused || record.State == dsError)
            record.Enqueue();
    });
    if (TDownloadFileList* list = DownloadFileList())
        list->StartNext(false);
}

void Pause(const QString& ids)
{
    ForEachListed(ids, [](TDownloadFileData& record) {
        if (record.State == dsDownloading || record.State == dsWaiting)
            record.Pause();
    });
}

void ToggleSchedule(const QString& ids)
{
    ForEachListed(ids, [](TDownloadFileData& record) {
        if (record.State == dsComplete)
            return;
        record.Sheduled = record.Sheduled ? 0 : 1;
        record.RefreshRow();
    });
    if (TDownloadFileList* list = DownloadFileList())
        list->SetModified();
}

// Into the recycle bin, stopped first; the bin is emptied at exit.
void Delete(const QString& ids)
{
    ForEachListed(ids, [](TDownloadFileData& record) {
        if (record.State == dsDownloading || record.State == dsWaiting)
            record.Pause();
        record.SetNode(kRecycleBinNodeID);
    });
    if (TDownloadFileList* list = DownloadFileList())
        list->SetModified();
    EngineMainWindowServices()->FillDownloadListView();
}

// Complete downloads are fetched again, each keeping its old file's name for the new data.
void DownloadAgain(const QString& ids)
{
    if (TDownloadFileList* list = DownloadFileList())
        list->DownloadAgain(ids, true);
}

// The recycle bin's downloads leave the list with their part files.
void PurgeDeleted()
{
    if (TDownloadFileList* list = DownloadFileList())
        list->PurgeDeleted(false);
}

// Paused and failed downloads of the category go back into the queue; finished ones are fetched again,
// each keeping its old file until the new data takes its place.
void QueueCategory(int categoryID, bool notCheckedToday)
{
    TDownloadFileList* list = DownloadFileList();
    if (!list)
        return;
    const int today = int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    QList<int> ids;
    QString complete;
    for (const auto& record : list->Records()) {
        if (!record || record->NodeID != categoryID ||
            (notCheckedToday && record->LastCheckOnUpdateDate >= today))
            continue;
        if (record->State == dsPaused || record->State == dsError)
            ids << record->ID;
        else if (record->State == dsComplete)
            complete += QString::number(record->ID) + ' ';
    }
    for (int id : ids)
        if (TDownloadFileData* record = list->FindByID(id))
            record->Enqueue();
    if (!complete.isEmpty())
        list->DownloadAgain(complete, true);
    list->StartNext(false);
}

} // namespace

TTreeDownloadCommands DefaultTreeDownloadCommands()
{
    TTreeDownloadCommands commands;
    commands.Start = Start;
    commands.Pause = Pause;
    commands.ToggleSchedule = ToggleSchedule;
    commands.Delete = Delete;
    commands.DownloadAgain = DownloadAgain;
    commands.PurgeDeleted = PurgeDeleted;
    commands.QueueCategory = QueueCategory;
    return commands;
}
