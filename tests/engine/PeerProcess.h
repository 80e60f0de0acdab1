#pragma once

// Test helpers shared by the NTLM and SOCKS tests: a server program started on 127.0.0.1 and stopped by
// its own process, a small origin server inside the test, and a blocking HTTP reply reader.

#include "support/TestEnv.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

namespace Peers {

// A server program in the foreground; stopped (terminate, then kill) when this object goes.
class TPeerProcess {
public:
    bool Start(const QString& program, const QStringList& arguments, quint16 port, int timeoutMs = 15000)
    {
        Process.setProcessChannelMode(QProcess::MergedChannels);
        Process.start(program, arguments);
        if (!Process.waitForStarted(5000))
            return false;
        return TestEnv::WaitUntil(
                   [&] { return Process.state() != QProcess::Running || TestEnv::WaitForPort(port, 100); },
                   timeoutMs) &&
               Process.state() == QProcess::Running;
    }
    QByteArray Output() { return Process.readAll(); }
    ~TPeerProcess()
    {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.terminate();
        if (!Process.waitForFinished(15000)) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }

private:
    QProcess Process;
};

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

// Answers every request (after its blank line) with 200 and `Body`, then closes.
class TOriginServer {
public:
    explicit TOriginServer(QByteArray body) : Body(std::move(body))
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
    QByteArray LastRequest;

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& pending = Pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        LastRequest = pending;
        pending.clear();
        socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(Body.size()) +
                      "\r\nConnection: close\r\n\r\n" + Body);
        socket->disconnectFromHost();
    }

    QTcpServer Server;
    QByteArray Body;
    std::map<QTcpSocket*, QByteArray> Pending;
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
