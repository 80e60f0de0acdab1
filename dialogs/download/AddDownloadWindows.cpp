#include "dialogs/download/AddDownloadWindows.h"

#include "dialogs/download/FileInfoF.h"

#include <QComboBox>

TAddDownloadWindows::TAddDownloadWindows(IFileInfoFormHost* host) : Host(host)
{
    SetAddDownloadWindows(this);
}

TAddDownloadWindows::~TAddDownloadWindows()
{
    if (AddDownloadWindows() == this)
        SetAddDownloadWindows(nullptr);
}

TFileInfoForm* TAddDownloadWindows::SharedForm()
{
    if (!Shared)
        Shared = std::make_unique<TFileInfoForm>(nullptr, Host);
    return Shared.get();
}

TFileInfoForm* TAddDownloadWindows::FindAddWindowForUrl(const QString& url) const
{
    const auto shows = [&url](const std::unique_ptr<TFileInfoForm>& form) {
        return form && form->isVisible() && form->URLComboBox->currentText() == url;
    };
    if (shows(Shared))
        return Shared.get();
    for (const auto& form : Browser)
        if (shows(form))
            return form.get();
    return nullptr;
}

TFileInfoForm* TAddDownloadWindows::FreeBrowserForm(int& slot)
{
    for (slot = 0; slot < BrowserWindowCount; ++slot) {
        std::unique_ptr<TFileInfoForm>& form = Browser[size_t(slot)];
        if (!form)
            form = std::make_unique<TFileInfoForm>(nullptr, Host);
        if (!form->isVisible() && !form->IsApplying()) {
            // Shown again from the middle of the screen, then moved down by its own offset.
            form->Centered = false;
            return form.get();
        }
    }
    // Every window is open: the link goes to the shared one.
    slot = -1;
    return SharedForm();
}

int TAddDownloadWindows::OpenLink(const QString& url, const QString& taggedOptions, bool nonModal)
{
    int slot = 0;
    TFileInfoForm* form = FreeBrowserForm(slot);
    TDownloadInfoRequest request;
    request.AllowSilentAdd = !url.isEmpty() || !taggedOptions.isEmpty();
    request.URL = url;
    request.TaggedOptions = taggedOptions;
    request.NonModal = nonModal;
    request.CascadeOffset = slot < 0 ? 0 : 30 * (slot + 1);
    return form->ShowDownloadInfo(request);
}

void TAddDownloadWindows::OpenAddDownloadWindow(const QString& url, const QString& partFilePath,
                                                const QString& folder, const QString& fileName)
{
    int slot = 0;
    TFileInfoForm* form = FreeBrowserForm(slot);
    TDownloadInfoRequest request;
    request.AllowSilentAdd = true;
    request.URL = url;
    request.PartialFilePath = partFilePath;
    request.SaveFolder = folder;
    request.FileName = fileName;
    request.NonModal = true;
    request.CascadeOffset = slot < 0 ? 0 : 30 * (slot + 1);
    form->ShowDownloadInfo(request);
}

int TAddDownloadWindows::AddMirrorsToShownURL(const QString& url, const QString& mirrors)
{
    TFileInfoForm* form = FindAddWindowForUrl(url);
    return form ? form->AddMirrorURLs(mirrors) : -1;
}

void TAddDownloadWindows::ShowTrayBalloon(const QString& title, const QString& text, int seconds, int iconKind)
{
    if (Balloon)
        Balloon(title, text, seconds, iconKind);
}
