#pragma once

// Test helpers shared by the engine tests: a server program started on 127.0.0.1 and stopped by its own
// process, small scripted HTTP servers inside the test, and a blocking HTTP reply reader.

#include "peers/ServerProcess.h"
#include "support/TestEnv.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>
#include <vector>

namespace Peers {

// The engine tests' name for a server program stopped by its own process when the object goes.
using TPeerProcess = TServerProcess;

// Deterministic bytes that no shift or cut leaves equal.
inline QByteArray Payload(int size)
{
    QByteArray data(size, '\0');
    quint32 x = 12345;
    for (char& c : data) {
        x = x * 1103515245 + 12345;
        c = char(x >> 16);
    }
    return data;
}

// Accepts connections on 127.0.0.1 and answers the n-th request (after its blank line) with Replies[n],
// the last one again when they run out, closing after each; keeps every request.
class TScriptedServer {
public:
    TScriptedServer()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        Server.listen(QHostAddress::LocalHost);
    }
    quint16 Port() const { return Server.serverPort(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port()).arg(path);
    }
    QList<QByteArray> Replies;
    QList<QByteArray> Requests;

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& pending = Pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        Requests << pending;
        pending.clear();
        const qsizetype n = qMin<qsizetype>(Requests.size() - 1, Replies.size() - 1);
        socket->write(Replies.value(n));
        socket->disconnectFromHost();
    }

    QTcpServer Server;
    std::map<QTcpSocket*, QByteArray> Pending;
};

// Answers every request with 200 and `body`.
class TOriginServer : public TScriptedServer {
public:
    explicit TOriginServer(const QByteArray& body)
    {
        Replies = {"HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body};
    }
};

struct THttpReply {
    QByteArray Header; // up to and including the blank line
    QByteArray Body;
};

// Reads one reply with a Content-Length body (or a body up to the close) from `socket`.
inline bool ReadHttpReply(QTcpSocket& socket, THttpReply& reply, int timeoutMs = 10000)
{
    QByteArray data;
    qsizetype headerEnd = -1;
    qint64 length = -1;
    const bool done = TestEnv::WaitUntil(
        [&] {
            data += socket.read(
                qMax<qint64>(0, length < 0 ? socket.bytesAvailable() : headerEnd + length - data.size()));
            if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
                headerEnd += 4;
                const QByteArray lower = data.left(headerEnd).toLower();
                const qsizetype at = lower.indexOf("content-length:");
                if (at >= 0)
                    length = lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            }
            if (headerEnd >= 0 && length >= 0)
                return data.size() >= headerEnd + length;
            return headerEnd >= 0 && socket.state() != QAbstractSocket::ConnectedState &&
                   !socket.bytesAvailable();
        },
        timeoutMs);
    if (!done)
        return false;
    reply.Header = data.left(headerEnd);
    reply.Body = data.mid(headerEnd);
    return true;
}

} // namespace Peers
