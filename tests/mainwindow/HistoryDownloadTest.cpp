// A download from a real nginx finishes while the history's "Today" shows: its record joins the shown
// rows at once and the history file keeps it for the next showing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>

#include "ActionsFixture.h"
#include "core/HistoryFileList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/tree/CategoryTree.h"
#include "peers/NginxPeer.h"

namespace {

class THistoryDownloadTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        FakeEngines = false;
        TActionsFixture::SetUp();
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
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
    Peers::TNginx nginx;
    // Slow enough that the history is on screen before the download finishes.
    ASSERT_TRUE(nginx.Start(Home.path() + "/nginx", "limit_rate 256k;"));
    ASSERT_TRUE(TestEnv::WriteFile(nginx.Root + "/finished.bin", QByteArray(768 * 1024, 'k')));
    Start();
    Form->Options()->UseHistory = true;
    TAddDownloadParameters parameters;
    parameters.URL = nginx.Url("finished.bin");
    parameters.SaveDir = FilesFolder();
    parameters.AddPaused = true;
    List().AddDownload(parameters);
    TDownloadFileData* record = List().FindByURL(parameters.URL, QString());
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    Form->FillDownloadListView();
    Select({record});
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
    EXPECT_EQ(Form->ShownHistory[0]->URL, parameters.URL);

    Form->CategoryTree()->SelectCategoryNode(nidDefault);
    Form->CategoryTree()->SelectCategoryNode(100001);
    EXPECT_EQ(HistoryNames(), QStringList({"finished.bin"}));
    EXPECT_EQ(Form->ShownHistory[0]->FileName, FilesFolder() + "finished.bin");
}

} // namespace
