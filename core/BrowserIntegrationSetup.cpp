#include "core/BrowserIntegrationSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <utility>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "platform/Com.h"
#include "platform/Registry.h"

namespace {

const char* const IEModules[] = {"KVIEHLP.so", "KVIE.so", "kvbar.so"};
const QString MozillaKey = QStringLiteral("\\SOFTWARE\\Mozilla");
// The program's Firefox extensions and the folders they are unpacked into, named by their identifiers.
const std::pair<const char*, const char*> FirefoxExtensions[] = {
    {"kelvane-FF.xpi", "kvff@kelvane"}, {"kvbar.xpi", "kvbar@kelvane"}, {"kvremote.xpi", "kvremote@kelvane"}};
constexpr int ShellAppData = 26, ShellLocalAppData = 28, ShellProgramFiles = 38;

using namespace BrowserSetup;

// Copies the plug-in into the folder, replacing an older copy; answers the copy's path, empty on failure.
QString CopyPlugin(const QString& folder)
{
    const QString target = IncludeBackslash(folder) + PluginFileName;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return {};
    return QFile::copy(PluginSourceFile(), target) ? target : QString();
}

// Deletes a recorded copy. A path that names anything but the program's own plug-in counts as gone
// and is left untouched.
bool RemoveCopy(const QString& path)
{
    return !IsOwnPluginFile(path) || !QFileInfo::exists(path) || QFile::remove(path);
}

// The "Plugins" folders the Mozilla-family browsers name, by the browser's key name.
QList<QPair<QString, QString>> MozillaPluginFolders()
{
    QList<QPair<QString, QString>> folders;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(MozillaKey))
        return folders;
    const QStringList names = registry.GetKeyNames();
    for (const QString& name : names) {
        if (!name.startsWith("Netscape") && !name.startsWith("Mozilla"))
            continue;
        TRegistry browser;
        if (!browser.OpenKeyReadOnly(MozillaKey + "\\" + name + "\\Extensions"))
            continue;
        const QString folder = browser.ReadString("Plugins");
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            folders.append({name, folder});
    }
    return folders;
}

QString MozillaBrowserName(const QString& folder)
{
    const QString lower = folder.toLower();
    if (lower.contains("mozilla firefox"))
        return QStringLiteral("Mozilla Firefox");
    if (lower.contains("mozilla"))
        return QStringLiteral("Mozilla");
    return lower.contains("netscape") ? QStringLiteral("Netscape") : QString();
}

// No browser named its folder: the program-files Firefox, else the folder the user chooses.
bool InstallIntoMozillaFolder(QStringList& copies, bool messages)
{
    QString folder = GetSpecialFolder(ShellProgramFiles) + "Mozilla Firefox/";
    if (!QFileInfo(folder).isDir())
        folder = AskForBrowserFolder(messages);
    if (folder.isEmpty())
        return false;
    folder = IncludeBackslash(folder);
    if (!QFileInfo(folder + "Plugins").isDir()) {
        Tell(messages, mkWarning, 13053, 14122, folder);
        return false;
    }
    bool copied = CopyPluginFile(folder + "Plugins/", MozillaBrowserName(folder), copies, messages);
    QStringList profiles;
    InstallFirefoxExtensions(profiles);
    if (copied)
        return true;
    for (const QString& profile : profiles) {
        const QString plugins = IncludeBackslash(profile) + "Plugins/";
        QDir().mkpath(plugins);
        copied = CopyPluginFile(plugins, MozillaBrowserName(folder), copies, messages) || copied;
    }
    return copied;
}

bool InstallMozillaPlugins(TProgrammOptions& options, bool messages)
{
    QStringList copies;
    bool netscape = false, mozilla = false;
    for (const auto& [browser, folder] : MozillaPluginFolders()) {
        bool& kind = browser.startsWith("Netscape") ? netscape : mozilla;
        kind = CopyPluginFile(folder, browser, copies, messages) || kind;
    }
    QStringList profiles;
    if (mozilla)
        InstallFirefoxExtensions(profiles);
    if (!netscape && !mozilla)
        mozilla = InstallIntoMozillaFolder(copies, messages);
    options.NM_dllsPath = copies.join('|');
    return netscape || mozilla;
}

bool RemoveMozillaPlugins(TProgrammOptions& options, bool messages)
{
    QStringList left = options.NM_dllsPath.split('|', Qt::SkipEmptyParts);
    bool removed = true;
    while (!left.isEmpty()) {
        const QString path = left.first();
        if (!RemoveCopy(path)) {
            removed = false;
            Tell(messages, mkWarning, 13053, 14123, path);
            break;
        }
        left.removeFirst();
        if (BrowserSetupServices().UnregisterPluginExtensions)
            BrowserSetupServices().UnregisterPluginExtensions();
    }
    options.NM_dllsPath = left.join('|');
    return removed;
}

// One browser's copy in its "Plugins" folder, made when the browser's folder exists.
bool InstallBrowserCopy(const QString& browserFolder, QString& setting)
{
    if (!QFileInfo(browserFolder).isDir())
        return false;
    const QString plugins = browserFolder + "Plugins/";
    QDir().mkpath(plugins);
    const QString copy = QFileInfo(plugins).isDir() ? CopyPlugin(plugins) : QString();
    if (copy.isEmpty())
        return false;
    setting = copy;
    return true;
}

// Deletes one browser's recorded copy; a copy that stays is added to `left`.
bool RemoveBrowserCopy(QString& setting, QStringList& left)
{
    if (setting.isEmpty())
        return false;
    if (!RemoveCopy(setting)) {
        left << setting;
        return false;
    }
    setting.clear();
    return true;
}

} // namespace

namespace BrowserSetup {

QString ProgramFolder()
{
    if (!AddinFolder.isEmpty())
        return IncludeBackslash(AddinFolder);
    if (MainWindowServices()->IsPresent())
        return MainWindowServices()->ProgramFolder();
    return QCoreApplication::applicationDirPath() + "/";
}

QString Text(int section, int id)
{
    return Language() ? Language()->GetText(section, id) : QString();
}

int Tell(bool messages, int kind, int titleId, int textId, const QString& value, int seconds,
         const QString& buttons, const QString& defaultButton)
{
    if (!messages)
        return mrNone;
    return MainWindowServices()->ShowMessageDialog(
        kind, Text(3, titleId), FormatMessageText(Text(4, textId), value), seconds, buttons, defaultButton);
}

bool CopyPluginFile(const QString& folder, const QString& browser, QStringList& copies, bool messages)
{
    const QString target = CopyPlugin(folder);
    if (target.isEmpty())
        return false;
    copies << target;
    Tell(messages, mkInformation, 13051, 14119, browser);
    return true;
}

QString AskForBrowserFolder(bool messages)
{
    if (Tell(messages, mkError, 13052, 14120, QString(), 60, "YES CANCEL", "YES") != mrYes)
        return {};
    const auto& choose = BrowserSetupServices().ChooseFolder;
    return choose ? choose(Text(4, 14121)) : QString();
}

} // namespace BrowserSetup

TBrowserSetupServices& BrowserSetupServices()
{
    static TBrowserSetupServices services;
    return services;
}

QString PluginSourceFile()
{
    return ProgramFolder() + "NPKV.so";
}

bool IsOwnPluginFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.compare(PluginFileName, Qt::CaseInsensitive) == 0 ||
           name.compare("npkv.dll", Qt::CaseInsensitive) == 0;
}

bool SetupIEModules(bool install)
{
    bool present = false, ok = true;
    for (const char* module : IEModules) {
        const QString path = ProgramFolder() + module;
        if (!QFileInfo::exists(path))
            continue;
        present = true;
        QLibrary library(path);
        const auto entry = reinterpret_cast<TDllRegisterServer>(
            library.resolve(install ? "DllRegisterServer" : "DllUnregisterServer"));
        ok = entry && entry() == S_OK && ok;
    }
    return present && ok;
}

bool SetupMozillaPlugins(TProgrammOptions& options, bool install, bool messages)
{
    const bool done =
        install ? InstallMozillaPlugins(options, messages) : RemoveMozillaPlugins(options, messages);
    options.SaveOptions();
    return done;
}

bool InstallFirefoxExtensions(QStringList& profiles)
{
    const QDir root(GetSpecialFolder(ShellAppData) + "Mozilla/Firefox/Profiles/");
    const auto& unpack = BrowserSetupServices().Unpack;
    bool all = false;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString extensions = root.filePath(name) + "/extensions/";
        if (!QFileInfo(extensions).isDir())
            continue;
        profiles << root.filePath(name);
        all = true;
        for (const auto& [archive, identifier] : FirefoxExtensions)
            all = all && unpack && unpack(ProgramFolder() + archive, extensions + identifier);
    }
    return all;
}

QStringList FirefoxExtensionFiles()
{
    QStringList files;
    for (const auto& extension : FirefoxExtensions)
        files << ProgramFolder() + extension.first;
    return files;
}

bool SetupChromeSafariPlugin(TProgrammOptions& options, bool install, QString& browsers)
{
    const QString chrome = GetSpecialFolder(ShellLocalAppData) + "Google/Chrome/Application/";
    const QString safari = GetSpecialFolder(ShellProgramFiles) + "Safari/";
    bool done = false;
    QStringList names;
    if (install) {
        if (InstallBrowserCopy(chrome, options.Chrome_dllPath))
            names << "Google Chrome";
        if (InstallBrowserCopy(safari, options.Safari_dllPath))
            names << "Apple Safari";
        browsers = names.join(", ");
        done = !names.isEmpty();
    } else {
        done = RemoveBrowserCopy(options.Chrome_dllPath, names);
        done = RemoveBrowserCopy(options.Safari_dllPath, names) || done;
        browsers = names.join(' ').trimmed();
    }
    if (done)
        options.SaveOptions();
    return done;
}

bool AddIEContextMenuEntries(bool install)
{
    if (!install)
        return false;
    const QString menu = "\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\";
    const QList<std::tuple<QString, QString, int>> entries = {
        {QStringLiteral("Закачать при помощи Kelvane"), "kvie.htm", 34},
        {QStringLiteral("Закачать ВСЕ при помощи Kelvane"), "kvieall.htm", 243},
        {QStringLiteral("Передать на удаленную закачку KV"), "remdown.htm", 34}};
    bool first = true, firstWritten = false;
    for (const auto& [name, page, contexts] : entries) {
        TRegistry registry;
        const bool written = registry.OpenKey(menu + name, true) &&
                             registry.WriteString(QString(), ProgramFolder() + page) &&
                             registry.WriteInteger("contexts", contexts);
        if (first)
            firstWritten = written;
        first = false;
    }
    return firstWritten;
}
