// The kelvane program itself on the offscreen platform: it loads the list of a temporary home and its queue
// fetches the waiting download from a local nginx; killed halfway, the next start resumes it; SIGTERM ends
// it in order.
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include "app/KelvaneApp.h"
#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/PartFileProbe.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"
#include "peers/NginxPeer.h"
#include "platform/ProcessFileLock.h"
#include "support/TestEnv.h"

namespace {

QString Setting(const QString& name)
{
    T3RKRegistry store("Kelvane");
    return store.ReadSetting(name);
}

// Writes the home's list with one download of `url` in `state`, the way the program itself writes it; the
// connection type is chosen. With `autoStartAll` no question about the downloads to resume comes at start.
void WriteListWithWaitingDownload(const QString& url, const QString& folder, TDownloadState state = dsWaiting,
                                  bool autoStartAll = true)
{
    TFakeEngineFactory factory;
    TNoWindowConnectionTypeChooser keepDefault;
    TServiceHost host;
    host.EngineFactory = &factory;
    host.ConnectionTypeChooser = &keepDefault;
    TServiceScope services(host);
    TMainFormParameters parameters;
    parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
    parameters.StartTimer = false;
    TKelvaneApp program(parameters);
    TMainForm& form = program.CreateMainForm();
    if (url.isEmpty())
        return; // a settled home: its store written, its list empty
    TAddDownloadParameters add;
    add.URL = url;
    add.SaveDir = folder;
    add.AddPaused = true;
    form.DownloadList()->AddDownload(add);
    TDownloadFileData* record = form.DownloadList()->FindByURL(url, QString());
    ASSERT_NE(record, nullptr);
    record->State = state;
    ASSERT_TRUE(form.DownloadList()->Save());
    form.Options()->AutoStartAll = autoStartAll;
    form.Options()->ConnectionType = 1;
}

TEST(ProgramRun, OffscreenProgramRunsTheQueueResumesAfterAKillAndEndsInOrderOnSigterm)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(home.path() + "/nginx", "location / { limit_rate 50k; }"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/file.bin", 3 * 1048576));
    const QString target = home.path() + "/files/file.bin";
    WriteListWithWaitingDownload(nginx.Url("file.bin"), home.path() + "/files/");
    ASSERT_EQ(Setting("ApplicationHandle"), "0");

    const QString program = qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";
    QProcess killed;
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    killed.start(program, {});
    ASSERT_TRUE(killed.waitForStarted(10000));
    // The part file has its full size at once; the kill waits until its table keeps a sixth of the file,
    // well above what the resumed run's open-ended ranges make the server send past each section's end.
    ASSERT_TRUE(TestEnv::KillWhen(
        killed, [&] { return ResumesWithMoreThan(target, 512 * 1024); }, 30000));
    ASSERT_FALSE(QFile::exists(target));
    EXPECT_NE(Setting("ApplicationHandle"), "0"); // no orderly end
    // The server logs a request when it ends, so requests of the killed run may still come into its log
    // after the kill: the resumed run's requests are told apart by the user agent it is given here.
    ASSERT_TRUE(T3RKRegistry("Kelvane").WriteSetting("UserAgentIndex", "6"));
    const QByteArray resumedAgent = "Opera/9.50";

    QProcess resumed;
    resumed.setProcessChannelMode(QProcess::ForwardedChannels);
    resumed.start(program, {});
    ASSERT_TRUE(resumed.waitForStarted(10000));
    const bool arrived = TestEnv::WaitUntil(
        [&] { return QFile(target).size() == 3 * 1048576 && !QFile::exists(target + ".KVF"); }, 60000);
    EXPECT_TRUE(arrived);
    ::kill(resumed.processId(), SIGTERM);
    ASSERT_TRUE(resumed.waitForFinished(20000));
    EXPECT_EQ(resumed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(resumed.exitCode(), 0);
    EXPECT_EQ(Setting("ApplicationHandle"), "0");
    EXPECT_EQ(TestEnv::ReadFile(target), TestEnv::ReadFile(nginx.Root + "/file.bin"));
    // The second run fetched only the rest.
    qint64 secondRunBytes = 0;
    for (const QByteArray& line : nginx.AccessLog().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 9 && line.contains(resumedAgent))
            secondRunBytes += fields[9].toLongLong();
    }
    EXPECT_GT(secondRunBytes, 0);
    EXPECT_LT(secondRunBytes, 3 * 1048576 - 50 * 1024) << nginx.AccessLog().toStdString();

    // The list the program wrote at its end holds the download as complete.
    TFakeEngineFactory factory;
    TServiceHost host;
    host.EngineFactory = &factory;
    TServiceScope services(host);
    TProgrammOptions options;
    TDownloadFileList reread(&options);
    reread.SetFileName(home.path() + "/data/Kelvane/lists/default.xml");
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.At(0)->State, dsComplete);
}

TEST(ProgramRun, ASecondProcessOnAListInUseSaysSoAndEndsWithoutTouchingIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    WriteListWithWaitingDownload("http://127.0.0.1:9/file.bin", home.path() + "/files/");
    const QString listFile = home.path() + "/data/Kelvane/lists/default.xml";
    const QByteArray before = TestEnv::ReadFile(listFile);
    ASSERT_FALSE(before.isEmpty());
    // This test process stands for the other program holding the list.
    TProcessFileLock lock;
    ASSERT_EQ(lock.TryLock(listFile), TProcessFileLock::Taken);

    QProcess refused;
    refused.start(qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane", {});
    ASSERT_TRUE(refused.waitForStarted(10000));
    // The reason waits in a message box for its countdown; then the process ends.
    ASSERT_TRUE(refused.waitForFinished(90000));
    EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(refused.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_TRUE(error.contains(listFile)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::number(QCoreApplication::applicationPid()))) << error.toStdString();
    EXPECT_EQ(TestEnv::ReadFile(listFile), before);
}

// After a kill the next start asks whether to resume the downloads that ran. Offscreen nobody can answer:
// the default answer (resume) is taken at once instead of after the question's count-down, and
// "-startall" does not ask at all.
TEST(ProgramRun, AfterAKillTheNextStartResumesAtOncePlainAndWithStartAll)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(home.path() + "/nginx", "location / { limit_rate 50k; }"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/file.bin", 3 * 1048576));
    const QString target = home.path() + "/files/file.bin";
    WriteListWithWaitingDownload(nginx.Url("file.bin"), home.path() + "/files/", dsWaiting, false);
    const QString program = qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";

    qint64 kept = 0;
    for (const QStringList& arguments : {QStringList(), QStringList(), QStringList{"-startall"}}) {
        kept += 512 * 1024;
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        run.start(program, arguments);
        ASSERT_TRUE(run.waitForStarted(10000));
        // The question's count-down alone took 50 s.
        EXPECT_TRUE(TestEnv::KillWhen(
            run, [&] { return ResumesWithMoreThan(target, kept); }, 30000))
            << arguments.join(' ').toStdString() << " after " << clock.elapsed() << " ms";
        ASSERT_FALSE(QFile::exists(target));
    }
}

// A termination while a start-up question is open (on a real X server, where the question waits for the
// user) takes the question's default answer and ends the program in order: list, settings and window
// placement are written, and the exit is a normal one.
TEST(ProgramRun, ATerminationDuringAStartUpQuestionEndsTheProgramInOrder)
{
    QProcess xserver;
    xserver.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    ASSERT_TRUE(xserver.waitForStarted(10000));
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return xserver.canReadLine(); }, 20000));
    const QString display = ":" + QString::fromLatin1(xserver.readLine()).trimmed();
    struct TCase {
        const char* Name;
        bool WithList; // a download ran when the program last ended: the resume question
        QString Title; // the question's window
    };
    const TCase cases[] = {
        {"resume", true, "^Question$"},
        {"connection type", false, QString::fromUtf8("^Выбор типа соединения")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        TestEnv::UseHome(home.path());
        const QString url = "http://127.0.0.1:9/ran.bin";
        if (c.WithList)
            WriteListWithWaitingDownload(url, home.path() + "/files/", dsDownloading, false);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane", {});
        ASSERT_TRUE(run.waitForStarted(10000));
        const auto questionShown = [&] {
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--onlyvisible", "--name", c.Title});
            return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
        };
        const bool shown = TestEnv::WaitUntil(questionShown, 30000);
        EXPECT_TRUE(shown);
        ::kill(run.processId(), SIGTERM);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(Setting("ApplicationHandle"), "0");
        EXPECT_FALSE(Setting("MainFormWidth").isEmpty());
        EXPECT_FALSE(Setting("MaxNumberSections").isEmpty());
        if (c.WithList) {
            EXPECT_TRUE(
                TestEnv::ReadFile(home.path() + "/data/Kelvane/lists/default.xml").contains("ran.bin"));
        }
    }
    xserver.terminate();
    xserver.waitForFinished(5000);
}

// One value in the store that is not a number, and settings pairs with values their setting cannot take,
// given to the first start and handed to the running program: each is refused or takes its own default,
// and no other stored setting is lost.
TEST(ProgramRun, BadSettingsValuesCostNoOtherSetting)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    WriteListWithWaitingDownload("http://127.0.0.1:9/file.bin", home.path() + "/files/");
    T3RKRegistry store("Kelvane");
    ASSERT_TRUE(store.WriteSetting("MaxNumberSections", "7"));
    ASSERT_TRUE(store.WriteSetting("AttemptPause", "17"));
    ASSERT_TRUE(store.WriteSetting("SpeedMode", "abc"));
    const QString program = qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";

    QProcess running;
    running.start(program, {"p=speedmode", "v=fast"});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Setting("ApplicationHandle") != "0"; }, 30000));
    EXPECT_EQ(Setting("SpeedMode"), "0") << "the value that is not a number takes its default";
    EXPECT_EQ(Setting("MaxNumberSections"), "7");
    EXPECT_EQ(Setting("AttemptPause"), "17");

    QProcess refused;
    refused.start(program, {"p=speedmode", "v=9"});
    ASSERT_TRUE(refused.waitForFinished(20000));
    const QString reason = QString::fromLocal8Bit(refused.readAllStandardError());
    EXPECT_TRUE(reason.contains("\"speedmode\" takes a whole number from 0 to 4, not \"9\""))
        << reason.toStdString();
    EXPECT_EQ(Setting("SpeedMode"), "0");

    QProcess accepted;
    accepted.start(program, {"p=speedmode", "v=2"});
    ASSERT_TRUE(accepted.waitForFinished(20000));
    EXPECT_EQ(accepted.exitCode(), 0);
    // The running program reloads its settings when the notice arrives; nothing outside shows when, and
    // the notice does not wait for it. A termination before the reload would write the old value back,
    // so the wait leaves room for a slow (checked or loaded) build.
    TestEnv::Spin(8000);
    ::kill(running.processId(), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(20000));
    const QString first = QString::fromLocal8Bit(running.readAllStandardError());
    EXPECT_TRUE(first.contains("not \"fast\"; it keeps its value")) << first.toStdString();
    // The running program took the handed-over value and wrote it at its end with all the others.
    EXPECT_EQ(Setting("SpeedMode"), "2");
    EXPECT_EQ(Setting("MaxNumberSections"), "7");
    EXPECT_EQ(Setting("AttemptPause"), "17");
}

// A link with a login inside, given on the command line: the program logs in with it (nginx asks for Basic
// authentication) and the list it writes keeps the link without the password.
TEST(ProgramRun, ALoginInsideALinkIsUsedAndNotStoredInTheClear)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    QDir().mkpath(home.path() + "/nginx");
    QProcess hash;
    hash.start("openssl", {"passwd", "-apr1", "s3cret"});
    ASSERT_TRUE(hash.waitForFinished(10000));
    ASSERT_TRUE(TestEnv::WriteFile(home.path() + "/nginx/htpasswd",
                                   "fetcher:" + hash.readAllStandardOutput().trimmed() + "\n"));
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(home.path() + "/nginx", "auth_basic \"k\"; auth_basic_user_file " +
                                                        home.path().toUtf8() + "/nginx/htpasswd;"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/secret.bin", 300000));
    WriteListWithWaitingDownload({}, {});
    const QString target = home.path() + "/files/secret.bin";
    const QString link = "http://fetcher:s3cret@127.0.0.1:" + QString::number(nginx.Port) + "/secret.bin";

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane",
                  {link, "savepath=" + home.path() + "/files/", "hidden=1", "start=1"});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool arrived = TestEnv::WaitUntil(
        [&] { return QFile(target).size() == 300000 && !QFile::exists(target + ".KVF"); }, 30000);
    ::kill(program.processId(), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    ASSERT_TRUE(arrived) << nginx.AccessLog().toStdString();
    EXPECT_EQ(TestEnv::ReadFile(target), TestEnv::ReadFile(nginx.Root + "/secret.bin"));
    const QByteArray list = TestEnv::ReadFile(home.path() + "/data/Kelvane/lists/default.xml");
    EXPECT_FALSE(list.contains("s3cret")) << list.toStdString();
    EXPECT_TRUE(list.contains("127.0.0.1:" + QByteArray::number(nginx.Port) + "/secret.bin"));
    EXPECT_TRUE(list.contains("<User>"));
}

// Every window the main window opens from the dialogs layer is wired in the real program.
TEST(ProgramRun, TheRealProgramLeavesNoHookEmpty)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_CHECK_HOOKS", "1");
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane", {});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_FALSE(errors.contains("empty hook")) << errors.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
}

} // namespace
