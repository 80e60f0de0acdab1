#include "mainwindow/MainF.h"

#include "core/SettingsTransfer.h"
#include "engine/DownloadFileList.h"

bool TMainForm::ExportSettings(const QString& mask, const QString& folder)
{
    TSettingsTransfer transfer(*SettingsStore, FolderPaths.Data, List ? List->FileName : QString());
    const bool done = transfer.ExportSettings(mask, folder);
    TransferError = transfer.LastError;
    return done;
}

bool TMainForm::ImportSettings(const QString& mask, const QString& folder)
{
    TSettingsTransfer transfer(*SettingsStore, FolderPaths.Data, List ? List->FileName : QString());
    const bool done = transfer.ImportSettings(mask, folder);
    TransferError = transfer.LastError;
    CategoriesImported = CategoriesImported || transfer.CategoriesImported;
    // Set even when a later step failed: the imported settings are in the store already.
    SettingsImported = SettingsImported || transfer.SettingsImported;
    return done;
}
