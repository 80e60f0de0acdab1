#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

// The process's one queue of file writes that may wait for the disk: a write that syncs its file can take
// seconds while other programs fill the disk, so the event loop hands such writes here. Jobs run one at a
// time, in the order queued, on a thread of their own.
class TFileWriteQueue {
public:
    TFileWriteQueue();
    ~TFileWriteQueue();
    TFileWriteQueue(const TFileWriteQueue&) = delete;
    TFileWriteQueue& operator=(const TFileWriteQueue&) = delete;

    // Queues `job`. When `context` is given, `done` gets the job's answer on the context's thread, through
    // its event loop. The context must outlive the job: its owner waits for the queue before destroying it.
    void Run(std::function<bool()> job, QObject* context = nullptr, std::function<void(bool)> done = {});
    // Returns once every job queued so far has finished; at once when called from a job.
    void WaitForIdle();

private:
    QThreadPool Pool;
};

TFileWriteQueue& FileWriteQueue();
