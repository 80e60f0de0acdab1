/*
 * Follows a TNamedMutex through creation, ownership, release and the end of its last handle,
 * within one process and across two. Having a handle and owning the mutex are separate: the name
 * exists while any handle is open, but one handle at a time owns it. For the second process the
 * test starts this executable again to run HoldUntilKilled, which reports on its output once it
 * owns the mutex and is then killed.
 */
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/NamedMutex.h"
#include "support/TestEnv.h"

namespace {

// The child side runs only under KV_MUTEX_CHILD, pointed at the parent's runtime folder.
bool BecomeChild()
{
    const QString runtime = qEnvironmentVariable("KV_MUTEX_CHILD");
    if (runtime.isEmpty())
        return false;
    // This has to happen before the first mutex is created, or the child would look for the name
    // in a runtime folder of its own.
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    return true;
}

} // namespace

TEST(NamedMutexTest, SecondHandleSeesTheMutexAndOnlyTheCreatorOwnsIt)
{
    TNamedMutex first;
    ASSERT_TRUE(first.Create("Kelvane", true));
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(first.IsOwned());
    EXPECT_TRUE(TNamedMutex::Exists("Kelvane"));
    EXPECT_FALSE(TNamedMutex::Exists("kelvane")) << "names keep their case";

    TNamedMutex second;
    ASSERT_TRUE(second.Create("Kelvane", true));
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_FALSE(second.IsOwned());
    EXPECT_FALSE(second.Wait(30));

    first.Release();
    // Release gives up ownership but leaves the handle open, so second can take over at once and
    // first can no longer get it back.
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(first.Wait(0));

    first.Close();
    EXPECT_TRUE(TNamedMutex::Exists("Kelvane")) << "the second handle keeps it";
    second.Close();
    EXPECT_FALSE(TNamedMutex::Exists("Kelvane"));

    TNamedMutex third;
    EXPECT_FALSE(third.Open("Kelvane")) << "open does not create";
    ASSERT_TRUE(third.Create("Kelvane", false));
    EXPECT_FALSE(third.AlreadyExisted()) << "it vanished with its last handle";
    EXPECT_FALSE(third.IsOwned());
}

TEST(NamedMutexTest, NamesWithSeparatorsAndDotsStayInsideTheRuntimeFolder)
{
    for (const QString& name : {QString("../x"), QString("a/b"), QString(".."), QString("Local\\KV")}) {
        TNamedMutex mutex;
        ASSERT_TRUE(mutex.Create(name, true)) << name.toStdString();
        EXPECT_TRUE(TNamedMutex::Exists(name));
    }
    // Each mutex of the loop went out of scope at the end of its round, and its name went with it.
    EXPECT_FALSE(TNamedMutex::Exists("a/b"));
}

TEST(NamedMutexTest, AProgramStartedByTheHolderDoesNotKeepTheMutex)
{
    QProcess sleeper;
    {
        TNamedMutex mutex;
        ASSERT_TRUE(mutex.Create("KelvaneAddNewUrl", true));
        sleeper.start("sleep", {"30"});
        ASSERT_TRUE(sleeper.waitForStarted());
    }
    // The sleeper is still running here, so anything it had inherited from the mutex would keep
    // the name alive.
    EXPECT_FALSE(TNamedMutex::Exists("KelvaneAddNewUrl"));
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(NamedMutexTest, TheMutexOfAKilledProcessVanishesAndItsOwnershipIsFree)
{
    QProcess child;
    ASSERT_TRUE(TestEnv::StartSelf(child, "NamedMutexChild.HoldUntilKilled",
                                   {{"KV_MUTEX_CHILD", qEnvironmentVariable("XDG_RUNTIME_DIR")}},
                                   QProcess::SeparateChannels));
    QByteArray output;
    // Output can arrive in pieces, so it is collected until the whole line is there; from then on
    // the child owns the mutex.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return (output += child.readAll()).contains("holding\n"); }, 10000));

    TNamedMutex mine;
    ASSERT_TRUE(mine.Create("Kelvane", true));
    EXPECT_TRUE(mine.AlreadyExisted());
    EXPECT_FALSE(mine.IsOwned());
    EXPECT_FALSE(mine.Wait(50));

    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);
    // The handle was opened while the child lived, and it gains ownership without being opened
    // again.
    EXPECT_TRUE(mine.Wait(2000)) << "ownership of a dead process is free";
    mine.Close();
    EXPECT_FALSE(TNamedMutex::Exists("Kelvane"));
}

TEST(NamedMutexChild, HoldUntilKilled)
{
    if (!BecomeChild())
        GTEST_SKIP() << "runs only as the child of the mutex tests";
    TNamedMutex mutex;
    ASSERT_TRUE(mutex.Create("Kelvane", true));
    ASSERT_TRUE(mutex.IsOwned());
    fputs("holding\n", stdout);
    // Output to a pipe is buffered, and without the flush the parent would wait in vain for the
    // line.
    fflush(stdout);
    TestEnv::Spin(60000);
}
