#pragma once

// Client-side host lookup for SOCKS4 (which carries only an IPv4 address) on a thread of its own, so that
// the event loop never waits for the resolver. The result comes back to the starting thread by a queued
// signal; when the receiving object is destroyed first, the result is dropped by Qt's connection
// handling, so it never reaches a worker that is already gone.

#include <QHostAddress>
#include <QThread>
#include <functional>

class ThreadedGetHostByName : public QThread {
    Q_OBJECT
public:
    // Resolves a name to its IPv4 addresses; blocking, runs on the lookup thread.
    using TLookup = std::function<QList<QHostAddress>(const QString& host)>;
    // Called on the receiver's thread: failed, or the first IPv4 address (null when the name has none).
    using TNotify = std::function<void(bool failed, const QHostAddress& address)>;

    // Starts a lookup of `host`; `notify` runs in `receiver`'s thread unless `receiver` is gone by then.
    // The thread frees itself when it has ended. False when the thread could not be started.
    static bool Start(const QString& host, QObject* receiver, TNotify notify, TLookup lookup = {});

    // The system resolver (QHostInfo), IPv4 addresses only.
    static QList<QHostAddress> SystemLookup(const QString& host);

signals:
    void Resolved(bool failed, const QString& address);

protected:
    void run() override; // Execute

private:
    ThreadedGetHostByName(const QString& host, TLookup lookup);

    QString Host;
    TLookup Lookup;
};
