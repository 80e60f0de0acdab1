/*
 * Splits the byte stream from the browser into JSON objects, however the reads happen to cut it,
 * and wraps answers in the same length-prefixed form.
 */
#include "addins/browser/NativeMessaging.h"

#include <QJsonDocument>
#include <cstring>

TNativeMessageReader::TResult TNativeMessageReader::Next(QJsonObject& message)
{
    if (Broken)
        return TooLarge;
    if (Buffer.size() < qsizetype(sizeof(quint32)))
        return NeedMore;
    quint32 length = 0;
    // Copied, since the buffer need not be aligned for a 32-bit read.
    std::memcpy(&length, Buffer.constData(), sizeof length);
    if (length > MaxMessageSize) {
        Broken = true;
        Buffer.clear();
        return TooLarge;
    }
    // A length of 5 needs 9 buffered bytes; until then nothing is consumed.
    if (Buffer.size() < qsizetype(sizeof length + length))
        return NeedMore;
    const QByteArray body = Buffer.mid(sizeof length, length);
    // Removed before parsing, so a malformed body is skipped and the next call starts at the
    // following frame.
    Buffer.remove(0, sizeof length + length);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return NotJson;
    message = document.object();
    return Message;
}

QByteArray NativeMessageFrame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const quint32 length = quint32(body.size());
    QByteArray frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + body;
}
