// A download of an FTP folder through the real main window and the real FTP engine: the main window asks
// whether to download every file, and the answer makes the folder's files downloads of their own while the
// folder download goes to the recycle bin.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/ModalAnswers.h"
#include "peers/FtpPeers.h"
#include "platform/RecordingShellLauncher.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

namespace {

// Runs on the real main window, with Launcher and KeepDefault standing in where the program would
// reach the shell or ask for a connection type. Scope holds plain pointers to those two, so they
// are declared before it and outlive it.
class FTPFolderDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        Scope = std::make_unique<TServiceScope>(
            TServiceHost{.ConnectionTypeChooser = &KeepDefault, .ShellLauncher = &Launcher});
        TMainFormParameters parameters;
        parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
        parameters.StartTimer = false;
        Form.Start(parameters);
        TProgrammOptions& options = *Form->Options();
        options.IShowProgressWindowOnBegin = false;
        // With this option off the window has to ask about the folder. The test later expects the
        // ticked box to have turned it on.
        options.UseAutoFullDownloadFTPFolder = false;
        options.UseFTPPASVMode = true;
        options.HadAutoSetPasvMode = true;
        options.AttemptPause = 0;
    }
    void TearDown() override
    {
        // The window goes first, while the services it was started with are still installed; Scope
        // ends after it.
        Form.reset();
        Scope.reset();
    }
    TDownloadFileData* Find(const QString& url) { return Form->DownloadList()->FindByURL(url, QString()); }

    QTemporaryDir Home;
    TNoWindowConnectionTypeChooser KeepDefault;
    TRecordingShellLauncher Launcher;
    std::unique_ptr<TServiceScope> Scope;
    TProgramForm Form;
};

TEST_F(FTPFolderDownloadTest, DownloadAllMakesTheFilesDownloadsAndBinsTheFolder)
{
    Peers::TFtpPeer peer;
    ASSERT_TRUE(peer.AddFile("pub/a.bin", "aaa"));
    ASSERT_TRUE(peer.AddFile("pub/b.bin", "bbb"));
    ASSERT_TRUE(peer.Start(Peers::TFtpPeer::Vsftpd));
    const QString folderURL = peer.BaseURL() + "/pub/";
    TAddDownloadParameters add;
    add.URL = folderURL;
    add.SaveDir = Home.path() + "/files/";
    add.AddPaused = true;
    QDir().mkpath(add.SaveDir);
    Form->DownloadList()->AddDownload(add);
    // The ID is kept rather than the record, because the folder download is looked up again after
    // it has been started and moved.
    const int folderID = Find(folderURL)->ID;

    QList<TSeenBox> seen;
    // The answer is set up before the action is triggered, so it is ready when the box appears. It
    // ticks the box before clicking, since the click closes the question.
    OnNextModal(
        [](QWidget* box) {
            box->findChild<QCheckBox*>("DontShowCheckBox")->setChecked(true);
            box->findChild<QPushButton*>("BitBtn1")->click(); // download every file
        },
        &seen);
    Form->SelectDownloadIDs({folderID});
    Form->MainActionList()->UpdateAll();
    Form->MainActionList()->Action("StartAction")->trigger();

    // This waits until both records exist, not until the files are complete, so the checks below
    // say nothing about their contents.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return Find(peer.BaseURL() + "/pub/a.bin") && Find(peer.BaseURL() + "/pub/b.bin"); }, 30000));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, Form->InterfaceText(4, 14099));
    EXPECT_EQ(seen[0].Buttons.size(), 3);
    EXPECT_TRUE(seen[0].Text.contains(folderURL))
        << seen[0].Text.toStdString() << " / " << folderURL.toStdString();
    EXPECT_TRUE(Form->Options()->UseAutoFullDownloadFTPFolder) << "the ticked box holds for the next folders";
    TDownloadFileData* file = Find(peer.BaseURL() + "/pub/a.bin");
    EXPECT_TRUE(file->AllFromFolder);
    // The files go to the folder download's own page folder, which is asked of the record instead
    // of being built from add.SaveDir.
    EXPECT_EQ(file->SaveDir, Form->DownloadList()->FindByID(folderID)->GetPageFolder());
    // The move to the recycle bin gets its own wait, because the file records may show up first. A
    // failed lookup counts as not there yet.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            TDownloadFileData* folder = Form->DownloadList()->FindByID(folderID);
            return folder && folder->NodeID == kRecycleBinNodeID;
        },
        10000));
}

} // namespace
