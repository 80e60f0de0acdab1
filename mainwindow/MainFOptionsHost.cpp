/*
 * Passes the settings dialog's requests on to the main window, mostly as one call through the Form
 * reference. Plugin manager, tray area, link intake, link lists and options are looked up anew on
 * each call, and where one is absent the answer is zero, empty, false or nothing done. The plugin
 * questions go through a nested object that asks the same window. The Mozilla and Opera set-ups
 * need more: they lend the window's services to the global browser set-up for the length of one
 * call.
 */
#include "mainwindow/MainFOptionsHost.h"

#include <QDir>
#include <QTimer>

#include "core/BrowserIntegrationSetup.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "engine/archives/ZipFile.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/intake/RunningInstance.h"
#include "mainwindow/plugins/PluginManager.h"
#include "mainwindow/portal/PortalReport.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "mainwindow/tray/MainFTray.h"
#include "platform/Shell.h"
#include "platform/TcpTable.h"

namespace {

const QString ProductSite = QString::fromLatin1(Maker::Site);

// The browsers' set-up unpacks with the program's own archive code, asks through the main window and
// takes the browser's registrations away as "-uninstall" does; only for the one call, so that nothing
// keeps the window after it.
class TServedBrowserSetup {
public:
    // The folder question captures the form by reference and is stored in a global object, so it
    // must not outlive this guard. The destructor takes it out again.
    explicit TServedBrowserSetup(TMainForm& form)
    {
        TBrowserSetupServices& services = BrowserSetupServices();
        services.Unpack = [](const QString& archive, const QString& folder) {
            // A missing archive counts as a failed unpack without the archive code being called;
            // otherwise only result code 0 is success.
            return QFileInfo::exists(archive) && UnzipFile(archive, folder).Code == 0;
        };
        services.ChooseFolder = [&form](const QString& prompt) {
            return form.BrowseForFolder(QDir::homePath(), prompt);
        };
        services.UnregisterPluginExtensions = [] { ::UnregisterIEPluginExtensions(); };
    }
    // Resets all services to their defaults, not to what they held before. Two of these guards
    // must therefore not be nested: the inner one would leave the outer call without services.
    ~TServedBrowserSetup() { BrowserSetupServices() = {}; }
};

} // namespace

T3RKRegistry* TMainFormOptionsHost::SettingsStore()
{
    return Form.Registry();
}

int TMainFormOptionsHost::LastOptionsPage() const
{
    return Form.LastOptionsPage;
}

void TMainFormOptionsHost::SetLastOptionsPage(int page)
{
    Form.LastOptionsPage = page;
}

void TMainFormOptionsHost::ShowHelpTopic(const QString& topic)
{
    Form.ShowHelpTopic(topic);
}

void TMainFormOptionsHost::ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner)
{
    // The message is given 30 seconds; callers that need another time or an answer use Ask.
    Form.ShowMessageDialog({.Kind = icon, .Title = title, .Text = text, .Seconds = 30, .Owner = owner});
}

void TMainFormOptionsHost::ApplyHotKeys()
{
    Form.ApplyHotKeys();
}

void TMainFormOptionsHost::ReloadCategoryView()
{
    Form.ReloadCategoryView();
}

void TMainFormOptionsHost::ClearHistory()
{
    Form.ClearHistoryWithConfirmation(true);
}

void TMainFormOptionsHost::Terminate()
{
    Form.ExitActionExecute();
}

QStringList TMainFormOptionsHost::PortalFixedIgnoreList() const
{
    return TPortalReport::FileHostList();
}

IOptionsPlugins* TMainFormOptionsHost::Plugins()
{
    // Null tells the dialog that there is no plugin manager. The object behind the pointer is a
    // member of this host, so the pointer holds as long as the host does, even if the manager goes
    // meanwhile.
    return Form.Plugins() ? &PluginsOfForm : nullptr;
}

int TMainFormOptionsHost::TPlugins::Count() const
{
    return Form.Plugins() ? Form.Plugins()->Count() : 0;
}

QString TMainFormOptionsHost::TPlugins::Info(int index, TInfo info) const
{
    // The dialog's value is cast to the manager's enumeration by number, so the two enumerations
    // must keep matching values. A constant added in the middle of one would fetch another text.
    return Form.Plugins() ? Form.Plugins()->PluginText(index, TPluginManager::TPluginInfo(info)) : QString();
}

QString TMainFormOptionsHost::TPlugins::FileName(int index) const
{
    return Form.Plugins() ? Form.Plugins()->FileName(index) : QString();
}

bool TMainFormOptionsHost::TPlugins::IsEnabled(int index) const
{
    return Form.Plugins() && Form.Plugins()->IsEnabled(index);
}

bool TMainFormOptionsHost::TPlugins::IsVersionCompatible(int index) const
{
    return Form.Plugins() && Form.Plugins()->IsVersionCompatible(index);
}

bool TMainFormOptionsHost::TPlugins::SetEnabled(int index, bool enabled)
{
    TPluginManager* plugins = Form.Plugins();
    if (!plugins)
        return false;
    if (enabled)
        plugins->EnablePlugin(index);
    else
        plugins->DisablePlugin(index);
    // Saved after either change, whether or not the plugin took it.
    plugins->SaveDisabledIds();
    // The state is read back instead of assumed: if the plugin is still disabled after an attempt
    // to enable it, the dialog gets false.
    return plugins->IsEnabled(index) == enabled;
}

void TMainFormOptionsHost::TPlugins::ShowSettings(int index)
{
    const TProgrammOptions* options = ProgrammOptions();
    // The plugin gets the language name in lower case, or an empty one when there are no options.
    if (Form.Plugins())
        Form.Plugins()->ShowSettings(index, options ? options->Language.toLower() : QString());
}

void TMainFormOptionsHost::TPlugins::RebuildMenu()
{
    Form.ListPluginsInMenu();
}

int TMainFormOptionsHost::Ask(int icon, const QString& title, const QString& text, int seconds,
                              const QString& buttons, const QString& defaultButton, QWidget* owner)
{
    return Form.ShowMessageDialog({.Kind = icon,
                                   .Title = title,
                                   .Text = text,
                                   .Seconds = seconds,
                                   .Buttons = buttons,
                                   .DefaultButton = defaultButton,
                                   .Owner = owner});
}

void TMainFormOptionsHost::SetRunAtLogon(bool on)
{
    Form.SetRunAtLogon(on);
}

bool TMainFormOptionsHost::DropBasketShown() const
{
    // Without link lists there is no basket to ask, so it counts as not shown.
    return Form.LinkLists() && Form.LinkLists()->DropBasket().Shown();
}

void TMainFormOptionsHost::ToggleDropBasket()
{
    // Runs the same action as the main window's own command instead of switching the basket
    // directly.
    Form.MainActionList()->Execute(QStringLiteral("DropIndicatorAction"));
}

void TMainFormOptionsHost::ApplyShowTrayIcon()
{
    if (Form.TrayArea())
        Form.TrayArea()->ApplyShowTrayIcon();
}

void TMainFormOptionsHost::EnableTrayCompleteHintOnce()
{
    Form.EnableTrayCompleteHintOnce();
}

void TMainFormOptionsHost::FillDownloadListView()
{
    Form.FillDownloadListView();
}

void TMainFormOptionsHost::SetSpeedTrackBarVisible(bool show)
{
    Form.SetSpeedTrackBarVisible(show);
}

bool TMainFormOptionsHost::NetworkActivityAvailable() const
{
    // The table is made for this one question and dropped at once; nothing is kept between calls.
    return TTcpTable().Available();
}

TMyRas* TMainFormOptionsHost::DialUp(bool create)
{
    // Only a request with create set makes the dial-up object, and only if there is none yet. With
    // create false the result may be null, so callers have to check it.
    if (create && !Form.DialUp())
        Form.InitDialUp();
    return Form.DialUp();
}

void TMainFormOptionsHost::ScheduleChanged()
{
    Form.ResetScheduler();
    // The scheduled start and stop are checked in the main timer's tick, so a stopped timer would
    // miss the new schedule. A running timer is left alone, because start() would begin its
    // interval again.
    if (QTimer* timer = Form.MainTimer(); timer && !timer->isActive())
        timer->start();
}

void TMainFormOptionsHost::OpenProductPage(const QString& path)
{
    // The path is joined to the site as it is; no slash is put between them.
    ShellOpenDocument(ProductSite + path);
}

void TMainFormOptionsHost::SetClipboardMonitoring(bool on)
{
    if (Form.LinkIntake())
        Form.LinkIntake()->SetClipboardMonitoring(on);
}

void TMainFormOptionsHost::ImportExport(bool isExport, QWidget* owner)
{
    Form.RunImpExpWindow(owner, isExport, true);
}

bool TMainFormOptionsHost::SetupMozillaPlugins(bool install, bool messages)
{
    TProgrammOptions* options = Form.Options();
    // The guard needs a name: an unnamed object would be destroyed at the end of this line, before
    // the set-up runs. As a local it lasts until the return value has been worked out.
    const TServedBrowserSetup served(Form);
    // The leading colons pick the free function; without them the name would mean this method.
    // Without options the set-up is not started and the result is false.
    return options && ::SetupMozillaPlugins(*options, install, messages);
}

bool TMainFormOptionsHost::SetupOperaPlugin(bool install, bool messages)
{
    TProgrammOptions* options = Form.Options();
    const TServedBrowserSetup served(Form);
    return options && ::SetupOperaPlugin(*options, install, messages);
}

bool TMainFormOptionsHost::SetupChromeSafariPlugin(bool install, QString& browsers)
{
    TProgrammOptions* options = Form.Options();
    return options && ::SetupChromeSafariPlugin(*options, install, browsers);
}

// The colons in the body matter here too: without them the method would call itself without end.
void TMainFormOptionsHost::UnregisterIEPluginExtensions()
{
    ::UnregisterIEPluginExtensions();
}
