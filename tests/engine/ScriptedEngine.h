/*
 * Lets a download run in one process on one event loop. A request for sections leads a timer pass
 * to start a worker, which takes a table entry, asks the server for the bytes from Current to End
 * and delivers what arrives to the engine base. When its connection closes, the worker either
 * marks its slot for deletion or reconnects for the rest. A later pass frees marked workers once
 * they are idle and asks for sections again. Progress comes from Qt signals and timers, so the
 * event loop must run or the test must call the timer methods itself.
 */
#pragma once

// A download engine driven by scripted section workers over loopback sockets, for the engine tests and the
// benchmarks: a range server inside the process answers "start end\n" with those bytes of its source, at a
// chosen pace, and can stall a connection after some bytes; the engine manages its workers the way the
// protocol engines do (one new worker per section-timer pass, deletions from the timer only).

#include "core/LogList.h"
#include "core/URL.h"
#include "engine/sections/DownloadFile.h"
#include "engine/sections/SectionWorker.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace Scripted {

// Serves byte ranges of Source to every connection: the client sends "start end\n" (end -1: to the end).
class TRangeServer {
public:
    QByteArray Source;
    qint64 BytesPerTick = 0; // per connection and 5 ms tick; 0 writes as fast as the socket takes it
    qint64 StallAfter = -1;  // the first StallCount connections stop sending after this many bytes
    // Stalling needs both values: with StallCount 0 or a negative StallAfter no connection stalls.
    int StallCount = 0;
    // Connections accepted so far. It never goes down, so a reconnect counts as a new connection
    // and can fall outside the stalling ones.
    int Connections = 0;

    explicit TRangeServer(QByteArray source) : Source(std::move(source))
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] { Accept(); });
        // No port is given, so the system picks a free one; Port() tells which.
        Server.listen(QHostAddress::LocalHost);
        Pump.setInterval(5);
        QObject::connect(&Pump, &QTimer::timeout, [this] {
            // A send may close its connection, which drops it from States: walk a copy of the keys.
            std::vector<QTcpSocket*> sockets;
            for (const auto& entry : States)
                sockets.push_back(entry.first);
            for (QTcpSocket* socket : sockets)
                if (const auto at = States.find(socket); at != States.end())
                    Send(socket, at->second);
        });
        Pump.start();
    }
    ~TRangeServer()
    {
        // The server frees its connections last; their close handlers must not reach States by then.
        Pump.stop();
        for (const auto& entry : States)
            QObject::disconnect(entry.first, nullptr, nullptr, nullptr);
        States.clear();
    }
    quint16 Port() const { return Server.serverPort(); }

private:
    // Progress of one connection. Position and End are offsets into Source, and Position stays -1
    // until a full request line has been read. Sent counts from the start of the connection and is
    // what StallAfter is compared with.
    struct TState {
        QByteArray Request;
        qint64 Position = -1;
        qint64 End = 0;
        qint64 Sent = 0;
        bool Stalls = false;
    };

    void Accept()
    {
        while (QTcpSocket* socket = Server.nextPendingConnection()) {
            // The count is read before it is raised: with StallCount 2 the connections numbered 0
            // and 1 stall and the third is served normally.
            States[socket].Stalls = Connections++ < StallCount;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Request(socket); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                // Only the unpaced mode refills from here. With a pace set, sending on this signal
                // as well would exceed BytesPerTick, so the pump alone sends.
                if (const auto at = States.find(socket); BytesPerTick == 0 && at != States.end())
                    Send(socket, at->second);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                States.erase(socket);
                // The handler runs inside a signal of this very socket, so the deletion has to
                // wait for the event loop.
                socket->deleteLater();
            });
        }
    }

    // Collects input until the line feed, since a request may arrive in pieces. Only the first
    // line of a connection counts; once Position is set, later input is ignored.
    void Request(QTcpSocket* socket)
    {
        const auto at = States.find(socket);
        if (at == States.end())
            return;
        TState& state = at->second;
        state.Request += socket->readAll();
        const qsizetype feed = state.Request.indexOf('\n');
        if (feed < 0 || state.Position >= 0)
            return;
        const QList<QByteArray> words = state.Request.left(feed).split(' ');
        // With 1000 bytes in Source, "200 -1" and "200 5000" both serve 200 to 1000. A start
        // beyond the source is clamped to its size, which leaves nothing to send and closes the
        // connection.
        state.Position = std::clamp<qint64>(words.value(0).toLongLong(), 0, Source.size());
        const qint64 end = words.value(1).toLongLong();
        state.End = end < 0 || end > Source.size() ? Source.size() : end;
        Send(socket, state);
    }

    // Writes as much as pace, stall limit and socket buffer allow, then returns; the pump or
    // bytesWritten calls it again for the rest. Before a request has been parsed it does nothing.
    void Send(QTcpSocket* socket, TState& state)
    {
        if (state.Position < 0 || socket->state() != QAbstractSocket::ConnectedState)
            return;
        qint64 budget = BytesPerTick > 0 ? BytesPerTick : std::numeric_limits<qint64>::max();
        // The limit on unsent bytes keeps a large source from being copied into the socket buffer
        // in one go when there is no pace.
        while (state.Position < state.End && socket->bytesToWrite() < 512 * 1024 && budget > 0) {
            qint64 n = std::min<qint64>({state.End - state.Position, 256 * 1024, budget});
            // With StallAfter 1000 and 900 bytes sent, at most 100 more go out; the next round
            // gets n = 0 and leaves. A range that ends before the limit is closed as usual.
            if (state.Stalls && StallAfter >= 0)
                n = std::min(n, StallAfter - state.Sent);
            if (n <= 0)
                return; // stalled: the connection stays open and silent
            socket->write(Source.constData() + state.Position, n);
            state.Position += n;
            state.Sent += n;
            budget -= n;
        }
        // Closes only after the socket has flushed everything. The close can run the disconnected
        // handler, which erases this state, so state must not be used after it.
        if (state.Position >= state.End && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QTcpServer Server;
    QTimer Pump;
    // The sockets belong to Server. An entry lives from Accept until the disconnected signal, so
    // handlers look their socket up instead of assuming that it is there.
    std::map<QTcpSocket*, TState> States;
};

class TEngine;

// A section worker reading its range from the range server.
class TWorker : public TSectionWorker {
public:
    TWorker(TDownloadFile* owner, int slot, int logId, quint16 port)
        : TSectionWorker(owner, slot, logId), Port(port)
    {
        Socket = new QTcpSocket(this);
        BoundReadBuffer(Socket);
        QObject::connect(Socket, &QTcpSocket::connected, this, [this] { OnConnected(); });
        QObject::connect(Socket, &QTcpSocket::readyRead, this, [this] { OnRead(); });
        QObject::connect(Socket, &QTcpSocket::disconnected, this, [this] { OnClosed(); });
        // A connection that was never established emits no disconnected signal, so a refused
        // connect reaches OnClosed this way. If both signals come, ClosedHandled lets only the
        // first one through.
        QObject::connect(Socket, &QTcpSocket::errorOccurred, this, [this] {
            if (Socket->state() == QAbstractSocket::UnconnectedState)
                OnClosed();
        });
    }
    ~TWorker() override
    {
        // The handlers capture this worker, so they are cut before the socket goes to the owner.
        // Both steps must come before the base destructor, which deletes remaining child objects.
        QObject::disconnect(Socket, nullptr, this, nullptr);
        Owner->ParkSocket(Socket);
    }

    int WorkerKind() const override { return wkHTTP; }
    // A socket that is still connecting or closing counts as active too.
    bool IsActive() const override { return Socket->state() != QAbstractSocket::UnconnectedState; }
    void Connect() override
    {
        TBusyScope busy(this);
        // ClosedHandled is not reset here: it starts false and the retry timer in OnClosed clears
        // it before connecting again.
        Finished = Closing = false;
        Owner->SetGrace(SectionIndex);
        Owner->SetSubState(ssConnecting, Slot);
        AddLogLine(lkInfo, QStringLiteral("Start connection to 127.0.0.1:%1 [%2]").arg(Port).arg(Slot + 1));
        Socket->connectToHost(QHostAddress::LocalHost, Port);
    }
    void CloseIfActive() override
    {
        if (!IsActive())
            return;
        AddLogLine(lkInfo, QStringLiteral("Closing socket [%1]").arg(Slot + 1));
        Socket->abort();
        // Whether abort() emits disconnected depends on how far the connection got, so OnClosed is
        // called in any case; a second call returns at once.
        OnClosed();
    }
    // Reads directly, because readyRead does not come again for bytes already waiting in the
    // socket after a throttled read.
    void ResumeWorker() override { ReadAll(); }

    qint64 ReadCalls = 0;

private:
    void OnConnected()
    {
        TBusyScope busy(this);
        const TSectionEntry& entry = Owner->Table[SectionIndex];
        // The request starts at Current, not at the start of the range, so a reconnect continues
        // where data stopped: an entry at 400 of 1000 sends "400 1000".
        const qint64 end = entry.End == UnknownEnd ? -1 : entry.End;
        Socket->write(QByteArray::number(entry.Current) + ' ' + QByteArray::number(end) + '\n');
        // This protocol has no reply header, so being connected already counts as an accepted
        // reply. The engine waits for this flag before it asks for more sections while workers
        // run.
        Owner->Table.ReplyAccepted = true;
        Owner->SetSubState(ssReceiving, Slot);
    }
    void OnRead()
    {
        if (Closing || ThrottleRead())
            return;
        ReadAll();
    }
    // Delivers buffered bytes until the socket is empty or DeliverData returns true, meaning that
    // the range is finished. What is left in the socket is then dropped by the abort.
    void ReadAll()
    {
        TBusyScope busy(this);
        while (!Closing && Socket->bytesAvailable() > 0) {
            ++ReadCalls;
            Owner->FirstDataPending = false;
            if (DeliverData(Socket->readAll())) {
                // Both flags must be set before abort(), which can call OnClosed synchronously:
                // Finished makes it mark the slot instead of retrying, and Closing keeps it from
                // reading again.
                Finished = true;
                Closing = true;
                Socket->abort();
            }
        }
        if (Closing)
            OnClosed();
    }
    // Decides what follows a closed connection, whichever signal or method reported it. The slot
    // is marked for deletion if the range is done or the engine no longer wants workers; otherwise
    // the worker retries.
    void OnClosed()
    {
        if (ClosedHandled)
            return;
        TBusyScope busy(this);
        // Set before the drain below, because ReadAll calls OnClosed again when the last bytes
        // finish the range.
        ClosedHandled = true;
        if (!Closing && Socket->bytesAvailable() > 0)
            ReadAll();
        const TSectionEntry& entry = Owner->Table[SectionIndex];
        // End 0 means that the table has cleared this entry in the meantime, by a fold or a
        // dropped split, so nothing is left to fetch.
        const bool done = Finished || entry.End == 0 || entry.Current >= entry.End;
        if (done || Owner->State() != dsDownloading || !Owner->MayKeepWorkers()) {
            Owner->MarkSectionForDelete(Slot);
            return;
        }
        // A cut connection: count the error and connect again for the rest of the range.
        Owner->CountError();
        // The worker is the timer's context object, so freeing it cancels the retry. ClosedHandled
        // stays set during the wait, which mutes late signals, and the state is checked again
        // because the engine may have been paused meanwhile.
        QTimer::singleShot(20, this, [this] {
            ClosedHandled = false;
            if (Owner->State() == dsDownloading)
                Connect();
            else
                Owner->MarkSectionForDelete(Slot);
        });
    }

    quint16 Port;
    QTcpSocket* Socket;
    bool Finished = false;
    bool Closing = false;
    bool ClosedHandled = false;
};

// The engine managing scripted workers: the protocol operations the way the HTTP engine fills them in.
class TEngine : public TDownloadFile {
public:
    using TWorkerFactory = std::function<std::unique_ptr<TSectionWorker>(TEngine&, int slot, int logId)>;

    int Sections = 4;
    // Called for every new section. A test can replace it to supply workers of another kind.
    TWorkerFactory MakeWorker;
    // Indexed by slot, with null for a free one. A slot is not a table index: the entry a worker
    // serves is in its SectionIndex.
    std::array<std::unique_ptr<TSectionWorker>, MaxWorkers> Workers;
    std::vector<QString> MirrorRestarts;
    std::vector<std::pair<int, QString>> Log;
    int LogIds = 0;

    explicit TEngine(quint16 port, TDownloadFileData* record = nullptr) : TDownloadFile(record)
    {
        MakeWorker = [port](TEngine& engine, int slot, int logId) {
            return std::make_unique<TWorker>(&engine, slot, logId, port);
        };
    }
    ~TEngine() override
    {
        // Worker destructors call back into the engine through Owner, so they run while it is
        // still complete.
        for (auto& worker : Workers)
            worker.reset();
    }

    // Points the engine at target (the part file is target + ".KVF") with a known size (0: unknown).
    void Open(const QString& target, qint64 size)
    {
        SetURLAndTarget(TURL(QStringLiteral("http://127.0.0.1/file.bin")), nullptr, target, size, {}, {},
                        false);
        if (size > 0)
            PartFile->SetSizeKnown(size);
    }

    bool HasLine(const QString& text) const
    {
        // Compares whole lines, not parts of them.
        return std::any_of(Log.begin(), Log.end(), [&](const auto& line) { return line.second == text; });
    }

    void AddLogLine(int worker, TLogKind kind, const QString& text) override
    {
        Log.emplace_back(int(kind), text);
        TDownloadFile::AddLogLine(worker, kind, text);
    }
    int GetMaxSections() const override { return Sections; }

    void Start() override
    {
        TDownloadFile::Start();
        SetState(dsDownloading);
        RequestSections();
    }
    void Pause(bool backToQueue) override
    {
        // Once set, the wish to go back to the queue survives a later Pause(false).
        QueueAfterStop = QueueAfterStop || backToQueue;
        SetState(dsPaused);
    }
    void Fail(bool countError) override
    {
        if (countError)
            ++FailCount;
        SetState(dsError);
    }
    int FailCount = 0;

    // The engine base's section timer; without a download list the next pass stands in for the main
    // window's request to free the parked sockets.
    void OnSectionTimer() override
    {
        TDownloadFile::OnSectionTimer();
        if (SocketsParked)
            ArmSectionTimer();
    }
    void DeleteSection(int index) override
    {
        // The index is a table entry, so the slots are searched for the worker serving it. It is
        // freed at once, not marked.
        for (int slot = 0; slot < MaxWorkers; ++slot)
            if (Workers[slot] && Workers[slot]->SectionIndex == index)
                FreeWorker(slot);
    }
    // Despite its name, keepIndex is compared with slots, not with table entries. The others are
    // closed and marked, and a later timer pass frees them; without any worker, a pending pause or
    // error takes effect right here.
    void StopSections(int keepIndex) override
    {
        for (int slot = 0; slot < MaxWorkers; ++slot) {
            if (slot == keepIndex || !Workers[slot])
                continue;
            Workers[slot]->CloseIfActive();
            MarkSectionForDelete(slot);
        }
        LeaveIfNoWorkers();
    }
    void SectionDone(int index, bool restart) override
    {
        for (int slot = 0; slot < MaxWorkers; ++slot) {
            if (!Workers[slot] || Workers[slot]->SectionIndex != index)
                continue;
            // An active worker is only closed; its own OnClosed then decides about the slot. An
            // idle connection will send no further signal, so on a restart the slot is marked
            // here.
            if (Workers[slot]->IsActive())
                Workers[slot]->CloseIfActive();
            else if (restart)
                MarkSectionForDelete(slot);
            return;
        }
        if (restart && Table.ReplyAccepted && FState == dsDownloading)
            RequestSections();
    }
    void OnStatTimer() override
    {
        if (!StatTimerDue())
            return;
        StatisticsTick();
        CheckSectionCount();
        if (EnforceErrorLimit(0))
            return;
        for (auto& worker : Workers)
            if (worker)
                worker->SecondTick();
    }
    int ForcedRecentData = -1; // 0 or 1 answers HasRecentData without asking the workers
    QDateTime FakeNow;         // the speed window's clock when set
    QDateTime Now() const override { return FakeNow.isValid() ? FakeNow : TDownloadFile::Now(); }

    bool HasRecentData() override
    {
        if (ForcedRecentData >= 0)
            return ForcedRecentData == 1;
        bool seen = false;
        for (auto& worker : Workers)
            seen = seen || (worker && worker->DataSeen);
        return seen;
    }
    bool IsSectionServed(int index) const override
    {
        return std::any_of(Workers.begin(), Workers.end(),
                           [index](const auto& worker) { return worker && worker->SectionIndex == index; });
    }
    bool RestartWithMirror(const QString& url) override
    {
        // Only records the address and reports success, so a test can check which mirror was
        // chosen.
        MirrorRestarts.push_back(url);
        return true;
    }

private:
    // The steps of the engine base's section timer, the way the HTTP engine fills them in.
    bool HasSlotWorker(int slot) const override { return Workers[slot] != nullptr; }
    bool HasBusyWorker() const override
    {
        return std::any_of(Workers.begin(), Workers.end(), [](const auto& w) { return w && !w->IsIdle(); });
    }
    void StartWorker() override
    {
        if (!NewSectionWanted || RunningWorkers >= GetMaxSections() || FState == dsPausing ||
            FState == dsErroring)
            return;
        // The request is used up before an entry is picked. If none is available, no worker starts
        // until something asks again.
        NewSectionWanted = false;
        const int index = Table.PickNextSection();
        const auto free = std::find(Workers.begin(), Workers.end(), nullptr);
        if (index < 0 || free == Workers.end())
            return;
        const int slot = int(free - Workers.begin());
        *free = MakeWorker(*this, slot, ++LogIds);
        (*free)->SectionIndex = index;
        AddLogLine((*free)->LogId, lkInfo, QStringLiteral("Start new section [%1]").arg(slot + 1));
        // Counted before Connect(), as are the slot and SectionIndex set, because connecting can
        // call back into the engine.
        ++RunningWorkers;
        (*free)->Connect();
        // Keep asking until every allowed section runs.
        RequestSections();
    }
    void FreeWorker(int slot)
    {
        Workers[slot].reset();
        RunningWorkers = std::max(RunningWorkers - 1, 0);
        // A mark left behind would delete the next worker placed in this slot.
        DeleteMarks[slot] = false;
        AddLogLine(0, lkInfo, QStringLiteral("Section deleted [%1]").arg(slot + 1));
    }
    void ReapMarkedWorkers() override
    {
        DeletePending = false;
        for (int slot = 0; slot < MaxWorkers; ++slot) {
            if (!DeleteMarks[slot])
                continue;
            if (!Workers[slot]) {
                DeleteMarks[slot] = false;
            } else if (!Workers[slot]->IsIdle()) {
                // A worker in the middle of a call cannot be destroyed, so the mark stays and the
                // timer is started for another try.
                DeletePending = true;
                SectionTimer.start();
            } else {
                FreeWorker(slot);
            }
        }
        LeaveIfNoWorkers();
        // Until a reply is accepted, no section is added beside running workers. With no worker
        // left, one must be requested regardless, or the download would stand still.
        if ((Table.ReplyAccepted || RunningWorkers == 0) && FState == dsDownloading)
            RequestSections();
    }
    // Completes a stop in two phases: the pausing and erroring states turn into paused and error
    // only when the last worker is gone.
    void LeaveIfNoWorkers()
    {
        if (RunningWorkers > 0)
            return;
        if (FState == dsPausing)
            SetState(dsPaused);
        else if (FState == dsErroring)
            SetState(dsError);
    }
};

} // namespace Scripted
