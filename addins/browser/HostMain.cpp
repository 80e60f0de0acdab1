// The program a browser starts for the program's extension (native messaging): frames in on standard
// input, frames out on standard output, for as long as the extension keeps its port open.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "addins/browser/BrowserHost.h"
#include "addins/browser/NativeMessaging.h"

namespace {

void WriteAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!TBrowserHost::IsOwnExtension(QCoreApplication::arguments())) {
        fprintf(stderr, "kvbrowserhost: started for another extension; refused\n");
        return 2;
    }
    TBrowserHost host([](const QJsonObject& message) { WriteAll(NativeMessageFrame(message)); });
    TNativeMessageReader reader;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            QCoreApplication::quit();
            return;
        }
        if (got < 0)
            return;
        reader.Append(QByteArray(buffer, got));
        QJsonObject message;
        for (auto result = reader.Next(message); result != TNativeMessageReader::NeedMore;
             result = reader.Next(message)) {
            if (result == TNativeMessageReader::TooLarge) {
                // The rest of the stream cannot be framed again: the browser starts a new host.
                WriteAll(NativeMessageFrame({{"type", "error"}, {"error", "message too large"}}));
                QCoreApplication::exit(3);
                input.setEnabled(false);
                return;
            }
            if (result == TNativeMessageReader::NotJson)
                WriteAll(NativeMessageFrame({{"type", "error"}, {"error", "not a message"}}));
            else
                WriteAll(NativeMessageFrame(host.Handle(message)));
        }
    });
    return QCoreApplication::exec();
}
