// The practical limit of one event loop downloading one file: 10 sockets, each asking for one tenth of
// the file with a Range request, reading at most 1 MiB at a time and writing it with pwrite. Nothing else.
//   bench_RefLoop PORT PATH SIZE OUTPUT

#include "BenchUtil.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct TRange {
    QTcpSocket Socket;
    // First byte to request, then the file position of the next write; it advances with the body
    // bytes received.
    qint64 Offset = 0;
    // One past the last byte, hence the End - 1 in the Range header, whose bounds are inclusive.
    qint64 End = 0;
    bool HeaderDone = false;
    QByteArray Header;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PORT PATH SIZE OUTPUT\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const quint16 port = quint16(atoi(argv[1]));
    const QByteArray path = argv[2];
    const qint64 size = atoll(argv[3]);
    const int fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 1;
    constexpr int Count = 10;
    constexpr qint64 Chunk = 1 << 20;
    std::vector<std::unique_ptr<TRange>> ranges;
    // Connections not yet closed. The name hides the open() function from here on, so the output
    // file has to be opened above.
    int open = Count;
    QByteArray buffer(Chunk, '\0');
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Count; ++i) {
        auto range = std::make_unique<TRange>();
        // Multiplying before dividing leaves no gap or overlap: for a size of 25 the ranges start
        // at 0, 2, 5, 7 and so on, and the last ends at 25.
        range->Offset = size * i / Count;
        range->End = size * (i + 1) / Count;
        // The handlers keep this plain pointer. It stays valid when the unique_ptr moves into the
        // vector, since the range itself does not move.
        TRange* r = range.get();
        // Caps what Qt holds for each socket at 1 MiB, so a fast sender cannot make memory grow
        // with the file.
        r->Socket.setReadBufferSize(Chunk);
        QObject::connect(&r->Socket, &QTcpSocket::connected, [r, &path, port] {
            r->Socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                            "\r\nRange: bytes=" + QByteArray::number(r->Offset) + '-' +
                            QByteArray::number(r->End - 1) + "\r\nConnection: close\r\n\r\n");
        });
        // One buffer serves all ten sockets because the handlers run one at a time on this loop
        // and write the data out before returning.
        QObject::connect(&r->Socket, &QTcpSocket::readyRead, [r, fd, &buffer] {
            while (r->Socket.bytesAvailable() > 0) {
                if (!r->HeaderDone) {
                    // The header may arrive in pieces, so it is collected until the blank line
                    // shows up. This read can also take in the start of the body: a 300-byte
                    // header in a 4096-byte read leaves 3796 bytes to write.
                    r->Header += r->Socket.read(4096);
                    const qsizetype end = r->Header.indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    r->HeaderDone = true;
                    const QByteArray body = r->Header.mid(end + 4);
                    if (pwrite(fd, body.constData(), size_t(body.size()), r->Offset) != body.size())
                        std::perror("pwrite");
                    r->Offset += body.size();
                    continue;
                }
                const qint64 n = r->Socket.read(buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                // pwrite names its own position, so the ranges share one descriptor without moving
                // a common file offset.
                if (pwrite(fd, buffer.constData(), size_t(n), r->Offset) != n)
                    std::perror("pwrite");
                r->Offset += n;
            }
        });
        // The request asks for "Connection: close", so the server's closing marks the end of a
        // range; the last one to close ends the event loop.
        QObject::connect(&r->Socket, &QTcpSocket::disconnected, [&open, &app] {
            if (--open == 0)
                app.quit();
        });
        r->Socket.connectToHost("127.0.0.1", port);
        ranges.push_back(std::move(range));
    }
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    close(fd);
    std::printf("bytes %lld in %.2f s: %.1f MiB/s\npeak memory %.1f MiB\n", static_cast<long long>(size),
                seconds, Bench::MiBPerSecond(size, seconds), Bench::PeakMemoryMiB());
    return 0;
}
