// The progress window's banner, ZIP, log, delete, preview and opinion items, acting through the real main
// window (a program folder of the test's own, with a banner index in its temp/ folder).
#include "support/InputEvents.h"
#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/MainFormProgressHost.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "mainwindow/LogPanel.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/ModalAnswers.h"
#include "platform/RecordingShellLauncher.h"
#include "support/TestEnv.h"

namespace {

class TKeepDefaultType : public IConnectionTypeChooser {
public:
    int Choose(TConnectionTypeForm&) override { return 0; }
};

class ProgressWindowItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        const QString program = Home.path() + "/program/";
        QDir().mkpath(program + "temp");
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
            ASSERT_TRUE(QFile::copy(built + file, program + file));
        QImage picture(468, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(program + "temp/zip.png"));
        ASSERT_TRUE(TestEnv::WriteFile(program + "temp/dbans.lnk",
                                       "<banner><file>zip.png</file><countries>ALL</countries>"
                                       "<url>http://127.0.0.1:9/zip-banner</url><extensions>zip</extensions>"
                                       "</banner>\n"));
        Scope = std::make_unique<TServiceScope>(
            TServiceHost{.ConnectionTypeChooser = &KeepDefault, .ShellLauncher = &Launcher});
        TMainFormParameters parameters;
        parameters.ProgramFolder = program;
        parameters.StartTimer = false;
        Form = std::make_unique<TMainForm>(parameters);
        Host.Form = Form.get();
    }
    void TearDown() override
    {
        Host.Form = nullptr;
        Form.reset();
        Scope.reset();
    }
    TDownloadFileData* AddPaused(const QString& name)
    {
        TAddDownloadParameters add;
        add.URL = "http://127.0.0.1:9/" + name;
        add.SaveDir = Home.path() + "/files/";
        add.AddPaused = true;
        Form->DownloadList()->AddDownload(add);
        return Form->DownloadList()->FindByURL(add.URL, QString());
    }
    // The menu as it is prepared when it opens.
    void OpenMenu(TDownloadProgressForm& window) { emit window.AdditionalPopupMenu->aboutToShow(); }
    QString Text(int section, int id) const { return Form->InterfaceText(section, id); }

    QTemporaryDir Home;
    TKeepDefaultType KeepDefault;
    TRecordingShellLauncher Launcher;
    std::unique_ptr<TServiceScope> Scope;
    std::unique_ptr<TMainForm> Form;
    TMainFormProgressHost Host;
};

TEST_F(ProgressWindowItemsTest, TheMenuOffersWhatTheDownloadAllowsAndTheBannerFitsItsExtension)
{
    TDownloadFileData* record = AddPaused("archive.zip");
    ASSERT_TRUE(record);
    record->AddLogLine(0, 2, "Start connection");
    TDownloadProgressForm window(*record, &Host);
    window.Show();

    EXPECT_TRUE(window.bnrPanel->isVisible());
    EXPECT_FALSE(window.BannerImage->pixmap().isNull());
    EXPECT_EQ(window.BannerURL, "http://127.0.0.1:9/zip-banner");
    EXPECT_EQ(window.height(), 279);
    InputEvents::Click(window.BannerImage);
    EXPECT_EQ(Launcher.Opened, QList<QUrl>{QUrl("http://127.0.0.1:9/zip-banner")});

    OpenMenu(window);
    EXPECT_EQ(window.DeleteMenuItem->text(), Form->MainActionList()->Action("DeleteAction")->text());
    EXPECT_TRUE(window.DeleteMenuItem->isEnabled());
    EXPECT_TRUE(window.GetZIPContentsMenuItem->isVisible())
        << "a .zip whose directory may still be asked for";
    EXPECT_FALSE(window.PreviewZIPMenuItem->isVisible()) << "no directory known yet";
    EXPECT_TRUE(window.ShowLogMenuItem->isEnabled());
    EXPECT_TRUE(window.SaveFullLogToFileMenuItem->isEnabled());
    EXPECT_FALSE(window.PreviewMenuItem->isEnabled()) << "the main window has no media preview";
    EXPECT_FALSE(window.PlaySpeedButton->isVisible());
    EXPECT_FALSE(window.OpinionLabel->isVisible()) << "no portal knows the download";

    record->ResumeMode = 1; // a server that refuses ranges cannot hand out the directory alone
    OpenMenu(window);
    EXPECT_FALSE(window.GetZIPContentsMenuItem->isVisible());

    window.ShowLogMenuItem->trigger();
    EXPECT_EQ(Form->Log()->ShownID(), record->ID);

    const QString screenshots = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots/";
    QDir().mkpath(screenshots);
    window.grab().save(screenshots + "DownloadProgressForm-banner.png");

    TDownloadFileData* plain = AddPaused("notes.txt");
    TDownloadProgressForm other(*plain, &Host);
    other.Show();
    EXPECT_FALSE(other.bnrPanel->isVisible()) << "no banner fits .txt";
    EXPECT_EQ(other.height(), 279 - 60);
    OpenMenu(other);
    EXPECT_FALSE(other.GetZIPContentsMenuItem->isVisible());
    EXPECT_FALSE(other.ShowLogMenuItem->isEnabled()) << "an empty log";
}

TEST_F(ProgressWindowItemsTest, DeletingAsksFirstAndQueuesTheDownloadForTheMainWindowsTimer)
{
    TDownloadFileData* record = AddPaused("big.iso");
    const int id = record->ID;
    Form->Options()->IAskWhenDelete = true;
    TDownloadProgressForm window(*record, &Host);
    window.Show();

    QList<TSeenBox> seen;
    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13013), &seen); // No
    window.DeleteMenuItem->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, Text(lsUserMessages, 14080));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Form->PendingDeleteIDs.isEmpty());

    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13012), &seen); // Yes
    window.DeleteMenuItem->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Form->PendingDeleteIDs.trimmed(), QString::number(id));
    EXPECT_FALSE(Form->PendingDeleteFiles);
    for (int tick = 0; tick < 4 && !Form->PendingDeleteIDs.isEmpty(); ++tick)
        Form->TimerTimer();
    ASSERT_TRUE(Form->DownloadList()->FindByID(id));
    EXPECT_EQ(Form->DownloadList()->FindByID(id)->NodeID, 4) << "in the recycle bin";

    // Held Ctrl or Shift asked for the deletion with the file: the timer takes the part file too.
    TDownloadFileData* partly = AddPaused("partly.iso");
    partly->TargetPath = Home.path() + "/files/partly.iso";
    QDir().mkpath(Home.path() + "/files");
    ASSERT_TRUE(TestEnv::WriteFile(partly->TargetPath + ".KVF", "part"));
    Form->PendingDeleteIDs = QString::number(partly->ID) + ' ';
    Form->PendingDeleteFiles = true;
    for (int tick = 0; tick < 4 && !Form->PendingDeleteIDs.isEmpty(); ++tick)
        Form->TimerTimer();
    EXPECT_EQ(partly->NodeID, 4);
    EXPECT_FALSE(QFile::exists(partly->TargetPath + ".KVF"));
}

} // namespace
