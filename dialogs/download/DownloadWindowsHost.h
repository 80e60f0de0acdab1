#pragma once

#include "engine/list/DownloadWindows.h"

// The download dialogs as the engine opens them; the program installs one for its run.
class IProgressWindowHost;

class TDownloadWindowsHost : public IDownloadWindows {
public:
    // The main window's side of the progress windows; null leaves their main-window items off.
    IProgressWindowHost* ProgressHost = nullptr;

    std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record) override;
    std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() override;
    std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) override;
    int RunCertificateDialog(const QString& host, QString& certificateFile, QString& keyFile,
                             QString& passphrase) override;
    int ShowZipContents(TDownloadFileData& record) override;
};
