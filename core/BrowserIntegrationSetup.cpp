#include "core/BrowserIntegrationSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "platform/Com.h"
#include "platform/Registry.h"

namespace {

const char* const IEModules[] = {"KVIEHLP.so", "KVIE.so", "kvbar.so"};
const QString MozillaKey = QStringLiteral("\\SOFTWARE\\Mozilla");

QString ProgramFolder()
{
    return AddinFolder.isEmpty() ? QCoreApplication::applicationDirPath() + "/"
                                 : IncludeBackslash(AddinFolder);
}

QString Text(int section, int id)
{
    return Language() ? Language()->GetText(section, id) : QString();
}

void Tell(int kind, int titleId, int textId, const QString& value)
{
    MainWindowServices()->ShowMessageDialog(kind, Text(3, titleId), FormatMessageText(Text(4, textId), value),
                                            60, "OK", "OK");
}

// Copies the plug-in into the folder, replacing an older copy; the copy joins the list.
bool CopyPluginFile(const QString& folder, const QString& browser, QStringList& copies, bool messages)
{
    const QString target = IncludeBackslash(folder) + PluginFileName;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    if (!QFile::copy(PluginSourceFile(), target))
        return false;
    copies << target;
    if (messages)
        Tell(mkInformation, 13051, 14119, browser);
    return true;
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

bool InstallMozillaPlugins(TProgrammOptions& options, bool messages)
{
    QStringList copies;
    bool installed = false;
    for (const auto& [browser, folder] : MozillaPluginFolders())
        installed = CopyPluginFile(folder, browser, copies, messages) || installed;
    options.NM_dllsPath = copies.join('|');
    return installed;
}

bool RemoveMozillaPlugins(TProgrammOptions& options, bool messages)
{
    QStringList left = options.NM_dllsPath.split('|', Qt::SkipEmptyParts);
    bool removed = true;
    while (!left.isEmpty()) {
        const QString path = left.first();
        // A path that names anything but the program's own plug-in is dropped from the list untouched.
        if (IsOwnPluginFile(path) && QFileInfo::exists(path) && !QFile::remove(path)) {
            removed = false;
            if (messages)
                Tell(mkWarning, 13053, 14123, path);
            break;
        }
        left.removeFirst();
    }
    options.NM_dllsPath = left.join('|');
    return removed;
}

} // namespace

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
