// The browser set-up after an update: the browsers' host manifests name this version's host, older
// plug-in copies get the new plug-in, and a set-up whose files changed since the last run is installed
// again without questions.
#include "mainwindow/MainF.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainFOptionsHost.h"
#include "platform/WindowMessages.h"

namespace {

// One kind of plug-in install, known by the sizes of the files it is made from.
struct TPluginInstall {
    const char* SizeSetting;
    QStringList (*Files)();
    // Whether the install has a copy recorded; a size stored without one means the user removed it.
    bool (*Recorded)(const TProgrammOptions& options);
    bool (*Install)(TMainFormOptionsHost& host);
    // The class of the browser's windows: one that is open hears of the new install. Null: none told.
    const char* WindowClass;
    const char* Browser;
};

const TPluginInstall PluginInstalls[] = {
    {"ffpluginsize",
     [] {
         return QStringList{BrowserHostProgram(), FirefoxExtensionFile()};
     },
     [](const TProgrammOptions& o) { return !o.NM_dllsPath.isEmpty(); },
     [](TMainFormOptionsHost& host) { return host.SetupMozillaPlugins(true, false); }, "MozillaUIWindowClass",
     "Firefox"},
    {"chpluginsize", [] { return QStringList{BrowserHostProgram()}; },
     [](const TProgrammOptions& o) { return !o.Chrome_dllPath.isEmpty() || !o.Safari_dllPath.isEmpty(); },
     [](TMainFormOptionsHost& host) {
         QString browsers;
         return host.SetupChromeSafariPlugin(true, browsers);
     },
     nullptr, nullptr},
    {"oppluginsize", [] { return QStringList{PluginSourceFile()}; },
     [](const TProgrammOptions& o) { return !o.Opera_dllPath.isEmpty(); },
     [](TMainFormOptionsHost& host) { return host.SetupOperaPlugin(true, false); }, "OpWindow", "Opera"},
};

// The files' sizes in decimal, joined without separator; empty when one of them is missing.
QString SizeText(const QStringList& files)
{
    QString text;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile())
            return {};
        text += QString::number(info.size());
    }
    return text;
}

bool WindowOfClassExists(const QString& className)
{
    const QList<TWindowInfo> windows = EnumWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const TWindowInfo& window) { return window.ClassName == className; });
}

} // namespace

void TMainForm::RefreshPluginCopies()
{
    RefreshHostManifests(*OptionsObject);
    RefreshPluginCopy(OptionsObject->Opera_dllPath);
    for (const QString& copy : OptionsObject->NM_dllsPath.split('|', Qt::SkipEmptyParts))
        RefreshPluginCopy(copy);
}

void TMainForm::RefreshPluginCopy(const QString& path)
{
    // Only a copy of the plug-in is written over, whatever file a setting names.
    const QString source = PluginSourceFile();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !IsOwnPluginFile(path) || !QFileInfo(source).isFile())
        return;
    // The new copy takes the old one's place in one rename, so a failed copy leaves the old one working.
    const QString fresh = path + ".new";
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(source).constData(), QFile::encodeName(fresh).constData(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData(),
                                error);
    if (error)
        QFile::remove(fresh);
}

QStringList TMainForm::ReinstallChangedPlugins(QList<QPair<QString, QString>>& values)
{
    TMainFormOptionsHost host(*this);
    QStringList browsers;
    for (const TPluginInstall& install : PluginInstalls) {
        const QString size = SizeText(install.Files());
        const QString stored = SettingsStore->ReadSetting(install.SizeSetting);
        if (size.isEmpty() || size == stored || (!stored.isEmpty() && !install.Recorded(*OptionsObject)))
            continue;
        if (install.Install(host) && install.WindowClass && WindowOfClassExists(install.WindowClass))
            browsers << install.Browser;
        values.append({install.SizeSetting, size});
    }
    return browsers;
}

void TMainForm::TellPluginsReinstalled(const QStringList& browsers)
{
    for (const QString& browser : browsers) {
        ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                           .Text = FormatMessageText(InterfaceText(lsUserMessages, 14128), browser),
                           .Seconds = 30});
        if (Destroyed)
            return;
    }
}
