#pragma once

#include <QString>

// A mutex that processes of the user find by name. It exists while any process holds a handle to it
// (an object of this class that is open) and vanishes with the last one, also when that process dies;
// ownership is a second lock that a dying owner gives up the same way. Both are flock locks on files in
// the runtime folder (KelvaneRuntimeFolder), taken on descriptors that child processes do not inherit.
//
// Two objects of one process act like two processes: each has its own handle and ownership.
class TNamedMutex {
public:
    TNamedMutex() = default;
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Opens the mutex, creating it when it does not exist. AlreadyExisted() then tells whether another
    // handle held it; only a mutex created by this call is owned at once when `initialOwner` is set.
    // False when the lock files cannot be made (no usable runtime folder).
    bool Create(const QString& name, bool initialOwner);
    // Opens the mutex only when it exists.
    bool Open(const QString& name);
    bool AlreadyExisted() const { return Existed; }
    bool IsOpen() const { return ExistFd >= 0; }

    // Takes ownership, waiting up to `timeoutMs` (negative: without end); true when owned. Ownership is
    // not counted: taking it twice needs one Release.
    bool Wait(int timeoutMs);
    bool IsOwned() const { return OwnFd >= 0; }
    void Release();
    // Gives up ownership and the handle.
    void Close();

    // Whether any process holds a handle to the named mutex.
    static bool Exists(const QString& name);

private:
    bool OpenHandle(const QString& name, bool create);

    QString Name;
    int ExistFd = -1;
    int OwnFd = -1;
    bool Existed = false;
};
