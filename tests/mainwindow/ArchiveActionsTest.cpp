// The main window's archive actions on a finished ZIP or RAR download, driven by object name on the real
// window: test, unpack to the folder of the archive's name (and open it), unpack here, and the repair
// question for a damaged ZIP.
#include <QMenu>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "engine/ZipFixture.h"
#include "support/Rar4Writer.h"

namespace {

class TArchiveActionsTest : public TActionsFixture {
protected:
    // Clicks `button` on the next message box and waits for it; answers what the box said.
    TSeenBox Answer(const QString& action, const QString& button = "BitBtn2")
    {
        QList<TSeenBox> seen;
        ClickOnNextModal(button, &seen);
        Action(action)->trigger();
        EXPECT_TRUE(TestEnv::WaitUntil([&] { return !seen.isEmpty(); }, 20000)) << action.toStdString();
        return seen.value(0);
    }
    TDownloadFileData* Archive(const QString& name, const QByteArray& data)
    {
        TDownloadFileData* record = Add(name, dsComplete);
        TestEnv::WriteFile(record->TargetPath, data);
        Select({record});
        return record;
    }
    static std::vector<TRar4Entry> RarEntries()
    {
        return {{"docs", {}, true}, {"docs/a.txt", "first"}, {"b.bin", "second"}};
    }
};

TEST_F(TArchiveActionsTest, ZipIsTestedAndUnpackedIntoTheFolderOfItsName)
{
    Start();
    const QString made = Home.path() + "/made.zip";
    MakeThreeEntryZip(made);
    TDownloadFileData* record = Archive("Pack.ZIP", TestEnv::ReadFile(made));
    EXPECT_TRUE(Action("TestZIPAction")->isVisible());
    EXPECT_FALSE(Action("TestRARAction")->isVisible());
    const QString folder = FilesFolder() + "Pack/";
    EXPECT_TRUE(Action("UnZIPToFolderAction")->text().contains(folder));

    EXPECT_TRUE(Answer("TestZIPAction").Text.contains(record->TargetPath));
    const TSeenBox unpacked = Answer("UnZIPToFolderAndOpenAction");
    EXPECT_TRUE(unpacked.Text.contains("3 files")) << unpacked.Text.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(QDir::cleanPath(Launcher.Opened[0].toLocalFile()), QDir::cleanPath(folder));

    QMenu* menu = Form->findChild<QMenu*>("ARCHIVEMainMenuItem");
    ASSERT_NE(menu, nullptr);
    menu->popup(Form->geometry().center());
    TestEnv::Spin(100);
    menu->grab().save(ScreenshotPath("ArchiveMenu"));
    menu->close();
}

TEST_F(TArchiveActionsTest, DamagedZipLeadsToTheRepairQuestion)
{
    Start();
    const QString made = Home.path() + "/made.zip";
    const TZipFixture layout = MakeThreeEntryZip(made);
    QByteArray data = TestEnv::ReadFile(made);
    data[layout.Offsets[1] + 100] = char(~data[layout.Offsets[1] + 100]);
    TDownloadFileData* record = Archive("bad.zip", data);
    record->ResumeMode = 2;
    const TSeenBox question = Answer("TestZIPAction", "BitBtn3");
    EXPECT_EQ(question.Buttons.size(), 2);
    EXPECT_TRUE(question.Text.contains("1 damaged")) << question.Text.toStdString();
    EXPECT_EQ(record->State, dsComplete) << "NO leaves the download as it was";
    EXPECT_TRUE(QFileInfo::exists(record->TargetPath));
}

TEST_F(TArchiveActionsTest, RarIsTestedAndUnpackedHere)
{
    Start();
    QByteArray data = MakeStoredRar4(RarEntries());
    TDownloadFileData* record = Archive("tools.rar", data);
    EXPECT_TRUE(Action("TestRARAction")->isVisible());
    EXPECT_FALSE(Action("TestZIPAction")->isVisible());
    EXPECT_TRUE(Answer("TestRARAction").Text.contains(record->TargetPath));
    EXPECT_TRUE(Answer("UnZIPToHereAction").Text.contains("2 files"));
    EXPECT_EQ(TestEnv::ReadFile(FilesFolder() + "docs/a.txt"), "first");

    const qsizetype at = StoredRar4DataOffset(RarEntries(), 2);
    data[at] = char(~data[at]);
    TestEnv::WriteFile(record->TargetPath, data);
    EXPECT_TRUE(Answer("TestRARAction").Text.contains("CRC error, data damaged"));
}

TEST_F(TArchiveActionsTest, OnlyOneFinishedArchiveWithItsFileCounts)
{
    Start();
    TDownloadFileData* a = Add("a.zip", dsComplete);
    TDownloadFileData* b = Add("b.rar", dsComplete);
    TDownloadFileData* paused = Add("c.zip", dsPaused);
    const QStringList names = {"TestZIPAction", "TestRARAction",       "UnZIPToHereAction",
                               "UnZIPToAction", "UnZIPToFolderAction", "UnZIPToFolderAndOpenAction"};
    for (const QList<TDownloadFileData*>& selection : {QList{a, b}, QList{paused}})
        for (const QString& name : names) {
            Select(selection);
            EXPECT_FALSE(Action(name)->isEnabled()) << name.toStdString();
        }
    TDownloadFileData* missing = Add("gone.RAR", dsComplete);
    QFile::remove(missing->TargetPath);
    Select({missing});
    EXPECT_TRUE(Answer("TestRARAction").Text.contains(missing->TargetPath));
}

} // namespace
