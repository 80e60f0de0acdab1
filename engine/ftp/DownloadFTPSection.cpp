/*
 * Carries one worker's FTP dialogue from login to the last byte of its section or listing. Connect
 * opens the control socket, OnControlRead collects bytes, TakeReplies cuts them into replies, and
 * ProcessReply picks the handler by LastVerb; the handler sends the next command, so the replies
 * drive the sequence. The first worker normally lists the path before it fetches, the others go
 * straight to REST and RETR. The data connection's end and the final control reply can come in
 * either order, and flags join the two. What one worker learns about TLS, passive mode or the path
 * goes into the engine's shared state.
 */
#include "engine/ftp/DownloadFTPSection.h"

#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "engine/ftp/FTPDataConnection.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/sections/ClientCertificate.h"
#include "engine/sections/SocksEngine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <utility>

namespace {

// Text of the replies the worker makes up for itself: three digits, a blank, then this. IsMadeUp
// looks for it from position 4, so made-up codes need three digits. It keeps such replies out of
// the log and lets ReplyList tell its own 550 from the server's.
const QString InternalReply = QStringLiteral("internal command");

QString& AnonymousPassword()
{
    // A static inside the function is built at its first use, so the order in which other globals
    // are built does not matter. The reference lets the setter change the same string.
    static QString password = QStringLiteral("fxpeer@");
    return password;
}

// The three digits a reply begins with, 0 when it does not.
int ReplyCode(const QString& text)
{
    // Shorter text would make the three index reads below run past its end.
    if (text.size() < 3)
        return 0;
    bool ok = false;
    const int code = text.left(3).toInt(&ok);
    // The digit tests are needed because toInt also takes a sign or blanks: "-12" converts without
    // an error but is no reply code.
    return ok && text[0].isDigit() && text[1].isDigit() && text[2].isDigit() ? code : 0;
}

bool IsMadeUp(const QString& text)
{
    return text.mid(4, InternalReply.size()) == InternalReply;
}

// CR or LF would end a command line on the wire and let the rest pass as another command; a zero
// character is refused as well.
bool HasControlChars(const QString& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains(QChar(0));
}

} // namespace

QString FTPAnonymousPassword()
{
    return AnonymousPassword();
}
// The password is read when a 331 reply is answered, so a change reaches the next anonymous login
// of any worker without a restart.
void SetFTPAnonymousPassword(const QString& password)
{
    AnonymousPassword() = password;
}

TDownloadFTPSection::TDownloadFTPSection(IFTPSectionEngine* engine, int slot, int logId)
    : TSectionWorker(engine->EngineBase(), slot, logId), Engine(engine)
{
    // With type 3 there is no AUTH step whose 234 reply could switch the data connections to TLS,
    // so it is decided here. Types 1 and 2 get the flag in ReplyAuth.
    if (Engine->Shared().FTPSSLType == 3)
        Engine->Shared().DataTLS = true;
    CreateControlSocket();
}

TDownloadFTPSection::~TDownloadFTPSection()
{
    // The worker leaves the limiter before its sockets go, so the limiter cannot resume a worker
    // that is being destroyed.
    LeaveLimiter();
    if (ControlSocket) {
        // The signals are cut before the abort, which would otherwise raise a disconnect event in
        // a half-destroyed worker. The socket is handed to the engine and not deleted here.
        ControlSocket->disconnect(this);
        ControlSocket->abort();
        Engine->ParkSocket(ControlSocket);
    }
    DropDataConnection();
}

void TDownloadFTPSection::CreateControlSocket()
{
    // FTPSSLType decides the socket's class at this moment. The static casts to QSslSocket
    // elsewhere rely on it, so going from type 0 to another type takes a newly created socket,
    // while a swap between 1 and 2 can keep it.
    if (Engine->Shared().FTPSSLType != 0) {
        auto* ssl = new QSslSocket;
        QSslConfiguration config = ssl->sslConfiguration();
        // Setting this option to false makes Qt keep the TLS session in the socket's
        // configuration. The data connections are given that configuration, so they can resume the
        // control connection's session, which some servers insist on.
        config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        ssl->setSslConfiguration(config);
        // Qt wants ignoreSslErrors called while this signal is being handled; a later answer would
        // come after the handshake had already failed.
        connect(ssl, &QSslSocket::sslErrors, this, [this, ssl](const QList<QSslError>& errors) {
            if (AcceptCertificate(ssl, errors))
                ssl->ignoreSslErrors(errors);
        });
        connect(ssl, &QSslSocket::encrypted, this, &TDownloadFTPSection::OnControlConnect);
        connect(ssl, &QSslSocket::alertReceived, this,
                [this](QSsl::AlertLevel level, QSsl::AlertType type, const QString&) {
                    OnAlertReceived(level, type);
                });
        ControlSocket = ssl;
    } else {
        ControlSocket = new QTcpSocket;
    }
    connect(ControlSocket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectingState)
            OnControlConnecting();
    });
    connect(ControlSocket, &QTcpSocket::connected, this, [this] {
        // A TLS connection counts as connected once its handshake is done (the encrypted signal).
        if (!ControlTls)
            OnControlConnect();
    });
    connect(ControlSocket, &QTcpSocket::readyRead, this, &TDownloadFTPSection::OnControlRead);
    connect(ControlSocket, &QTcpSocket::disconnected, this, &TDownloadFTPSection::OnControlDisconnect);
    connect(ControlSocket, &QTcpSocket::errorOccurred, this, &TDownloadFTPSection::OnControlError);
}

// Assigns the worker its slot, address, section and proxy. The address is copied, because
// AppendSlashToPath and JudgeEmptyListing change its path later. The proxy is kept as a pointer,
// so the settings must outlive their use by this worker.
void TDownloadFTPSection::Setup(int workerNumber, const TURL& url, int sectionIndex,
                                const TProxySettings* proxy)
{
    Slot = workerNumber;
    URL = url;
    SectionIndex = sectionIndex;
    Proxy = proxy;
    // A proxy with port 0, or with a host of fewer than two characters, counts as none. The code
    // reads Proxy behind this flag, so a null pointer is never followed there.
    UseProxy = proxy && proxy->Port != 0 && proxy->Host.size() > 1;
}

// Slots count from 0 and the log counts from 1: slot 0 is shown as " [1]".
QString TDownloadFTPSection::Tag() const
{
    return " [" + QString::number(Slot + 1) + "]";
}

void TDownloadFTPSection::Log(TLogKind kind, const QString& text)
{
    Engine->AddLogLine(LogId, kind, text);
}

bool TDownloadFTPSection::UnsafeURL() const
{
    // Each of these goes into a command line: a line end in it would let the URL send commands of its own.
    return HasControlChars(URL.Path) || HasControlChars(URL.User) || HasControlChars(URL.Password) ||
           HasControlChars(URL.Host);
}

// Starts a connection from nothing: it clears what the last one left, chooses the data mode,
// removes old sockets and dials the server or the proxy. The state must be reset before dialling,
// since the socket's events read it.
void TDownloadFTPSection::Connect()
{
    TBusyScope busy(this);
    GraceTicks = 0;
    EndMark = 0;
    // A listing that was still coming counts on; a transfer and the login's steps start anew.
    if (Step == TFTPStep::Listing)
        ListingCut = true;
    Step = TFTPStep::Control;
    // An empty verb routes the first reply of the new connection to ReplyGreeting.
    LastVerb.clear();
    LastCommand.clear();
    RestOffset = 0;
    DataSeen = false;
    LastListenPort = 0;
    ReplyBuffer.clear();
    // A new connection lists the job's current folder from its start.
    ListedFolder = nullptr;
    RestartListingPending = false;
    // The proxy's own setting wins over the program's. Once some worker has found that active mode
    // fails, PassiveLearned turns active mode off here for every later connection, until a failed
    // passive attempt clears it.
    Passive = UseProxy ? Proxy->Pasv != 0 : Engine->Settings()->UseFTPPASVMode;
    if (!Passive && Engine->Shared().PassiveLearned)
        Passive = true;
    // Tested before any socket is opened. Terminating is set before Fail, so that events arriving
    // meanwhile end the worker and do not start a reconnect.
    if (UnsafeURL()) {
        Log(lkError, "The address holds a line break; no command is sent" + Tag());
        Terminating = true;
        Engine->Fail();
        return;
    }
    if (ControlSocket->state() != QAbstractSocket::UnconnectedState) {
        Log(lkInfo, "Closing socket" + Tag());
        // A socket that is still open or closing is replaced, not reused. It is disconnected from
        // this worker first, because its late events would be taken for events of the new
        // connection.
        ControlSocket->disconnect(this);
        ControlSocket->abort();
        Engine->ParkSocket(ControlSocket);
        CreateControlSocket();
    }
    DropDataConnection();
    QString host = URL.Host;
    int port = URL.Port;
    if (UseProxy) {
        host = Proxy->Host;
        port = Proxy->Port;
    }
    Log(lkInfo, "Start connection to " + host + ":" + QString::number(port) + Tag());
    if (UseProxy && (Proxy->ProxyType == ptSocks4 || Proxy->ProxyType == ptSocks5)) {
        if (!ControlSocks)
            ControlSocks = std::make_unique<TSOCKSEngine>();
        // OnControlConnect begins the handshake when it finds step 0, so an engine kept from an
        // earlier connection is put back to its start.
        ControlSocks->Reset(Proxy->ProxyType);
    }
    Engine->SetGrace(SectionIndex);
    // Re-arms CloseConnections, which skips a control socket whose closing has already begun.
    ControlClosing = false;
    auto* ssl = qobject_cast<QSslSocket*>(ControlSocket);
    // Implicit TLS speaks TLS from the first byte; explicit TLS stays plain until "AUTH" is accepted.
    const bool implicitTls = ssl && Engine->Shared().FTPSSLType == 3;
    // Through a proxy the first bytes belong to the proxy: TLS follows once the tunnel stands.
    ControlTls = implicitTls && !UseProxy;
    TlsAfterTunnel = implicitTls && UseProxy;
    if (ssl) {
        CertWanted = false;
        // The certificate is checked against the FTP server's name even if the socket is connected
        // to a proxy, since the TLS partner at the end of the tunnel is the server.
        ssl->setPeerVerifyName(URL.Host);
        UseClientCertificate(ssl);
    }
    if (implicitTls && !UseProxy)
        ssl->connectToHostEncrypted(host, quint16(port), URL.Host);
    else
        ControlSocket->connectToHost(host, quint16(port));
}

// ---- control connection events ----

void TDownloadFTPSection::OnControlConnecting()
{
    TBusyScope busy(this);
    GraceTicks = FullGrace;
    if (Terminating)
        return;
    Engine->SetSubState(ssConnecting, SectionIndex);
    // With a proxy the log shows the proxy's address, the machine that is really dialled.
    const QString host = UseProxy ? Proxy->Host : URL.Host;
    const int port = UseProxy ? Proxy->Port : URL.Port;
    Log(lkSent, "Connecting to " + host + ":" + QString::number(port) + Tag());
}

// True tells the caller to return at once, because the worker has just been ended and its
// connections may be gone. Every call also renews the grace period.
bool TDownloadFTPSection::EndIfTerminating()
{
    GraceTicks = FullGrace;
    if (!Terminating)
        return false;
    Terminate();
    return true;
}

// Runs up to several times for one connection: when TCP stands, when the SOCKS handshake is over
// and when TLS is ready. The handshake step and LastVerb tell which of these it is, so neither may
// be changed between the events without care.
void TDownloadFTPSection::OnControlConnect()
{
    TBusyScope busy(this);
    if (EndIfTerminating())
        return;
    if (Step == TFTPStep::ProxyLogin)
        Step = TFTPStep::Control;
    ListingPending = false;
    // Site explorer jobs need a listing after each login. With ListingDone left set,
    // RequestTransfer would go on to fetch a file.
    if (Engine->ExplorerJob())
        Engine->Shared().ListingDone = false;
    if (ControlSocks && ControlSocks->HandshakeStep == 0) {
        StartControlSocks();
        return;
    }
    Log(lkInfo, "Connected" + Tag());
    Engine->SetSubState(ssSendingRequest, SectionIndex);
    // The server sends no second greeting after AUTH, so nothing would drive the dialogue on. A
    // made-up reply starts it again at "PBSZ 0".
    if (LastVerb == "AUTH") {
        Fake("AUTHCONNECTED", 200);
        return;
    }
    // An HTTP proxy waits for the client to speak first; the empty text makes ReplyGreeting send
    // the CONNECT request. After TLS inside the tunnel LastVerb is "CONNECT", so this is not
    // repeated and the server's greeting is awaited.
    if (UseProxy && Proxy->ProxyType == ptHTTPConnect && LastVerb.isEmpty())
        ProcessReply({});
}

void TDownloadFTPSection::StartControlSocks()
{
    // The method passes itself as the continuation: after a host lookup BeginSocks runs again from
    // the start and builds the request once more.
    BeginSocks(
        *ControlSocks, ControlSocket, URL.Host, URL.Port, [this] { ControlSocket->abort(); },
        [this] { StartControlSocks(); });
}

// Sends the first SOCKS request for either connection; the caller supplies what closes it and what
// continues after a lookup. There are three outcomes: an error closes the connection, an empty
// request means a lookup is running, and otherwise the bytes go out.
void TDownloadFTPSection::BeginSocks(TSOCKSEngine& socks, QTcpSocket* socket, const QString& host, int port,
                                     const std::function<void()>& fail, const std::function<void()>& resolved)
{
    int errorLevel = 0;
    QString logText;
    const QByteArray request = socks.BuildRequest(
        host, quint16(port), Proxy->User, Proxy->Password, socket,
        [this, fail, resolved](TSOCKSEngine*, QTcpSocket* lookedUp) {
            if (!lookedUp) {
                Log(lkError, "SOCKS4 DNS ERROR. Can't resolve domain name" + Tag());
                // Set before fail is called, because on the data connection fail leads to
                // OnDataDisconnect, which schedules a reconnect when it finds this mark.
                EndMark = CommandOutstanding;
                fail();
                return;
            }
            resolved();
        },
        errorLevel, logText);
    Log(lkInfo, "Connected to SOCKS server" + Tag());
    if (errorLevel > 0) {
        Log(lkError, logText + Tag());
        EndMark = CommandOutstanding;
        fail();
        return;
    }
    if (request.isEmpty())
        return; // the SOCKS4 host lookup runs; its end continues
    socket->write(request);
    Log(lkSent, logText + Tag());
}

// Takes one step of the SOCKS handshake. It returns 1 when the tunnel stands, 0 when more must
// arrive, and -1 after a failure; then the connection has already been closed through fail, so the
// caller must not go on using it.
int TDownloadFTPSection::StepSocks(TSOCKSEngine& socks, QTcpSocket* socket, const std::function<void()>& fail)
{
    const QByteArray reply = socks.ReadReply(*socket);
    if (reply.isEmpty())
        return 0;
    Log(lkReceived, socks.ReplyLogText(reply) + Tag());
    QString text;
    QByteArray next;
    if (socks.ParseReply(reply, text, next) != 0) {
        Log(lkError, text + Tag());
        EndMark = CommandOutstanding;
        fail();
        return -1;
    }
    if (socks.HandshakeStep == 4)
        return 1;
    if (!next.isEmpty()) {
        socket->write(next);
        Log(lkSent, text + Tag());
    }
    return 0;
}

void TDownloadFTPSection::ReadControlSocks()
{
    if (StepSocks(*ControlSocks, ControlSocket, [this] { ControlSocket->abort(); }) != 1)
        return;
    if (TlsAfterTunnel) {
        StartTunnelTls();
        return;
    }
    OnControlConnect();
    // The server's greeting can arrive together with the proxy's last answer. Those bytes already
    // raised their readyRead, so without this call they might wait for a signal that does not
    // come.
    if (ControlSocket->bytesAvailable() > 0)
        OnControlRead();
}

void TDownloadFTPSection::OnControlRead()
{
    TBusyScope busy(this);
    // The bytes are thrown away, so that no reply can start another command in a worker that is
    // ending.
    if (Terminating) {
        ControlSocket->readAll();
        Terminate();
        return;
    }
    Engine->ClearFirstDataPending();
    // In steps 1 to 3 the bytes belong to the SOCKS proxy and must not reach the reply buffer.
    // Step 4 means the tunnel is open.
    if (ControlSocks && ControlSocks->HandshakeStep > 0 && ControlSocks->HandshakeStep < 4) {
        ReadControlSocks();
        return;
    }
    const QByteArray bytes = ControlSocket->readAll();
    LastReadSize = bytes.size();
    ReplyBuffer += bytes;
    TakeReplies();
}

// Hands every complete reply of the buffer to the reply machine: a line up to its LF, and a multi-line reply
// ("ddd-" ... "ddd ") up to its final line. A partial line stays for the next read.
void TDownloadFTPSection::TakeReplies()
{
    // Everything before this position has been handed over. It moves only past a complete reply,
    // so an unfinished multi-line reply stays whole in the buffer and is scanned again from its
    // first line when more arrives.
    qsizetype from = 0;
    while (ControlSocket && from < ReplyBuffer.size()) {
        const qsizetype end = ReplyBuffer.indexOf('\n', from);
        if (end < 0)
            break;
        // Decoding is done on complete lines, not on raw reads, so a UTF-8 character split between
        // two reads is not damaged.
        const QString first = QString::fromUtf8(ReplyBuffer.mid(from, end - from)).trimmed();
        qsizetype replyEnd = end;
        if (ReplyCode(first) > 0 && first.size() > 3 && first[3] == '-') {
            // Continuation lines until a line that starts with the same code and a blank.
            const QByteArray finalMark = first.left(3).toLatin1() + ' ';
            qsizetype at = end + 1;
            replyEnd = -1;
            while (at < ReplyBuffer.size()) {
                const qsizetype lineEnd = ReplyBuffer.indexOf('\n', at);
                if (lineEnd < 0)
                    break;
                if (ReplyBuffer.mid(at, 4) == finalMark) {
                    replyEnd = lineEnd;
                    break;
                }
                at = lineEnd + 1;
            }
            if (replyEnd < 0)
                break;
        }
        QString reply = QString::fromUtf8(ReplyBuffer.mid(from, replyEnd - from));
        // Line ends are made uniform: stray CRs go, and lines inside a reply are joined by CR LF.
        // IsReply depends on this when it looks for a code after "\r\n".
        reply.replace("\r\n", "\n").replace('\r', "");
        reply = reply.trimmed().replace("\n", "\r\n");
        from = replyEnd + 1;
        if (!reply.isEmpty())
            ProcessReply(reply);
    }
    ReplyBuffer.remove(0, from);
    // What remains here is an unfinished reply. The limit keeps a server that sends no line end,
    // or no final line, from filling the memory.
    if (ReplyBuffer.size() > MaxReplyBytes) {
        Log(lkError, "Reply too long" + Tag());
        ReplyBuffer.clear();
        Drop();
    }
}

// Decides what the loss of the control connection means. During a transfer the data connection may
// still deliver, so the loss alone ends nothing; a finished worker ignores it; in the other cases
// a new login is scheduled.
void TDownloadFTPSection::OnControlDisconnect()
{
    TBusyScope busy(this);
    if (EndIfTerminating())
        return;
    Log(lkInfo, "Socket disconnected" + Tag());
    if (EndReported)
        return; // the section is done and the engine frees the worker; a server's close is no error
    if (IsTransferring()) {
        TSectionEntry& section = Engine->Section(SectionIndex);
        const bool dataClosed = !Data || (!Data->IsConnected() && !Data->IsListening());
        // The section is given up here when its end is known, bytes are lacking and the data
        // connection is closed too. If data is still open, its own end decides.
        if (section.End != UnknownEnd && section.Current != section.End && dataClosed) {
            Log(lkInfo, "Section uncomplete" + Tag());
            Engine->RewindSection(SectionIndex);
            ScheduleReconnect(false, false);
        }
        return;
    }
    // A listing broken off by the server counts as done, so an ordinary download skips it at the
    // next login and tries the file. Explorer jobs clear the flag again in OnControlConnect.
    if (IsListing())
        Engine->Shared().ListingDone = true;
    else
        Engine->NoteWorkerError(Slot);
    ScheduleReconnect(false, false);
}

void TDownloadFTPSection::OnControlError(QAbstractSocket::SocketError error)
{
    TBusyScope busy(this);
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the disconnect event reports it
    if (EndIfTerminating())
        return;
    Log(lkError, "Error connection" + Tag() + ", Errorcode=" + QString::number(int(error)) + " " +
                     ControlSocket->errorString());
    Engine->ClearFirstDataPending();
    // Zero means there was no mirror to switch to, and the worker tries the same server again. The
    // socket is in an error state, so it is aborted without waiting for a proper close.
    if (Engine->RestartWithNextMirror() == 0)
        ScheduleReconnect(true, true);
}

// ---- commands ----

QString TDownloadFTPSection::LogFormOfCommand(const QString& line) const
{
    // User names are masked like passwords. The exception is the combined name sent to an FTP
    // proxy after its own login, which shows where the proxy is told to connect. "PASS abc" is
    // logged as "PASS ***".
    const bool proxyUser = UseProxy && Proxy->ProxyType == ptFTP && Step != TFTPStep::ProxyLogin;
    if (line.startsWith("PASS ") || (line.startsWith("USER ") && !proxyUser))
        return line.left(5) + QString(line.size() - 5, '*');
    return line;
}

void TDownloadFTPSection::SendCommand(const QString& line)
{
    // Both are recorded before the checks below, even if nothing is sent. LastVerb picks the
    // handler of the next reply, and handlers compare LastCommand with a full command to learn
    // which attempt is being answered.
    LastVerb = line.section(' ', 0, 0);
    LastCommand = line;
    if (Step == TFTPStep::Banner)
        Step = TFTPStep::Control;
    if (HasControlChars(line)) {
        // A name from a listing or a URL must never end the line and start a command of its own.
        Log(lkError, "Command refused: it holds a line break" + Tag());
        Drop();
        return;
    }
    // With TLS a connected socket is not enough: until the handshake is over the command does not
    // count as sendable.
    const bool ready = ControlSocket && ControlSocket->state() == QAbstractSocket::ConnectedState &&
                       (!ControlTls || static_cast<QSslSocket*>(ControlSocket)->isEncrypted());
    if (!ready) {
        Log(lkError, "Server disconnected, can't send command" + Tag());
        return;
    }
    ControlSocket->write(WireBytes(line) + "\r\n");
    // The end of a connection after QUIT is expected. With any other command outstanding, a data
    // connection that ends unexpectedly makes OnDataDisconnect schedule a new login.
    EndMark = LastVerb == "QUIT" ? 0 : CommandOutstanding;
    Log(lkSent, LogFormOfCommand(line));
    // The offset is noted when it is sent, not when it is accepted. ReplyRetr takes this into
    // account when it decides whether the reply describes the whole file.
    if (LastVerb == "REST") {
        bool ok = false;
        const qint64 offset = line.section(' ', 1).trimmed().toLongLong(&ok);
        if (ok)
            RestOffset = offset;
    }
}

// Runs a reply handler as if the server had answered, at once and inside the caller. Fake("CWD",
// 250) gives ReplyCwd the text "250 internal command". LastCommand stays as it was unless one is
// passed, and ReplyCwd draws conclusions from it.
void TDownloadFTPSection::Fake(const QString& verb, int code, const QString& lastCommand)
{
    LastVerb = verb;
    if (!lastCommand.isEmpty())
        LastCommand = lastCommand;
    ProcessReply(QString::number(code) + " " + InternalReply);
}

void TDownloadFTPSection::StartTunnelTls()
{
    // Cleared first, so that later replies or connection events do not start TLS a second time.
    // ControlTls then holds back commands until encryption stands.
    TlsAfterTunnel = false;
    ControlTls = true;
    Log(lkInfo, "Tunnel open, starting TLS" + Tag());
    // Its end (the encrypted signal) counts as the connection; the greeting then comes through TLS.
    static_cast<QSslSocket*>(ControlSocket)->startClientEncryption();
}

// False means the tunnel was refused and the connection dropped. Lines that do not begin with
// "HTTP/" also give true: they are header lines or the FTP greeting, which arrive while LastVerb
// is still "CONNECT".
bool TDownloadFTPSection::TakeTunnelReply(const QString& text)
{
    if (!text.startsWith("HTTP/"))
        return true;
    // The second word of the status line is the code: "HTTP/1.1 200 OK" gives 200. A word that is
    // no number gives 0 and counts as a refusal.
    const int status = text.section(' ', 1, 1).toInt();
    if (status < 200 || status > 299) {
        Log(lkError, "The proxy refused the tunnel: " + text + Tag());
        Drop();
        return false;
    }
    if (TlsAfterTunnel)
        StartTunnelTls();
    return true;
}

// Asks an HTTP proxy for a tunnel. On the control connection viaCommand records the verb, so that
// the reply machine gets the answer; on the data connection the state stays untouched, because
// ReadDataHandshake reads that answer itself while a control command may be outstanding.
void TDownloadFTPSection::SendConnectRequest(QTcpSocket* socket, const QString& host, const QString& port,
                                             bool viaCommand)
{
    QString request = "CONNECT " + host + ":" + port + " " + Engine->Settings()->HTTPVer;
    QString logged = request;
    if (!Proxy->User.isEmpty()) {
        const QString credentials =
            QString::fromLatin1((Proxy->User + ":" + Proxy->Password).toUtf8().toBase64());
        request += "\r\nProxy-Authorization: Basic " + credentials;
        // The log shows as many stars as the encoded credentials have characters.
        logged += "\r\nProxy-Authorization: Basic " + QString(credentials.size(), '*');
    }
    if (viaCommand) {
        // The command sender adds the CR LF that ends the request.
        LastVerb = "CONNECT";
        // Just the request line is kept, so the credentials do not stay behind in LastCommand.
        LastCommand = request.section("\r\n", 0, 0);
        socket->write((request + "\r\n\r\n").toUtf8());
        EndMark = CommandOutstanding;
    } else {
        socket->write((request + "\r\n\r\n").toUtf8());
    }
    Log(lkSent, logged + Tag());
}

// ---- the reply machine ----

bool TDownloadFTPSection::IsReply(const QString& text, int code)
{
    // The code may stand at the start, at the start of a later line, or alone. "220-Hello\r\n220
    // Ready" matches 220 by its second line. A text that merely opens with "220-" does not match,
    // but it leaves 220 in MultilineCode, which the CWD handlers test.
    const QString c = QString::number(code);
    if (text.startsWith(c + " ") || text.contains("\r\n" + c + " ") || text == c) {
        MultilineCode = 0;
        return true;
    }
    if (text.startsWith(c + "-"))
        MultilineCode = code;
    return false;
}

// Tells whether the text lacks a line that begins with the code and a hyphen. Handlers ask this
// before they treat a reply as a refusal: "530 No" passes for 220, while "220-Hello" does not, as
// its final line is still to come.
bool TDownloadFTPSection::NotMultilineStart(int code, const QString& text)
{
    const qsizetype at = text.indexOf(QString::number(code) + "-");
    if (at < 0)
        return true;
    // The test for position 0 comes first, since there is no character before it to read.
    return !(at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n');
}

const std::map<QString, TDownloadFTPSection::TReplyRow>& TDownloadFTPSection::ReplyTable()
{
    // The key is the verb sent last. "AUTHCONNECTED" is no FTP command; Fake uses it to go on
    // after the TLS handshake. A verb without a row, such as "QUIT", has its reply logged and
    // otherwise ignored.
    static const std::map<QString, TReplyRow> table = {
        {"", &TDownloadFTPSection::ReplyGreeting},
        {"CONNECT", &TDownloadFTPSection::ReplyGreeting},
        {"OPEN", &TDownloadFTPSection::ReplyGreeting},
        {"AUTH", &TDownloadFTPSection::ReplyAuth},
        {"AUTHCONNECTED", &TDownloadFTPSection::ReplyAuthConnected},
        {"PBSZ", &TDownloadFTPSection::ReplyPbsz},
        {"USER", &TDownloadFTPSection::ReplyUser},
        {"PASS", &TDownloadFTPSection::ReplyPass},
        {"SYST", &TDownloadFTPSection::ReplySyst},
        {"TYPE", &TDownloadFTPSection::ReplyType},
        {"REST", &TDownloadFTPSection::ReplyRest},
        {"CWD", &TDownloadFTPSection::ReplyCwd},
        {"SIZE", &TDownloadFTPSection::ReplySize},
        {"PROT", &TDownloadFTPSection::ReplyProt},
        {"PASV", &TDownloadFTPSection::ReplyPasv},
        {"PORT", &TDownloadFTPSection::ReplyPort},
        {"LIST", &TDownloadFTPSection::ReplyList},
        {"RETR", &TDownloadFTPSection::ReplyRetr},
    };
    return table;
}

void TDownloadFTPSection::ProcessReply(const QString& text)
{
    TBusyScope busy(this);
    if (!text.isEmpty() && !IsMadeUp(text))
        Log(lkReceived, text + Tag());
    // 421 announces that the server is closing the connection and can answer any command, so it is
    // handled before the table is asked.
    if (text.startsWith("421")) {
        Disconnect();
        return;
    }
    const auto& table = ReplyTable();
    const auto row = table.find(LastVerb);
    if (row == table.end())
        return;
    // A site explorer job gives the success or failure of CWD another meaning, the kind of the
    // entry, so its replies take a separate handler.
    if (row->second == &TDownloadFTPSection::ReplyCwd && Engine->ExplorerJob())
        ReplyCwdExplorer(text);
    else
        (this->*row->second)(text);
}

void TDownloadFTPSection::SendUser()
{
    SendCommand("USER " + (URL.User.isEmpty() ? QStringLiteral("anonymous") : URL.User));
}

// Leads from the first contact to the first login command. It is entered again for each stage: the
// request to an HTTP proxy, the proxy's answer, an FTP proxy's greeting and login, and last the
// server's own 220. The special cases must stay above the plain 220 test, which would take an FTP
// proxy's greeting for the server's.
void TDownloadFTPSection::ReplyGreeting(const QString& text)
{
    // These facts hold for one login session. A new one has to ask for the size, PROT and REST
    // again.
    SizeAnswered = false;
    ProtAccepted = false;
    RestSupported = false;
    const bool ftpProxy = UseProxy && Proxy->ProxyType == ptFTP;
    if (UseProxy && Proxy->ProxyType == ptHTTPConnect && LastVerb.isEmpty()) {
        SendConnectRequest(ControlSocket, EscapeURLForRequest(URL.Host),
                           EscapeURLForRequest(QString::number(URL.Port)), true);
        return;
    }
    if (LastVerb == "CONNECT" && !TakeTunnelReply(text))
        return;
    const QString user = URL.User.isEmpty() ? QStringLiteral("anonymous") : URL.User;
    if (ftpProxy && LastVerb.isEmpty() && IsReply(text, 220) && Step != TFTPStep::ProxyLogin) {
        if (!Proxy->User.isEmpty()) {
            Step = TFTPStep::ProxyLogin;
            SendCommand("USER " + Proxy->User);
        } else {
            SendCommand("USER " + BuildProxyUserName(text, user, URL.Host, URL.Port));
        }
        return;
    }
    // ReplyPass clears LastVerb and feeds a made-up 230 to reach this point. The proxy login is
    // over, and the server is now named in the second USER command.
    if (ftpProxy && LastVerb.isEmpty() && Step == TFTPStep::ProxyLogin && IsReply(text, 230)) {
        Step = TFTPStep::Control;
        SendCommand("USER " + BuildProxyUserName(text, user, URL.Host, URL.Port));
        return;
    }
    if (IsReply(text, 220)) {
        const int type = Engine->Shared().FTPSSLType;
        if (type == 1)
            SendCommand("AUTH SSL");
        else if (type == 2)
            SendCommand("AUTH TLS");
        else
            SendUser();
        return;
    }
    if (NotMultilineStart(220, text)) {
        // After CONNECT the status line and headers arrive before the FTP greeting, and in the
        // Banner step more greeting lines may follow. Both are waited out; any other first reply
        // ends the attempt.
        if (Step == TFTPStep::Banner || LastVerb == "CONNECT")
            return;
        Drop();
        return;
    }
    Step = TFTPStep::Banner;
}

void TDownloadFTPSection::ReplyAuth(const QString& text)
{
    if (IsReply(text, 234)) {
        // The server agreed to TLS. ControlTls is set before the handshake starts, and LastVerb
        // must stay "AUTH", because OnControlConnect recognises by it that this handshake has
        // ended.
        Engine->Shared().DataTLS = true;
        ControlTls = true;
        LastVerb = "AUTH";
        static_cast<QSslSocket*>(ControlSocket)->startClientEncryption();
        return;
    }
    if (IsReply(text, 504) || IsReply(text, 534)) {
        int& type = Engine->Shared().FTPSSLType;
        // The server does not take this name of the mechanism, so the next login tries the other:
        // 1 becomes 2 and 2 becomes 1. The value is shared, so the other workers use it too when
        // they log in.
        type = type == 1 ? 2 : type == 2 ? 1 : type;
    }
    Drop();
}

void TDownloadFTPSection::ReplyAuthConnected(const QString&)
{
    // FTP over TLS requires PBSZ before PROT, and 0 is the value for a stream protected by TLS.
    SendCommand("PBSZ 0");
}

void TDownloadFTPSection::ReplyPbsz(const QString& text)
{
    if (IsReply(text, 200))
        SendUser();
    else
        Drop();
}

void TDownloadFTPSection::ReplyUser(const QString& text)
{
    if (IsReply(text, 230)) {
        // Logged in without a password: the reply is passed on as if PASS had been answered, so
        // that what follows a login is written once.
        LastVerb = "PASS";
        ReplyPass(text);
        return;
    }
    if (IsReply(text, 331)) {
        // The proxy's password and the server's are asked for with the same code; the step tells
        // whose turn it is.
        if (Step == TFTPStep::ProxyLogin)
            SendCommand("PASS " + Proxy->Password);
        else
            SendCommand("PASS " + (URL.User.isEmpty() ? FTPAnonymousPassword() : URL.Password));
        return;
    }
    if (IsReply(text, 530)) {
        LoginRefused(text, false);
        return;
    }
    if (IsReply(text, 500) || IsReply(text, 501) || IsReply(text, 503) || IsReply(text, 332)) {
        int& type = Engine->Shared().FTPSSLType;
        // Such a refusal has a remedy when TLS is off and the text mentions it. Then the type is
        // set for the whole download and all sections restart, because a plain socket cannot be
        // switched to TLS.
        if (type != 0 || (!text.contains("SSL") && !text.contains("TLS"))) {
            Drop();
            return;
        }
        type = text.contains("TLS") ? 2 : 1;
        Engine->RestartSections(0);
    }
}

void TDownloadFTPSection::ReplyPass(const QString& text)
{
    if (IsReply(text, 230)) {
        if (Step == TFTPStep::ProxyLogin) {
            // The proxy accepted the login. With an empty verb the made-up 230 goes to
            // ReplyGreeting, which then logs in to the server itself.
            LastVerb.clear();
            ProcessReply("230 " + InternalReply);
            return;
        }
        // SYST is an extra step of the first worker before its listing. ReplySyst makes no use of
        // the answer, and the other workers save the round trip.
        if (Slot != 0 || Engine->Shared().ListingDone)
            SendCommand("TYPE I");
        else
            SendCommand("SYST");
        return;
    }
    if (IsReply(text, 530)) {
        LoginRefused(text, true);
        return;
    }
    if (IsReply(text, 202) || IsReply(text, 500) || IsReply(text, 501) || IsReply(text, 503) ||
        IsReply(text, 332))
        Drop();
}

// Sorts refusals into a passing shortage of connections, which is retried, and a real refusal,
// which ends in a question for the login data. afterPass tells at which of the two commands the
// server refused.
void TDownloadFTPSection::LoginRefused(const QString& text, bool afterPass)
{
    const QString lower = text.toLower();
    // The words are matched in lower case: "530 Maximum connections reached" matches " reach" and
    // "maxim". The leading blanks keep the first two from matching in the middle of a word.
    QStringList words = {" exceed", " reach", "maxim", "too many", "max "};
    if (afterPass)
        words << "one time";
    for (const QString& word : words) {
        if (lower.contains(word)) {
            // The server refuses further connections: try again after the pause.
            Drop();
            return;
        }
    }
    if (Engine->Settings()->UseErrorIgnoring) {
        Drop();
        return;
    }
    // If data has arrived lately, the login data evidently works for the download. One refused
    // worker must then neither stop the others nor bring up the question.
    if (Engine->HasRecentData())
        return;
    int& type = Engine->Shared().FTPSSLType;
    if (!afterPass && type == 0 && (text.contains("SSL") || text.contains("TLS"))) {
        type = text.contains("TLS") ? 2 : 1;
        Engine->RestartSections(0);
        return;
    }
    // The download is stopped before the login is asked for, so that no worker goes on while the
    // question is open.
    Engine->Fail();
    Engine->RequestLogin(text);
}

void TDownloadFTPSection::ReplySyst(const QString& text)
{
    if (NotMultilineStart(215, text) || IsReply(text, 215))
        SendCommand("TYPE I");
}

void TDownloadFTPSection::ReplyType(const QString& text)
{
    if (!IsReply(text, 200) && !NotMultilineStart(200, text))
        return;
    if (Engine->ExplorerJob()) {
        SendCommand("CWD " + FullPath());
        return;
    }
    Step = TFTPStep::ResumeProbe;
    // The offset 100 is a probe. The reply shows whether the server can resume, and ReplyRest then
    // takes the offset back with "REST 0".
    SendCommand("REST 100");
}

// Serves two purposes, told apart by the step. During the probe it finds out whether the server
// resumes and then enters the folder; later it confirms the section's real offset and starts RETR.
void TDownloadFTPSection::ReplyRest(const QString& text)
{
    const bool is350 = IsReply(text, 350);
    const bool probing = Step == TFTPStep::ResumeProbe;
    TFTPSharedState& shared = Engine->Shared();
    // The " 0" test catches servers that answer 350 but say they restart at 0: they accept the
    // command and ignore the offset, which the branch further down counts as not resumable.
    if (is350 && probing && LastCommand == "REST 100" && !text.contains(" 0")) {
        Engine->MarkResumable();
        RestSupported = true;
        SendCommand("REST 0");
        return;
    }
    if (is350 && !probing && LastCommand != "REST 100") {
        // A section at byte 5000 must not begin after "350 Restarting at 0", or the file's
        // beginning would be written into its middle. At offset 0 the same answer is right.
        const qint64 current = Engine->Section(SectionIndex).Current;
        if (current == 0 || !text.contains(" 0"))
            StartRetr();
        return; // a 350 naming 0 for a non-zero offset is not taken: wait
    }
    if ((!is350 && probing && NotMultilineStart(350, text)) ||
        (is350 && LastCommand == "REST 100" && text.contains(" 0"))) {
        Engine->MarkNotResumable(Slot);
        RestSupported = false;
        // MarkNotResumable may have ended this worker, and then no further command may go out.
        if (Terminating)
            return;
        if (shared.PathIsFile)
            Fake("CWD", 250);
        else
            SendCommand("CWD " + FullPath());
        return;
    }
    if (is350 && probing) {
        // This is the accepted "REST 0". A worker that needs no listing enters the file's parent
        // folder: for "/pub/a.zip" it sends "CWD /pub". For a file directly below the root no
        // command is needed, and a made-up success leads on.
        if (Slot != 0 || shared.ListingDone) {
            const QString folder = UrlFolder(FullPath());
            if (folder != "/")
                SendCommand("CWD " + folder);
            else
                Fake("CWD", 250, "CWD /");
        } else if (shared.PathIsFile) {
            Fake("CWD", 250);
        } else {
            // The first worker does not know yet whether the path is a folder or a file, so it
            // tries to enter the whole path. ReplyCwd draws the conclusion.
            SendCommand("CWD " + FullPath());
        }
    }
}

QString TDownloadFTPSection::TransferName() const
{
    // Once SIZE has shown that the full path is a file, no folder needs entering and the path is
    // used whole. Otherwise CWD has led into the parent folder, and the bare name is right there.
    return Engine->Shared().PathIsFile ? FullPath() : UrlFileName(FullPath());
}

void TDownloadFTPSection::StopTransfer()
{
    // Other steps are left alone, so the method may be called whether or not a transfer is
    // running.
    if (Step == TFTPStep::Transfer)
        Step = TFTPStep::Control;
}

void TDownloadFTPSection::StartRetr()
{
    ListingCut = false;
    Step = TFTPStep::Transfer;
    // The marks of the last transfer are cleared before the command goes out, because its reply
    // and the end of its data both set them and may come at once.
    FinalReplyDone = false;
    DataEndWaitTicks = 0;
    SendCommand("RETR " + TransferName());
}

void TDownloadFTPSection::StartListing(const QString& command)
{
    ListingCut = false;
    Step = TFTPStep::Listing;
    ListingReplyDone = false;
    FinalReplyDone = false;
    DataEndWaitTicks = 0;
    // The job can move on to its next folder before the final LIST reply arrives. The folder of
    // this listing is kept, so that the reply is credited to the right one.
    if (TExplorerJob* job = Engine->ExplorerJob())
        ListedFolder = job->Folder;
    SendCommand(command);
}

void TDownloadFTPSection::AfterCwdOk()
{
    // PROT is needed once for a login. Later passes through here, after made-up CWD replies, find
    // it accepted and go straight to the data connection.
    if (Engine->Shared().DataTLS && !ProtAccepted)
        SendCommand("PROT P");
    else
        SendPasvOrPort();
}

void TDownloadFTPSection::ReplyCwd(const QString& text)
{
    TFTPSharedState& shared = Engine->Shared();
    const int code = ReplyCode(text);
    if (IsReply(text, 250)) {
        // While a listing is under way and the size is still unknown, SIZE is asked first.
        // ReplySize comes back here with a made-up 250; SizeAnswered then prevents a loop.
        if (!SizeAnswered && IsListing() && Engine->KnownSize() == 0) {
            SendCommand("SIZE " + UrlFileName(FullPath()));
            return;
        }
        // The server entered the full path, so it is a folder. After the slash is added the file
        // name is empty and LastCommand no longer equals "CWD " plus the path, so a repeated 250
        // does not come through here again.
        if (LastCommand == "CWD " + FullPath()) {
            AppendSlashToPath();
            PathIsFolder = true;
        }
        AfterCwdOk();
        return;
    }
    if (!NotMultilineStart(code, text) || MultilineCode == 250)
        return;
    // The full path cannot be entered, so it may be a file: after "CWD /pub/a.zip" comes "CWD
    // /pub". If the parent is the root nothing is sent, and a made-up success continues.
    if (LastCommand == "CWD " + FullPath() && code > 0) {
        if (!CwdToParentFolder())
            Fake("CWD", 250, "CWD /");
        return;
    }
    // The parent folder is refused as well. Asking for the size by the full path is the remaining
    // test; if it succeeds, ReplySize sets PathIsFile and the folder is no longer needed.
    if (code == 550) {
        if (shared.PathIsFile)
            Fake("CWD", 250);
        else
            SendCommand("SIZE " + FullPath());
        return;
    }
    if (text.indexOf('-') != 3)
        Drop();
}

void TDownloadFTPSection::AppendSlashToPath()
{
    if (!URL.Path.endsWith('/')) {
        URL.Path += '/';
        // The full URL is kept in step with the path, since it is what gets reported when the file
        // is not found.
        URL.URL += '/';
    }
}

// False means that no command was sent, because the parent is the root; the caller must then
// continue the dialogue itself.
bool TDownloadFTPSection::CwdToParentFolder()
{
    const QString folder = UrlFolder(FullPath());
    if (folder == "/")
        return false;
    SendCommand("CWD " + folder);
    return true;
}

// Learns by entering it what kind of entry the job is at. If its own path can be entered it is a
// folder; if just the parent can, it is a file. The root keeps its own kind.
void TDownloadFTPSection::ReplyCwdExplorer(const QString& text)
{
    TExplorerJob* job = Engine->ExplorerJob();
    const int code = ReplyCode(text);
    if (IsReply(text, 250)) {
        if (LastCommand != "CWD " + FullPath()) {
            job->Folder->Kind = fkFile;
        } else {
            AppendSlashToPath();
            if (job->Folder->Kind != fkRoot)
                job->Folder->Kind = fkFolder;
        }
        AfterCwdOk();
        return;
    }
    if (!NotMultilineStart(code, text) || MultilineCode == 250)
        return;
    if (LastCommand == "CWD " + FullPath() && code > 0) {
        if (CwdToParentFolder())
            return;
        if (code == 550)
            Engine->ExplorerFailed(true); // the root itself cannot be entered
        else
            Fake("CWD", 250, "CWD /");
        return;
    }
    if (code == 550) {
        Engine->ExplorerFailed(true);
        return;
    }
    if (text.indexOf('-') != 3)
        Drop();
}

void TDownloadFTPSection::ReplySize(const QString& text)
{
    if (IsReply(text, 213)) {
        Engine->CheckRemoteFile(Slot, text, UrlFileName(FullPath()), false);
        // The server knew the size under the full path, so later transfers use that path, and
        // later logins do without a CWD that would fail.
        if (LastCommand == "SIZE " + FullPath())
            Engine->Shared().PathIsFile = true;
        // A download that merely asks for the size is finished here and must not go on to a
        // transfer.
        if (Engine->IsSizeProbe()) {
            Engine->Pause();
            return;
        }
    }
    const bool final = ReplyCode(text) > 0 && NotMultilineStart(ReplyCode(text), text);
    if (!final && !IsReply(text, 213))
        return;
    // The 226 of a listing can arrive after SIZE was sent, while LastVerb is already "SIZE". It
    // answers the earlier command, so the wait goes on.
    if (IsReply(text, 226) && !IsReply(text, 213))
        return;
    // A refusal counts as an answer too: the transfer can run without a size, and asking again
    // would loop through ReplyCwd.
    SizeAnswered = true;
    Fake("CWD", 250);
}

void TDownloadFTPSection::ReplyProt(const QString& text)
{
    if (IsReply(text, 200)) {
        ProtAccepted = true;
        SendPasvOrPort();
        return;
    }
    // There is no fallback to unprotected data: a server that refuses PROT is dropped.
    Drop();
}

// Handles the control side of a listing. A good final reply either just leaves its mark, when the
// data is still coming, or continues the dialogue, when OnDataDisconnect has already judged the
// data. A refusal leads to a simpler LIST, to SIZE, or to the report that the file was not found.
void TDownloadFTPSection::ReplyList(const QString& text)
{
    int code = ReplyCode(text);
    if ((IsReply(text, 150) && !text.contains("226 ")) || IsReply(text, 125))
        return;
    FinalReplyDone = true;
    if (std::exchange(DataEndWaitTicks, 0) > 0 && (IsReply(text, 226) || IsReply(text, 250))) {
        // The empty listing's data end came first and waited for this reply.
        ListingReplyDone = true;
        JudgeEmptyListing(WaitedDataPassive);
        return;
    }
    // proftpd refuses the listing of a missing name with "450" where others answer "550".
    if (code == 450 && LastCommand.startsWith("LIST"))
        code = 550;
    if (IsReply(text, 226) || IsReply(text, 250)) {
        // Data is still expected, and its end does the rest. It finds ListingReplyDone set and
        // knows that no more control reply will follow to drive the dialogue.
        if (IsListing()) {
            ListingReplyDone = true;
        } else if (Engine->ExplorerJob()) {
            // The folder is taken and cleared, which shows that its listing has had its final
            // reply. The state is tested because the parse may have marked it as failed already;
            // that result must stand.
            TFileFolder* folder = std::exchange(ListedFolder, nullptr);
            if (folder && folder->State == flBeingListed)
                folder->State = flListed;
            if (std::exchange(RestartListingPending, false))
                RestartListing();
        } else if (Engine->KnownSize() != 0) {
            if (Engine->IsSizeProbe())
                Engine->Pause();
            else
                Fake("CWD", 250);
        } else {
            SendCommand("SIZE " + UrlFileName(FullPath()));
        }
        return;
    }
    // These codes mean that the server does not understand the command with its options, so the
    // same name is listed without "-la".
    if ((code == 500 || code == 501 || code == 502) && LastCommand.contains("LIST -la")) {
        StartListing("LIST " + UrlFileName(FullPath()));
        return;
    }
    if (code == 550 && LastCommand.trimmed() != "LIST -la") {
        if (Engine->ExplorerJob() || SizeAnswered || (!IsListing() && !IsMadeUp(text))) {
            Engine->ReportFileNotFound(false, URL.URL, IsMadeUp(text) ? QString() : text);
            return;
        }
        // Servers that take "-la" for part of the name refuse the listing: the size comes from "SIZE", and
        // the probe is over (else the next data connection would ask for the listing again).
        ListingCut = false;
        Step = TFTPStep::Control;
        Engine->Shared().ListingDone = true;
        SendCommand("SIZE " + UrlFileName(FullPath()));
        return;
    }
    // Just the bare "LIST -la" gets here, and it is repeated without options. Should "LIST" be
    // refused with 550 too, the branch above takes it, so there is no loop.
    if (code == 550) {
        StartListing("LIST");
        return;
    }
    if (NotMultilineStart(125, text) && NotMultilineStart(226, text))
        Drop();
}

// Follows one RETR: the opening reply starts the receiving state, the final reply is matched with
// the end of the data, and a refusal tries other spellings of the path before the file is reported
// as not found.
void TDownloadFTPSection::ReplyRetr(const QString& text)
{
    const int code = ReplyCode(text);
    if (IsReply(text, 150) || IsReply(text, 125)) {
        // The size in this reply describes the whole file if the transfer begins at its start. 100
        // is accepted too: after a refused "REST 100" that number is still noted, although the
        // server begins at 0.
        if (Slot == 0 && (RestOffset == 0 || RestOffset == 100)) {
            Engine->CheckRemoteFile(0, text, UrlFileName(FullPath()), true);
            if (Engine->IsSizeProbe()) {
                Engine->Pause();
                return;
            }
        }
        Engine->SetCurrentSection(Slot);
        Engine->SetSubState(ssReceiving, SectionIndex);
        return;
    }
    if (text.contains("226 ") || text.contains("250 ")) {
        FinalReplyDone = true;
        // The data had already ended and waited for this reply, so the transfer can be judged now.
        // Otherwise FinalReplyDone lets OnDataDisconnect judge it at once.
        if (std::exchange(DataEndWaitTicks, 0) > 0)
            JudgeTransferEnd(false);
        TProgrammOptions* options = Engine->Settings();
        // The first completed transfer stores in the options whether passive mode had to be
        // learned. The flag makes this happen once, so a later choice by the user is not
        // overwritten.
        if (!options->HadAutoSetPasvMode) {
            if (!options->UseFTPPASVMode && Engine->Shared().PassiveLearned)
                options->UseFTPPASVMode = true;
            options->HadAutoSetPasvMode = true;
            options->SaveOptions();
        }
        return;
    }
    // The worker closed the data connection itself once its section was full: the server's report of the
    // aborted rest ("426", "451") ends nothing but that rest.
    if (EndReported)
        return;
    const bool dataEndWaited = std::exchange(DataEndWaitTicks, 0) > 0;
    FinalReplyDone = true;
    if (code == 550 || code == 501) {
        const QString path = FullPath();
        // A refusal for want of permission is the file's answer under any spelling of its path.
        const bool denied = text.contains(QLatin1String("ermission denied"), Qt::CaseInsensitive);
        // The next spelling is a new RETR that will have its own final reply.
        FinalReplyDone = false;
        // The spellings are tried in turn: "a.zip", then "/pub/a.zip", then "pub/a.zip". Each test
        // compares LastCommand, so none comes twice. The last one needs a second slash, because
        // without a folder it would be the bare name again.
        if (!denied && LastCommand == "RETR " + UrlFileName(path) && LastCommand != "RETR " + path) {
            SendCommand("RETR " + path);
        } else if (!denied && LastCommand == "RETR " + path && path.startsWith('/') &&
                   path.indexOf('/', 1) > 0) {
            SendCommand("RETR " + path.mid(1));
        } else {
            StopTransfer();
            Engine->ReportFileNotFound(false, URL.URL, text);
        }
        return;
    }
    // Any other refusal after the data connection ended: what came is no whole file.
    if (dataEndWaited) {
        JudgeTransferEnd(true);
        return;
    }
    if (NotMultilineStart(150, text) && NotMultilineStart(125, text) && NotMultilineStart(226, text)) {
        StopTransfer();
        Drop();
    }
}

// ---- data connection ----

QHostAddress TDownloadFTPSection::ControlPeer() const
{
    return ControlSocket ? ControlSocket->peerAddress() : QHostAddress();
}

void TDownloadFTPSection::SendPasvOrPort()
{
    if (Passive) {
        SendCommand("PASV");
        return;
    }
    // The listener must be open before PORT is sent, because the server may connect as soon as it
    // has the port and the transfer command.
    const int port = OpenListener();
    if (port <= 0)
        return; // no port could be taken; the engine's hang watch restarts the section
    bool ok = false;
    // PORT has room for the four bytes of an IPv4 address and no more. On another kind of
    // connection the worker switches to passive mode for the next login and tells the others.
    const quint32 local = ControlSocket->localAddress().toIPv4Address(&ok);
    if (!ok) {
        Log(lkError, "Active mode needs an IPv4 control connection" + Tag());
        Passive = true;
        Engine->LearnPassive();
        Drop();
        return;
    }
    // The port is split into two bytes: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
    const QString argument = QString("%1,%2,%3,%4,%5,%6")
                                 .arg(local >> 24)
                                 .arg((local >> 16) & 255)
                                 .arg((local >> 8) & 255)
                                 .arg(local & 255)
                                 .arg(port / 256)
                                 .arg(port % 256);
    SendCommand("PORT " + argument);
}

int TDownloadFTPSection::NextListenPort()
{
    int port = 0;
    // Gives ports from 1500 to 65534. The port used last is skipped, as the system may not have
    // released it yet.
    do
        port = int(QRandomGenerator::global()->bounded(64035)) + 1500;
    while (port == LastListenPort);
    LastListenPort = port;
    return port;
}

// Prepares the listener for active mode and returns its port, or -1 when all four attempts failed;
// Data is then empty. A listener left from before is dropped first.
int TDownloadFTPSection::OpenListener()
{
    DataEndHandled = false;
    DropDataConnection();
    // The control connection's TLS configuration is passed on, so that the data connection can
    // resume its session.
    Data = std::make_unique<TFTPDataConnection>(
        Engine->Shared().DataTLS, URL.Host,
        ControlTls ? static_cast<QSslSocket*>(ControlSocket)->sslConfiguration() : QSslConfiguration());
    Data->Limiter = SpeedLimiter();
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Three random ports, then one the system knows to be free: a worker that cannot listen would wait
        // for the hang watch, minutes with the usual setting.
        const quint16 port = attempt < 3 ? quint16(NextListenPort()) : 0;
        // Only the control connection's own peer is accepted, on the control connection's own address.
        if (Data->Listen(ControlSocket->localAddress(), port, ControlPeer())) {
            TFTPDataConnection* data = Data.get();
            connect(data, &TFTPDataConnection::Connected, this, [this, data] {
                // No proxy handshake comes first on an accepted connection, so its bytes are data
                // from the start.
                DataHold = false;
                Log(lkInfo, "Data client connected to port " + QString::number(data->ListenPort()) + Tag());
            });
            connect(data, &TFTPDataConnection::Ready, this, &TDownloadFTPSection::OnDataReady);
            connect(data, &TFTPDataConnection::Refused, this, [this](const QString& address) {
                Log(lkError, "Data connection from " + address + " refused" + Tag());
            });
            connect(data, &TFTPDataConnection::DataArrived, this, [this] { OnDataRead(true); });
            connect(data, &TFTPDataConnection::Disconnected, this, &TDownloadFTPSection::OnDataDisconnect);
            connect(data, &TFTPDataConnection::Failed, this, [this](int code, const QString&) {
                TBusyScope busy(this);
                DrainData(true);
                DisconnectAndTryMirror(false);
                Engine->ClearFirstDataPending();
                Log(lkInfo, "Data Client Socket error " + QString::number(code) + Tag());
            });
            data->OnSslErrors = [this](QSslSocket* socket, const QList<QSslError>& errors) {
                return AcceptCertificate(socket, errors);
            };
            return data->ListenPort();
        }
        Log(lkInfo, "Cannot listen on port " + QString::number(port) + ": " + Data->ListenError() + Tag());
    }
    Log(lkError, "No port to listen on for the data connection: " + Data->ListenError() + Tag());
    Data.reset();
    return -1;
}

// Dials the server's data port in passive mode, directly or through the proxy. The real target is
// kept in DataHost and DataPort, because the proxy must be told it once the connection to the
// proxy stands.
void TDownloadFTPSection::CreateDataSocket(const QString& host, int port)
{
    DataEndHandled = false;
    DropDataConnection();
    Data = std::make_unique<TFTPDataConnection>(
        Engine->Shared().DataTLS, URL.Host,
        ControlTls ? static_cast<QSslSocket*>(ControlSocket)->sslConfiguration() : QSslConfiguration());
    Data->Limiter = SpeedLimiter();
    TFTPDataConnection* data = Data.get();
    connect(data, &TFTPDataConnection::Connected, this, &TDownloadFTPSection::OnDataConnect);
    connect(data, &TFTPDataConnection::Ready, this, &TDownloadFTPSection::OnDataReady);
    connect(data, &TFTPDataConnection::DataArrived, this, [this] { OnDataRead(true); });
    connect(data, &TFTPDataConnection::Disconnected, this, &TDownloadFTPSection::OnDataDisconnect);
    connect(data, &TFTPDataConnection::Failed, this, &TDownloadFTPSection::OnDataError);
    data->OnSslErrors = [this](QSslSocket* socket, const QList<QSslError>& errors) {
        return AcceptCertificate(socket, errors);
    };
    DataHost = host;
    DataPort = port;
    QString target = host;
    int targetPort = port;
    if (UseProxy) {
        target = Proxy->Host;
        // An FTP proxy opens the data port on its own machine, so the port from the reply is used
        // with the proxy's host. The other kinds are reached at their usual port and asked to go
        // on from there.
        targetPort = Proxy->ProxyType == ptFTP ? port : Proxy->Port;
        if (Proxy->ProxyType == ptSocks4 || Proxy->ProxyType == ptSocks5) {
            if (!DataSocks)
                DataSocks = std::make_unique<TSOCKSEngine>();
            DataSocks->Reset(Proxy->ProxyType);
        }
    }
    DataConnectSent = false;
    // While this is set, arriving bytes are the proxy's answer and not file data;
    // ReadDataHandshake clears it when the tunnel stands.
    DataHold = UseProxy && Proxy->ProxyType != ptFTP;
    Log(lkSent, "Data socket connecting to " + target + ":" + QString::number(targetPort) + ". " + Tag());
    // Behind a tunnel the TLS handshake follows the proxy's answer.
    data->ConnectTo(target, quint16(targetPort), !DataHold);
}

void TDownloadFTPSection::ReplyPasv(const QString& text)
{
    // The probe is over. The next 350 in ReplyRest must be read as the confirmation of a real
    // offset.
    if (Step == TFTPStep::ResumeProbe)
        Step = TFTPStep::Control;
    if (IsReply(text, 227)) {
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.indexOf(')', open + 1);
        const QStringList numbers = text.mid(open + 1, close - open - 1).trimmed().split(',');
        // The six values are usable after this check alone: four for the address, two for the
        // port. Ending in 195,80 the reply means port 195 * 256 + 80 = 50000. Every number must
        // lie between 0 and 255.
        bool valid = open >= 0 && close > open && numbers.size() == 6;
        QList<int> values;
        for (const QString& number : numbers) {
            bool ok = false;
            const int value = number.trimmed().toInt(&ok);
            valid = valid && ok && value >= 0 && value <= 255;
            values << value;
        }
        if (!valid) {
            Log(lkError, "Bad PASV reply" + Tag());
            Drop();
            return;
        }
        const QString given =
            QString("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
        // The data connection goes to the server we talk to, whatever address the reply names: a server must
        // not be able to aim the program at another machine.
        QString host = UseProxy ? URL.Host : ControlPeer().toString();
        if (!UseProxy && !QHostAddress(given).isEqual(ControlPeer(), QHostAddress::TolerantConversion))
            Log(lkInfo, "PASV reply names " + given + "; using the control connection's peer" + Tag());
        // A server starts TLS on the data connection after it has the transfer command. Waiting
        // for the encrypted connection before sending it would leave both sides waiting. The call
        // comes before CreateDataSocket, which sets DataHold anew for a proxy.
        if (Engine->Shared().DataTLS)
            SendTransferCommand();
        CreateDataSocket(host, values[4] * 256 + values[5]);
        return;
    }
    if (!NotMultilineStart(227, text))
        return;
    // Passive mode may be what the server refuses. If nothing has arrived lately, what was learned
    // is forgotten, and the next login follows the settings again.
    if (!Engine->HasRecentData())
        Engine->Shared().PassiveLearned = false;
    Drop();
}

void TDownloadFTPSection::ReplyPort(const QString& text)
{
    if (Step == TFTPStep::ResumeProbe)
        Step = TFTPStep::Control;
    if (IsReply(text, 200)) {
        RequestTransfer();
        return;
    }
    if (!NotMultilineStart(200, text))
        return;
    // PORT was refused, so this worker and later connections use passive mode.
    Passive = true;
    Engine->LearnPassive();
    Drop();
}

void TDownloadFTPSection::SendTransferCommand()
{
    DataHold = false;
    RequestTransfer();
}

void TDownloadFTPSection::RequestTransfer()
{
    // The first worker lists before anything else; when the listing is done, or in another slot,
    // the file is requested. With resuming, "REST 5000" goes out first and ReplyRest sends RETR
    // after the 350; without it RETR is sent at once.
    if (Slot != 0 || Engine->Shared().ListingDone) {
        if (RestSupported) {
            Engine->ParseRangeReply(SectionIndex, "REST");
            SendCommand("REST " + QString::number(Engine->Section(SectionIndex).Current));
        } else {
            StartRetr();
        }
        return;
    }
    StartListing(Engine->ExplorerJob() ? QStringLiteral("LIST -la") : "LIST -la " + UrlFileName(FullPath()));
}

// Begins the proxy's handshake on the data connection. It is entered again when a SOCKS host
// lookup has finished, and the handshake step, still 0 then, makes it build the request once more.
void TDownloadFTPSection::OnDataConnect()
{
    TBusyScope busy(this);
    if (!UseProxy || Proxy->ProxyType == ptFTP)
        return; // Ready follows
    QTcpSocket* socket = Data->Socket();
    if (Proxy->ProxyType == ptHTTPConnect && !DataConnectSent) {
        Log(lkInfo, "Data socket connected" + Tag());
        // Also means that the proxy's answer is awaited; ReadDataHandshake clears it when the
        // answer has come.
        DataConnectSent = true;
        SendConnectRequest(socket, DataHost, QString::number(DataPort), false);
        DataHold = true;
        return;
    }
    if (DataSocks && DataSocks->HandshakeStep == 0) {
        DataHold = true;
        BeginSocks(
            *DataSocks, socket, DataHost, DataPort, [this] { CloseDataConnection(); },
            [this] { OnDataConnect(); });
    }
}

// The proxy's handshake on the data connection is over (or there was none): TLS, then the data.
void TDownloadFTPSection::ReadDataHandshake()
{
    QTcpSocket* socket = Data->Socket();
    if (DataConnectSent) {
        const QByteArray answer = socket->readAll();
        Log(lkReceived, QString::fromUtf8(answer).trimmed() + Tag());
        DataConnectSent = false;
        if (!answer.contains("200 "))
            return; // stays idle; the engine's hang watch restarts the section
    } else if (DataSocks && DataSocks->HandshakeStep > 0 && DataSocks->HandshakeStep < 4) {
        if (StepSocks(*DataSocks, socket, [this] { CloseDataConnection(); }) != 1)
            return;
    } else {
        return;
    }
    // The hold is lifted before the next stage, so that the data is not mistaken for the proxy's
    // answer. With TLS the ready signal follows its handshake; without it nothing more would be
    // signalled, hence the direct call.
    DataHold = false;
    if (Data->IsTls())
        Data->StartTls();
    else
        OnDataReady();
}

void TDownloadFTPSection::OnDataReady()
{
    TBusyScope busy(this);
    if (!Data)
        return;
    if (Data->IsPassive()) {
        Log(lkInfo, "Data socket connected to " +
                        (UseProxy ? DataHost + ":" + QString::number(DataPort) : Data->PeerText()) + Tag());
        // On an unprotected connection the command waits until the connection stands; under TLS it
        // had to go first.
        if (Engine->Shared().DataTLS)
            DataHold = false; // the command went out with the 227 reply
        else
            SendTransferCommand();
    }
    // Bytes may have arrived before this point without being read, and no new signal would
    // announce them. Data is tested again because the command just sent can have dropped the
    // connection.
    if (Data && Data->Socket() && Data->Socket()->bytesAvailable() > 0)
        OnDataRead(true);
}

// Passes arriving bytes to the listing or the file. The gates come in order: proxy handshake, TLS,
// part file, speed limit. With fromSocket false, from DrainData or the limiter, the last two are
// skipped, as the bytes must be taken now.
void TDownloadFTPSection::OnDataRead(bool fromSocket)
{
    TBusyScope busy(this);
    if (!Data || !Data->Socket())
        return;
    QTcpSocket* socket = Data->Socket();
    if (DataHold) {
        if (Data->IsPassive() && fromSocket)
            ReadDataHandshake();
        return;
    }
    if (auto* ssl = qobject_cast<QSslSocket*>(socket); ssl && !ssl->isEncrypted())
        return; // handshake bytes; the decrypted data follows
    if (fromSocket && !IsListing() && IsTransferring() && HoldForPartFile())
        return; // the data stays in the socket until WakeFromFileHold
    if (fromSocket && !IsListing() && IsTransferring() && ThrottleRead()) {
        Held = true; // the data stays in the socket until ResumeRead
        return;
    }
    Engine->ClearFirstDataPending();
    Held = false;
    if (IsListing()) {
        TakeListing(QString::fromUtf8(socket->readAll()));
        return;
    }
    if (IsTransferring()) {
        TakeFileData(socket->readAll());
        return;
    }
    // While draining, unwanted bytes are thrown away so that DrainData's loop moves on. From a
    // normal read they stay in the socket, as the step may not have been set yet.
    if (!fromSocket)
        socket->readAll();
}

void TDownloadFTPSection::TakeFileData(QByteArray data)
{
    if (data.isEmpty())
        return;
    DataSeen = true;
    if (Engine->ReceiveSectionData(SectionIndex, data, UseProxy ? 1 : 0, LateWrite)) {
        // The section is full: the rest of the file belongs to other workers.
        CloseDataConnection();
    }
}

void TDownloadFTPSection::TakeListing(const QString& text)
{
    ListingCut = false;
    // Set with the first part already: a listing has been obtained, so other logins need not ask
    // for one.
    Engine->Shared().ListingDone = true;
    Log(lkReceived, text.left(4096) + Tag());
    // The sum is tested before the part is added, so the collected text cannot grow beyond the
    // limit.
    if (ListingText.size() + text.size() > MaxListingBytes) {
        Step = TFTPStep::Control;
        Log(lkError, "Listing too long" + Tag());
        Drop();
        return;
    }
    // Parts of a listing are collected while they come; the whole is judged at the connection's end.
    ListingText += text;
    Step = TFTPStep::Listing;
}

void TDownloadFTPSection::CloseDataConnection()
{
    if (!Data)
        return;
    const bool passive = Data->IsPassive();
    // Closing may raise the disconnect event by itself. A second call of OnDataDisconnect does no
    // harm, because DataEndHandled lets one through for each connection.
    Data->Close();
    // The listener's accepted connection reports no end of its own after a close by this side.
    if (Data && !passive)
        OnDataDisconnect();
}

// Picks the file's own line out of a listing with several entries, or returns an empty string. The
// blank before the name matters: for "a.zip" a line ending in " a.zip" fits, one ending in
// "my-a.zip" does not. Trimming also removes the CR.
QString TDownloadFTPSection::FindListingLine(const QString& text, const QString& name) const
{
    if (!LastCommand.startsWith("LIST -la " + name) || name.isEmpty() || !text.contains(name))
        return {};
    const QStringList lines = text.split('\n');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.endsWith(" " + name))
            return trimmed;
    }
    return {};
}

// Judges the end of the data according to the step: a transfer is complete, short or waiting for
// its reply; a listing is parsed; otherwise the end was unexpected. What remains in the socket is
// read first, and a connection whose end was handled is passed over.
void TDownloadFTPSection::OnDataDisconnect()
{
    TBusyScope busy(this);
    if (DataEndHandled || !Data)
        return;
    DataEndHandled = true;
    // Both are read before draining, which can drop the connection object.
    const bool passive = Data->IsPassive();
    const quint16 listenPort = Data->ListenPort();
    DrainData(true);
    if (passive)
        Log(lkInfo, "Data socket disconnected from " + DataHost + ":" + QString::number(DataPort) + Tag());
    else
        Log(lkInfo, "Data client disconnected from port " + QString::number(listenPort) + Tag());
    // The connection is in the middle of its own event, so its release is queued rather than done
    // here.
    Engine->QueueDataSocketFree(Slot);
    if (Terminating) {
        Terminate();
        return;
    }
    if (IsTransferring()) {
        const TSectionEntry& section = Engine->Section(SectionIndex);
        // Short of a full section only the final reply tells a whole file from a refusal.
        if (!FinalReplyDone && !(section.End != UnknownEnd && section.Current == section.End)) {
            DataEndWaitTicks = 1;
            return;
        }
        JudgeTransferEnd(false);
        return;
    }
    if (IsListing()) {
        ListingCut = false;
        Step = TFTPStep::Control;
        Engine->Shared().ListingDone = true;
        if (Engine->ExplorerJob()) {
            const QString text = std::exchange(ListingText, QString());
            EndMark = 0;
            // The listing's callback may hand over the next entry at once: it runs now when the final
            // "LIST" reply came first, else after that reply. The entry is marked listed only after the
            // parse, which marks an entry that turned out to be a folder it cannot enter as failed: the
            // order of the data's end and the final reply must not decide that.
            TFileFolder* folder = ListingReplyDone ? std::exchange(ListedFolder, nullptr) : ListedFolder;
            const bool done = ListingReplyDone || text.isEmpty();
            Engine->ParseListingIntoFolder(text);
            // The parse may have set another state, such as failed; the entry is marked as listed
            // just if it is still being listed.
            if (done && folder && folder->State == flBeingListed)
                folder->State = flListed;
            return;
        }
        if (!ListingText.isEmpty()) {
            const QString text = ListingText;
            ListingText.clear();
            EndMark = 0;
            QString listing = text;
            // The count decides: more than one entry means a folder, unless one line bears the
            // file's own name; one means the file itself, whose line is then checked for size and
            // date.
            int count = Engine->ProcessFolderListing(*this, listing, true);
            const QString own = count > 1 ? FindListingLine(text, UrlFileName(FullPath())) : QString();
            if (!own.isEmpty()) {
                listing = own;
                count = 1;
            }
            if (count > 1) {
                // A folder: the next tick offers its files; the final "LIST" reply changes nothing then.
                ListingText = text;
                ListingPending = true;
                Step = TFTPStep::Listing;
                return;
            }
            bool known = Engine->KnownSize() > 0;
            if (count == 1 && !EndReported)
                known = Engine->CheckRemoteFile(Slot, listing, UrlFileName(FullPath()), false);
            if (count == 0 && UrlFileName(FullPath()).isEmpty())
                return;
            // Checking the file can have restarted or ended the download. The step and the verb
            // then no longer belong to this listing, so nothing may be sent.
            if (Engine->IsRestarting() || Terminating)
                return;
            // With the final reply already in, nothing else would continue the dialogue, so it is
            // done here. If the reply is still to come, ReplyList does it.
            if (ListingReplyDone) {
                if (!known)
                    SendCommand("SIZE " + UrlFileName(FullPath()));
                else if (Engine->IsSizeProbe())
                    Engine->Pause();
                else
                    Fake("CWD", 250);
            } else if (text.contains("o such file")) {
                Fake("LIST", 550);
            }
            return;
        }
        // An empty listing: its final reply says whether the name is missing (then the file's error
        // follows from that reply) or the path may name a file after all.
        if (!FinalReplyDone) {
            Step = TFTPStep::Listing;
            DataEndWaitTicks = 1;
            WaitedDataPassive = passive;
            return;
        }
        JudgeEmptyListing(passive);
        return;
    }
    if (EndMark == CommandOutstanding) {
        // Active mode that has not brought a size so far may be blocked on the way, so the next
        // attempt uses passive mode. In the other cases the failure is counted against the worker.
        if (passive || Engine->KnownSize() > 0) {
            Engine->NoteWorkerError(Slot);
        } else {
            Passive = true;
            Engine->LearnPassive();
        }
        ScheduleReconnect(true, false);
    }
}

// Decides whether the section is whole. With End 1000 and Current 700 it is short, so it is
// rewound and fetched on after a new login. With an unknown end, the end of the data is taken as
// the end of the file, unless the server refused.
void TDownloadFTPSection::JudgeTransferEnd(bool refused)
{
    TSectionEntry& section = Engine->Section(SectionIndex);
    if (!refused && (section.End == UnknownEnd || section.Current == section.End)) {
        Log(lkInfo, "Section complete" + Tag());
        section.End = section.Current;
        StopTransfer();
        EndMark = 0;
        Engine->CheckComplete(SectionIndex);
        // CheckComplete may have ended this worker already; the request for deletion is made once.
        if (!EndReported) {
            EndReported = true;
            Engine->MarkSectionForDelete(Slot);
        }
        return;
    }
    Log(lkInfo, "Section uncomplete" + Tag());
    StopTransfer();
    Engine->RewindSection(SectionIndex);
    ScheduleReconnect(true, false);
}

void TDownloadFTPSection::JudgeEmptyListing(bool passive)
{
    Step = TFTPStep::Control;
    // The server entered the path as a folder, yet lists nothing. The slash that was added is
    // taken off again and the path counts as a file, so the next login skips CWD and asks for it
    // by its full path.
    if (PathIsFolder && !Engine->Shared().PathIsFile && UrlFileName(FullPath()).isEmpty()) {
        Engine->Shared().PathIsFile = true;
        URL.Path.chop(1);
        PathIsFolder = false;
    }
    // QUIT also clears EndMark, so the end that follows does not count as an unexpected one.
    SendCommand("QUIT");
    if (!passive) {
        Passive = true;
        Engine->LearnPassive();
    }
    ScheduleReconnect(true, false);
}

void TDownloadFTPSection::OnDataError(int code, const QString& message)
{
    TBusyScope busy(this);
    const QString where = DataHost + ":" + QString::number(DataPort);
    // The bytes that arrived before the error are saved first; closing would lose them.
    DrainData(true);
    DisconnectAndTryMirror(false);
    Engine->ClearFirstDataPending();
    Log(lkError, "Data socket error " + QString::number(code) + ". " + where + " " + message + Tag());
    if (!Engine->HasRecentData())
        Engine->Shared().PassiveLearned = false;
    ScheduleReconnect(true, true);
}

// Empties the data socket before it is closed: with process the bytes still go to the file or the
// listing, without it they are discarded. The hold set at the end makes later reads do nothing
// until a new data connection is prepared.
void TDownloadFTPSection::DrainData(bool process)
{
    if (!Data || !Data->Socket()) {
        DataHold = true;
        return;
    }
    const TSectionEntry& section = Engine->Section(SectionIndex);
    if (section.Current < section.End || IsListing()) {
        if (Held) {
            // The worker is waiting for its turn at the speed limiter. It leaves the queue, since
            // its bytes are taken now.
            LeaveLimiter();
            Held = false;
        }
        LateWrite = true;
        // At most ten rounds, so the loop ends even if reading makes no progress. The connection
        // is tested in each round because handling the data can close or drop it.
        for (int i = 0; i < 10 && Data && Data->Socket() && Data->Socket()->bytesAvailable() > 0; ++i) {
            if (process && !DataHold)
                OnDataRead(false);
            else
                Data->Socket()->readAll();
        }
    }
    DataHold = true;
}

void TDownloadFTPSection::WakeFromFileHold()
{
    TBusyScope busy(this);
    if (!FileHeld)
        return;
    FileHeld = false;
    // Passed on as a normal read, so the speed limit still applies to the data that was held back.
    OnDataRead(true);
}

void TDownloadFTPSection::ResumeRead()
{
    // The limiter clears Held before it resumes a worker it took from its queue.
    Held = false;
    // The limiter has granted this read, so it is not sent through the limiter again.
    OnDataRead(false);
}

void TDownloadFTPSection::FreeDataSockets()
{
    // Queued frees arrive later: a data connection that was opened meanwhile stays.
    if (Data && Data->IsClosed())
        DropDataConnection();
}

void TDownloadFTPSection::DropDataConnection()
{
    if (!Data)
        return;
    // The signals are cut before the close, so that dropping a connection is not taken for the end
    // of its data.
    Data->disconnect(this);
    Data->Close();
    if (QTcpSocket* socket = Data->TakeSocket())
        Engine->ParkSocket(socket);
    // The listener and the connection object go on the next pass of the event loop, never inside an event
    // of their own.
    Data.release()->deleteLater();
}

// ---- closing, reconnecting, ending ----

bool TDownloadFTPSection::CloseConnections(bool freeNow)
{
    TBusyScope busy(this);
    bool wasOpen = false;
    DrainData(false);
    LastVerb.clear();
    if (Data) {
        wasOpen = Data->IsListening() || Data->IsConnected();
        const bool passive = Data->IsPassive();
        Data->Close(); // its disconnect event may already end the data connection
        if (Data && !passive)
            OnDataDisconnect();
        if (Data && freeNow)
            DropDataConnection();
        else if (Data)
            Engine->QueueDataSocketFree(Slot);
    }
    if (ControlSocket && ControlSocket->state() != QAbstractSocket::UnconnectedState && !ControlClosing) {
        if (!IsTransferring())
            EndMark = CommandOutstanding;
        // Set before the abort, which raises the disconnect event inside this call: a nested
        // Terminate then sees that closing has begun and does not start it again.
        ControlClosing = true;
        Log(lkInfo, "Closing socket" + Tag());
        ControlSocket->abort();
        wasOpen = true;
    }
    return wasOpen;
}

void TDownloadFTPSection::DisconnectAndTryMirror(bool freeNow)
{
    CloseConnections(freeNow);
    // The control socket's disconnect event that follows schedules the reconnect.
    Engine->RestartWithNextMirror();
}

// Arranges a new login after the pause. closeControl also closes the control connection; force
// does so by an abort, while a normal disconnect still sends what is waiting, such as a QUIT.
void TDownloadFTPSection::ScheduleReconnect(bool closeControl, bool force)
{
    // A worker that asked for its deletion has nothing left to fetch: a new login would count an error and
    // fetch its finished section again.
    if (EndReported)
        return;
    if (!Engine->MayKeepWorkers()) {
        Terminate();
        return;
    }
    // A single break often raises several events. While the countdown runs they are ignored, so it
    // counts as one error and the pause is not extended.
    if (ReconnectCountdown > 0)
        return;
    const int pause = Engine->Settings()->AttemptPause;
    // Zero means that no reconnect is planned, so even without a pause the counter starts at 1.
    // With a pause of 5 it starts at 6, and the sixth tick reconnects.
    ReconnectCountdown = pause + 1;
    if (closeControl && ControlSocket && ControlSocket->state() != QAbstractSocket::UnconnectedState) {
        ControlClosing = true;
        if (force)
            ControlSocket->abort();
        else
            ControlSocket->disconnectFromHost();
    }
    TExplorerJob* job = Engine->ExplorerJob();
    // The folder has already been listed or has failed, so a new login would have nothing to fetch
    // and the job is paused.
    if (job && job->Folder && job->Folder->State != flBeingListed) {
        Engine->Pause();
        return;
    }
    Engine->CountError();
    if (!Engine->IsSizeProbe())
        Log(lkInfo, "Try start again after pause " + QString::number(pause) + " seconds" + Tag());
}

bool TDownloadFTPSection::IsControlActive() const
{
    return ControlSocket && ControlSocket->state() != QAbstractSocket::UnconnectedState;
}

// Ends the worker for good. Closing raises events that call this method again, so ControlClosing
// keeps the control socket from being closed twice and EndReported keeps the deletion request a
// single one.
void TDownloadFTPSection::Terminate()
{
    Terminating = true;
    if (IsControlActive() && !ControlClosing) {
        CloseConnections(true);
    }
    if (!EndReported) {
        EndReported = true;
        Engine->MarkSectionForDelete(Slot);
    }
}

// Does the work that was put off from the sockets' events and counts down the waits. The engine
// has to call it regularly, otherwise a folder listing, a lacking final reply and a reconnect
// would all stay pending.
void TDownloadFTPSection::Tick()
{
    TBusyScope busy(this);
    if (ListingPending) {
        // Cleared first, since the question about the folder can let other events run, and the
        // same listing must not be offered twice.
        ListingPending = false;
        const int count = Engine->ProcessFolderListing(*this, ListingText, false);
        ListingText.clear();
        if (count > 1)
            Engine->Pause();
    }
    // A server that never sends the final reply: the data end is judged as it stands.
    if (DataEndWaitTicks > 0 && ++DataEndWaitTicks > DataEndWaitLimit) {
        DataEndWaitTicks = 0;
        FinalReplyDone = true;
        if (IsTransferring())
            JudgeTransferEnd(false);
        else if (IsListing())
            JudgeEmptyListing(WaitedDataPassive);
    }
    if (FileNotFoundPending) {
        FileNotFoundPending = false;
        Engine->ReportFileNotFound(true, URL.URL, QString());
    }
    if (ReconnectCountdown > 0 && !Terminating) {
        if (--ReconnectCountdown == 0)
            Reconnect();
    }
}

// Lists the job's next folder over the same login. If the last listing still lacks its final
// reply, the start is put off until ReplyList gets it; otherwise that reply would be taken for the
// new listing's.
void TDownloadFTPSection::RestartListing()
{
    if (ListedFolder) {
        RestartListingPending = true;
        return;
    }
    ListingText.clear();
    ListingCut = false;
    Step = TFTPStep::Control;
    // A made-up answer to TYPE re-enters the dialogue just after the login, where an explorer job
    // goes on with CWD.
    LastVerb = "TYPE";
    ProcessReply("200 " + InternalReply);
}

// "/pub/a.zip" gives "a.zip" and "/pub/" gives an empty name, which callers take as the sign of a
// folder. Without a slash the search gives -1 and the whole text is the name.
QString TDownloadFTPSection::UrlFileName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// "/pub/a.zip" gives "/pub"; "/a.zip" and a bare "a.zip" both give "/", so the result is never
// empty.
QString TDownloadFTPSection::UrlFolder(const QString& path)
{
    const QString folder = path.left(qMax<qsizetype>(0, path.lastIndexOf('/')));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

QString TDownloadFTPSection::BuildProxyUserName(const QString& greeting, const QString& user,
                                                const QString& host, int port)
{
    // The proxy's greeting may name the form of login it expects. For port 2121 that gives
    // "user@host:2121" or "user@host 2121". Without such a hint the port is left out when it is 21
    // and otherwise follows a colon.
    const QString lower = greeting.toLower();
    const QString portText = QString::number(port);
    if (lower.contains("user@host:port"))
        return user + "@" + host + ":" + portText;
    if (lower.contains("user@host port"))
        return user + "@" + host + " " + portText;
    return user + "@" + host +
           (port != 21 ? (lower.contains("user@host[ port]") ? " " : ":") + portText : "");
}

// ---- certificates ----

bool TDownloadFTPSection::AcceptCertificate(QSslSocket* socket, const QList<QSslError>& errors)
{
    // Problem positions: 1 not a valid certificate, 2 revoked, 3 not yet valid, 4 expired, 5 bad signature,
    // 6 unknown authority (a self-signed certificate counts as one of an unknown authority).
    QString flags(6, ' ');
    // Each error puts a '1' at its position in the six characters: an expired certificate from an
    // unknown authority marks the fourth and the sixth. Errors without a case of their own count
    // as position 1.
    for (const QSslError& error : errors) {
        int position = 1;
        switch (error.error()) {
        case QSslError::CertificateRevoked:
            position = 2;
            break;
        case QSslError::CertificateNotYetValid:
            position = 3;
            break;
        case QSslError::CertificateExpired:
            position = 4;
            break;
        case QSslError::CertificateSignatureFailed:
        case QSslError::UnableToDecryptCertificateSignature:
            position = 5;
            break;
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::CertificateUntrusted:
            position = 6;
            break;
        default:
            break;
        }
        flags[position - 1] = '1';
        Log(lkError, "Certificate is invalid: " + error.errorString() + Tag());
    }
    const QSslCertificate certificate = socket->peerCertificate();
    QString details = "Version: " + QString::fromLatin1(certificate.version()) + "\r\n";
    details += "Issuer: " + certificate.issuerInfo(QSslCertificate::Organization).join(", ") + "\r\n";
    const QString common = certificate.issuerInfo(QSslCertificate::CommonName).join(", ");
    if (!common.isEmpty())
        details += " - common name: " + common + "\r\n";
    const QString subject = certificate.subjectInfo(QSslCertificate::CommonName).join(", ");
    if (!subject.isEmpty())
        details += "Subject: " + subject + "\r\n";
    details += "Validity period: " + certificate.effectiveDate().toString(Qt::ISODate) + " - " +
               certificate.expiryDate().toString(Qt::ISODate) + "\r\n";
    Log(lkInfo, details);
    // The engine makes the decision for control and data connections alike. The SHA-256
    // fingerprint identifies exactly this certificate, whatever its texts say.
    return Engine->ConfirmCertificate(flags, details, certificate.digest(QCryptographicHash::Sha256));
}

// Must run before the handshake, because the socket presents the certificate it has at that time.
// Without a usable certificate the connection is still made, just without one.
void TDownloadFTPSection::UseClientCertificate(QSslSocket* socket)
{
    const TClientCertificate loaded = TClientCertificate::Load(
        Engine->CertificateFileName(), Engine->PrivateKeyFileName(), Engine->PrivateKeyPassphrase());
    if (loaded.Result == TClientCertificate::ccLocked)
        Log(lkError, "The private key needs its passphrase" + Tag());
    else if (loaded.Result == TClientCertificate::ccUnreadable)
        Log(lkError, "Certificate not provide" + Tag());
    if (loaded.Result != TClientCertificate::ccLoaded)
        return;
    socket->setLocalCertificate(loaded.Certificate);
    socket->setPrivateKey(loaded.Key);
}

// As over HTTPS: a TLS 1.3 server asks for the certificate after this side's handshake is over and ends
// the connection with a fatal alert; the engine asks for the files and starts the download again.
void TDownloadFTPSection::OnAlertReceived(QSsl::AlertLevel level, QSsl::AlertType type)
{
    // CertWanted lets one request through for each connection; Connect clears it for the next.
    if (level != QSsl::AlertLevel::Fatal || type != QSsl::AlertType::CertificateRequired || CertWanted)
        return;
    CertWanted = true;
    Log(lkInfo, "Certificate needed" + Tag());
    // Not inside the TLS layer's own read: stopping the download there would free the socket under it.
    QMetaObject::invokeMethod(
        this, [this] { Engine->ClientCertificateWanted(); }, Qt::QueuedConnection);
}
