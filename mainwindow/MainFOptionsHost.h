/*
 * Declares the adapter through which the settings dialog uses the main window without knowing its
 * class. It keeps nothing but references, so every answer reflects the window's present state.
 * Plugin questions are split off into a nested object that the host hands out by pointer.
 */
#pragma once

#include "mainwindow/OptionsDialog.h"

// A forward declaration is enough for the references below, so users of this header do not pull in
// the whole main window.
class TMainForm;

// The main window as the settings dialog reaches it.
class TMainFormOptionsHost : public IOptionsDialogHost {
public:
    explicit TMainFormOptionsHost(TMainForm& form) : Form(form) {}
    T3RKRegistry* SettingsStore() override;
    int LastOptionsPage() const override;
    void SetLastOptionsPage(int page) override;
    void ShowHelpTopic(const QString& topic) override;
    void ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner) override;
    // Null while the window has no plugin manager; otherwise it points into this host and must not
    // be deleted.
    IOptionsPlugins* Plugins() override;
    QStringList PortalFixedIgnoreList() const override;
    int Ask(int icon, const QString& title, const QString& text, int seconds, const QString& buttons,
            const QString& defaultButton, QWidget* owner) override;
    void SetRunAtLogon(bool on) override;
    bool DropBasketShown() const override;
    void ToggleDropBasket() override;
    void ApplyShowTrayIcon() override;
    void EnableTrayCompleteHintOnce() override;
    void FillDownloadListView() override;
    void ApplyHotKeys() override;
    void ReloadCategoryView() override;
    void ClearHistory() override;
    void Terminate() override;
    void SetSpeedTrackBarVisible(bool show) override;
    bool NetworkActivityAvailable() const override;
    // May return null when create is false.
    TMyRas* DialUp(bool create) override;
    void ScheduleChanged() override;
    void OpenProductPage(const QString& path) override;
    void SetClipboardMonitoring(bool on) override;
    void UnregisterIEPluginExtensions() override;
    void ImportExport(bool isExport, QWidget* owner) override;
    bool SetupMozillaPlugins(bool install, bool messages) override;
    bool SetupOperaPlugin(bool install, bool messages) override;
    bool SetupChromeSafariPlugin(bool install, QString& browsers) override;

private:
    // Holds its own reference to the form, since a nested class has no access to the outer
    // object's members without one.
    class TPlugins : public IOptionsPlugins {
    public:
        explicit TPlugins(TMainForm& form) : Form(form) {}
        int Count() const override;
        QString Info(int index, TInfo info) const override;
        QString FileName(int index) const override;
        bool IsEnabled(int index) const override;
        bool IsVersionCompatible(int index) const override;
        bool SetEnabled(int index, bool enabled) override;
        void ShowSettings(int index) override;
        void RebuildMenu() override;

    private:
        TMainForm& Form;
    };

    // Not owned: the form has to outlive this host.
    TMainForm& Form;
    // Must stay below Form. Members are initialised in the order of declaration, and this one is
    // built from Form.
    TPlugins PluginsOfForm{Form};
};
