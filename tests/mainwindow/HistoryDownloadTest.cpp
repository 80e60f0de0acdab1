// A download from a real nginx finishes while the history's "Today" shows: its record joins the shown
// rows at once and the history file keeps it for the next showing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>

#include "NginxDownloadFixture.h"
#include "core/HistoryFileList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

class THistoryDownloadTest : public TNginxDownloadFixture {
protected:
    QStringList HistoryNames()
    {
        auto* rows = Form->findChild<QTableView*>("HistoryListView");
        QStringList names;
        for (int row = 0; row < rows->model()->rowCount(); ++row)
            names << rows->model()->index(row, 0).data().toString();
        return names;
    }
};

TEST_F(THistoryDownloadTest, AFinishedDownloadJoinsTheShownDayAndStaysInTheHistory)
{
    // Slow enough that the history is on screen before the download finishes.
    ASSERT_TRUE(StartNginx("limit_rate 256k;"));
    ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/finished.bin", QByteArray(768 * 1024, 'k')));
    Start();
    Form->Options()->UseHistory = true;
    TDownloadFileData* record = AddLink("finished.bin");
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    Action("StartAction")->trigger();

    Form->CategoryTree()->SelectCategoryNode(100001);
    ASSERT_TRUE(Form->IsHistoryShown());
    EXPECT_TRUE(HistoryNames().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return List().FindByID(id) && List().FindByID(id)->State == dsComplete; }));
    // The record is written once the file has its final name, which follows the state.
    ASSERT_TRUE(WaitFor([&] { return !HistoryNames().isEmpty(); }, 10000));
    EXPECT_EQ(HistoryNames(), QStringList({"finished.bin"}));
    ASSERT_EQ(Form->ShownHistory.size(), 1u);
    EXPECT_EQ(Form->ShownHistory[0]->Size, 768 * 1024);
    EXPECT_EQ(Form->ShownHistory[0]->URL, Nginx.Url("finished.bin"));

    Form->CategoryTree()->SelectCategoryNode(nidDefault);
    Form->CategoryTree()->SelectCategoryNode(100001);
    EXPECT_EQ(HistoryNames(), QStringList({"finished.bin"}));
    EXPECT_EQ(Form->ShownHistory[0]->FileName, FilesFolder() + "finished.bin");
}

} // namespace
