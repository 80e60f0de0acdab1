/*
 * Hands documents, programs and sounds to the desktop, and answers questions about the user's
 * folders, name, host and network route. ShellOpenDocument and ShellStartProgram pass their work
 * to whatever ShellLauncher() answers at that moment, and the sound and folder calls build on
 * these two, so setting another launcher redirects them as well. Moving to the trash goes straight
 * to Qt. The launcher pointer is the only state that the functions here share.
 */
#include "platform/Shell.h"

#include "platform/FileManagerItems.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

class TDesktopLauncher : public IShellLauncher {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

// Not owned: nothing here deletes it, so whoever sets a launcher keeps it alive until it is
// replaced or set back to null.
IShellLauncher* CurrentLauncher = nullptr;

QString WithSlash(const QString& folder)
{
    // An empty folder stays empty, since adding the slash would turn "unknown" into the root
    // folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// "scheme:..." with a scheme of two letters or more; a bare path (or "C:") is a file.
bool HasScheme(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon > 1 && QUrl(text).isValid() && !QUrl(text).scheme().isEmpty();
}

struct TSpecialFolderEntry {
    int Folder;
    QStandardPaths::StandardLocation Location;
};

// A number added to TSpecialFolder needs a row here too, or ShellSpecialFolder answers an empty
// text for it.
constexpr TSpecialFolderEntry SpecialFolders[] = {
    {sfDesktop, QStandardPaths::DesktopLocation},
    {sfPersonal, QStandardPaths::DocumentsLocation},
    {sfMyMusic, QStandardPaths::MusicLocation},
    {sfMyVideo, QStandardPaths::MoviesLocation},
    {sfDesktopDirectory, QStandardPaths::DesktopLocation},
    {sfAppData, QStandardPaths::GenericConfigLocation},
    {sfLocalAppData, QStandardPaths::GenericDataLocation},
    {sfProgramFiles, QStandardPaths::ApplicationsLocation},
    {sfMyPictures, QStandardPaths::PicturesLocation},
    {sfProfile, QStandardPaths::HomeLocation},
};

} // namespace

IShellLauncher* ShellLauncher()
{
    static TDesktopLauncher desktop;
    return CurrentLauncher ? CurrentLauncher : &desktop;
}

void SetShellLauncher(IShellLauncher* launcher)
{
    CurrentLauncher = launcher;
}

bool ShellOpenDocument(const QString& fileOrAddress)
{
    if (fileOrAddress.isEmpty())
        return false;
    // fromLocalFile keeps "#", "?" and "%" as parts of the file name, where parsing the path as an
    // address would give them a meaning.
    const QUrl url = HasScheme(fileOrAddress) ? QUrl(fileOrAddress) : QUrl::fromLocalFile(fileOrAddress);
    return ShellLauncher()->OpenUrl(url);
}

bool ShellStartProgram(const QString& program, const QStringList& arguments)
{
    return !program.isEmpty() && ShellLauncher()->StartDetached(program, arguments);
}

bool ShellShowInFolder(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!info.exists())
        return ShellOpenDocument(folder);
    // The folder is captured by value, so the fallback can still run after this function has
    // returned. The true below says only that the request was handed on; the fallback's own result
    // is dropped.
    AskFileManagerToShowItem(info.absoluteFilePath(), [folder] { ShellOpenDocument(folder); });
    return true;
}

QString FindProgramOnPath(const QStringList& names)
{
    // The order of the names is the order of preference, as the first hit ends the search.
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool ShellPlaySound(const QString& file)
{
    // The sound servers' own players first, the bare ALSA player last.
    const QString player = FindProgramOnPath({"pw-play", "paplay", "aplay"});
    // Handed over as an absolute path: a name starting with "-" would otherwise be read as an option, and
    // not every player knows "--".
    return !player.isEmpty() && !file.isEmpty() &&
           ShellStartProgram(player, {QFileInfo(file).absoluteFilePath()});
}

bool ShellMoveToTrash(const QString& path)
{
    return QFile::moveToTrash(path);
}

QString ShellSpecialFolder(int folder)
{
    for (const TSpecialFolderEntry& entry : SpecialFolders) {
        if (entry.Folder != folder)
            continue;
        const QString path = QStandardPaths::writableLocation(entry.Location);
        if (path.isEmpty() || !QDir().mkpath(path))
            return {};
        return WithSlash(path);
    }
    return {};
}

QString ShellDownloadFolder()
{
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

bool ShellHasDefaultRoute()
{
    // This table lists IPv4 routes only, so a machine with just an IPv6 default route answers
    // false.
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    routes.readLine(); // the column captions
    constexpr int RouteUp = 0x1;
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // Columns: interface, destination, gateway, flags, ...; a default route has destination 0.
        if (fields.size() > 3 && fields[1] == "00000000" && (fields[3].toInt(nullptr, 16) & RouteUp))
            return true;
    }
    return false;
}

QString ShellUserName()
{
    // The name is copied at once, because getpwuid answers a static buffer that a later call may
    // overwrite.
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString ShellComputerName()
{
    return QHostInfo::localHostName();
}
