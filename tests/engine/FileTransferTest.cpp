// Copying and moving the finished files of a selection: the folder asked once, a question for an existing
// target, the work off the event loop, and the downloads looked up again when each file is done.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "engine/list/FileTransfer.h"
#include "support/TestEnv.h"

namespace {

// Answers the folder question without a dialog: it hands back Folder and notes the start folder
// and title it was asked with. An empty Folder stands for a cancelled question.
class TFolderChoosingWindow : public TRecordingMainWindow {
public:
    QString BrowseForFolder(const QString& start, const QString& title) override
    {
        Browsed << start + "|" + title;
        return Folder;
    }
    QString Folder;
    QStringList Browsed;
};

class FileTransferTest : public ::testing::Test, public TDownloadListFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        QDir().mkpath(From());
        QDir().mkpath(To());
        // By default the question is answered with the target folder; a test that wants a cancel
        // clears it.
        Window.Folder = To();
    }
    QString From() const { return Home.path() + "/from/"; }
    QString To() const { return Home.path() + "/to/"; }
    // Makes a completed download whose file really exists. NotRead starts as true so that a test
    // can see whether a transfer cleared it. Tests keep the returned reference while they add more
    // downloads, so adding must not move the records.
    TDownloadFileData& Finished(const QString& name, const QByteArray& data)
    {
        TDownloadFileData& record = Add("http://127.0.0.1:1/" + name, dsComplete);
        record.SaveDir = From();
        record.TargetPath = From() + name;
        record.NotRead = true;
        TestEnv::WriteFile(record.TargetPath, data);
        return record;
    }
    // Runs the event loop until every transfer has handed back its last file.
    void WaitForTransfers()
    {
        QElapsedTimer timer;
        timer.start();
        // Results come back through the event loop, so it has to run here. After 20 seconds the
        // loop gives up and the assertion below reports the transfer that is still pending.
        while (TFileTransfer::Pending() > 0 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents leaves deferred deletions queued, so they are flushed by hand before the
        // test ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(TFileTransfer::Pending(), 0);
    }

    QTemporaryDir Home;
    TFolderChoosingWindow Window;
    // Declared after Window so that it is destroyed first, while the window it refers to still
    // exists.
    TServiceScope WindowScope{{.EngineMainWindow = &Window, .EngineFactory = &Factory}};
};

TEST_F(FileTransferTest, MoveTakesFileAndDescriptionAndTheDownloadFollows)
{
    TDownloadFileData& a = Finished("a.bin", QByteArray(3 << 20, 'a'));
    TestEnv::WriteFile(a.TargetPath + ".txt", "about a");
    TDownloadFileData& b = Finished("b.bin", "b");
    Add("http://127.0.0.1:1/paused");
    // The IDs travel as one text, each followed by a blank. The third download was added without a
    // file on disk and must not disturb the other two.
    List->MoveFilesTo(QString::number(a.ID) + " " + QString::number(b.ID) + " " +
                      QString::number(List->At(2)->ID) + " ");
    // The move may or may not be done by now, so the file can be in either folder, but it must not
    // be missing from both.
    EXPECT_TRUE(QFile::exists(From() + "a.bin") || QFile::exists(To() + "a.bin"))
        << "work goes on off the loop";
    WaitForTransfers();
    ASSERT_EQ(Window.Browsed.size(), 1) << "the folder is asked once";
    // The question starts at the download's own folder, given without its closing slash.
    EXPECT_TRUE(Window.Browsed[0].startsWith(From().chopped(1) + "|"));
    EXPECT_EQ(TestEnv::ReadFile(To() + "a.bin").size(), 3 << 20);
    EXPECT_EQ(TestEnv::ReadFile(To() + "a.bin.txt"), "about a");
    EXPECT_FALSE(QFile::exists(From() + "a.bin"));
    // The record follows only after the file has moved, hence the check after the wait. SaveDir
    // keeps its closing slash.
    EXPECT_EQ(a.TargetPath, To() + "a.bin");
    EXPECT_EQ(a.SaveDir, To());
    EXPECT_EQ(b.TargetPath, To() + "b.bin");
    EXPECT_FALSE(a.NotRead);
    EXPECT_GE(Window.Fills, 1);
}

TEST_F(FileTransferTest, CopyAsksBeforeReplacingAndNoKeepsBothFiles)
{
    TDownloadFileData& a = Finished("a.bin", "new");
    TestEnv::WriteFile(To() + "a.bin", "old");
    // Answer 7 declines the replacement and answer 6 further down accepts it; the rest of both
    // runs is the same.
    Window.Answers = {7};
    List->CopyFilesTo(QString::number(a.ID) + " ");
    WaitForTransfers();
    ASSERT_EQ(Window.Dialogs.size(), 1);
    EXPECT_TRUE(Window.Dialogs[0].contains("YES NO/30/")) << Window.Dialogs[0].toStdString();
    EXPECT_EQ(TestEnv::ReadFile(To() + "a.bin"), "old");
    // A declined copy does not count as reading the download, unlike the finished move above.
    EXPECT_TRUE(a.NotRead);

    Window.Answers = {6};
    List->CopyFilesTo(QString::number(a.ID) + " ");
    WaitForTransfers();
    EXPECT_EQ(TestEnv::ReadFile(To() + "a.bin"), "new");
    EXPECT_EQ(TestEnv::ReadFile(From() + "a.bin"), "new") << "a copy keeps the source";
    EXPECT_EQ(a.TargetPath, From() + "a.bin");
    // Hidden files are listed as well, so a leftover with a leading dot would show up.
    EXPECT_EQ(QDir(To()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bin"}) << "no temporary left";
}

TEST_F(FileTransferTest, AMissingFileIsReportedAndCancellingTheFolderEndsTheWalk)
{
    TDownloadFileData& gone = Finished("gone.bin", "x");
    QFile::remove(gone.TargetPath);
    TDownloadFileData& kept = Finished("kept.bin", "y");
    // The missing file comes first and is reported although the folder is cancelled, so its
    // absence has to be noticed before the folder is asked. The cancel then ends the walk before
    // kept.bin is copied.
    Window.Folder.clear();
    List->CopyFilesTo(QString::number(gone.ID) + " " + QString::number(kept.ID) + " ");
    WaitForTransfers();
    ASSERT_EQ(Window.Dialogs.size(), 1);
    EXPECT_TRUE(Window.Dialogs[0].startsWith("OK/30/")) << "the missing file is reported";
    EXPECT_FALSE(QFile::exists(To() + "kept.bin"));
}

TEST_F(FileTransferTest, ADownloadDeletedWhileItsFileIsCopiedIsNotTouched)
{
    TDownloadFileData& a = Finished("a.bin", QByteArray(8 << 20, 'a'));
    // The ID is copied because the record may be gone once it is taken from the list, and the
    // reference with it.
    const int id = a.ID;
    List->MoveFilesTo(QString::number(id) + " ");
    // The event loop has not run since the move began, so the result cannot have been handled yet.
    // It must then find no record under this ID and leave it at that; the file itself still
    // arrives.
    List->TakeAt(List->IndexOfID(id)); // gone before the worker hands the file back
    WaitForTransfers();
    EXPECT_TRUE(QFile::exists(To() + "a.bin"));
}

} // namespace
