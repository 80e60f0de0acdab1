#include <QCoreApplication>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"

namespace {

class DownloadFileListTest : public ::testing::Test, public TDownloadListFixture {
protected:
    TAddDownloadParameters Link(const QString& url)
    {
        TAddDownloadParameters p;
        p.URL = url;
        p.SaveDir = "/downloads";
        p.AddPaused = true;
        return p;
    }
    QString Order() const
    {
        QString text;
        for (const auto& record : List->Items)
            text += QString::number(record->ID) + ' ';
        return text.trimmed();
    }
};

TEST_F(DownloadFileListTest, AddDownloadGivesIDsAndPlacesAtTopOrEnd)
{
    List->AddDownload(Link("http://a.test/one.zip"));
    List->AddDownload(Link("http://a.test/two.zip"));
    EXPECT_EQ(Order(), "1 2");
    Options.IAddItemToBegin = true;
    List->AddDownload(Link("http://a.test/three.zip"));
    EXPECT_EQ(Order(), "3 1 2");
    EXPECT_EQ(List->NextID, 4);
    const TDownloadFileData* added = List->FindByID(3);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->SaveDir, "/downloads/");
    EXPECT_EQ(added->State, dsPaused);
    EXPECT_GT(added->Date, 0);
    EXPECT_TRUE(MainWindow.Events.contains("kv_download_added:3"));
    EXPECT_EQ(MainWindow.Sounds.count(0), 3);
}

TEST_F(DownloadFileListTest, AddDownloadRefusesAnEmptyURL)
{
    List->AddDownload(Link(""));
    List->AddDownload(Link("   "));
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->NextID, 1);
}

TEST_F(DownloadFileListTest, UnnamedLinkGetsNonameHtm)
{
    List->AddDownload(Link("http://a.test/"));
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Items[0]->GetDisplayName(), "noname.htm");
}

TEST_F(DownloadFileListTest, KnownPausedLinkIsQueuedInsteadOfAdded)
{
    List->AddDownload(Link("http://a.test/one.zip"));
    TAddDownloadParameters again = Link("http://a.test/one.zip");
    again.AddPaused = false;
    List->AddDownload(again);
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Items[0]->State, dsDownloading);
}

TEST_F(DownloadFileListTest, CompleteLinkAddedThriceInABatchAsksOnce)
{
    TDownloadFileData& done = Add("http://a.test/done.zip", dsComplete);
    done.TargetPath = "/nonexistent-but-paused-add/done.zip";
    MainWindow.Answers = {7}; // RENAME
    for (int n = 0; n < 3; ++n) {
        TAddDownloadParameters p = Link("http://a.test/done.zip");
        p.AddPaused = false;
        p.EndOfBatch = n == 2;
        done.State = dsComplete;
        done.TargetPath = QCoreApplication::applicationFilePath(); // an existing file: a real duplicate
        List->AddDownload(p);
    }
    EXPECT_EQ(MainWindow.Dialogs.size(), 1);
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(List->DuplicateAnswer, 0);
    EXPECT_TRUE(done.TargetPath.isEmpty());
    EXPECT_EQ(done.State, dsDownloading);
}

TEST_F(DownloadFileListTest, FindersAndIndexOfID)
{
    TDownloadFileData& a = Add("http://a.test/a.zip");
    a.TargetPath = "/d/A.zip";
    TDownloadFileData& b = Add("http://a.test/b.zip");
    b.PostData = "x=1";
    TDownloadFileData& binned = Add("http://a.test/c.zip");
    binned.NodeID = kRecycleBinNodeID;
    EXPECT_EQ(List->FindByURL("http://a.test/b.zip", ""), nullptr);
    EXPECT_EQ(List->FindByURL("http://a.test/b.zip", "x=1"), &b);
    EXPECT_EQ(List->FindByURL("http://a.test/c.zip", ""), nullptr);
    EXPECT_EQ(List->FindByID(binned.ID), &binned);
    EXPECT_EQ(List->FindByTargetPath("/d/A.zip"), &a);
    EXPECT_EQ(List->FindIDByPartFile("/D/a.ZIP.kvf"), a.ID);
    EXPECT_EQ(List->IndexOfID(2), 1);
    EXPECT_EQ(List->IndexOfID(3), 2); // the neighbour of the last hit
    EXPECT_EQ(List->IndexOfID(99), -1);
    EXPECT_EQ(List->LastFoundIndex, -1);
    EXPECT_EQ(List->IndexOfID(1), 0);
}

TEST_F(DownloadFileListTest, SortKeysAndDirections)
{
    struct TRecordValues {
        QString Name;
        quint8 State, Priority;
        qint64 Size, Downloaded;
    };
    const TRecordValues values[] = {
        {"b.zip", dsPaused, 0, 100, 50}, {"A.rar", dsComplete, 1, 300, 300}, {"b.zip", dsWaiting, 2, 0, 0},
        {"c.iso", dsPaused, 3, 200, 20}, {"a.7z", dsError, 0, 300, 10},
    };
    for (const TRecordValues& v : values) {
        TDownloadFileData& r = Add("http://a.test/" + v.Name, v.State, v.Priority);
        r.Size = v.Size;
        r.DownloadedSize = v.Downloaded;
        r.Date = 40000 - r.ID;
    }
    struct {
        int Column;
        QString Expected;
    } const table[] = {
        {0, "5 2 1 3 4"},  // name, equal names by ID
        {0, "4 3 1 2 5"},  // same column again: exactly reversed
        {1, "2 5 4 1 3"},  // state rank, then percentage within paused
        {2, "3 1 4 2 5"},  // size, ties by ID
        {7, "5 4 3 2 1"},  // date added
        {11, "5 4 2 1 3"}, // extension .7z .iso .rar .zip .zip
        {12, "3 4 1 5 2"}, // priority ascending: 2, 3, 0, 1
    };
    for (const auto& row : table) {
        List->SortByColumn(row.Column);
        EXPECT_EQ(Order(), row.Expected) << "column " << row.Column;
    }
    for (int index = 0; index < List->Count(); ++index)
        EXPECT_EQ(List->Items[index]->ListPosition, index);
    EXPECT_TRUE(List->Modified);
}

TEST_F(DownloadFileListTest, CountsSkipTheRecycleBinAndFollowStateChanges)
{
    Add("http://a.test/1", dsPaused);
    Add("http://a.test/2", dsComplete);
    Add("http://a.test/3", dsWaiting);
    Add("http://a.test/4", dsErroring);
    Add("http://a.test/5", dsPaused).NodeID = kRecycleBinNodeID;
    Running(Add("http://a.test/6"));
    EXPECT_EQ(List->GetPausedCount(), 1);
    EXPECT_EQ(List->GetCompleteCount(), 1);
    EXPECT_EQ(List->GetWaitingCount(), 1);
    EXPECT_EQ(List->GetActiveCount(), 1);
    EXPECT_EQ(List->GetInProgressCount(false), 3);
    EXPECT_EQ(List->GetInProgressCount(true), 2);
    List->Items[0]->SetState(dsWaiting);
    EXPECT_EQ(List->GetPausedCount(), 0);
    Add("http://a.test/7", dsPaused); // a new record marks the counts stale by itself
    EXPECT_EQ(List->GetPausedCount(), 1);
}

TEST_F(DownloadFileListTest, TotalProgressOfWaitingDownloads)
{
    TDownloadFileData& r = Add("http://a.test/x", dsWaiting);
    r.Size = 1000;
    r.DownloadedSize = 250;
    Add("http://a.test/y", dsPaused).Size = 5000;
    EXPECT_EQ(List->GetTotalProgress(), 75);
    EXPECT_EQ(List->GetRemainingBytes(), 750);
}

TEST_F(DownloadFileListTest, MovesKeepTheRecords)
{
    Add("http://a.test/1");
    Add("http://a.test/2");
    Add("http://a.test/3");
    EXPECT_TRUE(List->MoveByID(3, 1, true, true));
    EXPECT_EQ(Order(), "3 1 2");
    EXPECT_TRUE(List->MoveByID(3, 99, false, false));
    EXPECT_EQ(Order(), "1 3 2");
    List->MoveToNewEnd(1);
    EXPECT_EQ(Order(), "3 2 1");
}

TEST_F(DownloadFileListTest, IDListsWithOrWithoutTrailingBlank)
{
    EXPECT_EQ(ParseIDList("12 7 30 "), (std::vector<int>{12, 7, 30}));
    EXPECT_EQ(ParseIDList("12 7 30"), (std::vector<int>{12, 7, 30}));
    EXPECT_EQ(ParseIDList("  5  x 6"), (std::vector<int>{5, 6}));
    EXPECT_TRUE(ParseIDList("").empty());
}

} // namespace
