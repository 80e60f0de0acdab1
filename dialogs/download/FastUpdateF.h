#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class T3RKRegistry;
class TDownloadFileData;

// The update check: fetches "version.txt" from the update host through a hidden download of the engine
// (over HTTPS, its certificate checked, when the host is an https one) and says so in a small window
// while a check the user asked for runs. The main window reads the file when the job completes; nothing
// that the file names is started here. Made once and reused; one check at a time.
class TFastUpdateForm : public QDialog {
public:
    // `settings`: the store that counts the installation's checks; the window's messages go through the
    // main window's services.
    TFastUpdateForm(QWidget* owner, T3RKRegistry* settings);
    ~TFastUpdateForm() override;

    // Starts a check; a silent one (the automatic check) shows no window.
    void StartVersionCheck(bool silent);
    void ApplyLanguageTexts();
    // The query of the request: the installation's first check counts itself and reports the
    // installer's number once.
    QString VersionQuery() const;
    // The check's job stopped (paused, failed or complete): the window goes, and a failed check the user
    // asked for says so.
    void JobStopped();
    TDownloadFileData* Job() const { return CheckJob.get(); }

    QLabel* InfoLabel;
    QPushButton* CancelSpeedButton;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    T3RKRegistry* Settings;
    std::unique_ptr<TDownloadFileData> CheckJob;
    bool Silent = false;
};
