#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TProgrammOptions;

// Puts the browser add-ins where the browsers find them and takes them away again. Each routine
// answers whether it installed something (install) or removed everything it had recorded (remove);
// with `messages` the user is told what happened, without it nothing is shown (start-up after an
// update). The options are saved after each change.

// The folder that holds the add-in files; empty: the program's folder.
inline QString AddinFolder;

// The program's Netscape-API plug-in file in the program folder, and the name its copies carry.
QString PluginSourceFile();
constexpr const char* PluginFileName = "npkv.so";
// Whether a path names a copy of the program's plug-in. Only such files are ever deleted, whatever a
// setting holds.
bool IsOwnPluginFile(const QString& path);

// The Internet Explorer modules (helper object, automation object and download hook, toolbar band),
// registered or unregistered through their own entry points, each loaded by its full path in the
// program folder. True when every module present answered success and at least one was present.
bool SetupIEModules(bool install);

// Mozilla-family browsers: install copies the plug-in into the "Plugins" folder that each browser
// names under the current user's "\SOFTWARE\Mozilla\<browser>\Extensions"; the copies go into
// `NM_dllsPath` ("|"-separated). Remove deletes them in order and stops at the first that cannot be
// deleted; that one and every later one stay in the list.
bool SetupMozillaPlugins(TProgrammOptions& options, bool install, bool messages);

// Firefox: unpacks the program's three extensions into every profile that has an "extensions" folder;
// `profiles` gets those profiles. True when all three were unpacked into the last profile handled.
bool InstallFirefoxExtensions(QStringList& profiles);
// The paths of the program's three Firefox extension archives in the add-in folder.
QStringList FirefoxExtensionFiles();

// Opera: for each Opera folder the browser recorded under the current user's "\SOFTWARE\Opera Software"
// (or the one the user chooses), copies the plug-in, adds the program's items to the links' context
// menus and claims the download types for the plug-in; the copy goes into `Opera_dllPath`. Remove
// deletes the copy, takes the menu items away and gives the types back.
bool SetupOperaPlugin(TProgrammOptions& options, bool install, bool messages);

// Chrome and Safari: a copy of the plug-in in each browser's "Plugins" folder (`Chrome_dllPath`,
// `Safari_dllPath`). `browsers` names the browsers served, or the copies that could not be removed.
bool SetupChromeSafariPlugin(TProgrammOptions& options, bool install, QString& browsers);

// The Internet Explorer context-menu entries (written only when installing).
bool AddIEContextMenuEntries(bool install);

// What the set-up needs of the layers above it. Unset services fail: nothing is unpacked, no folder
// is chosen.
struct TBrowserSetupServices {
    // Unpacks a ZIP archive into the folder without questions; true on success.
    std::function<bool(const QString& archive, const QString& folder)> Unpack;
    // Lets the user choose a folder; empty when nothing was chosen.
    std::function<QString(const QString& prompt)> ChooseFolder;
    // Takes the browsers' registrations of the plug-in file away.
    std::function<void()> UnregisterPluginExtensions;
};
TBrowserSetupServices& BrowserSetupServices();

// What the set-up's units share.
namespace BrowserSetup {
QString ProgramFolder();
QString Text(int section, int id);
// The message box, only with `messages`; answers the button pressed.
int Tell(bool messages, int kind, int titleId, int textId, const QString& value, int seconds = 60,
         const QString& buttons = "OK", const QString& defaultButton = "OK");
// Copies the plug-in into the folder, replacing an older copy; the copy joins the list.
bool CopyPluginFile(const QString& folder, const QString& browser, QStringList& copies, bool messages);
// Asks whether to choose the browser's folder (only with messages), then lets the user choose it.
QString AskForBrowserFolder(bool messages);
} // namespace BrowserSetup
