#pragma once

// The data connection of one FTP transfer or listing: a client socket to the port a "PASV" reply gave, or
// a listener for the server's connection after "PORT". With "PROT P" the program is the TLS client on the
// data connection in both modes (the server that connects to the listener still expects a TLS client), so
// the listener needs no certificate of its own. The listener listens on the control connection's local
// address and takes exactly one connection, and only from the control connection's peer.

#include "engine/sections/SpeedLimit.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class QSslSocket;

class TFTPDataConnection : public QObject {
    Q_OBJECT
public:
    // tls: the data is encrypted ("PROT P" accepted); verifyName: the host the server's certificate must
    // name; session: the control connection's TLS configuration, whose session the data connection resumes.
    TFTPDataConnection(bool tls, const QString& verifyName, const QSslConfiguration& session);
    ~TFTPDataConnection() override;

    // Passive: connects to host:port. With startTls false a proxy handshake comes first: no Ready follows,
    // and the owner calls StartTls (or goes on in plain) after it.
    void ConnectTo(const QString& host, quint16 port, bool startTls = true);
    void StartTls();
    // Active: listens on local:port and accepts peer only. False when the port cannot be taken.
    bool Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer);
    // Why the last Listen failed.
    QString ListenError() const { return LastListenError; }

    bool IsPassive() const { return Passive; }
    bool IsTls() const { return Tls; }
    // The passive socket or the accepted connection; null before the connection stands.
    QTcpSocket* Socket() const { return Stream; }
    bool IsListening() const { return Server && Server->isListening(); }
    bool IsConnected() const;
    // Neither listening nor connected or connecting.
    bool IsClosed() const
    {
        return !IsListening() && (!Stream || Stream->state() == QAbstractSocket::UnconnectedState);
    }
    quint16 ListenPort() const { return Server ? Server->serverPort() : 0; }
    int ConnectionCount() const { return Accepted; }
    QString PeerText() const;
    // Stops listening and closes the connection; the sockets are freed with this object.
    void Close();
    // Detaches the passive socket so that its owner can park it (freed later, never in its own events).
    QTcpSocket* TakeSocket();

    // While it sets a cap, the data socket's buffers are bounded.
    QPointer<TSpeedLimit> Limiter;
    // Asked on certificate problems; true accepts the certificate.
    std::function<bool(QSslSocket* socket, const QList<QSslError>& errors)> OnSslErrors;

signals:
    void Connected();    // TCP stands (passive) or the peer was accepted (active), before any TLS
    void Ready();        // usable for data: connected, and for TLS the handshake is done
    void DataArrived();  // bytes wait in Socket()
    void Disconnected(); // the connection ended (once)
    void Failed(int code, const QString& message);
    void Refused(const QString& address); // a connection to the listener that was not taken

private:
    void Attach(QTcpSocket* socket);
    void OnIncoming(qintptr descriptor);
    void OnStreamDisconnected();
    QTcpSocket* MakeSocket();

    class TServer;
    bool Tls;
    bool Passive = true;
    bool EndSignalled = false;
    int Accepted = 0;
    QString VerifyName;
    QString LastListenError;
    QSslConfiguration Session;
    QHostAddress Peer;
    QPointer<QTcpSocket> Stream;
    QPointer<QTcpServer> Server;
};
