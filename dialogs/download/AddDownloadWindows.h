#pragma once

#include "engine/list/LinkParameters.h"
#include "mainwindow/AddDownloadWindow.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class IFileInfoFormHost;
class TFileInfoForm;

// The add-download windows as the engine's link handling reaches them: the shared window (typed links,
// properties), and the windows for links from outside. Those are opened through `Road`, the main
// window's link intake (which keeps up to 20 and publishes them); without an intake (a run without main
// window, tests) this object keeps up to 20 of its own, each 30 px further down and right. Installed as
// the program's IAddDownloadWindows for its lifetime.
class TAddDownloadWindows : public IAddDownloadWindows {
public:
    static constexpr int BrowserWindowCount = 20;

    explicit TAddDownloadWindows(IFileInfoFormHost* host = nullptr);
    ~TAddDownloadWindows() override;

    TFileInfoForm* SharedForm();
    // The visible window that shows exactly this URL: the shared one first, then the others in the order
    // they were made; null when none does.
    TFileInfoForm* FindAddWindowForUrl(const QString& url) const;

    int OpenLink(const QString& url, const QString& taggedOptions, bool nonModal = true) override;
    void OpenAddDownloadWindow(const QString& url, const QString& partFilePath, const QString& folder,
                               const QString& fileName) override;
    int AddMirrorsToShownURL(const QString& url, const QString& mirrors) override;
    void ShowTrayBalloon(const QString& title, const QString& text, int seconds, int iconKind) override;
    // In the shared window when it is free; else a modal request gets a window of its own for its run and
    // a non-modal one the properties window kept for that.
    int ShowDownloadProperties(TDownloadFileData& record, const QString& proposedName,
                               bool nonModal) override;

    // Opens a window for a link from outside (the link intake's OpenAddDownloadWindow); the tagged
    // options wait in the settings value AddingURLOptions, as the window expects them.
    std::function<int(const TAddDownloadRequest&)> Road;
    // Shows a tray balloon; set by the main window (no balloon without one).
    std::function<void(const QString& title, const QString& text, int seconds, int iconKind)> Balloon;

private:
    int Open(const TAddDownloadRequest& request, const QString& taggedOptions);
    // A window of our own for a link from outside: the first slot that is free or hidden; its number in
    // `slot`, -1 when all are open and the shared window takes it.
    TFileInfoForm* FreeBrowserForm(int& slot);

    IFileInfoFormHost* Host;
    std::unique_ptr<TFileInfoForm> Shared;
    // The second window for properties, while the shared one shows something else.
    std::unique_ptr<TFileInfoForm> Properties;
    std::array<std::unique_ptr<TFileInfoForm>, BrowserWindowCount> Browser;
};
