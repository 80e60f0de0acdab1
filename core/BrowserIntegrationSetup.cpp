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

using namespace BrowserSetup;

// Copies the plug-in into the folder, replacing an older copy; answers the copy's path, empty on failure.
QString CopyPlugin(const QString& folder)
{
    const QString target = IncludeBackslash(folder) + PluginFileName;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return {};
    return QFile::copy(PluginSourceFile(), target) ? target : QString();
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
    return MainWindowServices()->ShowMessageDialog({.Kind = kind,
                                                    .Title = Text(3, titleId),
                                                    .Text = FormatMessageText(Text(4, textId), value),
                                                    .Seconds = seconds,
                                                    .Buttons = buttons,
                                                    .DefaultButton = defaultButton});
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
