#include "mainwindow/intake/RunningInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/BrowserIntegrationSetup.h"
#include "core/MainWindowServices.h"
#include "core/Reg3rk.h"
#include "mainwindow/intake/CommandLineHandOver.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

namespace {

const QString ApplicationTitle = QStringLiteral("Kelvane");

// Notices of a second start (IE3RKNotify wParam).
enum TInstanceNotice : int { inSettingsChanged = 100, inStartStopAll = 300, inExit = 400, inPlayFlv = 500 };

// The window to send to: ApplicationHandle as a decimal handle, every window when it is not a number,
// none when it is empty.
bool ReadTarget(T3RKRegistry& store, bool publish, TWindowHandle& target)
{
    const QString text = store.ReadSetting("ApplicationHandle", publish);
    if (text.isEmpty())
        return false;
    bool number = false;
    target = text.trimmed().toULongLong(&number);
    if (!number)
        target = HWND_BROADCAST;
    return true;
}

// The notices of the switches and of settings pairs.
void SendSwitchNotice(const QStringList& params, T3RKRegistry& store,
                      const std::function<void(qint64, qint64)>& notify)
{
    if (HasSettingsPairs(params) && ApplyCommandLineSettings(params)) {
        notify(inSettingsChanged, 0);
        return;
    }
    const QString& first = params[0];
    if (first == QLatin1String("-startall"))
        notify(inStartStopAll, 1);
    else if (first == QLatin1String("-stopall"))
        notify(inStartStopAll, 0);
    else if (first == QLatin1String("-playflv")) {
        store.WriteSetting("FLVForPlay", params.value(1));
        notify(inPlayFlv, 0);
    } else if (first == QLatin1String("-exit"))
        notify(inExit, 0);
}

// Hands the command line to one running instance whose application window is `found`. Answers true when
// the search for further instances ends (a start without parameters only brings one to the front).
bool HandOverTo(TWindowHandle found, const QStringList& params, T3RKRegistry& store, bool publish)
{
    TWindowHandle target = 0;
    const bool hasTarget = ReadTarget(store, publish, target);
    // The messages never wait for the receiver.
    auto send = [&](const char* name, qint64 wParam, qint64 lParam) {
        const quint32 message = RegisterWindowMessage(name);
        if (hasTarget && message != 0)
            SendNotifyMessage(target, message, wParam, lParam);
    };
    const bool pairs = HasSettingsPairs(params);
    if (!params.isEmpty()) {
        if (!IsHandOverSwitch(params[0]) && !pairs)
            WriteLinkHandOff(store, LinkHandOffFromParams(params), publish);
        else
            SendSwitchNotice(params, store,
                             [&](qint64 code, qint64 lParam) { send("IE3RKNotify", code, lParam); });
    }
    for (const char* name : {"KVAddUrlMessage", "KVAddUrlsMessage", "ShowKVOnTop", "KV_connect"})
        RegisterWindowMessage(name);
    if (params.isEmpty()) {
        send("ShowKVOnTop", qint64(found), 0);
        return true;
    }
    if (params[0] == QLatin1String("-addurls"))
        send("KVAddUrlsMessage", qint64(found), 0);
    else if (!pairs)
        send("KVAddUrlMessage", qint64(found), 0);
    return false;
}

void HandOverToRunningInstances(const QStringList& params)
{
    T3RKRegistry store(ApplicationTitle, IniFileName, PortableMode);
    const bool publish = DecidePublishHandleInRegistry(store);
    const TMessageWindow* own = ApplicationWindow();
    for (const TWindowInfo& window : EnumWindows()) {
        if (window.Handle == own->Handle() || window.Owner != 0 || window.ClassName != own->ClassName() ||
            window.Text != ApplicationTitle)
            continue;
        if (HandOverTo(window.Handle, params, store, publish))
            break;
    }
}

// Removes a plug-in file named by a setting; when it cannot be removed the user is asked to close the
// browsers and it is tried once more. Answers whether the file is gone.
bool RemovePluginFile(const QString& path)
{
    if (QFile::remove(path))
        return true;
    const QString text =
        QStringLiteral("Невозможно удалить файл %1. Закройте пожалуйста ВСЕ окна ВСЕХ броузеров "
                       "и нажмите Ok для повторной попытки удаления.")
            .arg(path);
    MainWindowServices()->ShowMessageDialog({.Kind = mkError, .Text = text});
    return QFile::remove(path);
}

// The plug-in file a setting names is removed when it exists, and the setting emptied when it is gone.
// A setting can be edited by anyone: only a file that is the program's own plug-in is ever deleted.
void RemoveNamedPlugin(T3RKRegistry& store, const QString& setting)
{
    const QString path = store.ReadSetting(setting);
    if (!path.isEmpty() && IsOwnPluginFile(path) && QFileInfo::exists(path) && RemovePluginFile(path))
        store.WriteSetting(setting, QString());
}

} // namespace

TMessageWindow* ApplicationWindow()
{
    static TMessageWindow* window = nullptr;
    if (!window) {
        window = new TMessageWindow("TApplication", QString(), 0, QCoreApplication::instance());
        QObject::connect(window, &QObject::destroyed, [] { window = nullptr; });
    }
    return window;
}

TNamedMutex& InstanceMutex()
{
    static TNamedMutex mutex;
    return mutex;
}

void DecidePortableMode(const QString& programPath)
{
    const QFileInfo program(programPath);
    const QString folder = program.absolutePath();
    PortableMode = QFileInfo::exists(QDir(folder).filePath("portable.txt"));
    if (!PortableMode) {
        IniFileName.clear();
        return;
    }
    IniFileName = QDir(folder).filePath(program.completeBaseName() + ".ini");
    const QString root = QDir(folder).isRoot() ? folder : QFileInfo(folder).absolutePath();
    PortableRoot = root.endsWith('/') ? root.chopped(1) : root;
}

bool DecidePublishHandleInRegistry(T3RKRegistry& store)
{
    return !PortableMode || QFileInfo::exists(store.ReadSetting("ExeFile", true));
}

bool CheckRunningInstance(const QStringList& params, const QString& programPath)
{
    DecidePortableMode(programPath);
    ApplicationWindow()->SetText(ApplicationTitle);
    bool mustStop = false;
    TNamedMutex& mutex = InstanceMutex();
    // Without a usable runtime folder no other instance can be found either: this one goes on.
    if (mutex.Create(ApplicationTitle, true) && mutex.AlreadyExisted()) {
        mustStop = true;
        HandOverToRunningInstances(params);
        mutex.Close();
    }
    if (!params.isEmpty() && params[0] == QLatin1String("-uninstall")) {
        UninstallBrowserPlugins();
        mustStop = true;
    }
    return mustStop;
}

void UnregisterIEPluginExtensions()
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    const QString extensions = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Plugins\\Extension";
    if (!registry.OpenKey(extensions, false))
        return;
    const QStringList keys = registry.GetKeyNames();
    for (const QString& key : keys) {
        TRegistry entry(TRootKey::HKEY_LOCAL_MACHINE);
        if (entry.OpenKeyReadOnly(extensions + '\\' + key) &&
            entry.ReadString("Location").toLower().contains("npkv.dll"))
            registry.DeleteKey(extensions + '\\' + key);
    }
}

void UninstallBrowserPlugins()
{
    T3RKRegistry store(ApplicationTitle, IniFileName, PortableMode);
    const QString opera = store.ReadSetting("Opera_dllPath");
    if (!opera.isEmpty()) {
        store.WriteSetting("Opera_dllPathI", QString());
        RemoveNamedPlugin(store, "Opera_dllPath");
        // Some browser versions kept their plug-ins in a "Program" folder beside the recorded one.
        const int at = opera.toLower().indexOf("plugins");
        if (at >= 0) {
            const QString other = QString(opera).insert(at, "Program/");
            if (IsOwnPluginFile(other) && QFileInfo::exists(other))
                RemovePluginFile(other);
        }
    }
    store.WriteSetting("oppluginsize", QString());
    RemoveNamedPlugin(store, "Chrome_dllPath");
    store.WriteSetting("chpluginsize", QString());
    for (const char* setting :
         {"Safari_dllPath", "NM_dllsPath", "npdll0", "npdll1", "npdll2", "npdll3", "npdll4"})
        RemoveNamedPlugin(store, setting);
    store.WriteSetting("ffpluginsize", QString());
    UnregisterIEPluginExtensions();
}
