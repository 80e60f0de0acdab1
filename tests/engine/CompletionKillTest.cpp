// A download whose process is killed at each step of its completion: after the final flush, while the
// clash question is open, after the rename and after the list save. The next start ends with the target
// byte-equal, under its own name, and fetches none of the body again.

#include "DownloadListFixture.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadFile.h"
#include "peers/NginxPeer.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

const qint64 FileSize = 3 << 20;
// "moving": the list is saved between the final flush and the move.
const char* const Steps[] = {"flush", "moving", "question", "renamed", "saved"};

// Answers every question with its default; in the child of step "question" the process dies while the
// clash question is open.
class TStepWindow : public TNoWindowEngineMainWindowServices {
public:
    bool Exists() const override { return true; }
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        if (KillInQuestion && message.Buttons == "REPLACE RENAME CANCEL")
            raise(SIGKILL);
        Dialogs << message.Buttons + ": " + message.Text;
        return DefaultAnswer(message.DefaultButton);
    }
    // A state change of a download: the one to complete comes right after the final flush, before the
    // completion moves the file in the event loop's next turn.
    void BroadcastPluginEvent(const QString& event, const QString&) override
    {
        if (event == "kv_download_state" && OnStateChange)
            OnStateChange();
    }
    bool KillInQuestion = false;
    QStringList Dialogs;
    std::function<void()> OnStateChange;
};

class CompletionKillTest : public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        Options.UseAutoRenameFile = false;
        Options.UseAutoRenameFileOnDisk = false;
        Options.ShowDownloadCompleteDialog = false;
        Options.IShowInfoWhenError = false;
        Options.UseHistory = false;
        Options.AttemptPause = 0;
        SetProgrammOptions(&Options);
    }
    void Reopen()
    {
        List = std::make_unique<TDownloadFileList>(&Options);
        SetDownloadFileList(List.get());
    }

    TStepWindow Window;
    TServiceScope WindowScope{{.EngineMainWindow = &Window}};
};

// The requests nginx logged behind `from` that came from others than the child.
int RequestsOfTheParent(const QString& probeLog, qint64 from)
{
    int requests = 0;
    for (const QByteArray& line : TestEnv::ReadFile(probeLog).mid(from).split('\n'))
        requests += !line.isEmpty() && !line.contains("KelvaneChild");
    return requests;
}

} // namespace

// The child: downloads the list's first record, saving the list now and then as the program does, and
// kills itself at the step it is given.
TEST_F(CompletionKillTest, ChildCompletesUntilKilled)
{
    const QString listFile = qEnvironmentVariable("KV_CHILD_LIST");
    const QString step = qEnvironmentVariable("KV_KILL_STEP");
    if (listFile.isEmpty())
        GTEST_SKIP() << "runs only as the child of EveryStepResumesWithoutFetchingTheBodyAgain";
    Options.UserAgent = "KelvaneChild";
    Window.KillInQuestion = step == "question";
    List->Load(listFile);
    ASSERT_EQ(List->Count(), 1);
    TDownloadFileData* record = List->At(0);
    const QString target = record->GetTargetPath(), part = target + ".KVF";
    record->StartEngine();
    QTimer watch;
    int ticks = 0;
    // Looked at every millisecond, and at every state change, which catches the steps between the final
    // flush and the move that no timer may come between.
    const auto look = [&] {
        const auto* engine = dynamic_cast<const TDownloadFile*>(record->Engine.get());
        const bool flushed =
            engine && engine->Table.ReceivedBytes() == FileSize && QFileInfo(part).size() == FileSize;
        if ((step == "flush" && flushed) ||
            (step == "renamed" && QFileInfo(target).size() == FileSize && !QFile::exists(part)))
            raise(SIGKILL);
        // At "flush" the list is never saved: the next start finds the download as it was added, without
        // a target of its own.
        if (step != "flush" && (++ticks % 50 == 0 || record->State == dsComplete)) {
            List->Save(listFile);
            const bool moving = engine && engine->IsCompletionPending();
            if ((step == "moving" && moving) || (step == "saved" && record->State == dsComplete && !moving))
                raise(SIGKILL);
        }
    };
    Window.OnStateChange = look;
    QObject::connect(&watch, &QTimer::timeout, look);
    watch.start(1);
    TestEnv::WaitUntil([] { return false; }, 60000);
    FAIL() << "step " << step.toStdString() << " never came";
}

TEST_F(CompletionKillTest, EveryStepResumesWithoutFetchingTheBodyAgain)
{
    Peers::TNginx nginx;
    const QString probeLog = Dir.path() + "/nginx/probe.log";
    ASSERT_TRUE(
        nginx.Start(Dir.path() + "/nginx", "limit_rate 8m;", nullptr,
                    "log_format probe '$request|$http_range|$http_user_agent|$status|$body_bytes_sent'; "
                    "access_log " +
                        probeLog.toUtf8() + " probe;"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/kill.bin", FileSize));
    const QByteArray source = TestEnv::ReadFile(nginx.Root + "/kill.bin");
    for (const char* step : Steps) {
        SCOPED_TRACE(step);
        const QString folder = Dir.path() + '/' + step + '/';
        QDir().mkpath(folder);
        TAddDownloadParameters parameters;
        parameters.URL = nginx.Url("kill.bin");
        parameters.SaveDir = folder;
        parameters.MaxSections = 3;
        TDownloadFileData* record = AddPaused(parameters);
        const QString target = record->GetTargetPath();
        if (QString(step) == "question") {
            ASSERT_TRUE(TestEnv::WriteFile(target, "an older file of the same name"));
        }
        const QString listFile = folder + "list.xml";
        ASSERT_TRUE(List->Save(listFile));
        Reopen();

        QProcess child;
        ASSERT_TRUE(TestEnv::StartSelf(child, "CompletionKillTest.ChildCompletesUntilKilled",
                                       {{"KV_CHILD_LIST", listFile}, {"KV_KILL_STEP", step}}));
        ASSERT_TRUE(child.waitForFinished(70000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        const qint64 logged = QFileInfo(probeLog).size();

        List->Load(listFile);
        ASSERT_EQ(List->Count(), 1);
        record = List->At(0);
        QStringList log;
        record->Log->Filter = 0;
        record->Log->OnAdd = [&log](const TLogList&, const TLogItem& item) { log << item.Text; };
        if (record->State != dsComplete) {
            record->StartEngine();
            ASSERT_TRUE(TestEnv::WaitUntil(
                [&] { return record->State == dsComplete || record->State == dsError; }, 30000));
        }
        EXPECT_EQ(record->State, dsComplete) << log.join('\n').toStdString();
        EXPECT_EQ(record->TargetPath, target);
        EXPECT_TRUE(TestEnv::ReadFile(target) == source)
            << log.join('\n').toStdString() << Window.Dialogs.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(target + ".KVF"));
        EXPECT_FALSE(QFile::exists(target + ".KVFr"));
        // Only a file already under its final name, with the list not yet told, is worth one request: its
        // reply lets the engine take the file as it is (nginx may have filled the socket buffers by then,
        // but nothing of the body is kept).
        EXPECT_LE(RequestsOfTheParent(probeLog, logged), QString(step) == "renamed" ? 1 : 0)
            << TestEnv::ReadFile(probeLog).toStdString();
        List->Save(listFile);
        Reopen();
    }
}
