#pragma once

#include <QString>

// An exclusive lock on a file that one process of the machine holds at a time: an flock on "<path>.lock",
// taken without waiting and given up when the object goes or the process dies (however it ends). The lock
// file keeps the holder's process ID so that a refused process can name it. The descriptor is not
// inherited by child processes.
class TProcessFileLock {
public:
    TProcessFileLock() = default;
    ~TProcessFileLock();
    TProcessFileLock(const TProcessFileLock&) = delete;
    TProcessFileLock& operator=(const TProcessFileLock&) = delete;

    enum TResult {
        Taken,  // this object holds the lock now (taking it again is a no-op)
        Held,   // another process (or another object) holds it
        Failed, // the lock file cannot be made or locked
    };
    TResult TryLock(const QString& path);
    void Unlock();
    bool IsLocked() const { return Fd >= 0; }
    QString LockedPath() const { return Path; }
    // The process ID written by the holder of the lock for `path`; 0 when none can be read.
    static qint64 HolderProcessID(const QString& path);

private:
    int Fd = -1;
    QString Path;
};
