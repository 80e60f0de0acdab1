#pragma once

#include "engine/list/EngineMainWindowServices.h"

#include <QDialog>

class IProgressWindowHost;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// Announces a finished file and offers to open it or its folder. Not modal; refilled for every completion
// of its download.
class TDownloadCompleteDialogForm : public QDialog, public IDownloadCompleteDialog {
    Q_OBJECT
public:
    // Without a host (no main window) Open asks the desktop directly.
    explicit TDownloadCompleteDialogForm(IProgressWindowHost* host = nullptr, QWidget* parent = nullptr);

    void ShowForDownload(TDownloadFileData& record, const QString& fileName, qint64 size, const QString& path,
                         const QString& url) override;
    void ApplyLanguageTexts() override;

    QLabel* FileLabel;
    QLabel* SizeLabel;
    QCheckBox* DontShowCheckBox;
    QLabel* IconImage;
    QPushButton* OpenSpeedButton;
    QPushButton* OpenFolderSpeedButton;
    QPushButton* CancelSpeedButton;
    QFrame* Bevel1;
    QLabel* CaptionLabel;

private:
    void PlaceNameAndSize();
    void SwitchOffWhenTicked();
    void OpenSpeedButtonClick();
    void OpenFolderSpeedButtonClick();

    IProgressWindowHost* Host;
    TDownloadFileData* Download = nullptr;
    QString FileName;
    QString FilePath;
    QString URL;
    qint64 Size = 0;
    QString TitleSuffix;
};
