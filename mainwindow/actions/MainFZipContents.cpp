// The main window's part of a ZIP download's contents: the window that lets the user choose the entries,
// and applying the choice to the download.
#include <QPointer>
#include <QTimer>

#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/DownloadWindows.h"
#include "mainwindow/MainF.h"

void TMainForm::RequestZipContents(int downloadID)
{
    QTimer::singleShot(0, this, [this, downloadID] {
        TDownloadFileData* record = DownloadList() ? DownloadList()->FindByID(downloadID) : nullptr;
        // Only a directory still waiting for the user's choice: a saved choice is not asked again.
        if (!record || !record->Zip || !record->Zip->Ranges.empty())
            return;
        const int result = ShowZipContents(*record);
        // The window's event loop may have removed or finished the download.
        record = DownloadList() ? DownloadList()->FindByID(downloadID) : nullptr;
        if (result == 1 && record && record->Zip && record->State != dsComplete)
            record->SaveZipSelection();
    });
}

int TMainForm::ShowZipContents(TDownloadFileData& record)
{
    if (!record.Zip || record.Zip->Entries.empty() || !DownloadWindows())
        return 2;
    return DownloadWindows()->ShowZipContents(record);
}
