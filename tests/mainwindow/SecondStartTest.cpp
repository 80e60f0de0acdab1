// Two real kelvane processes on one home: a first start that runs on, and second starts (and this test
// as a small sender) that hand it links and notices.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <future>
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

namespace {

// KV_BINARY_DIR must name the folder of the built program; when it is unset, the path becomes
// /kelvane.
QString ProgramPath()
{
    return qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";
}

// Made on first use and shared by the tests. The kelvane processes use the same settings, which is
// how the window handle and the links pass between them.
T3RKRegistry& Store()
{
    static T3RKRegistry store("Kelvane");
    return store;
}

// The links of the add-download windows the first start shows.
QStringList AddWindowLinks()
{
    QStringList links;
    for (const TWindowInfo& window : EnumWindows())
        if (window.ClassName == "TFileInfoForm")
            links << window.Text;
    return links;
}

int MainWindowCount()
{
    int count = 0;
    for (const TWindowInfo& window : EnumWindows())
        count += window.ClassName == "TMainForm" ? 1 : 0;
    return count;
}

// The tests share one first start and its log, so windows and settings left by one test are seen
// by the next. The exit test has to stay last: it ends the process, and SetUp() would then fail
// whatever follows.
class SecondStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Store().WriteSettings({{"IShowAddDialog", "1"}, {"OpenCanceledURLsInBrowser", "0"}});
        First = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "kelvane.intake.debug=true");
        First->setProcessEnvironment(environment);
        // Error output joins the standard output, because readAll() reads one channel at a time.
        First->setProcessChannelMode(QProcess::MergedChannels);
        // The signal arrives through Qt's event handling in this process, so Log grows while a
        // test waits.
        QObject::connect(First, &QProcess::readyRead, [] { Log += First->readAll(); });
        First->start(ProgramPath(), {});
        // Running once it published its window's handle.
        TestEnv::WaitUntil(
            [] {
                const QString handle = Store().ReadSetting("ApplicationHandle", true);
                return !handle.isEmpty() && handle != "0";
            },
            30000);
    }

    static void TearDownTestSuite()
    {
        // After the exit test the process is gone already. When tests are run singly or the exit
        // fails, it is ended here before its QProcess is deleted.
        if (First->state() != QProcess::NotRunning) {
            First->kill();
            First->waitForFinished(10000);
        }
        delete First;
        First = nullptr;
    }

    // A fatal failure here skips the test's body, so a first start that died shows its log instead
    // of a row of timeouts.
    void SetUp() override { ASSERT_EQ(First->state(), QProcess::Running) << Log.toStdString(); }

    // Starts kelvane a second time; answers its exit code (-1: it did not end).
    static int SecondStart(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(ProgramPath(), arguments);
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        // A crash also gives -1, as an exit code means something only after a normal exit.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Waits for a line of the first start's log that holds `text` after the mark.
    static bool Logged(const QString& text, qsizetype from)
    {
        // The mark is a byte offset into Log, taken before the step under test, so older lines
        // cannot match; 0 searches the whole log.
        return TestEnv::WaitUntil([&] { return QString::fromUtf8(Log.mid(from)).contains(text); }, 10000);
    }

    static TWindowHandle MainWindow() { return Store().ReadSetting("ApplicationHandle", true).toULongLong(); }

    // Hands a link over as a browser add-in does; answers the message result.
    static qint64 SendLink(const QString& url, qint64 wParam)
    {
        // The link travels in the store and the message only announces it, so it must be written
        // first. A wParam of 0 marks a browser as the sender, 1 another one.
        Store().WriteSetting("AddingURL", url, true);
        return SendMessage(MainWindow(), RegisterWindowMessage("KVAddUrlMessage"), wParam, 0, 30000);
    }

    static void CloseAddWindow(const QString& url)
    {
        for (const TWindowInfo& window : EnumWindows())
            if (window.ClassName == "TFileInfoForm" && window.Text == url)
                SendMessage(window.Handle, WM_CLOSE, 0, 0, 10000);
    }

    static QProcess* First;
    static QByteArray Log;
};

QProcess* SecondStartTest::First = nullptr;
QByteArray SecondStartTest::Log;

} // namespace

TEST_F(SecondStartTest, ALinkWithOptionsOpensOneAddDownloadWindowAndTheSecondStartEnds)
{
    const QString link = "http://127.0.0.1:9/a.zip";
    EXPECT_EQ(SecondStart({link, "referer=http://127.0.0.1:9/page", "category=Music"}), 0);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return AddWindowLinks().contains(link); }, 10000))
        << Log.toStdString();
    EXPECT_EQ(AddWindowLinks().count(link), 1);
    // The window takes the options as it fills itself, just after it was published.
    for (const char* value : {"AddingURL", "AddingREF", "AddingURLOptions"})
        EXPECT_TRUE(TestEnv::WaitUntil([&] { return Store().ReadSetting(value, true).isEmpty(); }, 5000))
            << value;

    // The same link once more: the running program notes that it is shown and opens no second
    // window.
    EXPECT_EQ(SecondStart({link}), 0);
    EXPECT_TRUE(Logged("shows it already", 0));
    EXPECT_EQ(AddWindowLinks().count(link), 1) << "the link's window is open already";
    EXPECT_EQ(MainWindowCount(), 1) << "a second start shows no window of its own";
}

TEST_F(SecondStartTest, EachCommandLineFormReachesItsHandling)
{
    // The blank in the name splits it into two arguments below, "links" and "page.htm", which the
    // second start has to join again.
    const QString page = QDir::tempPath() + "/links page.htm";
    const QString partFile = QDir::tempPath() + "/film.avi.kvf";
    const QString flv = QDir::tempPath() + "/clip.flv";
    ASSERT_TRUE(TestEnv::WriteFile(page, "<a href=\"http://127.0.0.1:9/x.zip\">x</a>"));
    ASSERT_TRUE(TestEnv::WriteFile(partFile, QByteArray(300, 'x')));
    ASSERT_TRUE(TestEnv::WriteFile(flv, "FLV"));
    struct TCase {
        QStringList Arguments;
        QString Logged;
    };
    // A link can bring its referer after a bar, and of two links the first one opens. ALL takes
    // the page's address and then all remaining words as the file name, so the extra "x" gives a
    // name that does not exist and the unreadable-file line.
    const QList<TCase> cases = {
        {{"http://127.0.0.1:9/b.zip|http://127.0.0.1:9/page"},
         "add-download window \"http://127.0.0.1:9/b.zip\" "
         "referer \"http://127.0.0.1:9/page\""},
        {{"http://127.0.0.1:9/?p=1", "http://127.0.0.1:9/?v=2"},
         "add-download window \"http://127.0.0.1:9/?p=1\""},
        {{"ALL", "http://127.0.0.1:9/page", QDir::tempPath() + "/links", "page.htm"},
         "page links \"" + page + "\""},
        {{"ALL|http://127.0.0.1:9/page|" + QDir::tempPath() + "/links", "page.htm", "x"},
         "unreadable page file \"" + QDir::tempPath() + "/links page.htm x\""},
        {{partFile}, "part-file import \"" + partFile + "\""},
        {{"-startall"}, "notice 300 1"},
        {{"-stopall"}, "notice 300 0"},
        {{"-addurls"}, "caught-links window from the main window"},
        {{"-playflv", flv}, "notice 500 0"},
        {{}, "show on top"},
    };
    for (const TCase& c : cases) {
        // Taken anew for each case, so that a line caused by an earlier one cannot satisfy it.
        const qsizetype mark = Log.size();
        EXPECT_EQ(SecondStart(c.Arguments), 0) << c.Arguments.join(' ').toStdString();
        EXPECT_TRUE(Logged(c.Logged, mark)) << c.Logged.toStdString() << "\n" << Log.mid(mark).toStdString();
    }
    EXPECT_TRUE(TestEnv::WaitUntil([] { return Store().ReadSetting("FLVForPlay").isEmpty(); }, 5000))
        << "read and cleared";
}

TEST_F(SecondStartTest, SettingsPairsAreWrittenAndTheRunningProgramReloadsThem)
{
    const qsizetype mark = Log.size();
    EXPECT_EQ(SecondStart({"p=SpeedMode", "v=3"}), 0);
    EXPECT_EQ(Store().ReadSetting("SpeedMode"), "3");
    EXPECT_TRUE(Logged("notice 100 0", mark));
    // A line that must not appear cannot be waited for, so time is given before the log is
    // searched.
    TestEnv::Spin(300);
    EXPECT_FALSE(QString::fromUtf8(Log.mid(mark)).contains("add-download window")) << "no link message";
}

TEST_F(SecondStartTest, ABrowserWhoseModalWindowIsCancelledGets302)
{
    const quint32 notify = RegisterWindowMessage("IE3RKNotify");
    RegisterWindowMessage("KVAddUrlMessage");
    Store().WriteSetting("OpenCanceledURLsInBrowser", "1");
    // The option was changed from outside the running program; notice 100 makes it read the
    // settings again.
    SendMessage(MainWindow(), notify, 100, 0, 10000);

    const QString link = "http://127.0.0.1:9/refused.zip";
    // The message is answered only when the window closes, so it is sent from a second thread
    // while this one finds and closes the window. The future waits for its thread when destroyed,
    // which keeps `link` alive for the lambda.
    auto answer = std::async(std::launch::async, [&] { return SendLink(link, 0); });
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return AddWindowLinks().contains(link); }, 10000))
        << Log.toStdString();
    CloseAddWindow(link);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 302);

    // A link that is not from a browser is never answered so.
    auto fromStart =
        std::async(std::launch::async, [] { return SendLink("http://127.0.0.1:9/other.zip", 1); });
    ASSERT_TRUE(
        TestEnv::WaitUntil([] { return AddWindowLinks().contains("http://127.0.0.1:9/other.zip"); }, 10000));
    CloseAddWindow("http://127.0.0.1:9/other.zip");
    ASSERT_EQ(fromStart.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(fromStart.get(), 0);

    // Puts the option back in the store and in the running program, which the following tests
    // share.
    Store().WriteSetting("OpenCanceledURLsInBrowser", "0");
    SendMessage(MainWindow(), notify, 100, 0, 10000);
}

TEST_F(SecondStartTest, AtMostTwentyAddDownloadWindowsAreOpenAndAClosedOneMakesRoom)
{
    RegisterWindowMessage("KVAddUrlMessage");
    // Earlier tests may have left windows open, so the loop fills up to 20 instead of sending a
    // fixed number. The limit of 40 ends it should the links open nothing.
    for (int i = 0; AddWindowLinks().size() < 20 && i < 40; ++i)
        SendLink(QString("http://127.0.0.1:9/many/%1.zip").arg(i), 1);
    ASSERT_EQ(AddWindowLinks().size(), 20) << Log.toStdString();
    const QString dropped = "http://127.0.0.1:9/one-too-many.zip";
    EXPECT_EQ(SendLink(dropped, 1), 0);
    EXPECT_EQ(AddWindowLinks().size(), 20);
    EXPECT_FALSE(AddWindowLinks().contains(dropped));

    // Whichever test opened it, closing one window must make room for exactly one more link.
    const QString closed = AddWindowLinks().first();
    CloseAddWindow(closed);
    SendLink(dropped, 1);
    EXPECT_TRUE(AddWindowLinks().contains(dropped));
    EXPECT_FALSE(AddWindowLinks().contains(closed)) << "the closed window was freed";
    EXPECT_EQ(AddWindowLinks().size(), 20);
}

TEST_F(SecondStartTest, TheExitNoticeEndsTheRunningProgram)
{
    EXPECT_EQ(SecondStart({"-exit"}), 0);
    // The second start only hands the notice over and ends, so the end of the first process is
    // waited for separately.
    ASSERT_TRUE(First->waitForFinished(30000)) << Log.toStdString();
    EXPECT_EQ(First->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(First->exitCode(), 0);
    EXPECT_EQ(MainWindowCount(), 0);
}
