#pragma once

#include "engine/list/EngineMainWindowServices.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Asks for a user name and password after a server refused access. Not modal: OK hands the login to the
// download, which stores it and starts again; closing it in any other way changes nothing. Left alone it
// closes itself after five minutes.
class TLoginDialogForm : public QDialog, public ILoginDialog {
    Q_OBJECT
public:
    explicit TLoginDialogForm(QWidget* owner = nullptr);

    void ShowForDownload(TDownloadFileData& record, const QString& message) override;
    void ApplyLanguageTexts() override;

    QLabel* InfoLabel;
    QLabel* UserLabel;
    QLineEdit* UserEdit;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QLabel* _ServerLabel;
    QLineEdit* ServerEdit;
    QCheckBox* AddToSiteListCheckBox;
    QTimer* CloseTimer;
    QPushButton* OkSpeedButton;

    // Seconds until the dialog closes on its own, while CloseTimer runs.
    int CloseCountdown = 0;
    bool IsCompact() const { return Compact; }

private:
    void BuildLayout();
    void PlaceControls();
    void CloseTimerTimer();
    void StopCountdownOnTyping(const QString& text);
    void OkSpeedButtonClick();

    TDownloadFileData* Download = nullptr;
    bool Compact = false;
};
