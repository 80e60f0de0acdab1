/*
 * Runs queued jobs on a pool thread and posts each answer to the event loop of the job's context.
 */
#include "platform/FileWriteQueue.h"

#include <QMetaObject>

namespace {
// A job waiting for the queue it runs on would wait for itself.
thread_local bool InQueuedJob = false;
} // namespace

TFileWriteQueue::TFileWriteQueue()
{
    // A single thread is what keeps the jobs in order and stops them from overlapping.
    Pool.setMaxThreadCount(1);
}

TFileWriteQueue::~TFileWriteQueue()
{
    Pool.waitForDone();
}

void TFileWriteQueue::Run(std::function<bool()> job, QObject* context, std::function<void(bool)> done)
{
    Pool.start([job = std::move(job), context, done = std::move(done)] {
        // Set on the pool's thread just for the job's duration, so WaitForIdle still blocks on
        // other threads.
        InQueuedJob = true;
        const bool answer = job();
        InQueuedJob = false;
        if (context && done)
            QMetaObject::invokeMethod(
                context, [done, answer] { done(answer); }, Qt::QueuedConnection);
    });
}

void TFileWriteQueue::WaitForIdle()
{
    if (!InQueuedJob)
        Pool.waitForDone();
}

TFileWriteQueue& FileWriteQueue()
{
    static TFileWriteQueue queue;
    return queue;
}
