#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QAbstractSocket;
class TDownloadFile;
class TSpeedLimit;
enum class TLogKind : quint8; // core/LogList.h

// Worker kinds as the speed limiter records them.
enum : int { wkFTP = 0, wkHTTP = 1 };

// One connection serving one entry of a download's section table. The HTTP and FTP workers derive from it;
// the engine creates them in its slots, and frees them only from its section timer, never inside their own
// handlers (IsIdle). A worker asks the speed limiter before it reads its socket (ThrottleRead) and, when
// held, leaves the data in the socket until ResumeWorker.
class TSectionWorker : public QObject {
public:
    // Read buffer of a data socket: small enough that a held worker stops TCP's window soon, large enough
    // for full-speed reads.
    static constexpr qint64 SocketReadBufferBytes = 256 * 1024;

    // limiter: null takes the owner's, or without an owner the download list's.
    TSectionWorker(TDownloadFile* owner, int slot, int logId, TSpeedLimit* limiter = nullptr);

    // While a speed cap is set, bounds the socket's read buffer and the kernel's receive buffer to small
    // parts of a second's allowance (TSpeedLimit::ReadBufferBytes), so that a held socket soon stops taking
    // data. Called before connecting (the kernel's buffer follows once connected) or on a connected socket.
    static void BoundReceiveBuffer(QAbstractSocket* socket, TSpeedLimit* limiter);
    ~TSectionWorker() override;

    // 1 HTTP, 0 FTP.
    virtual int WorkerKind() const = 0;
    // Starts serving SectionIndex: connect and request.
    virtual void Connect() = 0;
    // Closes the connection when one is open (the section then ends through the engine's SectionDone).
    virtual void CloseIfActive() = 0;
    // A connection is open or being opened.
    virtual bool IsActive() const = 0;
    // The speed limiter lets the worker go on: it reads what waits in its socket and goes on.
    virtual void ResumeWorker() = 0;
    // The part file takes data again (HoldForPartFile): the worker reads what waits in its socket, asking
    // again as on a new read event. Workers that never hold only clear the mark.
    virtual void WakeFromFileHold() { FileHeld = false; }
    // Once a second from the engine's statistics timer.
    virtual void SecondTick() {}
    // Not inside one of its own handlers (a modal question may be open in one): it may be freed.
    virtual bool IsIdle() const { return Busy == 0; }

    TDownloadFile* Owner;
    int Slot;              // 0 .. 9 in the engine's worker slots
    int LogId;             // the worker number in the download's log
    int SectionIndex = -1; // the section-table entry served
    int GraceTicks = 0;    // section-timer passes waited since the deletion was asked
    bool DataSeen = false; // data arrived since the engine last cleared the marks
    bool Held = false;     // queued at the speed limiter, socket not read
    bool FileHeld = false; // the part file takes no more for now, socket not read
    int Busy = 0;          // depth of the worker's own handlers on the stack

    // Keeps the worker marked busy for the duration of a handler.
    class TBusyScope {
    public:
        explicit TBusyScope(TSectionWorker* worker) : Worker(worker) { ++Worker->Busy; }
        ~TBusyScope() { --Worker->Busy; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TSectionWorker* Worker;
    };

protected:
    // Bounds the socket's read buffer, so that a worker held by the limiter slows the sender through TCP.
    static void BoundReadBuffer(QAbstractSocket* socket);
    // Asks the speed limiter before reading: true when the worker must leave its data unread now (Held
    // is set; ResumeWorker follows).
    bool ThrottleRead();
    // Asks the engine's part file before reading: true when the data must stay in the socket for now
    // (FileHeld is set; WakeFromFileHold follows).
    bool HoldForPartFile();
    // The limiter this worker asks; null without one.
    TSpeedLimit* SpeedLimiter() const;
    // Leaves the speed limiter's queue (a held worker that reads on its own, or goes).
    void LeaveLimiter();
    // Hands received body bytes to the engine for entry SectionIndex; status 1 when they came through a
    // proxy. True when the entry is finished (or the body ended).
    bool DeliverData(const QByteArray& data, int status = 0);
    // A log line of this worker under its LogId (kind 0 sent, 1 received, 2 information, 3 error); the text
    // carries its own " [" + (Slot + 1) + "]".
    void AddLogLine(TLogKind kind, const QString& text);

private:
    QPointer<TSpeedLimit> Limiter;
};
