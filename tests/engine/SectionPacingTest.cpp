// The pacing of new sections: the section timer's passes are driven by hand against a server that serves
// ranges slowly, so that every section stays open. The first worker starts on the first pass, no second
// one before the first worker's first data, at most one new worker per pass, ten on the tenth.

#include "DownloadListFixture.h"
#include "engine/http/DownloadHTTPFile.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr qint64 FileSize = 64 * 1024 * 1024;

// Answers each request from its Range start (200 without one) and then sends a little every few
// milliseconds; while Hold is set nothing at all is answered.
class TSlowRangeServer {
public:
    TSlowRangeServer()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                socket->setParent(&Server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Requests[socket] += socket->readAll(); });
            }
        });
        Server.listen(QHostAddress::LocalHost);
        Pump.setInterval(5);
        QObject::connect(&Pump, &QTimer::timeout, [this] { Serve(); });
        Pump.start();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/paced.bin").arg(Server.serverPort()); }
    bool Hold = false;

private:
    void Serve()
    {
        if (Hold)
            return;
        for (auto& [socket, request] : Requests) {
            if (socket->state() != QAbstractSocket::ConnectedState || !request.contains("\r\n\r\n"))
                continue;
            if (!Answered.count(socket)) {
                static const QRegularExpression range("Range: bytes=(\\d+)-");
                const QRegularExpressionMatch match = range.match(QString::fromLatin1(request));
                const qint64 start = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                QByteArray head = match.hasMatch() ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                                         QByteArray::number(start) + '-' +
                                                         QByteArray::number(FileSize - 1) + '/' +
                                                         QByteArray::number(FileSize) + "\r\n"
                                                   : QByteArray("HTTP/1.1 200 OK\r\n");
                head += "Content-Length: " + QByteArray::number(FileSize - start) +
                        "\r\nAccept-Ranges: bytes\r\n\r\n";
                socket->write(head);
                Answered[socket] = true;
            }
            socket->write(QByteArray(1024, 'p'));
        }
    }

    QTcpServer Server;
    QTimer Pump;
    std::map<QTcpSocket*, QByteArray> Requests;
    std::map<QTcpSocket*, bool> Answered;
};

class SectionPacingTest : public TDownloadListFixture {
protected:
    void ConfigureOptions() override
    {
        Options.HTTPVer = "HTTP/1.1";
        Options.UseAutoRenameFile = false;
        Options.AntiFreezeTimerInterval = 0;
    }

    // One pass of the section timer: its work runs on every second tick.
    static void Pass(TDownloadHTTPFile& engine)
    {
        do
            engine.OnSectionTimer();
        while (engine.SectionTimerTag != 0);
    }

    // Worker counts after each of `passes` passes; the server holds everything back until holdPasses
    // passes are done. Between passes the engine's events run until it asks for a new worker (or briefly).
    std::vector<int> Run(int holdPasses, int passes)
    {
        TSlowRangeServer server;
        server.Hold = holdPasses > 0;
        TAddDownloadParameters parameters;
        parameters.URL = server.Url();
        parameters.SaveDir = Dir.path() + "/down/";
        parameters.MaxSections = 10;
        TDownloadFileData* record = AddPaused(parameters);
        record->StartEngine();
        auto* engine = dynamic_cast<TDownloadHTTPFile*>(record->Engine.get());
        EXPECT_NE(engine, nullptr);
        std::vector<int> counts;
        if (!engine)
            return counts;
        // Only the test drives the passes.
        engine->SectionTimer.stop();
        engine->SectionTimer.setInterval(3600 * 1000);
        for (int pass = 1; pass <= passes; ++pass) {
            Pass(*engine);
            counts.push_back(engine->ActiveWorkerCount());
            if (pass == holdPasses)
                server.Hold = false;
            TestEnv::WaitUntil([&] { return engine->NewSectionWanted; }, pass < holdPasses ? 300 : 3000);
        }
        record->Pause(false);
        return counts;
    }
};

TEST_F(SectionPacingTest, OneNewWorkerPerPassEachAfterThePreviousOnesFirstData)
{
    const std::vector<int> prompt = Run(0, 10);
    EXPECT_EQ(prompt, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Held replies: the first worker alone until its data arrives, then one more per pass.
    const std::vector<int> held = Run(3, 6);
    EXPECT_EQ(held, (std::vector<int>{1, 1, 1, 2, 3, 4}));
}

} // namespace
