// The SOCKS reply reader on any bytes a proxy may send, at every step of both handshakes.
#include "FuzzSupport.h"
#include "engine/sections/SocksEngine.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::Scratch();
    QByteArray input = Fuzz::Bytes(data + 1, size - 1);
    TSOCKSEngine engine;
    engine.Reset(data[0] & 1 ? 3 : 2);
    int level = 0;
    QString text;
    (void)engine.BuildRequest(QStringLiteral("10.1.2.3"), 8080,
                              data[0] & 2 ? QStringLiteral("bob") : QString(), QStringLiteral("pw"), nullptr,
                              {}, level, text);
    QBuffer socket(&input);
    socket.open(QIODevice::ReadOnly);
    for (int round = 0; round < 8 && engine.HandshakeStep < 4; ++round) {
        const QByteArray reply = engine.ReadReply(socket);
        if (reply.isEmpty())
            break;
        QByteArray next;
        (void)engine.ReplyLogText(reply);
        if (engine.ParseReply(reply, text, next) != 0)
            break;
    }
    // The same bytes handed in whole, as a reply of any step.
    for (quint8 step = 1; step <= 3; ++step) {
        TSOCKSEngine direct;
        direct.Reset(data[0] & 1 ? 3 : 2);
        direct.HandshakeStep = step;
        QByteArray next;
        (void)direct.ParseReply(input, text, next);
    }
    return 0;
}
