/*
 * Puts a TFileInfoForm behind the IAddDownloadWindow interface that link intake works with. The
 * form is held by a QPointer, which turns null when the form is deleted elsewhere, so the methods
 * test it before use. ShowDownloadInfo copies the request into the form's own structure and hands
 * back the form's result, or 0 when the form is gone.
 */
#include "dialogs/download/FileInfoAddWindow.h"

#include "dialogs/download/FileInfoF.h"

#include <QComboBox>

TFileInfoAddWindow::TFileInfoAddWindow(QWidget* parent, IFileInfoFormHost* host)
    : Window(new TFileInfoForm(parent, host))
{
}

TFileInfoAddWindow::~TFileInfoAddWindow()
{
    if (Window)
        Window->DeleteWhenDone();
}

bool TFileInfoAddWindow::IsVisible() const
{
    return Window && Window->isVisible();
}

QString TFileInfoAddWindow::ShownURL() const
{
    return Window ? Window->URLComboBox->currentText() : QString();
}

int TFileInfoAddWindow::ShowDownloadInfo(const TAddDownloadRequest& request)
{
    if (!Window)
        return 0;
    TDownloadInfoRequest shown;
    // A silent add needs both flags, so a request that did not come from a link opens without it.
    shown.AllowSilentAdd = request.FromLink && request.AllowSilentAdd;
    shown.URL = request.URL;
    shown.Referer = request.Referer;
    shown.FileName = request.FileName;
    shown.NonModal = request.NonModal;
    shown.CascadeOffset = request.CascadeOffset;
    shown.Description = request.Description;
    shown.SaveFolder = request.SaveFolder;
    shown.PartialFilePath = request.PartialFile;
    shown.User = request.User;
    shown.Password = request.Password;
    return Window->ShowDownloadInfo(shown);
}

void TFileInfoAddWindow::Focus()
{
    if (!Window)
        return;
    Window->raise();
    Window->activateWindow();
}

void TFileInfoAddWindow::Close()
{
    if (Window)
        Window->reject();
}

TAddDownloadWindowFactory FileInfoAddWindowFactory(IFileInfoFormHost* host)
{
    // The lambda keeps the bare host pointer, so a host must outlive the factory.
    return [host](QWidget* parent) -> std::unique_ptr<IAddDownloadWindow> {
        return std::make_unique<TFileInfoAddWindow>(parent, host);
    };
}
