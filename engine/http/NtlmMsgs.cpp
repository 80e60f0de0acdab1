/*
 * Builds the binary NTLM messages, computes their responses and steps one handshake through its
 * two requests. Start() arms step 1, whose request lines carry the negotiate message;
 * TakeChallenge() stores the server's answer and moves to step 2, whose lines carry the
 * authenticate message. RequestLines() only reads that state, so the step changes through replies
 * and Finish() alone. The message builders lay out fixed descriptors first and the data behind
 * them, so the offsets and the order of appending must change together. An empty result means
 * failure throughout.
 */
#include "engine/http/NtlmMsgs.h"

#include "engine/http/Encryption.h"

#include <QRegularExpression>

namespace {

constexpr char Signature[] = "NTLMSSP"; // followed by its terminating zero byte in every message
constexpr int ChallengeLength = 40;
constexpr int ServerChallengeOffset = 24;
constexpr int ServerChallengeLength = 8;
constexpr int ResponseLength = 24;

// The peers read these names as single-byte text; characters beyond Latin-1 become "?".
QByteArray EightBit(const QString& text)
{
    return text.toLatin1();
}

// Only a to z change: the peer compares the names byte by byte, whatever the code page.
QByteArray UpperAZ(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

QByteArray NameField(const QString& name)
{
    return UpperAZ(EightBit(name.trimmed()));
}

// Writes the low byte first, whatever the byte order of the machine: 0x8201 in 4 bytes becomes 01
// 82 00 00.
void AppendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A field descriptor: length, the same length as maximum, offset.
void AppendField(QByteArray& out, qsizetype length, qsizetype offset)
{
    AppendLittleEndian(out, quint32(length), 2);
    AppendLittleEndian(out, quint32(length), 2);
    AppendLittleEndian(out, quint32(offset), 4);
}

QByteArray MessageStart(int type)
{
    // sizeof counts the terminating zero, so the signature takes 8 bytes and the type brings the
    // start to 12.
    QByteArray out(Signature, sizeof Signature);
    AppendLittleEndian(out, quint32(type), 4);
    return out;
}

// AppendField() keeps only 16 bits of a length, so a longer one has to be refused before it is
// written.
bool FitsLengthField(std::initializer_list<qsizetype> lengths)
{
    for (qsizetype length : lengths) {
        if (length > 0xFFFF)
            return false;
    }
    return true;
}

// The 21-byte key's three 7-byte thirds each encrypt the server challenge.
QByteArray Response(TEncryption& encryption, QByteArray key, const QByteArray& challenge)
{
    if (challenge.size() != ServerChallengeLength)
        return {};
    // A 16-byte hash gets five zero bytes here. The thirds start at 0, 7 and 14, so the last key
    // holds only two bytes of the hash; three 8-byte results make the 24 bytes of ResponseLength.
    key.resize(21, '\0');
    QByteArray out;
    for (int third = 0; third < 3; ++third)
        out += encryption.DESEncrypt(key.mid(7 * third, 7), challenge);
    return out;
}

// The value of a header line, any case, from after `prefix` up to the line end.
QByteArray HeaderValueAfter(const QByteArray& header, const QByteArray& prefix)
{
    // The prefix must be given in lower case. Only the search uses the lowered copy: the value is
    // cut from the original, since Base64 depends on case, and lowering changes no positions.
    const qsizetype at = header.toLower().indexOf(prefix);
    if (at < 0)
        return {};
    const qsizetype start = at + prefix.size();
    qsizetype end = header.indexOf('\n', start);
    if (end < 0)
        end = header.size();
    return header.mid(start, end - start).trimmed();
}

} // namespace

QByteArray TNTLM::ToUnicode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

QByteArray TNTLM::BuildNegotiateMessage(const QString& workstation, const QString& domain, bool oem)
{
    const QByteArray station = NameField(workstation);
    const QByteArray domainName = NameField(domain);
    if (!FitsLengthField({station.size(), domainName.size()}))
        return {};
    QByteArray message = MessageStart(1);
    // Flags 0xB203, or toward squid 0xA208B207 (OEM text and the target-type bits it expects).
    message.append(oem ? "\x07\xB2\x08\xA0" : "\x03\xB2\x00\x00", 4);
    // The data starts at 32, after the 12-byte start, 4 flag bytes and two 8-byte descriptors. The
    // domain's descriptor comes first although its bytes lie behind the station: "PC" and "HOME"
    // give offsets 32 for the station and 34 for the domain.
    AppendField(message, domainName.size(), 32 + station.size());
    AppendField(message, station.size(), 32);
    message += station + domainName;
    TEncryption encryption;
    return encryption.Base64Encode(message);
}

bool TNTLM::DecodeChallenge(const QByteArray& base64, QByteArray& challenge)
{
    challenge.clear();
    TEncryption encryption;
    QByteArray message;
    if (!encryption.Base64Decode(base64, message) || message.size() < ChallengeLength)
        return false;
    challenge = message.left(ChallengeLength);
    return true;
}

QByteArray TNTLM::ComputeLMResponse(const QString& password, const QByteArray& challenge)
{
    // Only the first 14 characters count, and a shorter password is filled with zero bytes, so
    // both halves are always full 7-byte keys.
    QByteArray key = UpperAZ(EightBit(password)).left(14);
    key.resize(14, '\0');
    TEncryption encryption;
    // The constant of the published LM scheme, encrypted with each 7-byte half of the password.
    const QByteArray hash =
        encryption.DESEncrypt(key.left(7), "KGS!@#$%") + encryption.DESEncrypt(key.mid(7), "KGS!@#$%");
    return Response(encryption, hash, challenge);
}

QByteArray TNTLM::ComputeNTResponse(const QString& password, const QByteArray& challenge)
{
    TEncryption encryption;
    return Response(encryption, encryption.MD4(ToUnicode(EightBit(password))), challenge);
}

QByteArray TNTLM::BuildAuthenticateMessage(const QString& domain, const QString& workstation,
                                           const QString& user, const QString& password,
                                           const QByteArray& serverChallenge, bool oem)
{
    if (serverChallenge.size() != ServerChallengeLength)
        return {};
    const QByteArray domainName = oem ? NameField(domain) : ToUnicode(NameField(domain));
    const QByteArray userName = oem ? EightBit(user) : ToUnicode(EightBit(user));
    const QByteArray station = oem ? NameField(workstation) : ToUnicode(NameField(workstation));
    // The sum is checked rather than each name; when it fits 16 bits, every single length does as
    // well.
    if (!FitsLengthField({domainName.size() + userName.size() + station.size() + 2 * ResponseLength}))
        return {};
    // The data starts at 64: the 12-byte start, six 8-byte descriptors and 4 flag bytes. With the
    // 8-bit names "HOME", "bob" and "PC" the user lies at 68, the station at 71, the LM response
    // at 73, the NT response at 97, and the message ends at 121.
    const qsizetype userOffset = 64 + domainName.size();
    const qsizetype stationOffset = userOffset + userName.size();
    const qsizetype lmOffset = stationOffset + station.size();
    const qsizetype ntOffset = lmOffset + ResponseLength;
    QByteArray message = MessageStart(3);
    AppendField(message, ResponseLength, lmOffset);
    AppendField(message, ResponseLength, ntOffset);
    AppendField(message, domainName.size(), 64);
    AppendField(message, userName.size(), userOffset);
    AppendField(message, station.size(), stationOffset);
    // The sixth descriptor, for the session key, is empty and points at the end of the message.
    AppendField(message, 0, ntOffset + ResponseLength);
    // 0x8201 announces Unicode names; the 8-bit names toward squid also carry the OEM bit, without which
    // squid's helpers read them as Unicode and refuse the message.
    AppendLittleEndian(message, oem ? 0x8203 : 0x8201, 4);
    message += domainName + userName + station;
    // Names and responses must follow in the order in which the offsets above were added up.
    message += ComputeLMResponse(password, serverChallenge) + ComputeNTResponse(password, serverChallenge);
    TEncryption encryption;
    return encryption.Base64Encode(message);
}

bool TNTLMHandShake::Start(const QByteArray& header)
{
    if (Active || !header.contains("Authenticate: NTLM"))
        return false;
    Active = true;
    Step = 1;
    UseOEM = header.toLower().contains(" squid");
    // Only the status line is searched, so a 407 elsewhere in the header does not turn a server's
    // reply into a proxy's.
    ForProxy = header.left(header.indexOf('\n')).contains("407");
    Challenge.clear();
    return true;
}

bool TNTLMHandShake::TakeChallenge(const QByteArray& header)
{
    const QByteArray value =
        HeaderValueAfter(header, ForProxy ? "proxy-authenticate: ntlm " : "www-authenticate: ntlm ");
    QByteArray challenge;
    // A missing header leaves the value empty, which fails the length check in DecodeChallenge().
    // Ending the handshake here lets a later Start() begin again.
    if (!Active || Step != 1 || !TNTLM().DecodeChallenge(value, challenge)) {
        Finish();
        return false;
    }
    Challenge = QString::fromLatin1(value);
    Step = 2;
    return true;
}

void TNTLMHandShake::Finish()
{
    // ForProxy and UseOEM keep their values; the next Start() sets both anew.
    Active = false;
    Step = 0;
    Challenge.clear();
}

QByteArray TNTLMHandShake::RequestLines(const QString& logonUser, const QString& logonDomain,
                                        const QString& computerName, const QString& user,
                                        const QString& password) const
{
    if (!Active)
        return {};
    // A 401 reply that mentions squid still gets the Unicode form, as the 8-bit one is for the
    // proxy alone.
    const bool oem = ForProxy && UseOEM;
    const QString workstation = oem ? computerName : logonUser;
    TNTLM ntlm;
    QByteArray message;
    if (Step == 1) {
        message = ntlm.BuildNegotiateMessage(workstation, logonDomain, oem);
    } else if (Step == 2) {
        QByteArray challenge;
        if (ntlm.DecodeChallenge(Challenge.toLatin1(), challenge)) {
            message = ntlm.BuildAuthenticateMessage(
                logonDomain, workstation, user, password,
                challenge.mid(ServerChallengeOffset, ServerChallengeLength), oem);
        }
    }
    if (message.isEmpty())
        return {};
    QByteArray lines = (ForProxy ? "Proxy-Authorization: NTLM " : "Authorization: NTLM ") + message + "\r\n";
    // Toward a server the authenticate request carries no connection header.
    if (ForProxy)
        lines += "Proxy-Connection: Keep-Alive\r\n";
    else if (Step == 1)
        lines += "Connection: Keep-Alive\r\n";
    return lines;
}

QByteArray HideAuthorizationValues(const QByteArray& requestText)
{
    // The scheme word stays readable; everything after it (Base64 logins, NTLM messages) is hidden.
    static const QRegularExpression authorization(
        QStringLiteral(
            "^((?:proxy-)?authorization:[ \\t]*)((?:basic|ntlm|digest|negotiate|bearer)[ \\t]+)?[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // "Authorization: Basic abc" becomes "Authorization: Basic ***"; with a scheme outside the
    // list the whole value is hidden. The match stops before the line break, so the lines stay as
    // they were, and Latin-1 both ways keeps every other byte.
    return QString::fromLatin1(requestText).replace(authorization, QStringLiteral("\\1\\2***")).toLatin1();
}
