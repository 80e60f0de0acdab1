#pragma once

// NTLM (version 1) authentication toward a web server (401) or an HTTP proxy (407).
//
// TNTLM builds the negotiate and authenticate messages and computes the LM and NT responses; it keeps no
// state. TNTLMHandShake is the state of one connection's handshake, owned by the HTTP section worker:
//   - the reply analysis calls Start() with a 401/407 reply header, TakeChallenge() with the reply to the
//     negotiate message and Finish() when the handshake ends;
//   - the HTTP section worker calls RequestLines() while building each request: it answers the header
//     lines of the current step ("Authorization: NTLM ..." or "Proxy-Authorization: NTLM ..." with the
//     keep-alive line) and, before logging a request, HideAuthorizationValues() so that no login, NTLM
//     response or Basic credential reaches the download's log.

#include <QByteArray>
#include <QString>

class TNTLM {
public:
    // Base64 of the negotiate message; empty when a name is too long for the message's 16-bit lengths.
    QByteArray BuildNegotiateMessage(const QString& workstation, const QString& domain, bool oem);
    // Decodes the server's challenge message and keeps its first 40 bytes (the 8-byte server challenge
    // is bytes 24 to 31); false when the text is not Base64 or the message is shorter than 40 bytes.
    bool DecodeChallenge(const QByteArray& base64, QByteArray& challenge);
    // Base64 of the authenticate message; empty when the server challenge is not 8 bytes or a name is
    // too long.
    QByteArray BuildAuthenticateMessage(const QString& domain, const QString& workstation,
                                        const QString& user, const QString& password,
                                        const QByteArray& serverChallenge, bool oem);
    QByteArray ComputeLMResponse(const QString& password, const QByteArray& challenge);
    QByteArray ComputeNTResponse(const QString& password, const QByteArray& challenge);
    // Each byte followed by a zero byte (the 8-bit code is not converted).
    QByteArray ToUnicode(const QByteArray& text);
};

class TNTLMHandShake {
public:
    bool Active = false;
    bool ForProxy = false;
    bool UseOEM = false; // the proxy is squid: 8-bit names and the computer name as workstation
    int Step = 0;        // 1: negotiate message due; 2: authenticate message due
    QString Challenge;   // Base64 text of the server's challenge message

    // A 401/407 reply header offering NTLM while no handshake runs: the handshake begins at step 1.
    bool Start(const QByteArray& header);
    // The reply to the negotiate message: takes its challenge and moves to step 2. False (and the
    // handshake ends) when the challenge header is missing or its message is unusable.
    bool TakeChallenge(const QByteArray& header);
    void Finish();

    // The request's authorization lines for the current step, each ending in CR LF; empty when no
    // handshake runs or the challenge cannot be used (the caller then reports the failure).
    // `logonUser` and `logonDomain` name the account that runs the program, `computerName` the machine
    // (the workstation toward squid); `user` and `password` are the login for the server or the proxy.
    QByteArray RequestLines(const QString& logonUser, const QString& logonDomain, const QString& computerName,
                            const QString& user, const QString& password) const;
};

// The text logged on a failed NTLM handshake.
inline constexpr const char* NTLMFailedText = "NTLM-Authorization failed";

// A request text with the values of its Authorization and Proxy-Authorization lines replaced by "***".
QByteArray HideAuthorizationValues(const QByteArray& requestText);
