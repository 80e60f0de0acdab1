/*
 * Resolves a host name on a separate thread and hands the outcome to a callback. Start wires the
 * signals and launches the thread, run() performs the lookup there, and a single Resolved signal
 * carries the failure flag and the address as text.
 */
#include "engine/sections/GetHostByName.h"

#include <QHostInfo>

ThreadedGetHostByName::ThreadedGetHostByName(const QString& host, TLookup lookup)
    : Host(host), Lookup(std::move(lookup))
{
}

QList<QHostAddress> ThreadedGetHostByName::SystemLookup(const QString& host)
{
    const QHostInfo info = QHostInfo::fromName(host);
    QList<QHostAddress> addresses;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address);
    }
    return addresses;
}

bool ThreadedGetHostByName::Start(const QString& host, QObject* receiver, TNotify notify, TLookup lookup)
{
    if (!receiver || !notify)
        return false;
    auto* thread = new ThreadedGetHostByName(host, lookup ? std::move(lookup) : TLookup(&SystemLookup));
    // Queued: `notify` runs in the receiver's thread, and not at all once the receiver is destroyed.
    connect(
        thread, &ThreadedGetHostByName::Resolved, receiver,
        [notify = std::move(notify)](bool failed, const QString& address) {
            notify(failed, QHostAddress(address));
        },
        Qt::QueuedConnection);
    // Connected before start(), so even an immediate end is noticed. The object belongs to the
    // starting thread, whose event loop performs the deletion, so the checks below can still use
    // it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    if (thread->isRunning() || thread->isFinished())
        return true;
    // A thread that never ran emits no finished signal, so it is deleted here.
    delete thread;
    return false;
}

void ThreadedGetHostByName::run()
{
    const QList<QHostAddress> addresses = Lookup(Host);
    if (addresses.isEmpty())
        emit Resolved(true, {});
    else
        emit Resolved(false, addresses.first().toString());
}
