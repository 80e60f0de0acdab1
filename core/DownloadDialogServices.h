#pragma once

// What the core needs of the download dialogs and the site explorer. The dialogs read the core's lists
// (log lines, mirror text, file-type icons) themselves; the core calls back only to learn whether they
// exist. DownloadDialogServices() answers a do-nothing stand-in while no dialog layer is installed, so
// callers never test for null.
class IDownloadDialogServices {
public:
    virtual ~IDownloadDialogServices() = default;

    // False only for the stand-in.
    virtual bool IsPresent() const = 0;
};

class TNoDownloadDialogServices : public IDownloadDialogServices {
public:
    bool IsPresent() const override { return false; }
};

// Never null: the installed services (core/ServiceHost.h), or the stand-in.
IDownloadDialogServices* DownloadDialogServices();
