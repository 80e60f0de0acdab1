// The main window's actions on the files of downloads: addresses to the clipboard, opening files and
// folders through the desktop's opener, and copying finished files through the folder browser.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "engine/list/FileTransfer.h"

namespace {

// Drives the file actions through their QAction objects and checks what leaves the window: the
// clipboard text, the URLs handed to the opener and the files on disk. A test calls Start(), adds
// records with Add(), chooses them with Select() and then triggers an action by name.
// Launcher.Opened keeps growing within a test, so a later expectation also counts the earlier
// opens, and Keys.Held stays as set until it is changed.
class TFileActionsTest : public TActionsFixture {
protected:
    QStringList OpenedPaths() const
    {
        QStringList paths;
        for (const QUrl& url : Launcher.Opened)
            paths << url.toLocalFile();
        return paths;
    }
};

TEST_F(TFileActionsTest, CopyURLPutsTheSelectedAddressesOnTheClipboardWithDescriptionsOnShift)
{
    Start();
    TDownloadFileData* a = Add("a.bin", dsPaused);
    TDownloadFileData* b = Add("b.bin", dsComplete);
    b->Comment = "the b file";
    Select({a, b});
    Action("CopyURLAction")->trigger();
    // The lines are joined by CR LF with none after the last. The comment of b stays out until
    // Shift is held; a has nothing to append, so its line is the same both times.
    EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1:1/a.bin\r\nhttp://127.0.0.1:1/b.bin");
    Keys.Held = {VK_SHIFT};
    Action("CopyURLAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "http://127.0.0.1:1/a.bin\r\nhttp://127.0.0.1:1/b.bin the b file");
}

TEST_F(TFileActionsTest, OpenFileOpensAFinishedFileAndReportsAMissingOne)
{
    Start();
    TDownloadFileData* done = Add("done.zip", dsComplete);
    done->NotRead = true;
    Form->Options()->IReadType = false; // a download counts as read once opened
    Select({done});
    ASSERT_TRUE(Action("OpenFileAction")->isEnabled());
    Action("OpenFileAction")->trigger();
    EXPECT_EQ(OpenedPaths(), QStringList{done->TargetPath});
    EXPECT_FALSE(done->NotRead) << "opening counts as reading";

    // The record still says complete, so the action runs and has to notice the missing file
    // itself. The box must name the path, and the count of opened files stays at the one from
    // before.
    QFile::remove(done->TargetPath);
    QList<TSeenBox> seen;
    // The answer has to be armed before the trigger, which does not return while the modal box is
    // open.
    ClickOnNextModal("BitBtn2", &seen);
    Action("OpenFileAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains(done->TargetPath));
    EXPECT_EQ(Launcher.Opened.size(), 1);

    TDownloadFileData* paused = Add("paused.bin", dsPaused);
    Select({paused});
    EXPECT_FALSE(Action("OpenFileAction")->isEnabled());
}

TEST_F(TFileActionsTest, SeveralSelectedOpenAPlaylistOfTheirAudioFilesOnly)
{
    Start();
    TDownloadFileData* song = Add("song.mp3", dsComplete);
    TDownloadFileData* tune = Add("tune.OGG", dsComplete);
    TDownloadFileData* other = Add("other.zip", dsComplete);
    // Neither row counts: other.zip is complete but not audio, and part.mp3 has an audio name but
    // is not finished.
    Select({other, Add("part.mp3", dsPaused)});
    EXPECT_FALSE(Action("OpenFileAction")->isEnabled()) << "no audio file among them";
    Select({song, tune, other});
    ASSERT_TRUE(Action("OpenFileAction")->isEnabled());
    Action("OpenFileAction")->trigger();
    const QString playlist = Form->Folders().Preview + "playlist.m3u";
    EXPECT_EQ(OpenedPaths(), QStringList{playlist});
    // Every entry ends in CR LF, the last one too. tune.OGG is listed, so the extension is matched
    // without regard to case, and other.zip is left out.
    EXPECT_EQ(TestEnv::ReadFile(playlist), (song->TargetPath + "\r\n" + tune->TargetPath + "\r\n").toUtf8());
}

TEST_F(TFileActionsTest, OpenFolderShowsTheFileOrThePartFileOrTheFolder)
{
    Start();
    TDownloadFileData* done = Add("done.zip", dsComplete);
    Select({done});
    Action("OpenFolderAction")->trigger();
    TDownloadFileData* part = Add("part.iso", dsPaused);
    part->TargetPath = FilesFolder() + "part.iso";
    // An unfinished download has no file at TargetPath yet, only one with ".KVF" appended.
    TestEnv::WriteFile(part->TargetPath + ".KVF", "p");
    Select({part});
    Action("OpenFolderAction")->trigger();
    // FilesFolder() ends in a slash, which chopped(1) removes. The two entries come from the two
    // triggers.
    EXPECT_EQ(OpenedPaths(), (QStringList{FilesFolder().chopped(1), FilesFolder().chopped(1)}));
    Select({done, part});
    EXPECT_FALSE(Action("OpenFolderAction")->isEnabled()) << "one row only";
}

TEST_F(TFileActionsTest, CopyFileCopiesThroughTheFolderBrowserAndKeepsTheDownloadWhereItWas)
{
    Start();
    TDownloadFileData* done = Add("done.zip", dsComplete);
    const QString to = Home.path() + "/elsewhere";
    QDir().mkpath(to);
    Select({done});
    OnNextModal([to](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(to);
        // The name box is filled as well as the directory, so that accepting returns this folder
        // and not an earlier text.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(to);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action("CopyFileAction")->trigger();
    QElapsedTimer timer;
    timer.start();
    // The copy may go on after the trigger returns, so events are pumped until no transfer is
    // pending. After 20 seconds the loop gives up and the file check fails instead of hanging.
    while (TFileTransfer::Pending() > 0 && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(TestEnv::ReadFile(to + "/done.zip"), "data of done.zip");
    EXPECT_EQ(done->TargetPath, FilesFolder() + "done.zip");
}

} // namespace
