// Every question to the user and every nested event loop inside the engine lets anything happen before it
// returns. Each cell of the table opens one such wait in a running download and, inside it, removes the
// download, replaces its engine, destroys the list, pauses it, stops every download or only lets the
// engine's own socket events in; then the question answers "yes". Nothing may touch a freed object (the
// table also runs under valgrind and the sanitizer build), a retired engine never writes its part file
// again, and a pause made meanwhile is not undone by the answer.

#include "DownloadListFixture.h"
#include "core/MainWindowServices.h"
#include "core/URL.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"
#include "support/DownloadFileTestAccess.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers every request with one reply header and then drips its body in small pieces, so that the
// engine's sockets keep delivering events while a question is open.
class TDripServer {
public:
    TDripServer()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                socket->setParent(&Server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
            }
        });
        Server.listen(QHostAddress::LocalHost);
        Drip.setInterval(10);
        QObject::connect(&Drip, &QTimer::timeout, [this] { DripAll(); });
        Drip.start();
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(Server.serverPort()).arg(path);
    }

    QByteArray Header;
    qint64 BodySize = 0;
    int Requests = 0;

private:
    void Answer(QTcpSocket* socket)
    {
        if (!socket->readAll().contains("\r\n") || Left.count(socket))
            return;
        ++Requests;
        socket->write(Header);
        Left[socket] = BodySize;
    }
    void DripAll()
    {
        for (auto& [socket, left] : Left) {
            if (left <= 0 || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            const qint64 n = std::min<qint64>(left, 2048);
            socket->write(QByteArray(int(n), 'd'));
            left -= n;
        }
    }

    QTcpServer Server;
    QTimer Drip;
    std::map<QTcpSocket*, qint64> Left;
};

enum TWait { wCertificate, wClash, wRestartFromZero, wNotAFile, wLogin, wPreallocation, wWaitCount };
enum TAction { aRemoved, aReplaced, aListDestroyed, aPaused, aAllStopped, aSocketEvents, aActionCount };

const char* const WaitNames[] = {"certificate", "clash", "restart from zero",
                                 "not a file",  "login", "pre-allocation wait"};
const char* const ActionNames[] = {"record removed",  "engine replaced", "list destroyed",
                                   "download paused", "all stopped",     "own socket events"};

// The windows: every question runs the cell's action once before it answers.
class TActingWindows : public TNoWindowEngineMainWindowServices, public TNoWindowHTTPEngineServices {
public:
    std::function<void()> Action;
    int Asked = 0;

    bool Exists() const override { return true; }
    int ShowMessageDialog(const TMessageDialog&) override
    {
        Act();
        return mrYes;
    }
    int ShowPropertiesDialog(TDownloadFileData&, const QString&) override { return 1; }
    int ShowNotAFileDialog(const QString&, QString&, const QString&, int) override
    {
        Act();
        return mrYes;
    }
    void ShowLoginDialog(TDownloadFileData&) override { Act(); }
    void Act()
    {
        if (++Asked == 1 && Action)
            Action();
    }
};

struct TPartSnapshot {
    bool Exists = false;
    QByteArray Bytes;
    bool operator==(const TPartSnapshot&) const = default;
};

TPartSnapshot Snapshot(const QString& path)
{
    return {QFileInfo::exists(path), TestEnv::ReadFile(path)};
}

class EngineLifetimeTest : public TDownloadListFixture {
protected:
    void ConfigureOptions() override
    {
        UseServerDownloadOptions();
        Options.UseErrorIgnoring = false;
        Options.UseCheckLastModified = false;
    }

    TDownloadFileData* Add(const QString& url, const QString& folder)
    {
        return AddPaused(url, Dir.path() + '/' + folder);
    }

    static TDownloadFile* EngineOf(TDownloadFileData* record)
    {
        return record ? dynamic_cast<TDownloadFile*>(record->Engine.get()) : nullptr;
    }

    // A paused download of `size` bytes whose first `present` bytes are in its part file.
    static void MakePartial(TDownloadFileData* record, qint64 size, qint64 present)
    {
        record->TargetPath = record->GetTargetPath();
        record->Size = size;
        record->ResumeMode = 2;
        TDownloadHTTPFile writer(record);
        writer.SetURLAndTarget(TURL(record->URL), nullptr, record->TargetPath, size, {}, {}, false);
        writer.Table.ResetSectionTable();
        writer.Table[0] = {0, 0, size, 0};
        writer.Table.FileSize = size;
        TDownloadFileTestAccess::State(writer) = dsDownloading;
        writer.ReceiveSectionData(0, QByteArray(int(present), 'o'), 0, true);
        TDownloadFileTestAccess::PartFile(writer)->Flush();
        TDownloadFileTestAccess::PartFile(writer)->CloseHandle();
    }

    // Sets up the download for the wait and starts it; false when it could not be set up.
    TDownloadFileData* Prepare(TWait wait, TDripServer& server, const QString& folder)
    {
        const QByteArray file = "HTTP/1.1 200 OK\r\nContent-Length: 4000000\r\nAccept-Ranges: bytes\r\n\r\n";
        server.BodySize = 4000000;
        server.Header = file;
        TDownloadFileData* record = Add(server.Url("f.bin"), folder);
        if (!record)
            return nullptr;
        switch (wait) {
        case wClash: {
            // The download has fixed its target (its part file exists, still empty), which another download
            // of the list holds with data.
            record->TargetPath = record->GetTargetPath();
            TestEnv::WriteFile(record->TargetPath + ".KVF", {});
            TDownloadFileData* other = Add(server.Url("other/f.bin"), folder);
            other->TargetPath = record->GetTargetPath();
            other->DownloadedSize = 100;
            List->TargetChanged(*other);
            break;
        }
        case wRestartFromZero:
            server.Header = "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\nAccept-Ranges: bytes\r\n\r\n";
            server.BodySize = 200000;
            MakePartial(record, 200000, 60000);
            break;
        case wNotAFile:
            record->ContentType = "application/zip";
            server.Header = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n";
            server.BodySize = 5000;
            break;
        case wLogin:
            server.Header = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"k\"\r\n"
                            "Content-Length: 0\r\n\r\n";
            server.BodySize = 0;
            break;
        default:
            break;
        }
        record->StartEngine();
        return record;
    }

    // Opens the waits that the download does not reach by itself: the certificate question of the next
    // section-timer pass and the pre-allocation wait of an urgent flush.
    void OpenWait(TWait wait, TDownloadFileData* record, TActingWindows& windows)
    {
        if (wait != wCertificate && wait != wPreallocation)
            return;
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->DownloadedSize > 0; }, 10000));
        TDownloadFile* engine = EngineOf(record);
        ASSERT_NE(engine, nullptr);
        if (wait == wCertificate) {
            EXPECT_FALSE(engine->ConfirmCertificate("1", {}, "fingerprint"));
            return;
        }
        TDownloadFileTestAccess::PartFile(*engine)->PreallocRunning = true;
        // The urgent flush runs no events while the pre-allocation lasts; the action comes on the loop
        // right after it. Then the pre-allocation ends as its thread would, for the engine as the action
        // left it: the action may have freed the engine and its part file.
        QTimer::singleShot(0, [this, &windows, id = record->ID] {
            windows.Act();
            if (TDownloadFile* again = EngineOf(List ? List->FindByID(id) : nullptr))
                TDownloadFileTestAccess::PartFile(*again)->PreallocRunning = false;
        });
        engine->FlushBuffers();
    }

    void RunAction(TAction action, int id)
    {
        TDownloadFileData* record = List ? List->FindByID(id) : nullptr;
        switch (action) {
        case aRemoved:
            List->TakeAt(List->IndexOfID(id));
            break;
        case aReplaced:
            record->RestartTimerTimer();
            break;
        case aListDestroyed:
            List.reset();
            break;
        case aPaused:
            record->Pause(false);
            break;
        case aAllStopped:
            for (int i = 0; i < List->Count(); ++i)
                List->At(i)->Pause(false);
            break;
        default:
            break;
        }
        TestEnv::Spin(100);
    }

    void RunCell(TWait wait, TAction action)
    {
        SCOPED_TRACE(std::string(WaitNames[wait]) + " x " + ActionNames[action]);
        List = std::make_unique<TDownloadFileList>(&Options);
        TDripServer server;
        TActingWindows windows;
        const TServiceScope scope({.EngineMainWindow = &windows, .HTTPEngine = &windows});
        const QString folder = QString("cell%1_%2").arg(wait).arg(action);
        TDownloadFileData* record = Prepare(wait, server, folder);
        ASSERT_NE(record, nullptr);
        const int id = record->ID;
        const QString partPath = record->GetTargetPath() + ".KVF";
        QPointer<TDownloadFile> first;
        TPartSnapshot afterDetach;
        TDownloadState stateAfterAction = dsDownloading;
        windows.Action = [&] {
            first = EngineOf(List->FindByID(id));
            RunAction(action, id);
            afterDetach = Snapshot(partPath);
            TDownloadFileData* again = List ? List->FindByID(id) : nullptr;
            stateAfterAction = again ? again->State : dsError;
        };
        OpenWait(wait, record, windows);
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return windows.Asked > 0; }, 15000)) << "the wait never opened";
        TestEnv::Spin(600);

        TDownloadFileData* again = List ? List->FindByID(id) : nullptr;
        if (action == aRemoved || action == aListDestroyed) {
            EXPECT_EQ(again, nullptr);
            EXPECT_TRUE(Snapshot(partPath) == afterDetach) << "a retired engine wrote its part file";
        }
        if (action == aReplaced || action == aRemoved || action == aListDestroyed) {
            EXPECT_TRUE(!first || first->IsDetached());
        }
        if (again && again->Engine) {
            EXPECT_EQ(again->State, again->Engine->State()) << "the record and its engine disagree";
        }
        if (again && stateAfterAction == dsPaused) {
            EXPECT_EQ(again->State, dsPaused) << "the answer undid the pause";
        }
        List.reset();
        EXPECT_TRUE(TestEnv::WaitUntil([] { return RetiredEngineCount() == 0; }, 5000));
    }
};

// One row of the table per wait, each with every action.
class EngineLifetimeTable : public EngineLifetimeTest, public ::testing::WithParamInterface<int> {};

TEST_P(EngineLifetimeTable, NothingHappeningDuringTheWaitTouchesAFreedObject)
{
    for (int action = 0; action < aActionCount; ++action)
        RunCell(TWait(GetParam()), TAction(action));
}

INSTANTIATE_TEST_SUITE_P(Waits, EngineLifetimeTable, ::testing::Range(0, int(wWaitCount)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = WaitNames[info.param];
                             name.remove(' ').remove('-');
                             return name.toStdString();
                         });

} // namespace
