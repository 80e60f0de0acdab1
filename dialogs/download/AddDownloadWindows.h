#pragma once

#include "engine/LinkParameters.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class IFileInfoFormHost;
class QWidget;
class TFileInfoForm;

// The main window's add-download windows: the shared one (typed links, properties) and up to 20 more for
// links that arrive from outside, each shown 30 px further down and right than the one before. Installed
// as the program's IAddDownloadWindows for its lifetime.
class TAddDownloadWindows : public IAddDownloadWindows {
public:
    static constexpr int BrowserWindowCount = 20;

    explicit TAddDownloadWindows(IFileInfoFormHost* host = nullptr);
    ~TAddDownloadWindows() override;

    TFileInfoForm* SharedForm();
    // The window that shows exactly this URL: the shared one first, then the others; null when none does.
    TFileInfoForm* FindAddWindowForUrl(const QString& url) const;

    int OpenLink(const QString& url, const QString& taggedOptions, bool nonModal = true) override;
    void OpenAddDownloadWindow(const QString& url, const QString& partFilePath, const QString& folder,
                               const QString& fileName) override;
    int AddMirrorsToShownURL(const QString& url, const QString& mirrors) override;
    void ShowTrayBalloon(const QString& title, const QString& text, int seconds, int iconKind) override;

    // Shows a tray balloon; set by the main window (no balloon without one).
    std::function<void(const QString& title, const QString& text, int seconds, int iconKind)> Balloon;

private:
    // A window for a link from outside: the first slot that is free or hidden; its number in `slot`.
    TFileInfoForm* FreeBrowserForm(int& slot);

    IFileInfoFormHost* Host;
    std::unique_ptr<TFileInfoForm> Shared;
    std::array<std::unique_ptr<TFileInfoForm>, BrowserWindowCount> Browser;
};
