#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>
#include <deque>

class TSectionWorker;

// Where the limiter takes the current cap and the total speed from. The default answers the settings
// object's current speed-mode limit (none without settings) and the sum of the download list's limiter
// speeds (TDownloadFileData::LimiterSpeed).
class ISpeedLimitSource {
public:
    virtual ~ISpeedLimitSource() = default;
    // Bytes per second; 2147483647 means no limit.
    virtual int CurrentLimit() const;
    // Bytes per second of all running downloads, as their last progress reports gave it, counted over at
    // least a second from the first byte (the shown speed stays 0 for that second).
    virtual qint64 TotalSpeed() const;
};

// One held worker: who, which kind (1 HTTP, 0 FTP) and the tick it was queued at.
struct TSLElement {
    QPointer<TSectionWorker> Worker;
    int WorkerKind = 1;
    qint32 Tick = 0;
};

// The cap on the total download speed shared by all sections of all downloads. A worker asks before it
// reads its socket; while the total speed is above the cap (or others already wait) it leaves the data in
// the socket and waits in a first-in, first-out queue, which a 500 ms tick drains once the speed fell below
// the cap, and unconditionally for any worker that waited MaxWait ticks.
class TSpeedLimit : public QObject {
public:
    static constexpr int NoLimit = 2147483647;
    static constexpr int TickMs = 500;

    // source: null takes the default one; the limiter does not own it.
    explicit TSpeedLimit(ISpeedLimitSource* source = nullptr, QObject* parent = nullptr);
    ~TSpeedLimit() override;
    // Another source (null: the default one), for tests and benchmarks that drive the list's limiter.
    void SetSource(ISpeedLimitSource* source);

    // True when the worker must stop reading now; it is queued and resumed later.
    bool Throttle(TSectionWorker* worker, int workerKind);
    bool Throttle(TSectionWorker* worker);
    // Drops the worker's element (a worker destroyed while queued); the tick stops with an empty queue.
    void Remove(TSectionWorker* worker);
    // True while the tick runs, that is while workers are queued.
    bool IsActive() const { return Running; }
    bool IsQueued(const TSectionWorker* worker) const;
    // Socket buffers under the current cap, 0 without one. Qt's read buffer bounds each read, and so how
    // far a read may pass the cap (1/16 s of allowance); the kernel's bounds what a held socket still
    // absorbs, yet must hold the data in flight on a slow round trip (about 1/8 s of allowance; the
    // kernel doubles it for its own bookkeeping).
    qint64 ReadBufferBytes();
    qint64 ReceiveBufferBytes();
    int QueueLength() const { return int(Queue.size()); }

    // A controlled clock: the 500 ms timer never runs, and the caller drives OnLimitTimer itself (tests).
    void SetManualClock(bool manual);
    // One tick of the limiter: the held downloads' speed figures are brought up to now, workers are resumed
    // while the speed is below the cap, then every worker that waited MaxWait ticks.
    void OnLimitTimer();

    int CurrentLimit = NoLimit;
    int MaxWait = 400;
    qint32 TickCount = 0; // ticks since creation

private:
    std::deque<TSLElement> Queue;
    QTimer Timer;
    ISpeedLimitSource* Source;
    bool ManualClock = false;
    bool Running = false;

    void RefreshLimit();
    void SwitchOn();
    void SwitchOff();
    void ResumeFront();
    void RefreshHeldSpeeds();
};

// The limiter of the main window's download list; null without a list.
TSpeedLimit* SpeedLimit();
