#include "dialogs/download/DownloadWindowsHost.h"

#include "dialogs/download/CertDialogForm.h"
#include "dialogs/download/DownloadCompleteDialogForm.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/LoginDialogForm.h"

std::unique_ptr<IDownloadProgressWindow> TDownloadWindowsHost::CreateProgressWindow(TDownloadFileData& record)
{
    return std::make_unique<TDownloadProgressForm>(record);
}

std::unique_ptr<IDownloadCompleteDialog> TDownloadWindowsHost::CreateCompleteDialog()
{
    return std::make_unique<TDownloadCompleteDialogForm>();
}

std::unique_ptr<ILoginDialog> TDownloadWindowsHost::CreateLoginDialog(bool /*ownedByExplorer*/)
{
    // The site explorer window does not exist yet: every login dialog stands on its own.
    return std::make_unique<TLoginDialogForm>();
}

int TDownloadWindowsHost::RunCertificateDialog(const QString& host, QString& certificateFile,
                                               QString& keyFile)
{
    TCertDialogForm dialog;
    return dialog.Execute(host, certificateFile, keyFile);
}
