/*
 * Moves settings out of and into the program through short-lived TSettingsTransfer objects, and
 * opens the window that asks for it. The window is started by a runner function and reaches back
 * through a small host object, which forwards to the form's export and import. Each transfer
 * leaves its error text and, for an import, what was brought in on the form, where it can be read
 * after the transfer object is gone.
 */
#include "mainwindow/MainF.h"

#include <QAction>

#include "core/Reg3rk.h"
#include "core/SettingsTransfer.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"

namespace {

// The import and export window's road to this window's transfer.
class TMainFormTransferHost : public ISettingsTransferHost {
public:
    explicit TMainFormTransferHost(TMainForm& form) : Form(form) {}
    bool ExportSettings(const QString& mask, const QString& folder) override
    {
        return Form.ExportSettings(mask, folder);
    }
    bool ImportSettings(const QString& mask, const QString& folder) override
    {
        return Form.ImportSettings(mask, folder);
    }
    QString TransferError() const override { return Form.SettingsTransferError(); }
    void ShowHelpTopic(const QString& topic) override { Form.ShowHelpTopic(topic); }
    void EndAfterImport() override { Form.ExitActionExecute(); }

private:
    TMainForm& Form;
};

} // namespace

bool TMainForm::ExportSettings(const QString& mask, const QString& folder)
{
    // Without a list the transfer gets an empty list file name.
    TSettingsTransfer transfer(*SettingsStore, FolderPaths.Data, List ? List->FileName : QString());
    const bool done = transfer.ExportSettings(mask, folder);
    // Overwritten by each transfer, so the text belongs to the latest one and has to be read
    // before the next.
    TransferError = transfer.LastError;
    return done;
}

bool TMainForm::ImportSettings(const QString& mask, const QString& folder)
{
    TSettingsTransfer transfer(*SettingsStore, FolderPaths.Data, List ? List->FileName : QString());
    const bool done = transfer.ImportSettings(mask, folder);
    TransferError = transfer.LastError;
    // These marks only ever go up here: after one import with categories and a second one without,
    // the mark is still true.
    CategoriesImported = CategoriesImported || transfer.CategoriesImported;
    // Set even when a later step failed: the imported settings are in the store already.
    SettingsImported = SettingsImported || transfer.SettingsImported;
    return done;
}

int TMainForm::RunImpExpWindow(QWidget* owner, bool isExport, bool fromOptionsDialog)
{
    // Zero is returned without a runner and for a second call while the window is open, so the
    // actions and the settings dialog cannot open it twice.
    if (!ImpExpWindowRunner || ImpExpWindowOpen)
        return 0;
    ImpExpWindowOpen = true;
    // A local object passed by reference: the runner must be done with it when it returns.
    TMainFormTransferHost host(*this);
    const int result = ImpExpWindowRunner(owner ? owner : this, host, isExport, fromOptionsDialog);
    ImpExpWindowOpen = false;
    return result;
}

void TMainForm::RegisterSettingsTransferActions()
{
    // A portable copy keeps its settings beside itself: there is nothing of this computer's to move.
    const auto usable = [this](QAction& action) {
        // Disabled without a runner, while the window is open, and in a portable copy.
        action.setEnabled(bool(ImpExpWindowRunner) && !ImpExpWindowOpen && !PortableMode);
    };
    ActionList->Add(
        QStringLiteral("ExportDataAction"),
        [this](TMainActionList::TSender) { RunImpExpWindow(this, true, false); }, usable);
    ActionList->Add(
        QStringLiteral("ImportDataAction"),
        [this](TMainActionList::TSender) { RunImpExpWindow(this, false, false); }, usable);
}
