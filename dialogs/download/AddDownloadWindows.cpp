/*
 * Chooses which add-download window shows a link or a download's properties, and creates windows
 * only when they are first needed. OpenLink and OpenAddDownloadWindow both build a request and
 * pass it to Open, which hands it to Road when that is set and else fills a window of this object.
 * Windows are hidden and filled again rather than destroyed, so visibility and IsApplying together
 * decide whether one is free.
 */
#include "dialogs/download/AddDownloadWindows.h"

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/download/FileInfoF.h"

#include <QComboBox>

TAddDownloadWindows::TAddDownloadWindows(IFileInfoFormHost* host) : Host(host)
{
    SetAddDownloadWindows(this);
}

// If another object has been installed in the meantime, it stays installed.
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
    // Hidden windows are kept and may still hold an old URL, so only visible ones count. The
    // comparison is exact, letter case included.
    const auto shows = [&url](const TFileInfoForm* form) {
        return form && form->isVisible() && form->URLComboBox->currentText() == url;
    };
    if (shows(Shared.get()))
        return Shared.get();
    for (TFileInfoForm* form : TFileInfoForm::Existing())
        if (shows(form))
            return form;
    return nullptr;
}

TFileInfoForm* TAddDownloadWindows::FreeBrowserForm(int& slot)
{
    for (slot = 0; slot < BrowserWindowCount; ++slot) {
        std::unique_ptr<TFileInfoForm>& form = Browser[size_t(slot)];
        if (!form)
            form = std::make_unique<TFileInfoForm>(nullptr, Host);
        // A hidden window can still be applying its values; it must not be filled again until that
        // has ended.
        if (!form->isVisible() && !form->IsApplying()) {
            // Shown again from the middle of the screen, then moved down by its own offset.
            form->Centered = false;
            return form.get();
        }
    }
    slot = -1;
    return SharedForm();
}

int TAddDownloadWindows::Open(const TAddDownloadRequest& request, const QString& taggedOptions)
{
    // The request has no field for the tagged options, so they are written to the settings before
    // Road runs. Empty options leave the stored value alone.
    if (Road) {
        TProgrammOptions* options = ProgrammOptions();
        if (!taggedOptions.isEmpty() && options && options->Registry)
            options->Registry->WriteSetting("AddingURLOptions", taggedOptions);
        return Road(request);
    }
    int slot = 0;
    TFileInfoForm* form = FreeBrowserForm(slot);
    TDownloadInfoRequest shown;
    shown.AllowSilentAdd = request.FromLink || !taggedOptions.isEmpty();
    shown.URL = request.URL;
    shown.FileName = request.FileName;
    shown.SaveFolder = request.SaveFolder;
    shown.PartialFilePath = request.PartialFile;
    shown.NonModal = request.NonModal;
    // The first slot is moved by 30 and the last, 19, by 600; the shared window, with slot -1, is
    // not moved.
    shown.CascadeOffset = slot < 0 ? 0 : 30 * (slot + 1);
    shown.TaggedOptions = taggedOptions;
    return form->ShowDownloadInfo(shown);
}

int TAddDownloadWindows::OpenLink(const QString& url, const QString& taggedOptions, bool nonModal)
{
    TAddDownloadRequest request;
    // An empty URL does not count as a link, so without tagged options the window may not add
    // silently.
    request.FromLink = !url.isEmpty();
    request.URL = url;
    request.NonModal = nonModal;
    return Open(request, taggedOptions);
}

void TAddDownloadWindows::OpenAddDownloadWindow(const QString& url, const QString& partFilePath,
                                                const QString& folder, const QString& fileName)
{
    TAddDownloadRequest request;
    request.FromLink = true;
    request.URL = url;
    request.PartialFile = partFilePath;
    request.SaveFolder = folder;
    request.FileName = fileName;
    Open(request, {});
}

int TAddDownloadWindows::AddMirrorsToShownURL(const QString& url, const QString& mirrors)
{
    TFileInfoForm* form = FindAddWindowForUrl(url);
    // -1 means that no visible window shows the URL; otherwise the window's own answer is passed
    // on.
    return form ? form->AddMirrorURLs(mirrors) : -1;
}

void TAddDownloadWindows::ShowTrayBalloon(const QString& title, const QString& text, int seconds,
                                          int iconKind)
{
    if (Balloon)
        Balloon(title, text, seconds, iconKind);
}

int TAddDownloadWindows::ShowDownloadProperties(TDownloadFileData& record, const QString& proposedName,
                                                bool nonModal)
{
    TDownloadInfoRequest request;
    // The request holds the record's address, not a copy, so the record must live as long as the
    // window uses it.
    request.Download = &record;
    request.FileName = proposedName;
    request.NonModal = nonModal;
    // A window in use (a link being typed, an apply whose questions are open) is never filled anew: the
    // user's input would be lost and the running apply would write the new download's values.
    TFileInfoForm* form = SharedForm();
    if (!form->isVisible() && !form->IsApplying())
        return form->ShowDownloadInfo(request);
    if (nonModal) {
        if (!Properties)
            Properties = std::make_unique<TFileInfoForm>(nullptr, Host);
        // A properties window that is merely open is filled with the new download; only a running
        // apply refuses, with 0.
        return Properties->IsApplying() ? 0 : Properties->ShowDownloadInfo(request);
    }
    auto own = std::make_unique<TFileInfoForm>(nullptr, Host);
    const int result = own->ShowDownloadInfo(request);
    // release() gives up the ownership; otherwise the unique_ptr would destroy the window at the
    // end of this method.
    own.release()->DeleteWhenDone();
    return result;
}
