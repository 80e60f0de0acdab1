#pragma once

// Client side of a SOCKS4 / SOCKS5 handshake on a connection that its owner (an HTTP section worker, an
// FTP control or data connection) has already opened to the proxy. The engine does no socket I/O of its
// own: the owner sends what BuildRequest and ParseReply answer, and hands each reply in. ReadReply takes
// exactly one whole reply from the socket, however the bytes arrive, so that whatever the proxy sends
// after it stays in the socket for the tunnelled connection. No log text holds the user name or password.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <functional>

#include "engine/sections/GetHostByName.h"

class TSOCKSEngine {
public:
    // Called after a SOCKS4 host lookup with (engine, socket); with (nullptr, nullptr) when it failed
    // (the owner then reports "SOCKS4 DNS ERROR. Can't resolve domain name").
    using TResolvedHandler = std::function<void(TSOCKSEngine* engine, QTcpSocket* socket)>;

    quint8 Version = 0;       // 2 SOCKS4, 3 SOCKS5 (the proxy types of the proxy settings)
    quint8 HandshakeStep = 0; // 0 not started; 1 greeting sent; 2 login sent; 3 CONNECT sent; 4 done
    QString TargetHost;
    quint16 TargetPort = 0;
    QString User;
    QString Password;
    QHostAddress ResolvedHost; // SOCKS4: the target's address from the client-side lookup; null until then
    TResolvedHandler OnResolved;
    QPointer<QTcpSocket> Socket;               // the owner's socket, not owned
    ThreadedGetHostByName::TLookup HostLookup; // empty: the system resolver

    TSOCKSEngine() = default;
    TSOCKSEngine(const TSOCKSEngine&) = delete;
    TSOCKSEngine& operator=(const TSOCKSEngine&) = delete;

    // Before each new connection: the version, step 0, no resolved host, no partial reply.
    void Reset(quint8 version);

    // Stores the arguments; at step 0 answers the first request, else an empty one. `errorLevel` 0 goes
    // on (an empty request then means the host lookup is running), above 0 gives up with `logText` as
    // the error text.
    QByteArray BuildRequest(const QString& targetHost, quint16 targetPort, const QString& user,
                            const QString& password, QTcpSocket* socket, TResolvedHandler onResolved,
                            int& errorLevel, QString& logText);

    // Reads from `socket` only the bytes of the reply now due; answers that reply once it is whole, else
    // an empty array (call again on the next readyRead).
    QByteArray ReadReply(QIODevice& socket);

    // Judges one reply: answers 0 to go on (send `nextRequest` when not empty; the handshake is complete
    // when HandshakeStep is 4), 1 or 2 for a failure with `text` as its error text (2: a retry will not
    // cure it). On 0, `text` is the log text of `nextRequest`.
    int ParseReply(const QByteArray& reply, QString& text, QByteArray& nextRequest);

    // "SOCKS4: " or "SOCKS5: " and the reply's first two bytes in decimal; empty below 2 bytes.
    QString ReplyLogText(const QByteArray& reply) const;

private:
    bool ParseIPv4(const QString& host, QHostAddress& address) const;
    QByteArray FirstSOCKS4Request(int& errorLevel, QString& logText);
    QByteArray ConnectRequest5() const;
    QByteArray LoginRequest5() const;
    int ParseReply4(quint8 code, QString& text);
    int ParseMethodReply5(quint8 code, QString& text, QByteArray& nextRequest);
    int ParseConnectReply5(const QByteArray& reply, QString& text);
    qsizetype ReplyLength(const QByteArray& partial) const;
    void NotifyOwner(bool failed, const QHostAddress& address);

    QByteArray PendingReply;
    QObject LookupReceiver; // a finished lookup reaches this engine only while it exists
};
