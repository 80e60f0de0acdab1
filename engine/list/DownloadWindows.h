#pragma once

#include <QString>
#include <memory>

class IDownloadCompleteDialog;
class IDownloadProgressWindow;
class ILoginDialog;
class TDownloadFileData;

// The windows a running download opens for itself: its progress window, its completion and login dialogs,
// the client-certificate question of a TLS engine and the choice of a ZIP archive's entries. The download
// dialogs provide them; without them a download runs windowless and a certificate request is answered with
// Cancel.
class IDownloadWindows {
public:
    virtual ~IDownloadWindows() = default;
    virtual std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record) = 0;
    virtual std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() = 0;
    // A download of the site explorer (ownedByExplorer) gets a dialog owned by the explorer window.
    virtual std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) = 0;
    // Asks for the client certificate and key files for `host` (modal); the names are in and out, the
    // key's passphrase out. 1 = OK.
    virtual int RunCertificateDialog(const QString& host, QString& certificateFile, QString& keyFile,
                                     QString& passphrase) = 0;
    // Shows the entries of the download's remote ZIP directory for the user to choose (modal): 1 when the
    // choice changed, 10 when every entry stays chosen, 2 otherwise.
    virtual int ShowZipContents(TDownloadFileData& record) = 0;
};

// The installed windows (core/ServiceHost.h), or null.
IDownloadWindows* DownloadWindows();
