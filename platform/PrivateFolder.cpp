/*
 * Makes or checks an owner-only folder, with a fixed per-user temp name tried first and a random
 * one, made once and kept for the process, as the fallback.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QString OwnPrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // Cleaning drops a trailing "/", with which lstat below would follow a link instead of seeing
    // it.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return {};
    const QByteArray name = QFile::encodeName(path);
    // EEXIST goes on to the checks, so a folder that another process makes at this moment is
    // judged like an old one.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // Any group or other bit refuses the folder: 0700 passes, 0750 does not.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return path.endsWith('/') ? path : path + '/';
}

QString PrivateTempFolder()
{
    const QString own = OwnPrivateFolder(QDir::tempPath() + "/kelvane-" + QString::number(::geteuid()));
    if (!own.isEmpty())
        return own;
    // Someone else holds the usual name: a folder of our own that nobody could have made before us.
    static const QString fresh = [] {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/kelvane-XXXXXX");
        return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) + '/' : QString();
    }();
    return fresh;
}
