/*
 * Locks a side file next to the given path and writes the process ID into it, which other
 * processes can read without the lock.
 */
#include "platform/ProcessFileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QByteArray LockFileName(const QString& path)
{
    return QFile::encodeName(path + QStringLiteral(".lock"));
}
} // namespace

TProcessFileLock::~TProcessFileLock()
{
    Unlock();
}

TProcessFileLock::TResult TProcessFileLock::TryLock(const QString& path)
{
    // Another path gives up the old lock first, even if the new one then cannot be had.
    if (Fd >= 0 && Path == path)
        return Taken;
    Unlock();
    const int fd = ::open(LockFileName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Held : Failed;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first, so that a shorter ID leaves no digits of a longer one behind.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size()) {
        // The ID is only for the message of a refused process; the lock itself holds.
    }
    Fd = fd;
    Path = path;
    return Taken;
}

void TProcessFileLock::Unlock()
{
    // Closing drops the lock; the file stays, with its old ID.
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Path.clear();
}

qint64 TProcessFileLock::HolderProcessID(const QString& path)
{
    QFile file(QFile::decodeName(LockFileName(path)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Text that is not a number also gives 0.
    return file.readLine(32).trimmed().toLongLong();
}
