// The set-up of the browsers of this platform: the host program's manifest in each browser's folder,
// so that the program's extension reaches the program.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"

namespace {

using namespace BrowserSetup;

// One row of the tables below. The folder decides whether the browser is offered at all; the name
// is only passed on for the list of browsers served.
struct TBrowserFolder {
    const char* Browser;
    const char* UserFolder; // under the user's configuration folder
};
const TBrowserFolder ChromiumFolders[] = {{"Chromium", "chromium"},
                                          {"Google Chrome", "google-chrome"},
                                          {"Google Chrome Beta", "google-chrome-beta"},
                                          {"Google Chrome Dev", "google-chrome-unstable"}};
const TBrowserFolder OperaFolders[] = {{"Opera", "opera"}};

QString ConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/";
}

// Offers just the browsers whose configuration folder exists, so no folders appear for a browser
// the user does not have. The row with "chromium" gives chromium/NativeMessagingHosts/ under the
// configuration folder; that last folder may still be absent, since InstallHostManifest creates
// it.
QList<TBrowserHostPlace> PlacesOf(const TBrowserFolder* begin, const TBrowserFolder* end)
{
    QList<TBrowserHostPlace> places;
    for (const TBrowserFolder* folder = begin; folder != end; ++folder) {
        const QString user = ConfigFolder() + folder->UserFolder;
        if (QFileInfo(user).isDir())
            places.append({folder->Browser, user + "/NativeMessagingHosts/", false});
    }
    return places;
}

// Deletes a recorded file; one that is neither a plug-in copy nor a host manifest of the program counts
// as gone and is left untouched.
bool RemoveRecorded(const QString& path)
{
    // The path comes from stored settings, so ownership is tested before anything is deleted.
    // Answering true lets the callers drop a foreign entry from the record.
    if (!IsOwnPluginFile(path) && !IsOwnHostManifest(path))
        return true;
    // A file that is already gone counts as success; otherwise its entry would stay recorded for
    // good.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

// Removes the recorded files in order, stopping at the first that stays; answers what is left.
QStringList RemoveInOrder(QStringList recorded, bool messages)
{
    // With a, b, c recorded and b undeletable, a is removed and b, c are answered: c is not tried
    // and remains recorded for the next attempt.
    while (!recorded.isEmpty()) {
        if (!RemoveRecorded(recorded.first())) {
            Tell(messages, mkWarning, 13053, 14123, recorded.first());
            break;
        }
        recorded.removeFirst();
    }
    return recorded;
}

// Removes every file a setting records; what stays, stays recorded and joins `left`. True when one
// was removed.
bool RemoveEach(QString& setting, QStringList& left)
{
    QStringList stays;
    bool removed = false;
    // Unlike RemoveInOrder, this goes on past a file that stays: with a|b|c and b undeletable, a
    // and c are dropped and the setting becomes "b".
    for (const QString& path : setting.split('|', Qt::SkipEmptyParts)) {
        if (RemoveRecorded(path))
            removed = true;
        else
            stays << path;
    }
    setting = stays.join('|');
    left += stays;
    return removed;
}

// Installs the manifest for every place; answers the manifests written and the browsers served.
QStringList InstallAll(const QList<TBrowserHostPlace>& places, QStringList& browsers)
{
    QStringList manifests;
    for (const TBrowserHostPlace& place : places) {
        const QString manifest = InstallHostManifest(place);
        if (manifest.isEmpty())
            continue;
        manifests << manifest;
        // Added only together with its manifest, so both lists keep the same length and order.
        browsers << place.Browser;
    }
    return manifests;
}

} // namespace

QList<TBrowserHostPlace> FindBrowserHostPlaces(bool chromium)
{
    if (chromium)
        return PlacesOf(std::begin(ChromiumFolders), std::end(ChromiumFolders));
    // Firefox looks for hosts in one folder of the user's, whichever profile runs.
    const QString mozilla = QDir::homePath() + "/.mozilla/";
    // The test looks at .mozilla/firefox, but the manifest goes beside that folder, not into it.
    if (!QFileInfo(mozilla + "firefox").isDir())
        return {};
    return {{"Firefox", mozilla + "native-messaging-hosts/", true}};
}

QList<TBrowserHostPlace> FindOperaHostPlaces()
{
    return PlacesOf(std::begin(OperaFolders), std::end(OperaFolders));
}

// InstallHostManifest checks this path and HostManifestText writes it into the manifest, so both
// must take it from here. The name is appended directly, which relies on ProgramFolder() ending in
// a slash.
QString BrowserHostProgram()
{
    return ProgramFolder() + "kvbrowserhost";
}

QString BrowserExtensionFolder()
{
    return ProgramFolder() + "browser-extension/chromium/";
}

QString FirefoxExtensionFile()
{
    return ProgramFolder() + "browser-extension/kelvane-firefox.xpi";
}

// Both browser families share the name, path and type; they differ in the key that lists permitted
// callers. Firefox reads extension ids from allowed_extensions, Chromium browsers read origins
// from allowed_origins, so the flag must match the browser that owns the folder.
QByteArray HostManifestText(bool firefox)
{
    QJsonObject manifest{{"name", ExtensionIdentity::HostName},
                         {"description", "Kelvane download manager"},
                         {"path", QFileInfo(BrowserHostProgram()).absoluteFilePath()},
                         {"type", "stdio"}};
    // Only the program's own extension may start the host.
    if (firefox)
        manifest.insert("allowed_extensions", QJsonArray{ExtensionIdentity::FirefoxId});
    else
        manifest.insert("allowed_origins", QJsonArray{ExtensionIdentity::ChromiumOrigin});
    return QJsonDocument(manifest).toJson();
}

QString InstallHostManifest(const TBrowserHostPlace& place)
{
    // The host program is checked first, so that without it no folder is created and no manifest
    // points to a program that cannot start.
    if (!QFileInfo(BrowserHostProgram()).isExecutable() || !QDir().mkpath(place.ManifestFolder))
        return {};
    const QString path = IncludeBackslash(place.ManifestFolder) + HostManifestFileName;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier manifest as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(HostManifestText(place.Firefox)) < 0 || !file.commit())
        return {};
    return path;
}

bool IsOwnHostManifest(const QString& path)
{
    return QFileInfo(path).fileName() == QLatin1String(HostManifestFileName);
}

// Rewrites the recorded manifests that still exist, so that they carry the host program's present
// path. Files that were deleted are not brought back, and the settings are not changed.
void RefreshHostManifests(const TProgrammOptions& options)
{
    if (PortableMode)
        return;
    const QString recorded = options.NM_dllsPath + '|' + options.Chrome_dllPath + '|' + options.Opera_dllPath;
    for (const QString& path : recorded.split('|', Qt::SkipEmptyParts)) {
        if (!IsOwnHostManifest(path) || !QFileInfo(path).isFile())
            continue;
        // The record holds paths only, so the browser family is recovered from the folder that
        // FindBrowserHostPlaces uses for Firefox.
        const bool firefox = path.contains("/.mozilla/");
        // The browser name may stay empty because InstallHostManifest does not use it;
        // absolutePath() has no final slash, which IncludeBackslash adds.
        InstallHostManifest({QString(), QFileInfo(path).absolutePath(), firefox});
    }
}

bool SetupMozillaPlugins(TProgrammOptions& options, bool install, bool messages)
{
    bool done = false;
    if (install) {
        QStringList browsers;
        const QStringList manifests = InstallAll(FindBrowserHostPlaces(false), browsers);
        done = !manifests.isEmpty();
        // When nothing was written the old record is kept, so manifests from an earlier
        // installation can still be removed.
        if (done) {
            options.NM_dllsPath = manifests.join('|');
            Tell(messages, mkInformation, 13051, 14119, browsers.join(", "));
        } else {
            Tell(messages, mkWarning, 13053, 14127, "Firefox");
        }
    } else {
        const QStringList left = RemoveInOrder(options.NM_dllsPath.split('|', Qt::SkipEmptyParts), messages);
        done = left.isEmpty();
        // What could not be removed stays recorded, so a later call can continue from there.
        options.NM_dllsPath = left.join('|');
        if (BrowserSetupServices().UnregisterPluginExtensions)
            BrowserSetupServices().UnregisterPluginExtensions();
    }
    options.SaveOptions();
    return done;
}

// `browsers` is an output with two meanings: after an installation the names of the browsers
// served, after a removal the paths of the files that stayed.
bool SetupChromeSafariPlugin(TProgrammOptions& options, bool install, QString& browsers)
{
    QStringList names;
    bool done = false;
    if (install) {
        const QStringList manifests = InstallAll(FindBrowserHostPlaces(true), names);
        done = !manifests.isEmpty();
        if (done)
            options.Chrome_dllPath = manifests.join('|');
        browsers = names.join(", ");
    } else {
        done = RemoveEach(options.Chrome_dllPath, names);
        // The call stands left of `||` so that the Safari record is worked through even when the
        // Chrome one already gave true.
        done = RemoveEach(options.Safari_dllPath, names) || done;
        browsers = names.join(' ');
    }
    if (done)
        options.SaveOptions();
    return done;
}
