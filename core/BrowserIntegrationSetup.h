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

// The browsers here take links through the program's extension, which talks to a small host program
// of ours; a browser starts the host it finds described by a manifest in its user folder.
namespace ExtensionIdentity {
// The native-messaging name the extension connects to.
constexpr const char* HostName = "kelvane.host";
// Chromium's extension id (fixed by the public key in the extension's manifest), as the origin the
// browser names when it starts the host.
constexpr const char* ChromiumOrigin = "chrome-extension://klniikknichkgnionnhbhcjlpclhipka/";
// Firefox's add-on id, which Firefox names when it starts the host.
constexpr const char* FirefoxId = "browser-extension@kelvane";
} // namespace ExtensionIdentity

// One browser's folder for host manifests.
struct TBrowserHostPlace {
    QString Browser;
    QString ManifestFolder;
    bool Firefox = false;
};
// The browsers of the user that exist (their user folder is there): Chromium and Google Chrome (each
// channel) with `chromium`, Firefox without.
QList<TBrowserHostPlace> FindBrowserHostPlaces(bool chromium);
// Opera keeps its user folder apart from the other Chromium browsers.
QList<TBrowserHostPlace> FindOperaHostPlaces();
// The host program and the extension beside the program: the unpacked folder Chromium loads, and the
// archive Firefox installs.
QString BrowserHostProgram();
QString BrowserExtensionFolder();
QString FirefoxExtensionFile();
QByteArray HostManifestText(bool firefox);
constexpr const char* HostManifestFileName = "kelvane.host.json";
// Writes the manifest into the browser's folder; answers its path, empty on failure.
QString InstallHostManifest(const TBrowserHostPlace& place);
// Whether a path names one of the program's host manifests (only those are ever deleted).
bool IsOwnHostManifest(const QString& path);
// Writes every recorded manifest again, so that it names the host of this version; a portable program
// leaves them alone.
void RefreshHostManifests(const TProgrammOptions& options);

// Firefox: install writes the host manifest into Firefox's folder and records it in `NM_dllsPath`
// ("|"-separated, with the plug-in copies of earlier versions). Remove deletes the recorded files in
// order and stops at the first that cannot be deleted; that one and every later one stay in the list.
bool SetupMozillaPlugins(TProgrammOptions& options, bool install, bool messages);

// Opera: for each Opera folder the browser recorded under the current user's "\SOFTWARE\Opera Software"
// (or the one the user chooses), copies the plug-in, adds the program's items to the links' context
// menus and claims the download types for the plug-in; the copy goes into `Opera_dllPath`. Remove
// deletes the copy, takes the menu items away and gives the types back.
bool SetupOperaPlugin(TProgrammOptions& options, bool install, bool messages);

// Chromium and Chrome: the host manifest in each browser's folder, recorded in `Chrome_dllPath`
// ("|"-separated); remove also deletes the plug-in copy an earlier version left in `Safari_dllPath`.
// `browsers` names the browsers served, or the files that could not be removed.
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
