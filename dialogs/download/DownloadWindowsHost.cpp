/*
 * Creates the windows a download needs and hands ProgressHost to those that act on the main
 * window. Progress, completion and login windows go to the caller as owning pointers. The
 * certificate and ZIP dialogs are run here to their end, and their result is returned.
 */
#include "dialogs/download/DownloadWindowsHost.h"

#include "dialogs/download/CertDialogForm.h"
#include "dialogs/download/DownloadCompleteDialogForm.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/LoginDialogForm.h"
#include "dialogs/download/ProgressWindowHost.h"
#include "dialogs/download/ZIPFilesForm.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"

#include <QApplication>
#include <QPointer>

std::unique_ptr<IDownloadProgressWindow> TDownloadWindowsHost::CreateProgressWindow(TDownloadFileData& record)
{
    return std::make_unique<TDownloadProgressForm>(record, ProgressHost);
}

std::unique_ptr<IDownloadCompleteDialog> TDownloadWindowsHost::CreateCompleteDialog()
{
    return std::make_unique<TDownloadCompleteDialogForm>(ProgressHost);
}

std::unique_ptr<ILoginDialog> TDownloadWindowsHost::CreateLoginDialog(bool /*ownedByExplorer*/)
{
    // The site explorer window does not exist yet: every login dialog stands on its own.
    return std::make_unique<TLoginDialogForm>();
}

int TDownloadWindowsHost::RunCertificateDialog(const QString& host, QString& certificateFile,
                                               QString& keyFile, QString& passphrase)
{
    TCertDialogForm dialog;
    return dialog.Execute(host, certificateFile, keyFile, &passphrase);
}

int TDownloadWindowsHost::ShowZipContents(TDownloadFileData& record)
{
    if (!record.Zip)
        return TZIPFilesForm::Cancelled;
    // The parent window may delete the form while Execute runs. The QPointer then turns null and
    // the delete below does nothing.
    QPointer<TZIPFilesForm> form = new TZIPFilesForm(QApplication::activeWindow());
    record.Zip->ContentsForm = form;
    // The lambda copies the host pointer instead of capturing this, so it does not depend on this
    // object.
    if (ProgressHost)
        form->ShowHelpContents = [host = ProgressHost] { host->ShowHelpContents(); };
    const int result = form->Execute(record);
    // The window may have been freed with its owner meanwhile; the record, by its own list, too.
    delete form.data();
    return result;
}
