/*
 * Carries one HTTP exchange over a plain socket. Send stores the text, the callback and the start
 * time and begins to connect; the connected signal writes the header and then a POST's body; data
 * that arrives goes straight to the callback, the answer's status and header lines included. The
 * signal handlers read the stored fields later, so these must stand until the socket is
 * unconnected again.
 */
#include "mainwindow/actions/SendHTTPText.h"

#include <QTcpSocket>

namespace {
constexpr qint64 MaxRequestSeconds = 60;
}

TSendHTTPText::TSendHTTPText() : Socket(std::make_unique<QTcpSocket>())
{
    connect(Socket.get(), &QTcpSocket::connected, this, &TSendHTTPText::SocketConnected);
    connect(Socket.get(), &QTcpSocket::readyRead, this, &TSendHTTPText::SocketRead);
}

TSendHTTPText::~TSendHTTPText()
{
    // The signals are cut before the abort, so that no slot runs on an object being destroyed.
    Socket->disconnect(this);
    Socket->abort();
}

void TSendHTTPText::Send(const QString& url, const QString& postData, TDataCallback onData)
{
    OnData = std::move(onData);
    PostData = postData;
    StartTime = QDateTime::currentDateTime();
    URL = TURL(url);
    if (Socket->state() != QAbstractSocket::UnconnectedState || URL.Host.isEmpty())
        return;
    Socket->connectToHost(URL.Host, quint16(URL.Port));
}

bool TSendHTTPText::IsIdle()
{
    if (Socket->state() == QAbstractSocket::UnconnectedState)
        return true;
    // The limit is checked only when somebody asks, as no timer runs here; whole seconds are
    // compared, so 60 still passes and 61 is cut off.
    if (StartTime.secsTo(QDateTime::currentDateTime()) > MaxRequestSeconds)
        Socket->abort();
    return false;
}

QByteArray TSendHTTPText::RequestHeader() const
{
    const bool post = !PostData.isEmpty();
    // Content-Length counts UTF-8 bytes, not characters: "é" adds 2.
    const QByteArray body = PostData.toUtf8();
    // Only these lines: no user agent, referer or cookies reach the portal.
    QByteArray header = (post ? "POST " : "GET ") + EscapeURLForRequest(URL.Path).toUtf8() + " HTTP/1.0\r\n";
    header += "Host: " + URL.Host.toUtf8() + "\r\n";
    if (post)
        header += "Content-Length: " + QByteArray::number(body.size()) +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    return header + "\r\n";
}

void TSendHTTPText::SocketConnected()
{
    if (Socket->state() == QAbstractSocket::ConnectedState)
        Socket->write(RequestHeader());
    if (Socket->state() == QAbstractSocket::ConnectedState && !PostData.isEmpty())
        Socket->write(PostData.toUtf8());
}

void TSendHTTPText::SocketRead()
{
    const QByteArray piece = Socket->readAll();
    // Latin-1 turns each byte into one character, so a piece that ends inside a multi-byte
    // character loses nothing.
    if (OnData && !piece.isEmpty())
        OnData(QString::fromLatin1(piece));
}
