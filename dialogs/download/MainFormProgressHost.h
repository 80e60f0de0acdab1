#pragma once

#include "dialogs/download/ProgressWindowHost.h"

class TDownloadFileData;
class TMainForm;

// The progress windows' road to the main window: its banner list, media preview, ZIP contents, log panel,
// delete question and pending-delete list. Without a main window (before it exists, after it went) nothing
// happens. The main window has no portal yet: its items stay off. The skin's pictures and the indicator
// menu are the main window's.
class TMainFormProgressHost : public IProgressWindowHost {
public:
    TMainForm* Form = nullptr;

    void ShowRandomBanner(QLabel* picture, const QString& extension, QString& clickURL) override;
    void OpenBannerURL(const QString& url) override;
    bool PreviewMediaDownload(int downloadID, bool checkOnly, QString& caption) override;
    void ShowZipContents(int downloadID) override;
    void RequestZipContents(int downloadID) override;
    bool CanSearchMirrors(int downloadID) override;
    void FindMirrorsOnPortal(int downloadID) override;
    void ReadPortalComments(int downloadID) override;
    void ShowDownloadLog(int downloadID) override;
    void SaveDownloadLog(int downloadID, const QString& fileName) override;
    QString DeleteCaption() override;
    bool ConfirmDelete(const QString& title, const QString& text, const QString& checkCaption,
                       bool& ask) override;
    void QueueDelete(int downloadID, bool withFile) override;
    void IgnoreClipboardText(const QString& text) override;
    void OpenDownloadedFile(const QString& path, const QString& sourceURL) override;
    void EnableTrayCompleteHintOnce() override;
    void ShowHelpContents() override;
    QMenu* IndicatorMenu() override;
    TProgressFormLook Look() override;

private:
    TDownloadFileData* Find(int downloadID) const;
};
