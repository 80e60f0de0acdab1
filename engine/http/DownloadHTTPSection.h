#pragma once

// One connection of an HTTP or HTTPS download: one socket (directly, through an HTTP proxy with
// absolute-form requests, through a CONNECT tunnel or through a SOCKS proxy; https always directly with
// TLS), one request for one entry of the section table, the reply header handed to the HTTP engine's reply
// analysis and the body handed to the engine's data intake until the section is done, the socket closes or
// the worker is told to stop.
//
// Everything runs on the event loop of the main thread; no call blocks. The worker never frees itself: it
// asks its engine once to delete it (MarkSectionForDelete) and the engine frees it from its own timer when
// IsIdle() holds, never inside one of the worker's handlers. Its socket is handed to the engine's parked
// sockets when the worker goes.

#include "engine/http/ChunkedDecoder.h"
#include "engine/http/HTTPReplyHeader.h"
#include "engine/http/NtlmMsgs.h"
#include "engine/sections/SectionWorker.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QSsl>
#include <QSslError>
#include <QString>
#include <memory>

class QTcpSocket;
class TSOCKSEngine;
class TURL;
struct TProxySettings;

// What a section worker needs of the HTTP engine beyond the engine base (TDownloadHTTPFile implements it;
// tests use a scripted fake). Every call may come from inside a socket event of the worker.
class IHTTPReplyAnalysis {
public:
    virtual ~IHTTPReplyAnalysis() = default;
    // The reply analysis of one complete reply header. `position` is the current position of the worker's
    // entry.
    virtual TReplyVerdict AnalyseReply(int workerIndex, const THTTPReplyHeader& header, qint64 position) = 0;
    // A user agent that replaces the settings' one; empty for none.
    virtual QString UserAgentOverride() const { return {}; }
    // Proxy Basic authorization is left out (the proxy answered 502 to it).
    virtual bool ProxyBasicRefused() const { return false; }
    // The referer rules: replaces `referer` when a rule applies to `url`.
    virtual void ApplyRefererRules(const QString& /*url*/, QString& /*referer*/) const {}
    // The last socket error of a worker, for the error balloon.
    virtual void SetLastSocketError(int /*code*/) {}
    // The date a resumed range request names in If-Range, as the server sent it: a file changed since then
    // comes back whole instead of its rest being joined to the old bytes. Empty: no If-Range.
    virtual QString ResumeValidator() const { return {}; }
};

class TDownloadHTTPSection : public TSectionWorker {
    Q_OBJECT
public:
    // Limits of the reply header and of the request values taken from outside.
    static constexpr qsizetype HeaderCap = 64 * 1024;
    static constexpr int MultipleReadLimit = 101;

    // `owner` and `analysis` are the same HTTP engine; `https` gives a TLS socket.
    TDownloadHTTPSection(TDownloadFile* owner, IHTTPReplyAnalysis* analysis, int slot, int logId, bool https);
    ~TDownloadHTTPSection() override;

    QTcpSocket* Socket = nullptr; // a QSslSocket for https; handed to the engine's parked sockets at the end
    bool UseProxy = false;
    int RestartCountdown = 0;
    TReplyVerdict StatusCode = TReplyVerdict::Stopped; // of the last reply analysis
    bool Handshaking = true;
    const TURL* URL = nullptr;
    QString HTTPVersion;
    QString UserAgent;
    QString Cookies;
    QString Referer;
    qint64 ReceiveLength = 0;
    bool HeaderDone = false;
    bool DataPhase = false;
    QByteArray HeaderBuffer;
    bool Closing = false;
    std::unique_ptr<TSOCKSEngine> SOCKS;
    bool DisconnectSeen = false;
    bool DeleteRequested = false;
    const TProxySettings* Proxy = nullptr;
    bool StopRequested = false;
    TNTLMHandShake Handshake;
    int TunnelState = 0; // 0 no tunnel; 1 CONNECT due or sent; 2 the tunnel stands
    bool SkipRange = false;
    QByteArray IfRangeSent; // the If-Range value of the last request; empty when it had none

    // `cookieOrigin` is the URL the cookies came from: they are sent only while the worker's URL has its
    // scheme and host (host compared without case), never to another server after a redirect or a mirror.
    // An https URL never goes through a proxy.
    void Setup(int slot, const TURL* url, const QString& httpVersion, const QString& userAgent,
               const QString& cookies, const QString& cookieOrigin, const QString& referer, int sectionIndex,
               const TProxySettings* proxy);

    int WorkerKind() const override { return wkHTTP; }
    void Connect() override;
    void CloseIfActive() override { CloseActive(); }
    bool IsActive() const override;
    void ResumeWorker() override { ResumeDeferredRead(); }
    void WakeFromFileHold() override;
    void SecondTick() override;

    void Stop();
    // Closes an open connection; false when none was open.
    bool CloseActive();
    void ScheduleRestart(bool closeFirst, bool immediate, bool force);
    void ResumeDeferredRead();

    // The request text as it goes out (without a POST body), and the form it is logged in: authorization
    // values masked.
    QByteArray BuildRequest();
    static QString LogForm(const QByteArray& request);

private:
    void CreateSocket(bool https);
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnConnect();
    void OnSocksResolved(QTcpSocket* socket);
    void ContinueConnected();
    void SendRequest();
    void OnRead(bool resumed);
    void ReadHandshake();
    void ParseHeader(QByteArray data);
    bool FindHeaderEnd(QByteArray& header, QByteArray& body);
    int SplitMultipart(QByteArray& header, QByteArray& body);
    void ActOnStatus(const THTTPReplyHeader& header, QByteArray& body);
    void TakeBody(const QByteArray& data);
    void OnDisconnect();
    void OnError(QAbstractSocket::SocketError error);
    void OnEncrypted();
    void OnSslErrors(const QList<QSslError>& errors);
    void OnAlertReceived(QSsl::AlertLevel level, QSsl::AlertType type, const QString& description);
    void LoadClientCertificate();
    void CloseSocket(bool force);
    void AskDeleteOnce();
    void Log(TLogKind kind, const QString& text);
    QString Tag() const;
    QByteArray RequestLine(const QByteArray& method) const;
    QByteArray HostValue() const;
    QByteArray RefererLine() const;
    QByteArray RangeLine();
    QByteArray AuthorizationLines() const;
    QByteArray ProxyAuthorizationLines() const;
    QByteArray NtlmLines(const QString& user, const QString& password) const;
    bool CookiesAllowed() const;
    bool ProxyIsHTTP() const;
    QString CertificateDetails() const;

    IHTTPReplyAnalysis* Analysis;
    bool Https = false;
    bool ClosePending = false; // a close of this connection is under way
    bool BodyBroken = false;   // the body cannot be complete (socket error, garbled chunk)
    bool CertRefused = false;  // the TLS handshake was refused over the server certificate
    bool CertProblems = false; // the certificate question was already asked on this connection
    bool CertWanted = false;   // the server ended the connection for want of a client certificate
    QString CookieOrigin;
    TChunkedDecoder Chunked;
    bool ChunkedBody = false;
    QString ConnectTarget;   // "host:port" dialled by the last Connect (the server's or the proxy's)
    qint64 DiscardBytes = 0; // body bytes of a 407 reply still to skip before the next reply header
};

// `text` as UTF-8 without CR, LF and other control characters, so that it can never end a header line.
QByteArray HeaderValue(const QString& text);
// A URL without "user:password@".
QString StripURLLogin(const QString& url);
