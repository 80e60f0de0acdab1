#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/URL.h"

class QTcpSocket;

// Sends one small HTTP/1.0 request at a time (a GET, or a POST of a form-encoded text) and hands every
// piece of the answer to a callback as it arrives. There is no queue: callers send only when IsIdle.
class TSendHTTPText : public QObject {
    Q_OBJECT
public:
    using TDataCallback = std::function<void(const QString&)>;

    TSendHTTPText();
    ~TSendHTTPText() override;

    // `postData` empty: a GET. Call only after IsIdle answered true.
    void Send(const QString& url, const QString& postData, TDataCallback onData);
    // True when no request is open; a request open for more than a minute is cut off (the answer is still
    // false then, and true on the next call).
    bool IsIdle();

    // The request line and header lines with the empty line after them; a POST's body follows unchanged.
    QByteArray RequestHeader() const;

    QDateTime StartTime;

private:
    void SocketConnected();
    void SocketRead();

    std::unique_ptr<QTcpSocket> Socket;
    TURL URL;
    QString PostData;
    TDataCallback OnData;
};
