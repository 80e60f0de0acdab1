/*
 * Tests window messaging inside one process and between two. The in-process tests use recording
 * windows to see which messages arrive, when and with what answer. The two-process tests start
 * this same executable again on a WindowMessagesChild test, passing the parent's runtime folder
 * and expected values through the environment. Both sides then find one another's windows through
 * that shared folder. The parent has to keep its event loop turning while a child waits for an
 * answer.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/RuntimeFolder.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

namespace {

struct TReceived {
    quint32 Message;
    qint64 WParam;
    qint64 LParam;
};

// A window that records what reaches it and answers wParam + lParam.
struct TRecordingWindow {
    // The handler captures this, so the object has to stay at one address once built. The default
    // text is what the child process looks for in FindSendAndPost.
    explicit TRecordingWindow(const QString& className, const QString& text = "Kelvane",
                              TWindowHandle owner = 0)
        : Window(className, text, owner)
    {
        Window.SetWindowProc([this](quint32 message, qint64 wParam, qint64 lParam) {
            Received.push_back({message, wParam, lParam});
            return wParam + lParam;
        });
    }
    TMessageWindow Window;
    std::vector<TReceived> Received;
};

// True only in a process started by StartChild, where the variable carries the parent's runtime
// folder. Call it before any window function, because it redirects XDG_RUNTIME_DIR to the folder
// in which the parent's windows are published.
bool BecomeChild()
{
    const QString runtime = qEnvironmentVariable("KV_WM_CHILD");
    if (runtime.isEmpty())
        return false;
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    return true;
}

// The channels stay separate so that text on standard error cannot break up the lines WaitForLine
// looks for.
bool StartChild(QProcess& child, const QString& test, QList<QPair<QString, QString>> environment = {})
{
    environment.append({"KV_WM_CHILD", qEnvironmentVariable("XDG_RUNTIME_DIR")});
    return TestEnv::StartSelf(child, "WindowMessagesChild." + test, environment, QProcess::SeparateChannels);
}

// Reads the child's standard output until a line starting with `prefix` arrives; answers the rest of it.
QString WaitForLine(QProcess& child, const QString& prefix)
{
    // Kept across polls, since a line may arrive in several pieces.
    QByteArray output;
    QString rest;
    TestEnv::WaitUntil(
        [&] {
            output += child.readAllStandardOutput();
            // The last piece of the split may be an unfinished line. Requiring its newline in the
            // output keeps "handle 12" from being taken while "handle 1234" is still arriving.
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith(prefix.toUtf8()) && output.contains(line + '\n'))
                    rest = QString::fromUtf8(line.mid(prefix.size()));
            // An empty rest counts as not arrived, so a timeout answers an empty string; the
            // caller's toULongLong turns that into 0.
            return !rest.isEmpty();
        },
        10000);
    return rest;
}

// Asks the enumeration alone, so that tests can check it separately from IsWindow.
bool Listed(TWindowHandle handle)
{
    const QList<TWindowInfo> windows = EnumWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const TWindowInfo& w) { return w.Handle == handle; });
}

} // namespace

TEST(WindowMessagesTest, RegisteredNamesShareOneNumberWhateverTheirCase)
{
    const quint32 addUrl = RegisterWindowMessage("KVAddUrlMessage");
    // Registered messages occupy the range from 0xC000 up, as on Windows, which keeps them apart
    // from fixed message numbers. An empty name gets 0 instead of a number.
    EXPECT_GE(addUrl, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("kvaddurlmessage"), addUrl);
    const quint32 notify = RegisterWindowMessage("IE3RKNotify");
    EXPECT_NE(notify, addUrl);
    EXPECT_GE(notify, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(WindowMessagesTest, SendRunsTheHandlerAtOncePostWaitsForTheEventLoop)
{
    TRecordingWindow receiver("TKVTest");
    bool delivered = false;
    // The recording handler adds the parameters, so 40 and 2 come back as 42, and the message is
    // already recorded when the call returns.
    EXPECT_EQ(SendMessage(receiver.Window.Handle(), 0xC001, 40, 2, -1, &delivered), 42);
    EXPECT_TRUE(delivered);
    ASSERT_EQ(receiver.Received.size(), 1u);

    EXPECT_TRUE(PostMessage(receiver.Window.Handle(), 0xC002, 7, 8));
    EXPECT_EQ(receiver.Received.size(), 1u) << "a posted message waits for the event loop";
    // WaitUntil runs the event loop, which is what lets the posted message through.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return receiver.Received.size() == 2; }, 2000));
    EXPECT_EQ(receiver.Received[1].Message, 0xC002u);
    EXPECT_EQ(receiver.Received[1].LParam, 8);

    EXPECT_TRUE(SendNotifyMessage(receiver.Window.Handle(), 0xC003, 1, 1));
    EXPECT_EQ(receiver.Received.size(), 3u) << "notify-send to our own window runs at once";

    const TWindowHandle gone = receiver.Window.Handle() + 500;
    // The flag is still true from the first send, so this also shows that a failed send resets it.
    EXPECT_EQ(SendMessage(gone, 0xC001, 1, 1, 200, &delivered), 0);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(PostMessage(gone, 0xC001, 1, 1));
    EXPECT_FALSE(PostMessage(0, 0xC001, 1, 1));
}

TEST(WindowMessagesTest, WindowsAreListedWithClassTextAndOwnerUntilTheyGo)
{
    // Held by pointer so that the owner can be destroyed in mid-test while the window it owns
    // lives on.
    auto app = std::make_unique<TRecordingWindow>("TApplication");
    TRecordingWindow main("TMainForm", "Kelvane 5.7.6.1233", app->Window.Handle());
    const TWindowHandle appHandle = app->Window.Handle();
    EXPECT_NE(appHandle, main.Window.Handle());
    EXPECT_TRUE(app->Window.IsPublished());
    // The socket's file name carries the handle in decimal, so the number has to survive the trip
    // through text.
    EXPECT_EQ(QString::number(appHandle).toULongLong(), appHandle) << "published as a decimal number";

    // Changed after the window was published, so the listing below has to show the new text, not
    // the one given at creation.
    app->Window.SetText("Renamed");
    // Without this flag a missing window would pass unnoticed, as the checks in the loop run only
    // on a match.
    bool found = false;
    for (const TWindowInfo& info : EnumWindows()) {
        if (info.Handle == main.Window.Handle()) {
            EXPECT_EQ(info.ClassName, "TMainForm");
            EXPECT_EQ(info.Owner, appHandle);
        }
        if (info.Handle == appHandle) {
            found = true;
            EXPECT_EQ(info.Text, "Renamed");
            EXPECT_EQ(info.ProcessId, QCoreApplication::applicationPid());
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsWindow(appHandle));

    app.reset();
    EXPECT_FALSE(IsWindow(appHandle));
    EXPECT_FALSE(Listed(appHandle));
}

TEST(WindowMessagesTest, BroadcastReachesEveryWindowOwnedOrNot)
{
    TRecordingWindow first("TKVTest");
    TRecordingWindow owned("TKVTest", "owned", first.Window.Handle());
    // Both handlers answer 1 + 0 = 1, yet a broadcast returns 0: no single window's answer is
    // passed on.
    EXPECT_EQ(SendMessage(HWND_BROADCAST, 0xC005, 1, 0), 0);
    EXPECT_EQ(first.Received.size(), 1u);
    EXPECT_EQ(owned.Received.size(), 1u);
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, 0xC006, 1, 0));
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return owned.Received.size() == 2; }, 2000));
}

TEST(WindowMessagesTest, TheEndpointsAreOwnerOnly)
{
    TRecordingWindow receiver("TKVTest");
    const QString folder = KelvaneRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(
        ::stat(QFile::encodeName(folder + "wnd-" + QString::number(receiver.Window.Handle())).constData(),
               &st),
        0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the group and other bits must be clear; the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);

    // A folder someone opened up is closed again before it is used.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // This call is what restores the mode, so it has to stand between the chmod and the next stat.
    EXPECT_EQ(KelvaneRuntimeFolder(), folder);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WindowMessagesTest, AnotherUsersProcessIsRefusedEvenWhenItReachesTheSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TRecordingWindow receiver("TKVTest");
    const QString folder = KelvaneRuntimeFolder();
    const QByteArray socketPath =
        QFile::encodeName(folder + "wnd-" + QString::number(receiver.Window.Handle()));
    // Open the way to the socket for the other user, as a careless setup might.
    // Only the folders of the test's own home are touched, and each gets its mode back.
    const QString home = QDir(qEnvironmentVariable("HOME")).absolutePath();
    // Guards the loop below, which changes modes and must not start outside the test's home.
    ASSERT_TRUE(folder.startsWith(home + "/"));
    QList<QPair<QByteArray, mode_t>> opened;
    // Climbs from the runtime folder up to and including home: for home /h and folder /h/run/ it
    // opens /h/run, then /h, and stops at /.
    for (QDir dir(folder); dir.absolutePath().startsWith(home); dir.cdUp()) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(dir.absolutePath());
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        // Saved before the chmod, with the set-id and sticky bits, so that the exact mode can be
        // put back.
        opened.append({path, st.st_mode & 07777});
        ::chmod(path.constData(), 0755);
    }
    ::chmod(socketPath.constData(), 0777);

    const pid_t pid = ::fork();
    // The group is switched before the user, because after setuid the process would no longer have
    // the right to change it. The child leaves through _exit, so it runs none of the parent's exit
    // handlers or remaining tests.
    if (pid == 0) {
        // Only plain system calls here: the child of a threaded process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        // magic, kind send, message 0xC001, wParam 1, lParam 2 (big-endian)
        const unsigned char frame[] = {0x4B, 0x56, 0x57, 0x4D, 1, 0, 0, 0xC0, 1, 0, 0, 0, 0,
                                       0,    0,    0,    1,    0, 0, 0, 0,    0, 0, 0, 0, 2};
        (void)!::write(fd, frame, sizeof frame);
        char reply[8];
        ::_exit(::read(fd, reply, sizeof reply) > 0 ? 5 : 0);
    }
    // If the wait times out, the -1 does not read as a normal exit, so WIFEXITED fails the test.
    int status = -1;
    // WNOHANG keeps this process from blocking: its event loop has to serve the socket while the
    // child sits in read.
    TestEnv::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000);
    // Modes go back before the assertions, since a failed ASSERT leaves the test at once.
    for (const auto& [path, mode] : opened)
        ::chmod(path.constData(), mode);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no user switch, 4: no connection, 5: got an answer";
    // Gives a message that was wrongly accepted time to reach the window before the check.
    TestEnv::Spin(100);
    EXPECT_TRUE(receiver.Received.empty());
}

TEST(WindowMessagesTest, AnotherProcessFindsTheWindowSendsWithResultAndPosts)
{
    TRecordingWindow receiver("TKVTestParent");
    const quint32 slow = RegisterWindowMessage("KVTestSlow");
    // The answer comes after a nested event loop, as with a modal window.
    receiver.Window.SetWindowProc([&](quint32 message, qint64 wParam, qint64 lParam) -> qint64 {
        // Recorded before the nested loop starts, so the order of arrival holds even if another
        // message comes in during the wait.
        receiver.Received.push_back({message, wParam, lParam});
        if (message != slow)
            return wParam + lParam;
        TestEnv::Spin(300);
        // The sum of the parameters would be 0 here, so 302 proves that the answer came from this
        // branch after the nested loop.
        return 302;
    });
    QProcess child;
    // The number travels as text so that the child can compare it with the one it gets for the
    // same name in lower case.
    ASSERT_TRUE(StartChild(child, "FindSendAndPost",
                           {{"KV_WM_TARGET", QString::number(receiver.Window.Handle())},
                            {"KV_WM_NUMBER", QString::number(RegisterWindowMessage("KVTestMessage"))}}));
    // Polled through the event loop because the child's sends are answered from it; a blocking
    // wait would leave them hanging.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // The child does not wait for its post to be handled, so the third message may still be on its
    // way when the child has exited.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return receiver.Received.size() == 3; }, 2000));
    EXPECT_EQ(receiver.Received[0].Message, RegisterWindowMessage("KVTestMessage"));
    EXPECT_EQ(receiver.Received[1].Message, slow);
    EXPECT_EQ(receiver.Received[2].WParam, -5) << "the posted one";
}

TEST(WindowMessagesTest, AKilledProcessesWindowIsDroppedAndNoLongerReached)
{
    QProcess child;
    ASSERT_TRUE(StartChild(child, "ServeUntilKilled"));
    const TWindowHandle handle = WaitForLine(child, "handle ").toULongLong();
    ASSERT_NE(handle, 0u);
    bool delivered = false;
    // The child's handler doubles wParam: 21 gives 42.
    EXPECT_EQ(SendMessage(handle, 0xC001, 21, 0, 5000, &delivered), 42);
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(Listed(handle));

    ::kill(pid_t(child.processId()), SIGKILL);
    // The window counts as gone only once the process has ended, so wait before looking it up.
    child.waitForFinished(5000);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(Listed(handle));
    EXPECT_EQ(SendMessage(handle, 0xC001, 21, 0, 1000, &delivered), 0);
    EXPECT_FALSE(delivered);
    // SIGKILL gave the child no chance to tidy up, so its socket file must have been removed from
    // outside.
    EXPECT_FALSE(QFile::exists(KelvaneRuntimeFolder() + "wnd-" + QString::number(handle)));
}

TEST(WindowMessagesChild, FindSendAndPost)
{
    if (!BecomeChild())
        GTEST_SKIP() << "runs only as the child of the window-message tests";
    const TWindowHandle target = qEnvironmentVariable("KV_WM_TARGET").toULongLong();
    // Lower case on purpose: the parent registered the name in mixed case and both must get one
    // number.
    const quint32 message = RegisterWindowMessage("kvtestmessage");
    EXPECT_EQ(QString::number(message), qEnvironmentVariable("KV_WM_NUMBER"));
    TWindowHandle found = 0;
    for (const TWindowInfo& info : EnumWindows())
        if (info.ClassName == "TKVTestParent" && info.Text == "Kelvane")
            found = info.Handle;
    EXPECT_EQ(found, target);
    bool delivered = false;
    EXPECT_EQ(SendMessage(target, message, 40, 2, 5000, &delivered), 42);
    EXPECT_TRUE(delivered);
    // The parent answers after about 300 ms of nested event loop, so this send has to outlast
    // that.
    EXPECT_EQ(SendMessage(target, RegisterWindowMessage("KVTestSlow"), 0, 0), 302);
    // The -5 lets the parent tell this message from the earlier send with the same number.
    EXPECT_TRUE(PostMessage(target, message, -5, 0));
}

TEST(WindowMessagesChild, ServeUntilKilled)
{
    if (!BecomeChild())
        GTEST_SKIP() << "runs only as the child of the window-message tests";
    TMessageWindow window("TKVTestChild", "child");
    window.SetWindowProc([](quint32, qint64 wParam, qint64) { return wParam * 2; });
    printf("handle %llu\n", static_cast<unsigned long long>(window.Handle()));
    // Standard output is a pipe here and so is buffered in blocks; unflushed, the line would stay
    // in this process while it spins.
    fflush(stdout);
    // The limit lets the child end by itself if the parent dies before killing it.
    TestEnv::Spin(60000);
}
