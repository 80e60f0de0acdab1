#pragma once

#include <QByteArray>
#include <QJsonObject>

// The browsers' native-messaging frames: a 32-bit length in the machine's byte order, then that many
// bytes of UTF-8 JSON. The browser may send far more than the host ever needs, so a frame above
// `MaxMessageSize` is refused before any of it is kept.
class TNativeMessageReader {
public:
    static constexpr quint32 MaxMessageSize = 1024 * 1024;

    enum TResult { NeedMore, Message, TooLarge, NotJson };

    void Append(const QByteArray& bytes) { Buffer += bytes; }
    // The next whole frame as an object; once TooLarge was answered the stream cannot be trusted again.
    TResult Next(QJsonObject& message);

private:
    QByteArray Buffer;
    bool Broken = false;
};

QByteArray NativeMessageFrame(const QJsonObject& message);
