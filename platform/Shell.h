#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Everything that leaves the process for the desktop goes through one launcher, so that no text ever
// reaches a shell and tests can record what would have been started.
class IShellLauncher {
public:
    virtual ~IShellLauncher() = default;
    // Opens a document, folder or address with the desktop's associated program.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts a program with an argument list (never through a shell) and does not wait for it.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};
IShellLauncher* ShellLauncher(); // never null: answers the desktop launcher when none is set
// Set by the service scope of the layers above (core/ServiceHost.h), which this layer cannot see, and by
// this layer's own tests through a scoped fake; null restores the desktop launcher.
void SetShellLauncher(IShellLauncher* launcher);

// Opens a local file or folder (a path) or an address with a scheme ("http://...").
bool ShellOpenDocument(const QString& fileOrAddress);
bool ShellStartProgram(const QString& program, const QStringList& arguments);
// Shows the file in the desktop's file manager with the file selected; where no file manager takes that
// request (or the file is gone), the folder that holds it is opened.
bool ShellShowInFolder(const QString& path);

// The first of the programs found on the PATH, empty when none is.
QString FindProgramOnPath(const QStringList& names);
// Plays a sound file with a player program from the PATH, without waiting; false when none is found.
bool ShellPlaySound(const QString& file);

// Moves the file to the desktop's trash; false when that fails.
bool ShellMoveToTrash(const QString& path);

// Shell folder numbers the program asks for.
enum TSpecialFolder : int {
    sfDesktop = 0x0000,
    sfPersonal = 0x0005, // the documents folder
    sfMyMusic = 0x000d,
    sfMyVideo = 0x000e,
    sfDesktopDirectory = 0x0010,
    sfAppData = 0x001a,
    sfLocalAppData = 0x001c,
    sfProgramFiles = 0x0026,
    sfMyPictures = 0x0027,
    sfProfile = 0x0028,
};
// The path of a special folder with a trailing "/", created when missing; empty for an unknown number or
// when it cannot be created.
QString ShellSpecialFolder(int folder);
// The user's download folder ("/" at the end); not created.
QString ShellDownloadFolder();

// True when the routing table holds a default route that is up.
bool ShellHasDefaultRoute();

// The login name of the process's user and the computer's host name (empty when unknown).
QString ShellUserName();
QString ShellComputerName();
