/*
 * Carries one section of a download over one plain or TLS socket: it dials, passes a SOCKS or
 * CONNECT proxy where one is set, sends the request, cuts the reply header from the stream and
 * hands the body on to be stored. Control runs from Connect through OnConnect and
 * ContinueConnected to SendRequest; from then on OnRead routes incoming bytes by the phase flags.
 * The analysis' verdict is kept in StatusCode, which ActOnStatus uses while the connection stands
 * and OnDisconnect consults again when it ends. CloseSocket can run OnDisconnect before it
 * returns, so flags and verdicts have to be set before closing. The worker does not free itself:
 * it ends either in a scheduled restart or in a deletion request to its owner.
 */
#include "engine/http/DownloadHTTPSection.h"

#include "core/ExtFunc.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/sections/ClientCertificate.h"
#include "engine/sections/DownloadFile.h"
#include "engine/sections/SocksEngine.h"
#include "engine/sections/SpeedLimit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

bool IsControl(uchar c)
{
    // The argument has to be unsigned: as a signed char, a UTF-8 byte such as 0xC3 would be
    // negative and pass for a control byte.
    return c < 0x20 || c == 0x7F;
}

// Request-line bytes of a URL part: its own escaping, then every byte outside printable ASCII
// percent-encoded, so that neither a control byte nor raw non-ASCII text reaches the line.
QByteArray RequestTarget(const QString& text)
{
    QByteArray out;
    for (const char byte : EscapeURLForRequest(text).toUtf8()) {
        const uchar c = uchar(byte);
        // Padding to two digits matters for small values: a line feed becomes "%0A", not "%A". A
        // two-byte character such as 0xC3 0xA9 becomes "%C3%A9".
        if (IsControl(c) || c >= 0x80 || c == ' ')
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += byte;
    }
    return out;
}

int DefaultPort(const QString& protocol)
{
    return protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QByteArray Basic(const QString& user, const QString& password)
{
    // User "a" with password "b" gives "a:b" and so "YTpi". Base64 output holds no control bytes,
    // so a line break inside a login cannot split the header line.
    return WireBytes(user + QLatin1Char(':') + password).toBase64();
}

// Problem positions of the certificate question (1-based) for the TLS errors.
struct TCertProblem {
    // OnSslErrors marks character Position - 1 of a six-character string, so values have to stay
    // within 1 to 6.
    int Position;
    const char* Text;
    QList<QSslError::SslError> Errors;
};

// Each listed error belongs to one position only. A TLS error missing from the table sets no flag,
// but OnSslErrors still logs its own text.
const QList<TCertProblem>& CertProblemTable()
{
    static const QList<TCertProblem> problems = {
        {1,
         "Certificate is not a valid X509 certificate",
         {QSslError::InvalidNotBeforeField, QSslError::InvalidNotAfterField, QSslError::InvalidCaCertificate,
          QSslError::InvalidPurpose, QSslError::PathLengthExceeded, QSslError::UnableToDecodeIssuerPublicKey,
          QSslError::NoPeerCertificate, QSslError::UnspecifiedError, QSslError::HostNameMismatch}},
        {2, "Certificate is revoked", {QSslError::CertificateRevoked}},
        {3, "Certificate is not yet valid", {QSslError::CertificateNotYetValid}},
        {4, "Certificate is expired", {QSslError::CertificateExpired}},
        {5,
         "Digital signature is invalid (maybe, certificate is corrupted)",
         {QSslError::CertificateSignatureFailed, QSslError::UnableToDecryptCertificateSignature}},
        {6,
         "Certificate is signed by unknown Certificate Authority",
         {QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
          QSslError::UnableToGetIssuerCertificate, QSslError::UnableToGetLocalIssuerCertificate,
          QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted,
          QSslError::CertificateRejected}},
    };
    return problems;
}

bool HasError(const QList<QSslError>& errors, const QList<QSslError::SslError>& kinds)
{
    for (const QSslError& error : errors)
        if (kinds.contains(error.error()))
            return true;
    return false;
}

} // namespace

// Dropping CR and LF keeps a value on its own header line: "a", CR, LF, "X: b" comes out as "aX:
// b". UTF-8 bytes above 0x7F pass unchanged.
QByteArray HeaderValue(const QString& text)
{
    QByteArray out;
    for (const char byte : text.toUtf8())
        if (!IsControl(uchar(byte)))
            out += byte;
    return out.trimmed();
}

QString StripURLLogin(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype from = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = url.size();
    for (const QChar c : {QChar('/'), QChar('?'), QChar('#')}) {
        const qsizetype at = url.indexOf(c, from);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < from)
        return url;
    return url.left(from) + url.mid(at + 1);
}

TDownloadHTTPSection::TDownloadHTTPSection(TDownloadFile* owner, IHTTPReplyAnalysis* analysis, int slot,
                                           int logId, bool https)
    : TSectionWorker(owner, slot, logId), Analysis(analysis), Https(https)
{
    // The later casts of Socket to QSslSocket rely on Https matching the kind of socket made here.
    CreateSocket(https);
}

TDownloadHTTPSection::~TDownloadHTTPSection()
{
    if (!Socket)
        return;
    // The signals are cut before the abort, which would otherwise call handlers of a worker that
    // is being destroyed.
    Socket->disconnect(this);
    if (Socket->state() != QAbstractSocket::UnconnectedState)
        Socket->abort();
    // The socket was created without a parent, so it has to be handed over or scheduled for
    // deletion here.
    if (Owner)
        Owner->ParkSocket(Socket);
    else
        Socket->deleteLater();
    if (Owner)
        Owner->RemoveLogWorker(LogId);
}

void TDownloadHTTPSection::CreateSocket(bool https)
{
    if (https) {
        auto* ssl = new QSslSocket;
        ssl->setProtocol(QSsl::SecureProtocols);
        // With verification on, certificate problems arrive through sslErrors, and the handshake
        // fails unless OnSslErrors accepts them.
        ssl->setPeerVerifyMode(QSslSocket::VerifyPeer);
        // A TLS worker starts on encrypted, not on connected, so no request is written before the
        // handshake is through.
        connect(ssl, &QSslSocket::encrypted, this, &TDownloadHTTPSection::OnEncrypted);
        connect(ssl, &QSslSocket::sslErrors, this, &TDownloadHTTPSection::OnSslErrors);
        connect(ssl, &QSslSocket::alertReceived, this, &TDownloadHTTPSection::OnAlertReceived);
        Socket = ssl;
    } else {
        Socket = new QTcpSocket;
        connect(Socket, &QTcpSocket::connected, this, &TDownloadHTTPSection::OnConnect);
    }
    BoundReadBuffer(Socket);
    connect(Socket, &QAbstractSocket::stateChanged, this, &TDownloadHTTPSection::OnStateChanged);
    connect(Socket, &QIODevice::readyRead, this, [this] { OnRead(false); });
    connect(Socket, &QAbstractSocket::disconnected, this, &TDownloadHTTPSection::OnDisconnect);
    connect(Socket, &QAbstractSocket::errorOccurred, this, &TDownloadHTTPSection::OnError);
}

void TDownloadHTTPSection::Setup(int slot, const TURL* url, const QString& httpVersion,
                                 const QString& userAgent, const QString& cookies,
                                 const QString& cookieOrigin, const QString& referer, int sectionIndex,
                                 const TProxySettings* proxy)
{
    Slot = slot;
    // The URL and the proxy settings are kept as pointers and read again for each connection and
    // request, so both objects have to outlive the worker's use of them.
    URL = url;
    HTTPVersion = httpVersion;
    UserAgent = userAgent;
    Cookies = cookies;
    CookieOrigin = cookieOrigin;
    Referer = referer;
    SectionIndex = sectionIndex;
    // A TLS worker drops the proxy, so the branches that test UseProxy concern plain connections
    // only.
    Proxy = Https ? nullptr : proxy;
    UseProxy = Proxy && Proxy->Port != 0 && Proxy->Host.size() >= 2;
}

QString TDownloadHTTPSection::Tag() const
{
    // Slots count from 0 and the log from 1: slot 0 is shown as " [1]".
    return QStringLiteral(" [") + QString::number(Slot + 1) + QLatin1Char(']');
}

void TDownloadHTTPSection::Log(TLogKind kind, const QString& text)
{
    AddLogLine(kind, text);
}

// Every type except the two SOCKS ones counts as HTTP, the CONNECT tunnel included; RequestLine
// tells the tunnel apart by TunnelState.
bool TDownloadHTTPSection::ProxyIsHTTP() const
{
    return UseProxy && Proxy->ProxyType != ptSocks4 && Proxy->ProxyType != ptSocks5;
}

bool TDownloadHTTPSection::IsActive() const
{
    // Also true during host lookup, dialling and closing, not just while connected.
    return Socket && Socket->state() != QAbstractSocket::UnconnectedState;
}

void TDownloadHTTPSection::Connect()
{
    TBusyScope busy(this);
    // Only what belongs to a single connection is reset. Handshake, HTTPVersion and StatusCode are
    // left alone, so an NTLM exchange or the fallback to HTTP/1.0 carries over into the new
    // connection.
    HeaderDone = DataPhase = DataSeen = false;
    GraceTicks = 0;
    DisconnectSeen = Closing = false;
    BodyBroken = CertRefused = CertProblems = CertWanted = false;
    DiscardBytes = 0;
    Chunked.Reset();
    ChunkedBody = false;
    if (IsActive()) {
        Log(lkInfo, QStringLiteral("Closing socket") + Tag());
        // Keeps OnError quiet while the old connection is aborted, as DisconnectSeen does for
        // OnDisconnect.
        ClosePending = true;
        DisconnectSeen = true; // this connection ends here; its close is no event of the new one
        Socket->abort();
        DisconnectSeen = false;
    }
    ClosePending = false;
    // Until ContinueConnected clears this, OnRead passes control to ReadHandshake and early bytes
    // are not mistaken for a reply header.
    Handshaking = true;
    QString host = URL->Host;
    quint16 port = quint16(URL->Port);
    if (UseProxy) {
        host = Proxy->Host;
        port = quint16(Proxy->Port);
        // A tunnel lives only as long as its connection, so each new connection has to ask for it
        // again.
        if (Proxy->ProxyType == ptHTTPConnect)
            TunnelState = 1;
        if (Proxy->ProxyType == ptSocks4 || Proxy->ProxyType == ptSocks5) {
            if (!SOCKS)
                SOCKS = std::make_unique<TSOCKSEngine>();
            // A reused SOCKS engine has to begin anew, since OnConnect builds the first request
            // only at handshake step 0.
            SOCKS->Reset(Proxy->ProxyType);
        }
    }
    // The socket knows its peer's port only once connected; the log names the address being dialled.
    ConnectTarget = host + QLatin1Char(':') + QString::number(port);
    Log(lkInfo, QStringLiteral("Start connection to ") + ConnectTarget + Tag());
    Owner->SetGrace(SectionIndex);
    BoundReceiveBuffer(Socket, SpeedLimiter());
    if (Https) {
        auto* ssl = static_cast<QSslSocket*>(Socket);
        // The certificate and key have to be in place before the encrypted connect starts the
        // handshake that may use them.
        LoadClientCertificate();
        ssl->connectToHostEncrypted(host, port);
    } else {
        Socket->connectToHost(host, port);
    }
}

void TDownloadHTTPSection::OnStateChanged(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::ConnectingState)
        return;
    TBusyScope busy(this);
    // A TLS worker gets its grace later, in OnConnect, once the handshake is through.
    if (!Https)
        GraceTicks = 120;
    Owner->SetSubState(ssConnecting, SectionIndex);
    Log(lkSent, QStringLiteral("Connecting to ") + ConnectTarget + Tag());
}

void TDownloadHTTPSection::OnEncrypted()
{
    // A problem accepted in OnSslErrors also ends in encrypted, and must not be logged as a
    // correct certificate.
    if (!CertProblems)
        Log(lkInfo, QStringLiteral("Certificate is correct"));
    OnConnect();
}

void TDownloadHTTPSection::OnConnect()
{
    TBusyScope busy(this);
    GraceTicks = 120;
    // A stop that came in while dialling ends here, before anything is sent.
    if (StopRequested) {
        AskDeleteOnce();
        return;
    }
    // This method is entered when the socket is up, again after a SOCKS4 host lookup, and again
    // from ReadHandshake when the handshake is done. Step 0 sends the first request, step 4 or no
    // SOCKS at all goes on to the HTTP request, and the steps between wait for replies.
    if (SOCKS && SOCKS->HandshakeStep == 0) {
        int errorLevel = 0;
        QString logText;
        const QByteArray request = SOCKS->BuildRequest(
            URL->Host, quint16(URL->Port), Proxy->User, Proxy->Password, Socket,
            [this](TSOCKSEngine*, QTcpSocket* socket) { OnSocksResolved(socket); }, errorLevel, logText);
        if (errorLevel > 0) {
            Log(lkInfo, QStringLiteral("Connected to SOCKS server") + Tag());
            Log(lkError, logText);
            CloseSocket(false);
        } else if (!request.isEmpty() && Socket->state() == QAbstractSocket::ConnectedState) {
            Log(lkInfo, QStringLiteral("Connected to SOCKS server") + Tag());
            Socket->write(request);
            Log(lkSent, logText);
        }
        return; // an empty request: the SOCKS4 host lookup runs and calls back
    }
    if (SOCKS && SOCKS->HandshakeStep != 4)
        return;
    ContinueConnected();
}

void TDownloadHTTPSection::OnSocksResolved(QTcpSocket* socket)
{
    TBusyScope busy(this);
    if (!socket) {
        Log(lkError, QStringLiteral("SOCKS4 DNS ERROR. Can't resolve domain name"));
        CloseSocket(false);
        return;
    }
    // Going back through OnConnect also notices a stop requested during the lookup.
    OnConnect();
}

void TDownloadHTTPSection::ContinueConnected()
{
    // Has to be cleared before the OnRead below, which would otherwise treat the server's first
    // bytes as handshake data.
    Handshaking = false;
    Log(lkInfo, QStringLiteral("Connected") + Tag());
    Owner->SetSubState(ssSendingRequest, SectionIndex);
    SendRequest();
    // Bytes that came right behind a SOCKS reply are the start of the server's answer.
    if (Socket->bytesAvailable() > 0)
        OnRead(false);
}

void TDownloadHTTPSection::SendRequest()
{
    // A connection may carry several requests, after an opened tunnel or an NTLM challenge, so the
    // state of the previous reply is cleared for each one.
    HeaderDone = DataPhase = false;
    HeaderBuffer.clear();
    const bool tunnelRequest = UseProxy && TunnelState == 1;
    const QByteArray request = BuildRequest();
    if (Socket->state() != QAbstractSocket::ConnectedState)
        return;
    Socket->write(request);
    Log(lkSent, LogForm(request));
    const QByteArray post = Owner->PostData.toUtf8();
    // The CONNECT request has no body. The POST data follows with the second request, when
    // TunnelState has become 2.
    if (tunnelRequest || post.isEmpty())
        return;
    // The body goes out as a write of its own behind the header.
    Socket->flush();
    Socket->write(post);
    Log(lkSent,
        QStringLiteral("POST data: ") + QString::number(post.size()) + QStringLiteral(" bytes") + Tag());
}

QString TDownloadHTTPSection::LogForm(const QByteArray& request)
{
    return QString::fromUtf8(HideAuthorizationValues(request));
}

QByteArray TDownloadHTTPSection::BuildRequest()
{
    const QByteArray post = Owner->PostData.toUtf8();
    QByteArray method = "GET ";
    // POST data takes precedence over a size probe, so HEAD is used only without any.
    if (!post.isEmpty()) {
        method = "POST ";
        // This changes the member, so the worker's later requests stay at HTTP/1.0 until Setup
        // sets a version. RequestLine reads it, so the change has to come first.
        HTTPVersion = QStringLiteral("HTTP/1.0");
    } else if (Owner->IsSizeProbe()) {
        method = "HEAD ";
    }
    QByteArray request = RequestLine(method) + "\r\n";
    // While the tunnel is being opened, only the request line and the proxy login go out. Cookies,
    // referer and server login are meant for the server, and the proxy could read them here.
    if (!(UseProxy && TunnelState == 1)) {
        QString agent = Analysis ? Analysis->UserAgentOverride() : QString();
        if (agent.isEmpty())
            agent = UserAgent;
        if (!HeaderValue(agent).isEmpty())
            request += "User-Agent: " + HeaderValue(agent) + "\r\n";
        if (CookiesAllowed() && !HeaderValue(Cookies).isEmpty())
            request += "Cookie: " + HeaderValue(Cookies) + "\r\n";
        request += "Accept: */*\r\n";
        request += RefererLine();
        request += RangeLine();
        const TProgrammOptions* options = Owner->GetOptions();
        if ((UseProxy && Proxy->NoCache) || (!UseProxy && options && options->NotUseHTTPCache)) {
            if (HTTPVersion != QLatin1String("HTTP/1.1"))
                request += "Pragma: no-cache\r\n";
            request += "Cache-Control: no-cache\r\n";
        }
        request += "Host: " + HostValue() + "\r\n";
        if (!post.isEmpty()) {
            // Counts the UTF-8 bytes that SendRequest writes, not characters: one "ä" counts as 2.
            request += "Content-Length: " + QByteArray::number(post.size()) + "\r\n";
            request += "Content-Type: application/x-www-form-urlencoded\r\n";
        }
        request += AuthorizationLines();
    }
    if (ProxyIsHTTP())
        request += ProxyAuthorizationLines();
    return request + "\r\n";
}

QByteArray TDownloadHTTPSection::HostValue() const
{
    QByteArray host = HeaderValue(URL->Host);
    // A space would end the target early on the request line, where this value is used as well.
    host.replace(' ', QByteArray());
    // The port is named only when it differs from the scheme's default: http on 8080 gives
    // "host:8080", https on 443 just "host".
    if (URL->Port != DefaultPort(URL->Protocol))
        host += ':' + QByteArray::number(URL->Port);
    return host;
}

QByteArray TDownloadHTTPSection::RequestLine(const QByteArray& method) const
{
    const QByteArray version = HeaderValue(HTTPVersion);
    const QString path = URL->Path.isEmpty() ? QStringLiteral("/") : URL->Path;
    if (UseProxy && TunnelState == 1) {
        QByteArray host = HeaderValue(URL->Host);
        host.replace(' ', QByteArray());
        return "CONNECT " + host + ':' + QByteArray::number(URL->Port) + ' ' + version;
    }
    if (ProxyIsHTTP() && TunnelState == 0) {
        // The absolute form names the server without the login, which goes in the Authorization line.
        const QString absolute =
            URL->Protocol + QStringLiteral("://") + QString::fromUtf8(HostValue()) + path;
        return method + RequestTarget(absolute) + ' ' + version;
    }
    return method + RequestTarget(path) + ' ' + version;
}

QByteArray TDownloadHTTPSection::RefererLine() const
{
    if (Referer.isEmpty())
        return {};
    QString referer = Referer;
    if (Referer == QLatin1String("auto")) {
        referer = Owner->RecordURL();
        if (referer.isEmpty())
            referer = URL->URL;
        referer = referer.left(referer.lastIndexOf(QLatin1Char('/')) + 1);
        if (Analysis)
            Analysis->ApplyRefererRules(URL->URL, referer);
    }
    // The login is cut from given and derived referers alike, so a password in the URL is not
    // passed on to the server.
    const QByteArray value = HeaderValue(StripURLLogin(referer));
    return value.isEmpty() ? QByteArray() : "Referer: " + value + "\r\n";
}

QByteArray TDownloadHTTPSection::RangeLine()
{
    // Cleared first, so that it describes the latest request only and stays empty when that
    // carried no If-Range.
    IfRangeSent.clear();
    // Works once: the request after this one asks for its range again.
    if (SkipRange) {
        SkipRange = false;
        return {};
    }
    const qint64 position = Owner->Table[SectionIndex].Current;
    // The range is left open even if the section has an end: position 1000 gives "bytes=1000-".
    // TakeBody closes the connection as soon as DeliverData reports that the section is finished.
    // If-Range asks the server for the whole file when the validator no longer matches, so parts
    // of two versions are not joined.
    if (position > 0) {
        QByteArray line = "Range: bytes=" + QByteArray::number(position) + "-\r\n";
        IfRangeSent = Analysis ? HeaderValue(Analysis->ResumeValidator()) : QByteArray();
        if (!IfRangeSent.isEmpty())
            line += "If-Range: " + IfRangeSent + "\r\n";
        return line;
    }
    // The number brings its own minus sign: -100 gives "bytes=-100".
    if (position < 0) // the suffix form: the last -position bytes (the ZIP end record)
        return "Range: bytes=" + QByteArray::number(position) + "\r\n";
    return {};
}

QByteArray TDownloadHTTPSection::NtlmLines(const QString& user, const QString& password) const
{
    return Handshake.RequestLines(Owner->GetLogonUserName(), Owner->GetLogonDomainName(),
                                  GetComputerNameText(), user, password);
}

QByteArray TDownloadHTTPSection::AuthorizationLines() const
{
    // A running NTLM exchange with the server replaces Basic. One with the proxy does not, so the
    // server's login is still sent beside it.
    if (Handshake.Active && !Handshake.ForProxy)
        return NtlmLines(URL->User, URL->Password);
    if (!URL->User.isEmpty())
        return "Authorization: Basic " + Basic(URL->User, URL->Password) + "\r\n";
    return {};
}

QByteArray TDownloadHTTPSection::ProxyAuthorizationLines() const
{
    if (Handshake.Active && Handshake.ForProxy)
        return NtlmLines(Proxy->User, Proxy->Password);
    // Once the analysis has noted that the proxy refused Basic, the login is no longer offered in
    // that form.
    if (!Proxy->User.isEmpty() && !(Analysis && Analysis->ProxyBasicRefused()))
        return "Proxy-Authorization: Basic " + Basic(Proxy->User, Proxy->Password) + "\r\n";
    return {};
}

bool TDownloadHTTPSection::CookiesAllowed() const
{
    if (CookieOrigin.isEmpty())
        return false;
    const TURL origin(CookieOrigin);
    return origin.Valid && origin.Protocol.compare(URL->Protocol, Qt::CaseInsensitive) == 0 &&
           origin.Host.compare(URL->Host, Qt::CaseInsensitive) == 0;
}

void TDownloadHTTPSection::OnRead(bool resumed)
{
    TBusyScope busy(this);
    if (Handshaking) {
        ReadHandshake();
        return;
    }
    if (Held && !resumed)
        return; // already queued at the limiter; the data waits in the bounded socket buffer
    // The hold for the part file and the speed limit apply only once the header is complete, so
    // reply headers are not delayed. A resumed read skips both checks.
    if (!resumed && HeaderDone && (HoldForPartFile() || ThrottleRead()))
        return;
    Owner->FirstDataPending = false;
    Held = false;
    // Once a header was complete but not accepted, later bytes are still read and then dropped, as
    // DataPhase is false.
    const QByteArray data = Socket->readAll();
    ReceiveLength = data.size();
    if (!data.isEmpty()) {
        if (!HeaderDone)
            ParseHeader(data);
        else if (DataPhase)
            TakeBody(data);
    }
    if (StopRequested)
        AskDeleteOnce();
}

void TDownloadHTTPSection::ReadHandshake()
{
    if (!SOCKS || SOCKS->HandshakeStep == 0 || SOCKS->HandshakeStep == 4)
        return; // early data stays in the socket until the connection is complete
    // One read may bring several handshake replies, and no further signal is certain for bytes
    // already buffered, so the loop runs until no reply is left.
    for (;;) {
        const QByteArray reply = SOCKS->ReadReply(*Socket);
        if (reply.isEmpty())
            return;
        Log(lkReceived, SOCKS->ReplyLogText(reply));
        QString text;
        QByteArray next;
        if (SOCKS->ParseReply(reply, text, next) != 0) {
            Log(lkError, text);
            CloseSocket(false);
            return;
        }
        // Leaving at once keeps the bytes behind the last reply in the socket, where
        // ContinueConnected picks them up.
        if (SOCKS->HandshakeStep == 4) {
            OnConnect();
            return;
        }
        if (!next.isEmpty()) {
            Socket->write(next);
            Log(lkSent, text);
        }
    }
}

void TDownloadHTTPSection::ParseHeader(QByteArray data)
{
    // Until a complete header has been judged, the verdict of an earlier reply must not steer what
    // happens next.
    StatusCode = TReplyVerdict::Stopped;
    // Skips what remains of the previous reply's body. With 300 bytes to discard, a read of 200 is
    // dropped whole and leaves 100; of the next 400 bytes, the last 300 go on as header.
    if (DiscardBytes > 0) {
        const qint64 skip = qMin(DiscardBytes, qint64(data.size()));
        DiscardBytes -= skip;
        data.remove(0, skip);
        if (data.isEmpty())
            return;
    }
    HeaderBuffer += data;
    QByteArray header;
    QByteArray body;
    if (!FindHeaderEnd(header, body)) {
        if (HeaderBuffer.size() > HeaderCap) {
            // A header without end is a broken connection, not a reason to keep memory growing.
            HeaderBuffer.clear();
            // Set before CloseSocket, which can run OnDisconnect before it returns.
            StatusCode = TReplyVerdict::Retry;
            Log(lkError, QStringLiteral("Header too long") + Tag());
            CloseSocket(false);
        }
        return;
    }
    HeaderBuffer.clear();
    // Set before the analysis and ActOnStatus, because either may lead to a close, and
    // OnDisconnect treats an incomplete header as a reason to restart.
    HeaderDone = true;
    const THTTPReplyHeader reply(header);
    Log(lkReceived, reply.Text());
    StatusCode = Analysis ? Analysis->AnalyseReply(Slot, reply, Owner->Table[SectionIndex].Current)
                          : TReplyVerdict::Retry;
    ActOnStatus(reply, body);
}

bool TDownloadHTTPSection::FindHeaderEnd(QByteArray& header, QByteArray& body)
{
    // The earliest of CR LF CR LF and LF LF ends the header, searched in everything received so far, so an
    // end split over two reads is found.
    const qsizetype crlf = HeaderBuffer.indexOf("\r\n\r\n");
    const qsizetype lf = HeaderBuffer.indexOf("\n\n");
    if (crlf < 0 && lf < 0)
        return false;
    // Whichever end comes first wins, so a blank line inside the body of a reply that uses bare
    // line feeds is not taken for its header's end.
    const bool useCrlf = crlf >= 0 && (lf < 0 || crlf < lf);
    const qsizetype end = useCrlf ? crlf : lf;
    header = HeaderBuffer.left(end);
    body = HeaderBuffer.mid(end + (useCrlf ? 4 : 2));
    const int multipart = SplitMultipart(header, body);
    // A part header that is still incomplete counts as no end found. HeaderBuffer is untouched by
    // then, so the next read searches everything again.
    return multipart >= 0;
}

// Makes a multipart range reply look like a plain one. Returns 1 when the first part's header was
// merged in, 0 when the reply is left as it is, and -1 when more data is needed.
int TDownloadHTTPSection::SplitMultipart(QByteArray& header, QByteArray& body)
{
    // Lowercasing keeps the length, so positions found in this copy are valid in the original
    // header.
    const QByteArray lower = header.toLower();
    // Only the Content-Type field itself, never a field whose name merely ends in it.
    qsizetype typeAt = lower.indexOf("\ncontent-type: multipart/x-byteranges");
    if (typeAt < 0)
        return 0;
    // Moves from the line feed in front of the field to its first letter.
    ++typeAt;
    const qsizetype boundaryAt = lower.indexOf("boundary=", typeAt);
    if (boundaryAt < 0)
        return 0;
    qsizetype boundaryEnd = header.indexOf('\n', boundaryAt);
    if (boundaryEnd < 0)
        boundaryEnd = header.size();
    QByteArray boundary = header.mid(boundaryAt + 9, boundaryEnd - boundaryAt - 9).trimmed();
    boundary.replace('"', QByteArray());
    const qsizetype partAt = body.indexOf("--" + boundary);
    const qsizetype partEnd = partAt < 0 ? -1 : body.indexOf("\r\n\r\n", partAt);
    // The wait is bounded by HeaderCap; beyond it the reply is passed on unmerged.
    if (partEnd < 0)
        return body.size() > HeaderCap ? 0 : -1; // the part's own header has not arrived yet
    const qsizetype partHeader = body.indexOf('\n', partAt) + 1;
    qsizetype lineStart = header.lastIndexOf('\n', typeAt) + 1;
    // Fields before Content-Type are kept; that line and all after it give way to the part's own
    // fields. The analysis then finds the part's Content-Range as if it stood in the reply header
    // itself.
    header = header.left(lineStart) + body.mid(partHeader, partEnd - partHeader);
    body = body.mid(partEnd + 4);
    return 1;
}

void TDownloadHTTPSection::ActOnStatus(const THTTPReplyHeader& header, QByteArray& body)
{
    const bool accepted = StatusCode == TReplyVerdict::WholeFile || StatusCode == TReplyVerdict::Accepted;
    // This acceptance is the proxy's answer to CONNECT, not file data. The real request follows on
    // the same connection.
    if (accepted && TunnelState == 1) {
        TunnelState = 2;
        if (IsActive())
            SendRequest();
        return;
    }
    if (accepted) {
        // Set before TakeBody, which may finish the section and close at once; OnDisconnect checks
        // for completeness only in the data phase.
        DataPhase = true;
        ChunkedBody = header.ValueHas(u"Transfer-Encoding", u"chunked");
        Chunked.Reset();
        TakeBody(body);
        Owner->SetSubState(ssReceiving, SectionIndex);
        return;
    }
    if (StatusCode == TReplyVerdict::NtlmStep && Handshake.Active && Handshake.Step == 2) {
        if (!IsActive()) {
            Connect();
            return;
        }
        // The challenge is bound to this connection: skip the rest of the 407 body, then authenticate.
        DiscardBytes = qMax<qint64>(0, header.Value(u"Content-Length").toLongLong() - body.size());
        SendRequest();
        return;
    }
    // OnDisconnect tests the same condition and schedules the restart without the usual pause.
    if (StatusCode == TReplyVerdict::NtlmStep && Handshake.Active && Handshake.Step == 1) {
        CloseSocket(false); // a server that keeps the connection open; the negotiate goes on a fresh one
        return;
    }
    if (StatusCode == TReplyVerdict::AsHTTP10) {
        // Kept across the reconnect that the close leads to, so the next attempt goes out as
        // HTTP/1.0.
        HTTPVersion = QStringLiteral("HTTP/1.0");
        Log(lkError, QStringLiteral("Header not recognized or 505") + Tag());
        CloseSocket(false);
    } else if (StatusCode == TReplyVerdict::Retry) {
        Owner->NoteWorkerError(VerdictCode(TReplyVerdict::Retry));
        Log(lkError, QStringLiteral("Header not recognized or 505") + Tag());
        CloseSocket(false);
    } else if (StatusCode == TReplyVerdict::IgnoreErrors) {
        Log(lkError, QStringLiteral("Use error ignoring mode") + Tag());
        CloseSocket(false);
    }
}

void TDownloadHTTPSection::TakeBody(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    DataSeen = true;
    const int status = UseProxy ? 1 : 0;
    bool finished = false;
    if (ChunkedBody) {
        QByteArray payload;
        const TChunkedDecoder::TResult result = Chunked.Decode(data, payload);
        // Payload decoded ahead of a broken chunk is still delivered; the damage is handled
        // afterwards.
        if (!payload.isEmpty())
            finished = DeliverData(payload, status);
        if (result == TChunkedDecoder::Garbled) {
            // Has to be set before closing, or OnDisconnect could take the cut body for a complete
            // one.
            BodyBroken = true;
            Log(lkError, QStringLiteral("Chunked body broken") + Tag());
            CloseSocket(false);
            return;
        }
        finished = finished || result == TChunkedDecoder::Ended;
    } else {
        finished = DeliverData(data, status);
    }
    // Delivering may already have closed the socket, and in the final reads of OnDisconnect it is
    // down anyway.
    if (finished && IsActive()) {
        Log(lkInfo, QStringLiteral("Closing socket") + Tag());
        CloseSocket(false);
    }
}

void TDownloadHTTPSection::OnDisconnect()
{
    TBusyScope busy(this);
    if (DisconnectSeen)
        return;
    DisconnectSeen = true;
    GraceTicks = 120;
    // What the server sent before it closed is still in the socket's buffer, also that of a held read.
    if (Held && Owner->GetSpeedLimit())
        Owner->GetSpeedLimit()->Remove(this);
    // These reads go past the speed limit, since a closed connection raises no further read
    // signal. The loop ends when the buffer is empty, when reading itself led to a close, or after
    // MultipleReadLimit passes.
    for (int i = 0; i < MultipleReadLimit && !ClosePending && !Handshaking && Socket->bytesAvailable() > 0;
         ++i) {
        Closing = true;
        OnRead(true);
    }
    Log(lkInfo, QStringLiteral("Socket disconnected") + Tag());
    Handshaking = true;
    // No restart here: a stopped worker is finished, and a new attempt would meet the same
    // certificate question again.
    if (StopRequested || CertRefused || CertWanted) {
        AskDeleteOnce();
        return;
    }
    if (HeaderDone && DataPhase) {
        TSectionEntry& entry = Owner->Table[SectionIndex];
        // With End at 1000, Current at 1000 is complete, while 900 leads to a rewind and a
        // restart. With an unknown end, the server's close is taken as the end of the file, unless
        // an error was noted or the final chunk is missing.
        const bool complete = !BodyBroken && (!ChunkedBody || Chunked.HasEnded()) &&
                              (entry.End == UnknownEnd || entry.Current == entry.End);
        if (complete) {
            Log(lkInfo, QStringLiteral("Section complete") + Tag());
            // For a section of unknown length, this is where its real end becomes known.
            entry.End = entry.Current;
            Owner->Table.CheckComplete(SectionIndex);
            AskDeleteOnce();
        } else {
            Log(lkInfo, QStringLiteral("Section uncomplete") + Tag());
            Owner->Table.RewindSection(SectionIndex);
            ScheduleRestart(false, false, false);
        }
        return;
    }
    // The first NTLM step restarts at the next tick, the other cases after the pause. A complete
    // header with another verdict, such as Stopped, makes the worker schedule nothing by itself.
    if (StatusCode == TReplyVerdict::NtlmStep && Handshake.Active && Handshake.Step == 1)
        ScheduleRestart(false, true, false);
    else if (!HeaderDone || StatusCode == TReplyVerdict::AsHTTP10 || StatusCode == TReplyVerdict::Retry ||
             StatusCode == TReplyVerdict::IgnoreErrors)
        ScheduleRestart(false, false, false);
}

void TDownloadHTTPSection::OnError(QAbstractSocket::SocketError error)
{
    // The server closing its end is the normal end of a reply; the disconnect event handles it. A TLS
    // server that ended with its close alert may wait for this side to close the connection first, and
    // the TLS layer is still inside its read here.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        if (Https)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (Socket->state() == QAbstractSocket::ConnectedState)
                        Socket->disconnectFromHost();
                },
                Qt::QueuedConnection);
        return;
    }
    TBusyScope busy(this);
    GraceTicks = 120;
    // A disconnect event may follow the error. Without this mark, a section of unknown end would
    // then count as complete although its data was cut off.
    BodyBroken = true;
    if (StopRequested || CertRefused || CertWanted) {
        AskDeleteOnce();
        return;
    }
    // The worker is closing the connection itself, so this error is only an effect of that.
    if (ClosePending)
        return;
    Owner->Table.RewindSection(SectionIndex);
    Log(lkError, QStringLiteral("Error connection") + Tag() + QStringLiteral(", Errorcode=") +
                     QString::number(int(error)) + QStringLiteral(" (") + Socket->errorString() +
                     QLatin1Char(')'));
    Owner->FirstDataPending = false;
    if (Analysis)
        Analysis->SetLastSocketError(int(error));
    // Zero means no mirror took over, so the worker tries the same address again.
    if (Owner->RestartWithNextMirror() == 0)
        ScheduleRestart(true, false, true);
}

void TDownloadHTTPSection::OnSslErrors(const QList<QSslError>& errors)
{
    TBusyScope busy(this);
    CertProblems = true;
    const bool selfSigned =
        HasError(errors, {QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain});
    Log(selfSigned ? lkInfo : lkError,
        selfSigned ? QStringLiteral("Certificate is self-signed") : QStringLiteral("Certificate is invalid"));
    // One character per position, "1" where a problem was found: an expired certificate from an
    // unknown authority gives "   1 1".
    QString flags(6, QLatin1Char(' '));
    for (const TCertProblem& problem : CertProblemTable()) {
        if (!HasError(errors, problem.Errors))
            continue;
        Log(lkError, QString::fromLatin1(problem.Text));
        flags[problem.Position - 1] = QLatin1Char('1');
    }
    for (const QSslError& error : errors)
        Log(lkError, error.errorString());
    const QString details = CertificateDetails();
    Log(lkInfo, details);
    auto* ssl = static_cast<QSslSocket*>(Socket);
    const QByteArray fingerprint = ssl->peerCertificate().digest(QCryptographicHash::Sha256);
    // A self-signed certificate or a host-name mismatch goes through the same question as any other
    // problem: accepting it silently would let anyone on the way read the download.
    if (Owner->ConfirmCertificate(flags, details, fingerprint)) {
        // Only the errors just shown are accepted, and it has to happen before this handler
        // returns, because the handshake then goes on or fails.
        ssl->ignoreSslErrors(errors);
        return;
    }
    // The handshake now fails; this mark makes the error and disconnect handlers ask for deletion
    // instead of a restart.
    CertRefused = true;
}

// TLS 1.3 servers ask for a client certificate after the handshake has finished on this side, so the
// request cannot be answered inside it: the server's fatal alert ends the connection, and the engine asks
// for the files and starts the download again with them.
void TDownloadHTTPSection::OnAlertReceived(QSsl::AlertLevel level, QSsl::AlertType type,
                                           const QString& /*description*/)
{
    if (level != QSsl::AlertLevel::Fatal || type != QSsl::AlertType::CertificateRequired || CertWanted)
        return;
    TBusyScope busy(this);
    // Set at once and not in the queued call, since the error and disconnect of this connection
    // may come first and must not schedule a restart.
    CertWanted = true;
    Log(lkInfo, QStringLiteral("Certificate needed") + Tag());
    // The alert arrives inside the TLS layer's own read, which a stop of the download would pull the
    // socket from under: the engine hears of it from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { Owner->ClientCertificateWanted(); }, Qt::QueuedConnection);
}

QString TDownloadHTTPSection::CertificateDetails() const
{
    const QSslCertificate certificate = static_cast<QSslSocket*>(Socket)->peerCertificate();
    if (certificate.isNull())
        return QStringLiteral("No certificate\r\n");
    const auto issuer = [&](QSslCertificate::SubjectInfo info) {
        return certificate.issuerInfo(info).join(QLatin1String(", ")).trimmed();
    };
    QString text =
        QStringLiteral("Version: ") + QString::fromLatin1(certificate.version()) + QStringLiteral("\r\n");
    text += QStringLiteral("Issuer: ") + issuer(QSslCertificate::Organization) + QStringLiteral("\r\n");
    const QList<QPair<QSslCertificate::SubjectInfo, const char*>> parts = {
        {QSslCertificate::CountryName, " - country: "},
        {QSslCertificate::StateOrProvinceName, " - province: "},
        {QSslCertificate::LocalityName, " - locality: "},
        {QSslCertificate::OrganizationalUnitName, " - organization unit: "},
        {QSslCertificate::CommonName, " - common name: "},
        {QSslCertificate::EmailAddress, " - e-mail: "},
    };
    // Empty parts are left out, unlike the Issuer line above, which is always written.
    for (const auto& [info, label] : parts)
        if (!issuer(info).isEmpty())
            text += QString::fromLatin1(label) + issuer(info) + QStringLiteral("\r\n");
    const QString subject = certificate.subjectInfo(QSslCertificate::CommonName).join(QLatin1String(", "));
    if (!subject.trimmed().isEmpty())
        text += QStringLiteral("Subject: ") + subject + QStringLiteral("\r\n");
    const QLocale locale = QLocale::system();
    text += QStringLiteral("Validity period: ") +
            locale.toString(certificate.effectiveDate(), QLocale::ShortFormat) + QStringLiteral(" - ") +
            locale.toString(certificate.expiryDate(), QLocale::ShortFormat) + QStringLiteral("\r\n");
    return text;
}

void TDownloadHTTPSection::LoadClientCertificate()
{
    const TClientCertificate loaded = TClientCertificate::Load(
        Owner->GetCertificatFileName(), Owner->GetPrivateKeyFileName(), Owner->GetPrivateKeyPassphrase());
    if (loaded.Result == TClientCertificate::ccLocked)
        Log(lkError, QStringLiteral("The private key needs its passphrase"));
    else if (loaded.Result == TClientCertificate::ccUnreadable)
        Log(lkError, QStringLiteral("Certificate not provide"));
    // Without a loaded certificate the connection is still tried, just without one.
    if (loaded.Result != TClientCertificate::ccLoaded)
        return;
    auto* ssl = static_cast<QSslSocket*>(Socket);
    ssl->setLocalCertificate(loaded.Certificate);
    ssl->setPrivateKey(loaded.Key);
}

void TDownloadHTTPSection::CloseSocket(bool force)
{
    Q_UNUSED(force) // the socket is always dropped at once: nothing is left to send on a closing connection
    if (Held && Owner->GetSpeedLimit())
        Owner->GetSpeedLimit()->Remove(this);
    Held = false;
    // Stays set until the next Connect, so one connection is closed only once, even when the
    // handlers called by the abort come back here.
    if (ClosePending)
        return;
    ClosePending = true;
    if (Socket->state() != QAbstractSocket::UnconnectedState)
        Socket->abort();
    // A connection that never stood raises no disconnect event of its own.
    if (!DisconnectSeen)
        OnDisconnect();
}

bool TDownloadHTTPSection::CloseActive()
{
    TBusyScope busy(this);
    if (!IsActive())
        return false;
    // The connection is cut before a reply was judged; the Retry verdict marks it as one to
    // repeat.
    if (!HeaderDone && !DataPhase)
        StatusCode = TReplyVerdict::Retry;
    Log(lkInfo, QStringLiteral("Closing socket") + Tag());
    CloseSocket(false);
    return true;
}

void TDownloadHTTPSection::Stop()
{
    TBusyScope busy(this);
    // Has to precede the close, because OnDisconnect runs inside it and would otherwise schedule a
    // restart. When nothing was open, no such event comes, so the deletion is requested directly
    // below.
    StopRequested = true;
    RestartCountdown = 0;
    if (!CloseActive())
        AskDeleteOnce();
}

void TDownloadHTTPSection::AskDeleteOnce()
{
    // The socket's events, a read and Stop can all arrive here for the same ending; the owner is
    // told once.
    if (DeleteRequested)
        return;
    DeleteRequested = true;
    Owner->MarkSectionForDelete(Slot);
}

void TDownloadHTTPSection::SecondTick()
{
    TBusyScope busy(this);
    if (RestartCountdown <= 0)
        return;
    if (--RestartCountdown == 0 && !StopRequested)
        Connect();
}

void TDownloadHTTPSection::ScheduleRestart(bool closeFirst, bool immediate, bool force)
{
    TBusyScope busy(this);
    if (!Owner->MayKeepWorkers()) {
        Stop();
        return;
    }
    // One failure may be reported by both the error and the disconnect handler. The running
    // countdown makes the second report void, so it is counted once.
    if (RestartCountdown != 0 || StopRequested)
        return;
    const TProgrammOptions* options = Owner->GetOptions();
    // Counted down by SecondTick, which connects on reaching 0. An immediate restart waits for one
    // tick; a pause of 5 is stored as 6 and logged as 5. The value has to be set before the close
    // below, whose OnDisconnect may call this method again.
    RestartCountdown = immediate ? 1 : (options ? options->AttemptPause : 0) + 1;
    if (closeFirst)
        CloseSocket(force);
    Owner->CountError();
    if (!Owner->IsSizeProbe())
        Log(lkInfo, QStringLiteral("Restart after pause ") + QString::number(RestartCountdown - 1) +
                        QStringLiteral(" seconds.") + Tag());
}

void TDownloadHTTPSection::WakeFromFileHold()
{
    TBusyScope busy(this);
    if (!FileHeld)
        return;
    // Cleared before reading, since OnRead(false) checks the file hold and the speed limit anew.
    // Data already in the buffer may raise no further signal, so it is fetched here.
    FileHeld = false;
    if (Socket && Socket->bytesAvailable() > 0)
        OnRead(false);
}

void TDownloadHTTPSection::ResumeDeferredRead()
{
    // The limiter has already taken the worker out of its queue (and cleared Held).
    Held = false;
    // A socket that is already disconnected may still hold data. Reading as resumed keeps the
    // worker from being queued at the limiter again for the same bytes.
    if (IsActive() || (Socket && Socket->bytesAvailable() > 0))
        OnRead(true);
}
