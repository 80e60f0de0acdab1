/*
 * Runs small jobs through a TFileWriteQueue and checks their order, their thread and the way their
 * answers come back. A job runs off the calling thread, WaitForIdle blocks until the queued jobs
 * are done, and an answer then waits as an event until processEvents delivers it.
 */
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

#include "platform/FileWriteQueue.h"

TEST(FileWriteQueueTest, JobsRunInOrderOffTheCallerAndAnswerOnTheContextsThread)
{
    TFileWriteQueue queue;
    QObject context;
    std::vector<int> order;
    std::vector<bool> answers;
    std::atomic<bool> onCaller = false;
    QThread* caller = QThread::currentThread();
    for (int n = 0; n < 20; ++n)
        queue.Run(
            [&, n] {
                // An early job that takes its time must still finish before the later ones start.
                if (n == 0)
                    QThread::msleep(50);
                onCaller = onCaller || QThread::currentThread() == caller;
                order.push_back(n);
                return n % 2 == 0;
            },
            &context,
            [&](bool answer) {
                EXPECT_EQ(QThread::currentThread(), caller);
                answers.push_back(answer);
            });
    // The jobs fill a plain vector, so it may be read only once this wait has returned.
    queue.WaitForIdle();
    ASSERT_EQ(order.size(), 20u);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(order[n], n);
    EXPECT_FALSE(onCaller);
    EXPECT_TRUE(answers.empty()) << "answers come through the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.size(), 20u);
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
}

TEST(FileWriteQueueTest, AJobThatWaitsForItsOwnQueueGoesOn)
{
    TFileWriteQueue queue;
    bool after = false;
    queue.Run([&] {
        // Waiting here for all jobs would include this one, so the call must return early for
        // after to become true.
        queue.WaitForIdle();
        after = true;
        return true;
    });
    queue.WaitForIdle();
    EXPECT_TRUE(after);
}
