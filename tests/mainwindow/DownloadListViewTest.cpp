// The download list view over a real download list: selections by ID and the dragged-IDs format.
#include "mainwindow/DownloadListView.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "engine/DownloadListFakes.h"
#include "mainwindow/DownloadIDsMime.h"
#include "mainwindow/DownloadListModel.h"
#include "support/TestEnv.h"

namespace {

class TDownloadListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.EngineFactory = &Factory;
        Services = std::make_unique<TServiceScope>(host);
        List = std::make_unique<TDownloadFileList>(&Options);
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"})
            IDs << Add(name).ID;
        Model.SetList(List.get());
        View = std::make_unique<TDownloadListView>(&Model);
        View->resize(600, 300);
        View->show();
    }
    void TearDown() override
    {
        View.reset();
        Model.SetList(nullptr);
        List.reset();
        Services.reset();
    }
    TDownloadFileData& Add(const QString& name)
    {
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1:1/" + name;
        parameters.SaveDir = Home.path() + "/files/";
        parameters.AddPaused = true;
        List->AddDownload(parameters);
        return *List->FindByURL(parameters.URL, QString());
    }

    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    std::unique_ptr<TServiceScope> Services;
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    TDownloadListModel Model;
    std::unique_ptr<TDownloadListView> View;
    QList<int> IDs;
};

TEST_F(TDownloadListViewTest, SelectionsGoInAndOutAsIDsInRowOrder)
{
    EXPECT_TRUE(View->SelectedDownloadIDs().isEmpty());
    EXPECT_EQ(View->FocusedDownloadID(), 0);

    View->SelectDownloadIDs({IDs[3], 9999, IDs[1]});
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[1], IDs[3]})) << "unknown IDs are skipped";

    View->SelectDownload(IDs[2]);
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[2]}));
    EXPECT_EQ(View->FocusedDownloadID(), IDs[2]);

    // A row that moved in the list is still found by its ID after the refill.
    List->MoveByID(IDs[2], IDs[0], false, true);
    Model.Refill();
    View->SelectDownloadIDs({IDs[2]});
    EXPECT_EQ(View->selectionModel()->selectedRows().value(0).row(), 0);
    View->SelectDownload(12345);
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[2]})) << "an ID without a row changes nothing";
}

TEST_F(TDownloadListViewTest, DraggedIDsTravelAsDecimalLines)
{
    std::unique_ptr<QMimeData> data(MakeDownloadIDsMimeData({7, 12, 3}));
    EXPECT_EQ(data->data(kDownloadIDsMimeType), QByteArray("7\n12\n3"));
    EXPECT_EQ(DownloadIDsFromMimeData(data.get()), QList<int>({7, 12, 3}));

    data->setData(kDownloadIDsMimeType, "5\r\nx\n-2\n\n40");
    EXPECT_EQ(DownloadIDsFromMimeData(data.get()), QList<int>({5, 40})) << "junk lines are skipped";
    QMimeData text;
    text.setText("5\n6");
    EXPECT_TRUE(DownloadIDsFromMimeData(&text).isEmpty());
    EXPECT_TRUE(DownloadIDsFromMimeData(nullptr).isEmpty());
}

} // namespace
