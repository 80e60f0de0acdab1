#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class T3RKRegistry;
class TMyRas;

// The loaded plug-ins as the settings dialog's plug-ins page sees them, by their index in load order.
class IOptionsPlugins {
public:
    // The texts a plug-in describes itself with, in the order of its interface.
    enum TInfo { Id, Title, VersionText, Description, ContactEmail, HomePageUrl, CopyrightText };
    virtual ~IOptionsPlugins() = default;
    virtual int Count() const = 0;
    // Empty when the plug-in's call fails.
    virtual QString Info(int index, TInfo info) const = 0;
    virtual QString FileName(int index) const = 0;
    virtual bool IsEnabled(int index) const = 0;
    virtual bool IsVersionCompatible(int index) const = 0;
    // Switches the plug-in on or off and saves which are off; false when the plug-in stayed as it was.
    virtual bool SetEnabled(int index, bool enabled) = 0;
    virtual void ShowSettings(int index) = 0;
    // The plug-ins menu follows the plug-ins' states.
    virtual void RebuildMenu() = 0;
};

// What the settings dialog needs of the main window. The pages add what they need of it as they come.
class IOptionsDialogHost {
public:
    virtual ~IOptionsDialogHost() = default;
    virtual T3RKRegistry* SettingsStore() = 0;
    // The page shown when the dialog last closed, kept for the life of the process (0 at first).
    virtual int LastOptionsPage() const = 0;
    virtual void SetLastOptionsPage(int page) = 0;
    // Opens a topic ("::/settings.htm") of the program's help.
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // The program's message box with an OK button; `icon` as TMessageKind.
    virtual void ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner) = 0;
    // The URL parts the portal report never names, built into the program.
    virtual QStringList PortalFixedIgnoreList() const { return {}; }
    // The plug-in manager; null when there is none.
    virtual IOptionsPlugins* Plugins() { return nullptr; }
    // A question through the program's message window: its result (6 Yes, 1 OK, 2 closed or timed out).
    virtual int Ask(int icon, const QString& title, const QString& text, int seconds, const QString& buttons,
                    const QString& defaultButton, QWidget* owner)
    {
        (void)icon, (void)title, (void)text, (void)seconds, (void)buttons, (void)defaultButton, (void)owner;
        return 2;
    }

    // What the general, interface and events pages act on at once; a host without a window has none.
    // The desktop session starts the program at login, or no longer.
    virtual void SetRunAtLogon(bool on) { (void)on; }
    virtual bool DropBasketShown() const { return false; }
    // The window's basket command: shows a hidden basket, hides a shown one.
    virtual void ToggleDropBasket() {}
    // Shows or removes the tray icon as ShowTrayIcon now says.
    virtual void ApplyShowTrayIcon() {}
    virtual void EnableTrayCompleteHintOnce() {}
    virtual void FillDownloadListView() {}
    // The main window's action shortcuts follow the hot keys just registered.
    virtual void ApplyHotKeys() {}
    // The category view is shown again (the history's order changed).
    virtual void ReloadCategoryView() {}
    // Empties the whole history after the main window's own question.
    virtual void ClearHistory() {}
    // The settings export (true) or import window, from the settings dialog.
    virtual void ImportExport(bool /*isExport*/, QWidget* /*owner*/) {}
    // Ends the program (the settings are reset at its next start).
    virtual void Terminate() {}

    // What the connection and dial-up pages act on.
    virtual void SetSpeedTrackBarVisible(bool show) { (void)show; }
    // The check of which programs use the network, which the automatic speed mode needs.
    virtual bool NetworkActivityAvailable() const { return false; }
    // The window's dial-up wrapper, made first when `create` asks and dial-up exists; null without one.
    virtual TMyRas* DialUp(bool create)
    {
        (void)create;
        return nullptr;
    }
    // The schedule's settings changed: the main window arms its schedule again and runs its timer.
    virtual void ScheduleChanged() {}
    // Opens a page ("/kv") of the program's web site in the browser.
    virtual void OpenProductPage(const QString& path) { (void)path; }

    // What the integration page acts on. The browser plug-in copies are installed or removed at once;
    // each answers false when nothing was installed (or a copy could not be removed). A host without
    // the browsers' set-up installs nothing.
    virtual bool SetupMozillaPlugins(bool install, bool messages)
    {
        (void)install, (void)messages;
        return false;
    }
    virtual bool SetupOperaPlugin(bool install, bool messages)
    {
        (void)install, (void)messages;
        return false;
    }
    // `browsers`: the browsers served, or the copies that could not be removed.
    virtual bool SetupChromeSafariPlugin(bool install, QString& browsers)
    {
        (void)install, (void)browsers;
        return false;
    }
    virtual void SetClipboardMonitoring(bool on) { (void)on; }
    // Takes the browser's registrations of the plug-in file away.
    virtual void UnregisterIEPluginExtensions() {}
};
