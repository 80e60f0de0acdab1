// A ZIP download added for its contents, through the real main window and the real ZIP-contents window,
// from a local nginx: the window shows once the archive's directory is known, the entry unmarked there is
// not fetched, and the finished file is an archive of the other two.
#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>

#include "dialogs/download/DownloadWindowsHost.h"
#include "engine/ZipFixture.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/NginxDownloadFixture.h"

namespace {

class TZipContentsDownloadTest : public TNginxDownloadFixture {
protected:
    void SetUp() override
    {
        TNginxDownloadFixture::SetUp();
        WindowsScope = std::make_unique<TServiceScope>(TServiceHost{.DownloadWindows = &Windows});
    }
    void TearDown() override
    {
        Form.reset();
        WindowsScope.reset();
        TActionsFixture::TearDown();
    }
    TDownloadWindowsHost Windows;
    std::unique_ptr<TServiceScope> WindowsScope;
};

TEST_F(TZipContentsDownloadTest, UnmarkedEntryIsLeftOutOfTheFinishedArchive)
{
    ASSERT_TRUE(StartNginx("limit_rate 400k;"));
    MakeThreeEntryZip(Nginx.Root + "/pack.zip", 40);
    Start();
    TDownloadFileData* record = AddLink("pack.zip", ZipContentsOnly);
    ASSERT_NE(record, nullptr);
    const int id = record->ID;

    QStringList rows;
    OnNextModal(
        [&rows](QWidget* window) {
            auto* list = window->findChild<QTreeWidget*>("ListView");
            if (!list)
                return;
            window->grab().save(ScreenshotPath("ZipContentsDownload"));
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                rows << list->topLevelItem(i)->text(1);
                if (rows.last() == "two.bin")
                    list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            }
            window->findChild<QPushButton*>("OkSpeedButton")->click();
        },
        nullptr, 4000);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            const TDownloadFileData* shown = List().FindByID(id);
            return shown && shown->State == dsComplete &&
                   !(shown->Engine && shown->Engine->IsCompletionPending());
        },
        60000));
    EXPECT_EQ(rows, (QStringList{"one.txt", "two.bin", "three.txt"}));
    EXPECT_TRUE(UnzipAccepts(List().FindByID(id)->TargetPath, {"one.txt", "three.txt"}));
}

} // namespace
