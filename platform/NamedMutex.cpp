#include "platform/NamedMutex.h"

#include "platform/RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock file of a mutex; `suffix` picks its guard or its owner file. Empty without a runtime folder.
QByteArray LockPath(const QString& name, const char* suffix)
{
    const QString folder = KelvaneRuntimeFolder();
    if (folder.isEmpty() || name.isEmpty())
        return {};
    return QFile::encodeName(folder) + "mutex-" + name.toUtf8().toPercentEncoding() + suffix;
}

int OpenLockFile(const QByteArray& path, bool create)
{
    if (path.isEmpty())
        return -1;
    return ::open(path.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
}

// Held while a handle is opened or the mutex is tested, so that the test "nobody holds it" and the first
// holder's shared lock are one step for every other process.
class TGuard {
public:
    explicit TGuard(const QString& name) : Fd(OpenLockFile(LockPath(name, ".guard"), true))
    {
        if (Fd >= 0 && ::flock(Fd, LOCK_EX) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~TGuard()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    bool Held() const { return Fd >= 0; }

private:
    int Fd;
};

// Whether nobody holds a lock on `fd`'s file; leaves `fd` exclusively locked when so.
bool TakeIfFree(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

TNamedMutex::~TNamedMutex()
{
    Close();
}

bool TNamedMutex::OpenHandle(const QString& name, bool create)
{
    Close();
    TGuard guard(name);
    if (!guard.Held())
        return false;
    const int fd = OpenLockFile(LockPath(name, ""), create);
    if (fd < 0)
        return false;
    const bool free = TakeIfFree(fd);
    if ((free && !create) || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    Name = name;
    ExistFd = fd;
    Existed = !free;
    return true;
}

bool TNamedMutex::Create(const QString& name, bool initialOwner)
{
    if (!OpenHandle(name, true))
        return false;
    if (initialOwner && !Existed)
        Wait(0);
    return true;
}

bool TNamedMutex::Open(const QString& name)
{
    return OpenHandle(name, false);
}

bool TNamedMutex::Wait(int timeoutMs)
{
    if (!IsOpen())
        return false;
    if (IsOwned())
        return true;
    const int fd = OpenLockFile(LockPath(Name, ".owner"), true);
    if (fd < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (!TakeIfFree(fd)) {
        if (deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        QThread::msleep(5);
    }
    OwnFd = fd;
    return true;
}

void TNamedMutex::Release()
{
    if (OwnFd >= 0)
        ::close(OwnFd);
    OwnFd = -1;
}

void TNamedMutex::Close()
{
    Release();
    if (ExistFd >= 0)
        ::close(ExistFd);
    ExistFd = -1;
    Existed = false;
}

bool TNamedMutex::Exists(const QString& name)
{
    TGuard guard(name);
    if (!guard.Held())
        return false;
    const int fd = OpenLockFile(LockPath(name, ""), false);
    if (fd < 0)
        return false;
    const bool free = TakeIfFree(fd);
    ::close(fd);
    return !free;
}
