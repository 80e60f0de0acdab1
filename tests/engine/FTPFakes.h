/*
 * Lets FTP section workers run against controllable surroundings on both sides. TFakeEngine owns
 * the workers, hands them options, shared state and section table, stores the bytes they deliver
 * and records their reports for the test to check. TScriptedServer plays the control connection
 * from the test's callbacks, and TScriptedData plays one data connection in active or passive
 * mode. All of it depends on the Qt event loop, so a test sets up its script first and then waits,
 * for example with RunUntilDone.
 */
#pragma once

// A recording stand-in for the FTP engine that FTP section workers report to, and a scripted FTP server
// for the replies real servers do not give on demand.

#include "core/ProgrammOptions.h"
#include "engine/ftp/DownloadFTPSection.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/ftp/FTPListParser.h"
#include "engine/ftp/FTPRemoteFile.h"
#include "support/TestEnv.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace FtpTest {

class TFakeEngine : public IFTPSectionEngine {
public:
    TFakeEngine()
    {
        Opts.AttemptPause = 1;
        Opts.UseFTPPASVMode = true;
        Opts.HTTPVer = "HTTP/1.0";
        Opts.HadAutoSetPasvMode = true;
    }

    // One section [0, unknown end) or `count` equal sections of a file of `size` bytes.
    void PlanSections(int count, qint64 size)
    {
        // Clears sections left from an earlier plan, since the loop below fills only the first
        // entries of the table.
        Table = {};
        File = QByteArray(int(size), '\0');
        Size = size;
        if (count == 1 && size == 0) {
            Table[0] = {0, 0, UnknownEnd, 0};
            return;
        }
        // The last section takes the remainder of the division: 100 bytes in 3 sections give 0-33,
        // 33-66 and 66-100, with the end not included.
        const qint64 step = size / count;
        for (int i = 0; i < count; ++i)
            Table[i] = {i * step, i * step, i == count - 1 ? size : (i + 1) * step, 0};
    }

    // The pointer is for use only; the worker belongs to Workers until the fake is destroyed.
    // QueueDataSocketFree finds workers by position in that list, so number them from 0 in the
    // order they are added.
    TDownloadFTPSection* AddWorker(int number, const QString& url, const TProxySettings* proxy = nullptr)
    {
        auto worker = std::make_unique<TDownloadFTPSection>(this, number, number + 1);
        worker->Setup(number, TURL(url), number, proxy);
        Workers.push_back(std::move(worker));
        return Workers.back().get();
    }

    // Runs the event loop until every worker asked to be deleted (or the download stopped).
    bool RunUntilDone(int timeoutMs = 20000)
    {
        // Also true when the download failed or paused, so the caller checks those flags to know
        // how it ended. Deleted is compared by length: two reports from one worker would count as
        // two workers.
        return TestEnv::WaitUntil(
            [&] { return int(Deleted.size()) >= int(Workers.size()) || Failed || Paused; }, timeoutMs);
    }

    // Ticks arrive only while the event loop runs, and also reach workers added later. Call it
    // once: a second call connects the timer again and doubles the ticks.
    void TickEverySecond()
    {
        Ticker.setInterval(1000);
        QObject::connect(&Ticker, &QTimer::timeout, [this] {
            for (auto& worker : Workers)
                worker->Tick();
        });
        Ticker.start();
    }

    QString LogText() const { return LogLines.join("\n"); }

    // IFTPSectionEngine
    TFTPSharedState& Shared() override { return State; }
    // The interface wants a writable pointer from a const method, where Opts itself is const.
    TProgrammOptions* Settings() const override { return const_cast<TProgrammOptions*>(&Opts); }
    TSectionEntry& Section(int index) override { return Table[index]; }
    bool ReceiveSectionData(int index, const QByteArray& data, int, bool) override
    {
        // Bytes past the section's end are dropped: with Current 30 and End 33, a block of 5
        // stores 3 and returns true for a full section. With an unknown end the file grows as
        // needed and the answer is false, however much arrives.
        TSectionEntry& e = Table[index];
        qint64 n = data.size();
        if (e.End != UnknownEnd)
            n = qMin(n, e.End - e.Current);
        if (e.Current + n > File.size())
            File.resize(int(e.Current + n));
        memcpy(File.data() + e.Current, data.constData(), size_t(n));
        e.Current += n;
        return e.End != UnknownEnd && e.Current >= e.End;
    }
    void CheckComplete(int index) override { Completed << index; }
    // Only noted: Current stays where it is, so later data continues from there.
    void RewindSection(int index) override { Rewound << index; }
    void AddLogLine(int, TLogKind kind, const QString& text) override
    {
        // The line starts with the number of its kind, so a test can search for kind and text
        // together.
        LogLines << QString::number(int(kind)) + " " + text;
    }
    // The worker is not deleted here but stays in Workers, where a test can still examine it;
    // RunUntilDone counts these reports.
    void MarkSectionForDelete(int worker) override { Deleted << worker; }
    void SetSubState(TDownloadSubState, int) override {}
    void SetGrace(int) override {}
    void CountError() override { ++Errors; }
    void NoteWorkerError(int) override { ++WorkerErrors; }
    bool MayKeepWorkers() override { return true; }
    int RestartWithNextMirror() override { return 0; }
    void RestartSections(int reason) override { Restarts << reason; }
    bool IsRestarting() const override { return false; }
    void Pause() override { Paused = true; }
    void Fail() override { Failed = true; }
    bool HasRecentData() override { return false; }
    void ParseRangeReply(int, const QString&) override {}
    bool IsSizeProbe() const override { return false; }
    qint64 KnownSize() const override { return Size; }
    void ClearFirstDataPending() override {}
    bool ConfirmCertificate(const QString& flags, const QString&, const QByteArray&) override
    {
        CertificateFlags << flags;
        return AcceptBadCertificates;
    }
    // Deleted later because the call may come from inside one of the socket's own signals.
    void ParkSocket(QAbstractSocket* socket) override { socket->deleteLater(); }
    void MarkResumable() override { Resumable = 1; }
    bool MarkNotResumable(int) override
    {
        Resumable = 0;
        return true;
    }
    bool CheckRemoteFile(int, const QString& text, const QString& name, bool fromTransfer) override
    {
        QDateTime date;
        // Only the first line of the reply is parsed. The first positive size is kept and becomes
        // the end of the sections that had none, after which ReceiveSectionData can report them
        // full. Once a size is known the answer is true, even for a reply without one.
        const qint64 size = ParseRemoteSizeAndDate(text.section("\r\n", 0, 0), name, date, fromTransfer);
        if (size > 0 && Size == 0) {
            Size = size;
            for (TSectionEntry& e : Table)
                if (e.End == UnknownEnd)
                    e.End = size;
        }
        return Size > 0;
    }
    void SetCurrentSection(int) override {}
    void RequestLogin(const QString& text) override { LoginRequests << text; }
    void LearnPassive() override { State.PassiveLearned = true; }
    void QueueDataSocketFree(int worker) override
    {
        // Bound to the fake: a call still queued when the test ends dies with it.
        QTimer::singleShot(0, &Alive, [this, worker] {
            // The free runs from the event loop, after the worker's current call has returned. A
            // number past the list is ignored.
            if (worker < int(Workers.size()))
                Workers[worker]->FreeDataSockets();
        });
    }
    int ProcessFolderListing(TDownloadFTPSection&, const QString& text, bool) override
    {
        QStringList lines;
        TFTPListParser().ParseListing(text, lines);
        Listings << text;
        return int(lines.size());
    }
    void ReportFileNotFound(bool deferred, const QString&, const QString&) override
    {
        // 1 is a file reported missing at once, 2 a deferred report, 0 none. Either report sets
        // Failed and so ends RunUntilDone.
        NotFound = deferred ? 2 : 1;
        Failed = true;
    }
    TExplorerJob* ExplorerJob() const override { return Job; }
    void ParseListingIntoFolder(const QString& text) override { Listings << text; }
    void ExplorerFailed(bool flag) override { ExplorerFailures << flag; }

    TProgrammOptions Opts;
    TFTPSharedState State;
    TSectionEntries Table{};
    QByteArray File;
    qint64 Size = 0;
    QStringList LogLines;
    // Options, shared state, section table, file and log are declared above the workers and so
    // outlive them.
    std::vector<std::unique_ptr<TDownloadFTPSection>> Workers;
    QList<int> Deleted, Completed, Rewound, Restarts;
    QStringList LoginRequests, Listings, CertificateFlags;
    QList<bool> ExplorerFailures;
    // Resumable stays -1 until a worker reports one way or the other, then is 1 or 0.
    int Errors = 0, WorkerErrors = 0, Resumable = -1, NotFound = 0;
    bool Failed = false, Paused = false, AcceptBadCertificates = false;
    // Not owned; null unless the test sets it.
    TExplorerJob* Job = nullptr;
    QTimer Ticker;
    QObject Alive; // last, so that it goes first
};

// A control connection server that answers each command line with what Answer returns; Greeting is sent
// in pieces with a pause between them (to split replies across reads).
class TScriptedServer {
public:
    TScriptedServer()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                ++Connections;
                // Holds the latest connection and turns null by itself when that socket is
                // deleted.
                Socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
                int delay = 0;
                for (const QByteArray& piece : Greeting) {
                    // Pieces leave after 0, 150, 300 ms and so on. With the socket as context,
                    // those still due are dropped when it is destroyed.
                    QTimer::singleShot(delay, socket, [socket, piece] { socket->write(piece); });
                    delay += 150;
                }
            }
        });
        Server.listen(QHostAddress::LocalHost);
    }
    quint16 Port() const { return Server.serverPort(); }
    QString URL(const QString& path) const { return "ftp://127.0.0.1:" + QString::number(Port()) + path; }

    QList<QByteArray> Greeting = {"220 ready\r\n"};
    // Without it a command gets a 500 reply. The returned bytes are sent as they are, so they need
    // their own line end; the text CLOSE ends the connection instead.
    std::function<QByteArray(const QString& command)> Answer;
    // Takes a command before Answer: true when it answered (or deliberately did not) on its own.
    std::function<bool(const QString& command, QTcpSocket* control)> Act;
    QStringList Commands;
    int Connections = 0;
    QPointer<QTcpSocket> Socket;

private:
    void Read(QTcpSocket* socket)
    {
        // A read may hold half a command or several. USER a followed by a line end and PA runs one
        // command and keeps PA for the next read.
        Pending += socket->readAll();
        qsizetype end;
        while ((end = Pending.indexOf("\r\n")) >= 0) {
            const QString command = QString::fromUtf8(Pending.left(end));
            Pending.remove(0, end + 2);
            Commands << command;
            // The command is already in Commands here, so the list also shows those that Act
            // handled.
            if (Act && Act(command, socket))
                continue;
            const QByteArray reply = Answer ? Answer(command) : QByteArray("500 no\r\n");
            if (reply == "CLOSE")
                socket->disconnectFromHost();
            else
                socket->write(reply);
        }
    }

    QTcpServer Server;
    QByteArray Pending;
};

// The server's side of one data connection: it connects to the address a "PORT" command names, or listens
// for the connection a "227" reply invites. Bytes given before the connection stands go out once it does.
class TScriptedData {
public:
    TScriptedData()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            // Only the first connection is used for the data; a later one is left alone while that
            // socket exists.
            if (QTcpSocket* socket = Server.nextPendingConnection(); socket && !Socket)
                Take(socket);
        });
    }

    // The "227" reply for a listener on a free port.
    QByteArray Listen()
    {
        Server.listen(QHostAddress::LocalHost);
        const int port = Server.serverPort();
        // The port is sent as two bytes: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
        return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," +
               QByteArray::number(port % 256) + ")\r\n";
    }

    // Connects to the address of a "PORT h1,h2,h3,h4,p1,p2" command.
    void ConnectTo(const QString& portCommand)
    {
        const QStringList numbers = portCommand.section(' ', 1).split(',');
        // The reverse of Listen: fields 4 and 5 are the high and low byte of the port. The address
        // in the command is ignored and localhost used.
        const int port = numbers.value(4).toInt() * 256 + numbers.value(5).toInt();
        auto* socket = new QTcpSocket(&Server);
        // Socket is set only once connected, so IsConnected stays false and SendAndClose waits
        // until then.
        QObject::connect(socket, &QTcpSocket::connected, [this, socket] { Take(socket); });
        socket->connectToHost(QHostAddress::LocalHost, quint16(port));
    }

    // Sends the bytes and closes, now or once the connection stands.
    void SendAndClose(const QByteArray& bytes)
    {
        Pending = bytes;
        Closing = true;
        Flush();
    }
    bool IsConnected() const { return Socket && Socket->state() == QAbstractSocket::ConnectedState; }

private:
    void Take(QTcpSocket* socket)
    {
        Socket = socket;
        Flush();
    }
    void Flush()
    {
        // Called from both Take and SendAndClose; whichever comes second finds both conditions met
        // and sends. Closing, not Pending, marks the waiting work, so empty data still closes the
        // connection.
        if (!Closing || !IsConnected())
            return;
        Socket->write(Pending);
        // Qt writes out the waiting bytes before it closes, so nothing sent above is lost.
        Socket->disconnectFromHost();
        Closing = false;
    }

    QTcpServer Server;
    QPointer<QTcpSocket> Socket;
    QByteArray Pending;
    bool Closing = false;
};

} // namespace FtpTest
