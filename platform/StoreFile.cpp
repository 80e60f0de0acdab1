#include "platform/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// An exclusive flock on "<file>.lock", held while the object lives. The lock file itself is never
// replaced, so every process locks the same inode; the kernel drops the lock when its process dies.
class TExclusiveLock {
public:
    explicit TExclusiveLock(const QString& path)
    {
        const QByteArray lockPath = QFile::encodeName(path + ".lock");
        Fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (Fd < 0)
            return;
        int rc;
        do
            rc = ::flock(Fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~TExclusiveLock()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TExclusiveLock(const TExclusiveLock&) = delete;
    TExclusiveLock& operator=(const TExclusiveLock&) = delete;
    bool Held() const { return Fd >= 0; }

private:
    int Fd = -1;
};

bool WriteWhole(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(OwnerOnly);
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

namespace StoreFile {

bool Read(const QString& path, QByteArray& contents, bool* exists)
{
    contents.clear();
    QFile file(path);
    const bool present = file.exists();
    if (exists)
        *exists = present;
    if (!present)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    contents = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool Update(const QString& path, const std::function<bool(QByteArray& contents)>& change)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        return false;
    TExclusiveLock lock(path);
    if (!lock.Held())
        return false;
    QByteArray contents;
    bool exists = false;
    if (!Read(path, contents, &exists))
        return false;
    const QByteArray before = contents;
    if (!change(contents))
        return false;
    // A value written again as it stands changes nothing: the replace and its sync, which wait for a busy
    // disk, are spared.
    if (exists && contents == before)
        return true;
    return WriteWhole(path, contents);
}

bool MakeFolder(const QString& folder, bool ownerOnly)
{
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath("."))
        return false;
    if (ownerOnly)
        return QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    return true;
}

} // namespace StoreFile
