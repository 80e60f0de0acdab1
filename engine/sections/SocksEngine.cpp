/*
 * Builds the requests and reads the replies that open a tunnel through a SOCKS proxy; Version 2
 * speaks SOCKS4 and 3 speaks SOCKS5. Reset comes first, BuildRequest gives the opening bytes, and
 * then ReadReply and ParseReply alternate, with ParseReply supplying the next request when there
 * is one. HandshakeStep ties them together: 0 nothing sent, 1 methods offered, 2 login sent, 3
 * connect requested, 4 tunnel open. It decides both how long a reply is and how its code is read,
 * so each reply must be parsed before the next is read.
 */
#include "engine/sections/SocksEngine.h"

namespace {

const QString UnknownAnswer = QStringLiteral("SOCKS ERROR. Unknown server answer");
constexpr int MaxFieldLength = 255; // SOCKS5 carries host, user and password behind a one-byte length

// Result is what ParseReply hands back: 0 for a granted request, 1 or 2 for a failure.
struct TReplyCode {
    quint8 Code;
    const char* Text;
    int Result;
};

constexpr TReplyCode SOCKS4Codes[] = {
    {90, "", 0},
    {91, "SOCKS4 ERROR. Request rejected or failed", 1},
    {92, "SOCKS4 ERROR. Request rejected because SOCKS server cannot connect to identd on the client", 2},
    {93, "SOCKS4 ERROR. Request rejected because the client program and identd report different user-ids", 2},
};

constexpr TReplyCode SOCKS5ConnectCodes[] = {
    {0, "", 0},
    {1, "SOCKS5 ERROR. General SOCKS server failure", 1},
    {2, "SOCKS5 ERROR. Connection not allowed by ruleset", 1},
    {3, "SOCKS5 ERROR. Network unreachable", 1},
    {4, "SOCKS5 ERROR. Host unreachable", 1},
    {5, "SOCKS5 ERROR. Connection refused", 1},
    {6, "SOCKS5 ERROR. TTL expired", 1},
    {7, "SOCKS5 ERROR. Command not supported", 2},
    {8, "SOCKS5 ERROR. Address type not supported", 2},
};

// Answers the table's result for `code` (and its text), or 1 with the unknown-answer text.
template <size_t N> int LookUpCode(const TReplyCode (&table)[N], quint8 code, QString& text)
{
    for (const TReplyCode& entry : table) {
        if (entry.Code == code) {
            text = QString::fromLatin1(entry.Text);
            return entry.Result;
        }
    }
    text = UnknownAnswer;
    return 1;
}

void AppendPort(QByteArray& out, quint16 port)
{
    // High byte first, as the protocol wants: port 1080 is 0x0438 and goes out as 04 38.
    out.append(char(port >> 8));
    out.append(char(port & 0xFF));
}

void AppendIPv4(QByteArray& out, const QHostAddress& address)
{
    const quint32 value = address.toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

QByteArray LengthPrefixed(const QByteArray& field)
{
    // The size must not exceed 255, which BuildRequest checks beforehand; 256 would wrap to a
    // length of 0. An empty field becomes a single zero byte.
    return char(field.size()) + field;
}

} // namespace

// Needed before each new handshake: BuildRequest sends nothing unless the step is 0, a kept
// ResolvedHost would be used for the next target, and leftover reply bytes would be taken for the
// start of the next reply.
void TSOCKSEngine::Reset(quint8 version)
{
    Version = version;
    HandshakeStep = 0;
    ResolvedHost.clear();
    PendingReply.clear();
}

// Four decimal parts of 0 to 255: the form that needs no lookup and goes out as an address.
bool TSOCKSEngine::ParseIPv4(const QString& host, QHostAddress& address) const
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        // toUInt returns 0 for text that is no number, so ok has to be tested as well. It is set
        // by the call before it is read.
        if (part.isEmpty() || part.size() > 3 || part.toUInt(&ok) > 255 || !ok)
            return false;
    }
    return address.setAddress(host);
}

QByteArray TSOCKSEngine::BuildRequest(const QString& targetHost, quint16 targetPort, const QString& user,
                                      const QString& password, QTcpSocket* socket,
                                      TResolvedHandler onResolved, int& errorLevel, QString& logText)
{
    // Stored before any early return, because the later requests and the end of the host lookup
    // work from these members.
    TargetHost = targetHost;
    TargetPort = targetPort;
    User = user;
    Password = password;
    Socket = socket;
    OnResolved = std::move(onResolved);
    errorLevel = 0;
    logText.clear();
    // An empty result with errorLevel 0 means there is nothing to send now: the handshake is
    // already under way, or a lookup is running.
    if (HandshakeStep != 0)
        return {};
    if (Version == 2)
        return FirstSOCKS4Request(errorLevel, logText);
    QHostAddress address;
    // Lengths are counted in UTF-8 bytes, not characters. A literal IPv4 host needs no check, as
    // it goes out as four bytes.
    const bool tooLong = (!ParseIPv4(TargetHost, address) && TargetHost.toUtf8().size() > MaxFieldLength) ||
                         User.toUtf8().size() > MaxFieldLength || Password.toUtf8().size() > MaxFieldLength;
    if (Version != 3 || tooLong) {
        // Cutting a field to its one-byte length would reach another host or send another login.
        errorLevel = 2;
        logText =
            Version != 3
                ? UnknownAnswer
                : QStringLiteral("SOCKS5 ERROR. Host name, user name or password longer than 255 bytes");
        return {};
    }
    HandshakeStep = 1;
    logText = User.isEmpty() ? QStringLiteral("SOCKS5: 5 1") : QStringLiteral("SOCKS5: 5 2");
    // The second byte counts the methods offered: 0 is no login, 2 is user name and password,
    // offered only with a user name. The explicit sizes are needed because the literals contain
    // zero bytes.
    return User.isEmpty() ? QByteArray("\x05\x01\x00", 3) : QByteArray("\x05\x02\x00\x02", 4);
}

// SOCKS4 carries only an IPv4 address, so a host name is looked up here first. The step stays 0
// meanwhile, so that BuildRequest called again after the lookup gets through and finds
// ResolvedHost.
QByteArray TSOCKSEngine::FirstSOCKS4Request(int& errorLevel, QString& logText)
{
    QHostAddress address;
    if (!ParseIPv4(TargetHost, address) && ResolvedHost.isNull()) {
        const bool started = ThreadedGetHostByName::Start(
            TargetHost, &LookupReceiver,
            [this](bool failed, const QHostAddress& resolved) { NotifyOwner(failed, resolved); }, HostLookup);
        if (!started) {
            errorLevel = 1;
            logText = QStringLiteral("LOCAL DNS ERROR: Can't resolve host name ") + TargetHost;
        }
        return {};
    }
    if (address.isNull())
        address = ResolvedHost;
    HandshakeStep = 3;
    logText = QStringLiteral("SOCKS4: 4 1");
    QByteArray request("\x04\x01", 2);
    AppendPort(request, TargetPort);
    AppendIPv4(request, address);
    // The user name has no length byte and ends with a zero. For port 80, address 0x0A000001 and
    // no user the request is 04 01 00 50 0A 00 00 01 00.
    return request + User.toUtf8() + '\0';
}

void TSOCKSEngine::NotifyOwner(bool failed, const QHostAddress& address)
{
    if (failed) {
        if (OnResolved)
            OnResolved(nullptr, nullptr);
        return;
    }
    // The connection may have closed during the lookup; the result is then dropped without calling
    // the handler.
    if (address.isNull() || !Socket || Socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Set before the handler runs, since a BuildRequest made from inside it needs the address.
    ResolvedHost = address;
    if (OnResolved)
        OnResolved(this, Socket);
}

QByteArray TSOCKSEngine::ConnectRequest5() const
{
    QByteArray request("\x05\x01\x00", 3);
    QHostAddress address;
    if (ParseIPv4(TargetHost, address)) {
        request.append('\x01');
        AppendIPv4(request, address);
    } else {
        // Unlike with SOCKS4, the proxy resolves the name: one of 11 bytes goes out as 03 0B and
        // then the name.
        request.append('\x03');
        request += LengthPrefixed(TargetHost.toUtf8());
    }
    AppendPort(request, TargetPort);
    return request;
}

QByteArray TSOCKSEngine::LoginRequest5() const
{
    // The leading 1 is the version of the login exchange, not of SOCKS. User "ab" with password
    // "xyz" gives 01 02 61 62 03 78 79 7A.
    return '\x01' + LengthPrefixed(User.toUtf8()) + LengthPrefixed(Password.toUtf8());
}

// Tells how many bytes the reply needs as far as partial shows it, so the answer can grow while
// bytes arrive; 0 means that no reply is due in this step.
qsizetype TSOCKSEngine::ReplyLength(const QByteArray& partial) const
{
    if (Version == 2)
        return HandshakeStep == 3 ? 8 : 0;
    if (HandshakeStep == 1 || HandshakeStep == 2)
        return 2;
    if (HandshakeStep != 3)
        return 0;
    // Version, code, reserved, address type, the bound address of that type, port.
    if (partial.size() < 4)
        return 4;
    switch (partial[3]) {
    case 1:
        return 4 + 4 + 2;
    case 4:
        return 4 + 16 + 2;
    case 3:
        // The fifth byte holds the name's length: a length of 9 makes 5 + 9 + 2 = 16 bytes in all.
        return partial.size() < 5 ? 5 : 5 + quint8(partial[4]) + 2;
    default:
        return 4; // an address type we cannot size: judged as it stands
    }
}

QByteArray TSOCKSEngine::ReadReply(QIODevice& socket)
{
    for (;;) {
        const qsizetype length = ReplyLength(PendingReply);
        if (length <= 0)
            return {};
        if (PendingReply.size() >= length)
            break;
        // Reads no more than the reply lacks, because bytes behind it already belong to the
        // tunnel. An IPv4 connect reply is read as 4 bytes and then 6. An incomplete reply stays
        // in PendingReply for the next call.
        const QByteArray part = socket.read(length - PendingReply.size());
        if (part.isEmpty())
            return {};
        PendingReply += part;
    }
    QByteArray reply;
    reply.swap(PendingReply);
    return reply;
}

int TSOCKSEngine::ParseReply(const QByteArray& reply, QString& text, QByteArray& nextRequest)
{
    // Preset for the paths that recognise nothing; clearing nextRequest keeps an earlier request
    // from being sent twice.
    text = UnknownAnswer;
    nextRequest.clear();
    if (reply.size() < 2)
        return 1;
    const quint8 code = quint8(reply[1]);
    if (Version == 2 && HandshakeStep == 3)
        return ParseReply4(code, text);
    if (Version == 3 && (HandshakeStep == 1 || HandshakeStep == 2))
        return ParseMethodReply5(code, text, nextRequest);
    if (Version == 3 && HandshakeStep == 3)
        return ParseConnectReply5(reply, text);
    return 1;
}

int TSOCKSEngine::ParseReply4(quint8 code, QString& text)
{
    const int result = LookUpCode(SOCKS4Codes, code, text);
    if (code == 90)
        HandshakeStep = 4;
    return result;
}

// Serves two replies of the same shape, the method choice in step 1 and the login result in step
// 2. Code 0 lets the connect request follow in both.
int TSOCKSEngine::ParseMethodReply5(quint8 code, QString& text, QByteArray& nextRequest)
{
    if (code == 0) {
        HandshakeStep = 3;
        nextRequest = ConnectRequest5();
        text = QStringLiteral("SOCKS5: 5 1");
        return 0;
    }
    if (code == 255) {
        text = QStringLiteral("SOCKS5 ERROR. NO ACCEPTABLE METHODS");
        return 2;
    }
    // Must come before the test for 2: after a login that code is a refusal, and reading it as a
    // method choice would send the login again.
    if (HandshakeStep == 2) {
        text = QStringLiteral("SOCKS5 AUTHORIZATION ERROR");
        return 2;
    }
    if (code == 2) {
        HandshakeStep = 2;
        nextRequest = LoginRequest5();
        text = QStringLiteral("SOCKS5: 5 - Username/Password Authentication");
        return 0;
    }
    return 1;
}

int TSOCKSEngine::ParseConnectReply5(const QByteArray& reply, QString& text)
{
    // The code is judged before the length, so a refusal with an odd address type still gets its
    // own text.
    const int result = LookUpCode(SOCKS5ConnectCodes, quint8(reply[1]), text);
    if (result != 0)
        return result;
    // Without a known address type the tunnel's first byte cannot be found.
    if (ReplyLength(reply) <= 4 || reply.size() < ReplyLength(reply)) {
        text = UnknownAnswer;
        return 1;
    }
    // From here ReplyLength gives 0, so ReadReply leaves the tunnel's data in the socket.
    HandshakeStep = 4;
    return 0;
}

QString TSOCKSEngine::ReplyLogText(const QByteArray& reply) const
{
    if (reply.size() < 2)
        return {};
    // The version comes from Version because the reply's first byte does not carry it reliably: a
    // granted SOCKS4 request starts with 0 and is logged as "SOCKS4: 0 90".
    return QStringLiteral("SOCKS%1: %2 %3")
        .arg(Version == 2 ? 4 : 5)
        .arg(quint8(reply[0]))
        .arg(quint8(reply[1]));
}
