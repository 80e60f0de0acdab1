#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// What the main window hands an add-download window for one link.
struct TAddDownloadRequest {
    bool FromLink = false;      // a URL is given, or tagged options wait in AddingURLOptions
    bool AllowSilentAdd = true; // a link may be added without the window where the settings say so
    QString URL;
    QString Referer;
    QString FileName;
    bool NonModal = true;
    int CascadeOffset = 0; // pixels right and down from the standard place
    QString Description;
    QString SaveFolder;
    QString PartialFile;
    QString User;
    QString Password;
};

// One of the main window's add-download windows. It takes the tagged options of the link from the
// settings value AddingURLOptions and clears it.
class IAddDownloadWindow {
public:
    virtual ~IAddDownloadWindow() = default;
    virtual bool IsVisible() const = 0;
    // The text of its URL box.
    virtual QString ShownURL() const = 0;
    // Shows the link; a modal window answers its result when it closes (2: cancelled), a non-modal one 0
    // at once.
    virtual int ShowDownloadInfo(const TAddDownloadRequest& request) = 0;
    virtual void Focus() = 0;
    // Closes the window as its Cancel button does.
    virtual void Close() = 0;
};

using TAddDownloadWindowFactory = std::function<std::unique_ptr<IAddDownloadWindow>(QWidget* parent)>;
