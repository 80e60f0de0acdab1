#pragma once

// A recording stand-in for the FTP engine that FTP section workers report to, and a scripted FTP server
// for the replies real servers do not give on demand.

#include "core/ProgrammOptions.h"
#include "engine/DownloadFTPSection.h"
#include "engine/FTPExplorerJob.h"
#include "engine/FTPListParser.h"
#include "engine/FTPRemoteFile.h"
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
        Table = {};
        File = QByteArray(int(size), '\0');
        Size = size;
        if (count == 1 && size == 0) {
            Table[0] = {0, 0, UnknownEnd, 0};
            return;
        }
        const qint64 step = size / count;
        for (int i = 0; i < count; ++i)
            Table[i] = {i * step, i * step, i == count - 1 ? size : (i + 1) * step, 0};
    }

    TDownloadFTPSection* AddWorker(int number, const QString& url, const TProxySettings* proxy = nullptr)
    {
        auto worker = std::make_unique<TDownloadFTPSection>(this, number + 1);
        worker->Setup(number, TURL(url), number, proxy);
        Workers.push_back(std::move(worker));
        return Workers.back().get();
    }

    // Runs the event loop until every worker asked to be deleted (or the download stopped).
    bool RunUntilDone(int timeoutMs = 20000)
    {
        return TestEnv::WaitUntil(
            [&] { return int(Deleted.size()) >= int(Workers.size()) || Failed || Paused; }, timeoutMs);
    }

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
    TProgrammOptions* Settings() const override { return const_cast<TProgrammOptions*>(&Opts); }
    TSectionEntry& Section(int index) override { return Table[index]; }
    bool ReceiveSectionData(int index, const QByteArray& data, int, bool) override
    {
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
    void RewindSection(int index) override { Rewound << index; }
    void AddLogLine(int, int kind, const QString& text) override
    {
        LogLines << QString::number(kind) + " " + text;
    }
    void MarkSectionForDelete(int worker) override { Deleted << worker; }
    void SetSubState(int, int) override {}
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
    void ParkSocket(QAbstractSocket* socket) override { socket->deleteLater(); }
    bool Throttle(TDownloadFTPSection*) override { return false; }
    void RemoveFromLimiter(TDownloadFTPSection*) override {}
    void MarkResumable() override { Resumable = 1; }
    bool MarkNotResumable(int) override
    {
        Resumable = 0;
        return true;
    }
    bool CheckRemoteFile(int, const QString& text, const QString& name, bool fromTransfer) override
    {
        QDateTime date;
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
        QTimer::singleShot(0, [this, worker] {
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
    void ReportFileNotFound(bool deferred, const QString&) override
    {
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
    std::vector<std::unique_ptr<TDownloadFTPSection>> Workers;
    QList<int> Deleted, Completed, Rewound, Restarts;
    QStringList LoginRequests, Listings, CertificateFlags;
    QList<bool> ExplorerFailures;
    int Errors = 0, WorkerErrors = 0, Resumable = -1, NotFound = 0;
    bool Failed = false, Paused = false, AcceptBadCertificates = false;
    TExplorerJob* Job = nullptr;
    QTimer Ticker;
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
                Socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
                int delay = 0;
                for (const QByteArray& piece : Greeting) {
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
    std::function<QByteArray(const QString& command)> Answer;
    QStringList Commands;
    int Connections = 0;
    QPointer<QTcpSocket> Socket;

private:
    void Read(QTcpSocket* socket)
    {
        Pending += socket->readAll();
        qsizetype end;
        while ((end = Pending.indexOf("\r\n")) >= 0) {
            const QString command = QString::fromUtf8(Pending.left(end));
            Pending.remove(0, end + 2);
            Commands << command;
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

} // namespace FtpTest
