/*
 * Brings up one socket for file data, by connecting out (ConnectTo) or by accepting a connection
 * (Listen, then OnIncoming), and reports its progress as signals. Both ways make the socket in
 * MakeSocket and wire it in Attach, so the owner sees the same events afterwards. Connected comes
 * when TCP stands; Ready follows at once in plain mode or after the TLS handshake. Stream is
 * shared by these steps and may become null inside a signal, since a slot can take the socket
 * away.
 */
#include "engine/ftp/FTPDataConnection.h"

#include "engine/sections/SectionWorker.h"

#include <QSslSocket>

namespace {
// Read buffer of a data socket: a connection the speed limiter holds soon stops the sender through TCP.
constexpr qint64 DataReadBuffer = 256 * 1024;
} // namespace

// Hands over the raw descriptor because QTcpServer by itself would make a plain QTcpSocket, which
// cannot do TLS.
class TFTPDataConnection::TServer : public QTcpServer {
public:
    std::function<void(qintptr)> Incoming;

protected:
    void incomingConnection(qintptr descriptor) override { Incoming(descriptor); }
};

TFTPDataConnection::TFTPDataConnection(bool tls, const QString& verifyName, const QSslConfiguration& session)
    : Tls(tls), VerifyName(verifyName), Session(session)
{
}

TFTPDataConnection::~TFTPDataConnection()
{
    // Deleting an open socket can still emit disconnected, which must not reach this
    // half-destroyed object.
    if (Stream)
        Stream->disconnect(this);
    delete Stream;
}

QTcpSocket* TFTPDataConnection::MakeSocket()
{
    if (!Tls)
        return new QTcpSocket;
    auto* socket = new QSslSocket;
    QSslConfiguration config = socket->sslConfiguration();
    // Qt ignores session tickets by default; without this the ticket set below would have no
    // effect.
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    // Many servers insist that the data connection resumes the control connection's TLS session.
    if (!Session.sessionTicket().isEmpty())
        config.setSessionTicket(Session.sessionTicket());
    socket->setSslConfiguration(config);
    // The certificate is checked against this name, as an accepted socket has no host name of its
    // own.
    socket->setPeerVerifyName(VerifyName);
    // Errors that are not accepted here end the handshake and arrive as Failed through
    // errorOccurred.
    QObject::connect(socket, &QSslSocket::sslErrors, this, [this, socket](const QList<QSslError>& errors) {
        if (OnSslErrors && OnSslErrors(socket, errors))
            socket->ignoreSslErrors(errors);
    });
    QObject::connect(socket, &QSslSocket::encrypted, this, &TFTPDataConnection::Ready);
    return socket;
}

void TFTPDataConnection::Attach(QTcpSocket* socket)
{
    Stream = socket;
    socket->setReadBufferSize(DataReadBuffer);
    TSectionWorker::BoundReceiveBuffer(socket, Limiter);
    connect(socket, &QTcpSocket::readyRead, this, &TFTPDataConnection::DataArrived);
    connect(socket, &QTcpSocket::disconnected, this, &TFTPDataConnection::OnStreamDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            emit Failed(int(error), Stream ? Stream->errorString() : QString());
            return;
        }
        // A TLS peer's close_notify ends the data although TCP still stands: some servers send their final
        // reply only after the client has closed too.
        if (Stream && Stream->state() == QAbstractSocket::ConnectedState) {
            OnStreamDisconnected();
            // The slot may have taken or freed the socket. Aborting after the signal leaves
            // buffered bytes readable in the slot, and the second disconnected is swallowed by
            // EndSignalled.
            if (Stream)
                Stream->abort();
        }
    });
}

void TFTPDataConnection::ConnectTo(const QString& host, quint16 port, bool startTls)
{
    Passive = true;
    QTcpSocket* socket = MakeSocket();
    Attach(socket);
    // startTls false: a proxy handshake comes first on this socket, and the owner goes on after it.
    connect(socket, &QTcpSocket::connected, this, [this, startTls] {
        emit Connected();
        if (!startTls)
            return;
        if (Tls)
            StartTls();
        else
            emit Ready();
    });
    socket->connectToHost(host, port);
}

void TFTPDataConnection::StartTls()
{
    // The cast gives null for a plain socket or none, and the call then does nothing.
    if (auto* ssl = qobject_cast<QSslSocket*>(Stream.data()))
        ssl->startClientEncryption();
}

bool TFTPDataConnection::Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer)
{
    Passive = false;
    Peer = peer;
    delete Server;
    auto* server = new TServer;
    server->setParent(this);
    server->Incoming = [this](qintptr descriptor) { OnIncoming(descriptor); };
    Server = server;
    if (Server->listen(local, port))
        return true;
    // The text belongs to the server, so it is copied before the delete.
    LastListenError = Server->errorString();
    delete Server;
    return false;
}

void TFTPDataConnection::OnIncoming(qintptr descriptor)
{
    // The socket takes the descriptor even for a stranger, so that a refusal can close it.
    // TolerantConversion lets an IPv4 peer match its IPv6-mapped form.
    QTcpSocket* socket = MakeSocket();
    const bool taken = socket->setSocketDescriptor(descriptor);
    const QHostAddress from = socket->peerAddress();
    // Only the FTP server may connect, and only once: anyone else could feed the download its own bytes.
    if (!taken || Accepted > 0 || !from.isEqual(Peer, QHostAddress::TolerantConversion)) {
        socket->abort();
        socket->deleteLater();
        emit Refused(from.toString());
        return;
    }
    ++Accepted;
    Attach(socket);
    emit Connected();
    if (Tls)
        StartTls();
    else
        emit Ready();
}

void TFTPDataConnection::OnStreamDisconnected()
{
    if (EndSignalled)
        return;
    // Set before the signal, so that a slot calling Close cannot cause a second one.
    EndSignalled = true;
    emit Disconnected();
}

bool TFTPDataConnection::IsConnected() const
{
    return Stream && Stream->state() == QAbstractSocket::ConnectedState;
}

QString TFTPDataConnection::PeerText() const
{
    if (!Stream)
        return {};
    const QString host = Stream->peerName().isEmpty() ? Stream->peerAddress().toString() : Stream->peerName();
    return host + ":" + QString::number(Stream->peerPort());
}

void TFTPDataConnection::Close()
{
    if (Server)
        Server->close();
    if (Stream && Stream->state() != QAbstractSocket::UnconnectedState)
        Stream->abort();
}

QTcpSocket* TFTPDataConnection::TakeSocket()
{
    QTcpSocket* socket = Stream;
    // From here the caller owns the socket: its signals no longer arrive here and the destructor
    // leaves it alone.
    if (socket)
        socket->disconnect(this);
    Stream = nullptr;
    return socket;
}
