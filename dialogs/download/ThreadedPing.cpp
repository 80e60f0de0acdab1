/*
 * Runs a ping on a thread pool thread and, once it has finished, gives the callback the host, an
 * error text that is empty on success, and the echo time.
 */
#include "dialogs/download/ThreadedPing.h"

#include "platform/IcmpPing.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int PingTimeoutMs = 7000;

QString ErrorText(const TPingReply& reply)
{
    if (!reply.Resolved)
        return QStringLiteral("DNS Error: %1").arg(reply.Status);
    if (reply.Status != 0)
        return QStringLiteral("ICMP Error: %1").arg(reply.Status);
    return {};
}

} // namespace

void StartThreadedPing(QObject* owner, const QString& host, TPingCallback callback)
{
    // As a child of the owner the watcher is destroyed with it, and the callback is then not
    // called.
    auto* watcher = new QFutureWatcher<TPingReply>(owner);
    QObject::connect(watcher, &QFutureWatcher<TPingReply>::finished, watcher, [watcher, host, callback] {
        const TPingReply reply = watcher->result();
        watcher->deleteLater();
        callback(host, ErrorText(reply), reply.EchoTimeMs);
    });
    IPinger* pinger = Pinger();
    watcher->setFuture(QtConcurrent::run([pinger, host] { return pinger->Ping(host, PingTimeoutMs); }));
}
