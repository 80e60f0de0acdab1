#pragma once

#include "mainwindow/intake/LinkIntake.h"

class TMainForm;

// The main window as the link intake reaches it. What other windows of their own issues provide (the
// FLV player page, the tray, the shared add-download
// window) is not here yet: those requests end in the intake's log.
class TMainFormLinkHost : public ILinkIntakeHost {
public:
    explicit TMainFormLinkHost(TMainForm& form) : Form(form) {}

    QWidget* Window() override;
    T3RKRegistry* SettingsStore() override;
    TProgrammOptions* Options() override;
    bool PublishHandleInRegistry() const override;
    QString Argument(int index) const override;
    bool WindowShown() const override;
    void ShowMinimizeAction() override;
    void TemporaryStartStopAction() override;
    void SpeedModeAction(int mode) override;
    void AddingURLsAction(bool withSender) override;
    void StartAllAction() override;
    void StopAllAction() override;
    void ExitAction() override;
    void ReloadSettings() override;
    void BroadcastSettingsChanged() override;
    void ReplaySpeedToBand(TWindowHandle band) override;
    void MarkUserActive(int holdSeconds) override;
    bool PlayFlvFile(const QString& path, const QString& sourceURL) override;
    bool ImportPartFile(const QString& path) override;
    void ParseUrlList(const QString& text) override;
    void OpenCommandLineFile(const QString& file, const QString& second) override;
    void ReportUnreadableFile(const QString& path) override;
    bool TaskbarCreated() override;
    void RaisePluginEvent(const QString& event, const QString& parameters) override;
    void SetClipboardText(const QString& text) override;
    bool SharedAddWindowShows(const QString&) override { return false; }
    bool PassUrlToNotAFileDialog(const QString& url) override;
    bool ReuseSiteExplorerForUrl(const QString& url) override;

private:
    TMainForm& Form;
};
