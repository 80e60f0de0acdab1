/*
 * Drives the download list through additions, moves, sorts, counts, totals and clean-up, and
 * checks the resulting order, figures and calls to the main window. Records enter either directly
 * through Add, or through AddDownload where duplicates, IDs and window events matter. Running puts
 * a recording engine on a record, so a walk over the list can be read back from its calls. The
 * fixture is new for each test, so IDs start at 1, and many expectations are texts of IDs in list
 * order. Several tests read a figure, change the list and read it again, to catch a cached value
 * gone stale.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "core/LogList.h"
#include "core/SitePasswordList.h"
#include <QTemporaryDir>

namespace {

class DownloadFileListTest : public ::testing::Test, public TDownloadListFixture {
protected:
    TAddDownloadParameters Link(const QString& url)
    {
        TAddDownloadParameters p;
        p.URL = url;
        p.SaveDir = "/downloads";
        // Paused by default, so an addition is not started by the queue; tests about queuing
        // switch this off.
        p.AddPaused = true;
        return p;
    }
    QString Order() const
    {
        QString text;
        for (const auto& record : List->Records())
            text += QString::number(record->ID) + ' ';
        return text.trimmed();
    }
};

TEST_F(DownloadFileListTest, AddDownloadGivesIDsAndPlacesAtTopOrEnd)
{
    List->AddDownload(Link("http://a.test/one.zip"));
    List->AddDownload(Link("http://a.test/two.zip"));
    EXPECT_EQ(Order(), "1 2");
    // Changes the place of later additions only: 1 and 2 stay as they were and 3 goes in front of
    // them.
    Options.IAddItemToBegin = true;
    List->AddDownload(Link("http://a.test/three.zip"));
    EXPECT_EQ(Order(), "3 1 2");
    EXPECT_EQ(List->NextID, 4);
    const TDownloadFileData* added = List->FindByID(3);
    ASSERT_TRUE(added);
    // The link said "/downloads"; the record's folder must end in a slash.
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
    // Refused links use up no ID, so the next accepted one would still be 1.
    EXPECT_EQ(List->NextID, 1);
}

TEST_F(DownloadFileListTest, UnnamedLinkGetsNonameHtm)
{
    List->AddDownload(Link("http://a.test/"));
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->GetDisplayName(), "noname.htm");
}

TEST_F(DownloadFileListTest, KnownPausedLinkIsQueuedInsteadOfAdded)
{
    List->AddDownload(Link("http://a.test/one.zip"));
    TAddDownloadParameters again = Link("http://a.test/one.zip");
    again.AddPaused = false;
    List->AddDownload(again);
    ASSERT_EQ(List->Count(), 1);
    // Nothing else occupies the queue, so the known record goes through waiting to downloading
    // within the call.
    EXPECT_EQ(List->At(0)->State, dsDownloading);
}

TEST_F(DownloadFileListTest, CompleteLinkAddedThriceInABatchAsksOnce)
{
    TDownloadFileData& done = Add("http://a.test/done.zip", dsComplete);
    done.TargetPath = "/nonexistent-but-paused-add/done.zip";
    // One answer serves three links: the first asks, and the other two must reuse its answer.
    MainWindow.Answers = {7}; // RENAME
    for (int n = 0; n < 3; ++n) {
        TAddDownloadParameters p = Link("http://a.test/done.zip");
        p.AddPaused = false;
        p.EndOfBatch = n == 2;
        // Each round makes the record a finished duplicate again, because the answer to the round
        // before restarted it and emptied its path. Without this the later links would not be
        // duplicates of a complete download.
        done.State = dsComplete;
        done.TargetPath = QCoreApplication::applicationFilePath(); // an existing file: a real duplicate
        List->AddDownload(p);
    }
    EXPECT_EQ(MainWindow.Dialogs.size(), 1);
    EXPECT_EQ(List->Count(), 1);
    // The answer must not outlive its batch: the third link carries EndOfBatch, and afterwards 0
    // stands here again.
    EXPECT_EQ(List->DuplicateAnswer, 0);
    EXPECT_TRUE(done.TargetPath.isEmpty());
    EXPECT_EQ(done.State, dsDownloading);
}

// Inside a batch the additions find the links already there through the index, with the answers of a
// walk over the list: the first one in list order, never one in the recycle bin or with other post data;
// the view is refilled once, at the end.
TEST_F(DownloadFileListTest, ABatchOfAdditionsFindsTheLinksAlreadyThere)
{
    Add("http://a.test/binned.zip").NodeID = kRecycleBinNodeID;
    Add("http://a.test/form").PostData = "q=1";
    TDownloadFileData& first = Add("http://a.test/twice.zip");
    TDownloadFileData& second = Add("http://a.test/twice.zip");
    const int fills = MainWindow.Fills;
    {
        // The inner block sets the length of the batch: its destructor ends it, so the fill count
        // must be unchanged before the closing brace and one higher after it.
        TListBatch batch(*List);
        List->AddDownload(Link("http://a.test/one.zip"));
        List->AddDownload(Link("http://a.test/one.zip")); // the same link: no second download
        List->AddDownload(Link("http://a.test/binned.zip"));
        List->AddDownload(Link("http://a.test/form")); // without its post data: another download
        TAddDownloadParameters again = Link("http://a.test/form");
        again.PostData = "q=1";
        // Address and post data both match the second record now, so nothing is added.
        List->AddDownload(again);
        TAddDownloadParameters start = Link("http://a.test/twice.zip");
        start.AddPaused = false;
        List->AddDownload(start);
        EXPECT_EQ(MainWindow.Fills, fills) << "no refill inside the batch";
    }
    EXPECT_NE(first.State, dsPaused) << "the first of the two was queued";
    EXPECT_EQ(second.State, dsPaused);
    QStringList urls;
    for (const auto& record : List->Records())
        urls << record->URL;
    // Four records from the setup and three from the batch: one.zip, binned.zip because its twin
    // lies in the bin, and form without post data. The other three links found a record already
    // there.
    EXPECT_EQ(urls, (QStringList{"http://a.test/binned.zip", "http://a.test/form", "http://a.test/twice.zip",
                                 "http://a.test/twice.zip", "http://a.test/one.zip",
                                 "http://a.test/binned.zip", "http://a.test/form"}));
    EXPECT_EQ(MainWindow.Fills, fills + 1);
    EXPECT_EQ(MainWindow.Selected, List->At(List->Count() - 1)->ID);
}

TEST_F(DownloadFileListTest, FindersAndIndexOfID)
{
    TDownloadFileData& a = Add("http://a.test/a.zip");
    a.TargetPath = "/d/A.zip";
    TDownloadFileData& b = Add("http://a.test/b.zip");
    b.PostData = "x=1";
    TDownloadFileData& binned = Add("http://a.test/c.zip");
    binned.NodeID = kRecycleBinNodeID;
    // Post data is part of the match: an empty text does not find a record that has some.
    EXPECT_EQ(List->FindByURL("http://a.test/b.zip", ""), nullptr);
    EXPECT_EQ(List->FindByURL("http://a.test/b.zip", "x=1"), &b);
    EXPECT_EQ(List->FindByURL("http://a.test/c.zip", ""), nullptr);
    // The bin hides a record from the search by address, but not from the search by ID.
    EXPECT_EQ(List->FindByID(binned.ID), &binned);
    EXPECT_EQ(List->FindByTargetPath("/d/A.zip"), &a);
    // The part file's ending is cut off and case is ignored, so "/D/a.ZIP.kvf" leads to the record
    // with "/d/A.zip".
    EXPECT_EQ(List->FindIDByPartFile("/D/a.ZIP.kvf"), a.ID);
    EXPECT_EQ(List->IndexOfID(2), 1);
    EXPECT_EQ(List->IndexOfID(3), 2); // the neighbour of the last hit
    EXPECT_EQ(List->IndexOfID(99), -1);
    // A miss also clears the remembered position, and the next lookup must then find its record
    // without that hint.
    EXPECT_EQ(List->LastFoundIndex, -1);
    EXPECT_EQ(List->IndexOfID(1), 0);
}

TEST_F(DownloadFileListTest, SortKeysAndDirections)
{
    struct TRecordValues {
        QString Name;
        TDownloadState State;
        quint8 Priority;
        qint64 Size, Downloaded;
    };
    const TRecordValues values[] = {
        {"b.zip", dsPaused, 0, 100, 50}, {"A.rar", dsComplete, 1, 300, 300}, {"b.zip", dsWaiting, 2, 0, 0},
        {"c.iso", dsPaused, 3, 200, 20}, {"a.7z", dsError, 0, 300, 10},
    };
    // IDs follow the rows, from 1 to 5. Dates fall as IDs rise, so sorting by date gives the exact
    // reverse of the order of addition and cannot pass by accident.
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
    // The rows depend on each other: the second reverses because it repeats the column of the
    // first, while a change of column starts ascending again. In the state column, 4 comes before
    // 1 because 20 of 200 is 10 percent and 50 of 100 is 50.
    for (const auto& row : table) {
        List->SortByColumn(row.Column);
        EXPECT_EQ(Order(), row.Expected) << "column " << row.Column;
    }
    // Records carry their own index, and a sort has to renew it for all of them.
    for (int index = 0; index < List->Count(); ++index)
        EXPECT_EQ(List->At(index)->ListPosition, index);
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
    // Two records are paused, but one lies in the bin.
    EXPECT_EQ(List->GetPausedCount(), 1);
    EXPECT_EQ(List->GetCompleteCount(), 1);
    EXPECT_EQ(List->GetWaitingCount(), 1);
    EXPECT_EQ(List->GetActiveCount(), 1);
    EXPECT_EQ(List->GetInProgressCount(false), 3);
    EXPECT_EQ(List->GetInProgressCount(true), 2);
    // The counts were read just before, so a cached figure has to be dropped when a record changes
    // its state.
    List->At(0)->SetState(dsWaiting);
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
    // Despite the name this is the share still to come: 750 of 1000 bytes are missing, which makes
    // 75. The paused download's 5000 bytes are in neither figure.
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
    // No record has the ID 99, which is not an error here: 3 moves one place down instead, from "3
    // 1 2" to "1 3 2".
    EXPECT_TRUE(List->MoveByID(3, 99, false, false));
    EXPECT_EQ(Order(), "1 3 2");
    List->MoveToNewEnd(1);
    EXPECT_EQ(Order(), "3 2 1");
}

TEST_F(DownloadFileListTest, IDListsWithOrWithoutTrailingBlank)
{
    EXPECT_EQ(ParseIDList("12 7 30 "), (std::vector<int>{12, 7, 30}));
    EXPECT_EQ(ParseIDList("12 7 30"), (std::vector<int>{12, 7, 30}));
    // Extra blanks and a word that is no number are skipped, and reading goes on with the 6 behind
    // them.
    EXPECT_EQ(ParseIDList("  5  x 6"), (std::vector<int>{5, 6}));
    EXPECT_TRUE(ParseIDList("").empty());
}

// The selection is "4 5" and the target 2. FirstBefore lets 5 follow 4, keeping their order.
// Without it both are placed against 2 itself, so placing them after it gives first "1 2 4 3 5"
// and then "1 2 5 4 3", reversed.
TEST_F(DownloadFileListTest, MoveDownloadsKeepsOrReversesTheSelection)
{
    struct {
        bool FirstBefore, Before;
        QString Expected;
    } const table[] = {
        {true, true, "1 4 5 2 3"},   // 4 before 2, then 5 after 4
        {true, false, "1 2 4 5 3"},  // 4 after 2, then 5 after 4
        {false, true, "1 4 5 2 3"},  // each before 2
        {false, false, "1 2 5 4 3"}, // each after 2
    };
    for (const auto& row : table) {
        List->Clear();
        // The expected texts name IDs 1 to 5, so numbering has to begin again for each row.
        List->NextID = 1;
        for (int n = 0; n < 5; ++n)
            Add(QString("http://a.test/%1").arg(n));
        const int fillsBefore = MainWindow.Fills;
        // Cleared after the additions, so that the check below can be met only by the move itself.
        List->Modified = false;
        EXPECT_TRUE(List->MoveDownloads("4 5 ", 2, row.FirstBefore, row.Before));
        EXPECT_EQ(Order(), row.Expected) << row.FirstBefore << row.Before;
        for (int index = 0; index < List->Count(); ++index)
            EXPECT_EQ(List->At(index)->ListPosition, index);
        EXPECT_TRUE(List->Modified);
        // Two downloads moved, but the view is refilled once for the whole selection.
        EXPECT_EQ(MainWindow.Fills, fillsBefore + 1);
    }
    EXPECT_FALSE(List->MoveDownloads("99 2", 2, true, true)); // unknown IDs and the target itself
}

TEST_F(DownloadFileListTest, SnapshotsForTheMainWindow)
{
    for (int n = 0; n < 12; ++n) {
        TDownloadFileData& r = Add(QString("http://a.test/run%1.zip").arg(n));
        Running(r);
        r.Speed = 100 + n;
        r.Sheduled = n % 2;
    }
    Add("http://a.test/paused.zip", dsPaused).Size = 5;
    Add("http://a.test/done.zip", dsComplete);
    Add("http://a.test/binned.zip", dsError).NodeID = kRecycleBinNodeID;
    Add("http://a.test/failed.zip", dsError);

    TDownloadingFileInfoArray running;
    // Count goes in as the number of entries wanted and comes back as the number filled: three of
    // twelve running downloads, with the fourth slot untouched.
    running.Count = 3;
    EXPECT_TRUE(List->FillDownloadingInfo(running));
    EXPECT_EQ(running.Count, 3);
    EXPECT_EQ(running.Slots[2].Name, "run2.zip");
    EXPECT_EQ(running.Slots[2].Speed, 102);
    EXPECT_EQ(running.Slots[1].Sheduled, 1);
    EXPECT_TRUE(running.Slots[3].Name.isEmpty());

    TPausedErrorQueueFileInfoArray stopped;
    EXPECT_TRUE(List->FillPausedErrorQueueInfo(stopped));
    // Twelve running, one paused and one failed download make 14, so running ones are included
    // whatever the array's name suggests.
    EXPECT_EQ(stopped.Count, 14); // newest first: the end of the list, without complete and binned ones
    EXPECT_EQ(stopped.Slots[0].Name, "failed.zip");
    EXPECT_EQ(stopped.Slots[0].State, dsError);
    EXPECT_EQ(stopped.Slots[1].Name, "paused.zip");
    EXPECT_EQ(stopped.Slots[1].Size, 5);
    EXPECT_EQ(stopped.Slots[2].Name, "run11.zip");

    // New downloads now go to the top, so the newest are looked for from the front: run0.zip comes
    // first without the list having been reordered.
    Options.IAddItemToBegin = true;
    stopped = {};
    stopped.Count = 2;
    EXPECT_TRUE(List->FillPausedErrorQueueInfo(stopped));
    EXPECT_EQ(stopped.Count, 2);
    EXPECT_EQ(stopped.Slots[0].Name, "run0.zip");

    List->Clear();
    stopped = {};
    EXPECT_FALSE(List->FillPausedErrorQueueInfo(stopped));
    EXPECT_EQ(stopped.Count, 0);
    // The array still holds the Count of 3 from the earlier call; an empty list must answer false
    // all the same.
    EXPECT_FALSE(List->FillDownloadingInfo(running));
}

TEST_F(DownloadFileListTest, TotalSpeedCountsEveryRunningDownloadWhoeverStartedIt)
{
    TDownloadFileData& queued = Add("http://a.test/q.zip", dsPaused);
    TDownloadFileData& direct = Add("http://b.test/d.zip", dsPaused);
    TDownloadFileData& driven = Add("http://c.test/r.zip", dsPaused);
    TDownloadFileData& binned = Add("http://d.test/binned.zip", dsPaused);
    binned.NodeID = kRecycleBinNodeID;
    Running(binned);
    binned.Speed = 1000; // the recycle bin never counts
    // Read once before the others start, so the later sums also show that a total already asked
    // for is worked out again.
    EXPECT_EQ(List->GetTotalSpeed(), 0);

    queued.Enqueue(); // the queue engine starts it
    ASSERT_EQ(queued.State, dsDownloading);
    queued.Speed = 100;
    EXPECT_EQ(List->GetTotalSpeed(), 100);
    direct.StartNow(); // started beside the queue
    ASSERT_EQ(direct.State, dsDownloading);
    direct.Speed = 20;
    EXPECT_EQ(List->GetTotalSpeed(), 120);
    driven.StartEngine(); // a driver starting a record itself
    ASSERT_EQ(driven.State, dsDownloading);
    driven.Speed = 3;
    EXPECT_EQ(List->GetTotalSpeed(), 123);
    queued.Pause(false);
    // The sum falls from 123 by the 100 of the paused download, with no other change to the list.
    EXPECT_EQ(List->GetTotalSpeed(), 23);
}

TEST_F(DownloadFileListTest, TotalSpeedNeverReadsARemovedRecord)
{
    // Speeds of 1, 2 and 4 make each sum tell which records were counted: 7 is all three, 6 lacks
    // the first, 4 is the last alone.
    for (int n = 0; n < 3; ++n)
        Running(Add(QString("http://a.test/%1.zip").arg(n))).Record.Speed = 1 << n;
    ASSERT_EQ(List->GetActiveCount(), 3);
    ASSERT_EQ(List->GetTotalSpeed(), 7);

    // Taken out and kept alive here: a stale cache would still add its speed.
    std::unique_ptr<TDownloadFileData> outside = List->TakeAt(0);
    EXPECT_EQ(List->GetTotalSpeed(), 6);

    // Taken out through the list while the number of records stays the same.
    std::unique_ptr<TDownloadFileData> taken = List->TakeAt(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Speed, 2);
    // One record out and one in gives two again, as at the last reading, so a cache that compared
    // only the number of records would miss the change.
    Add("http://a.test/new.zip", dsPaused);
    EXPECT_EQ(List->GetTotalSpeed(), 4);
    // A position past the end gives a null pointer and takes nothing out.
    EXPECT_EQ(List->TakeAt(5), nullptr);
    // A record being destroyed may still ask for the total; the list no longer holds it by then.
    taken.reset();
    outside.reset();
    EXPECT_EQ(List->GetTotalSpeed(), 4);
}

TEST_F(DownloadFileListTest, HiddenLogsAreReleasedFromTheTopAndWhenOld)
{
    // The rows imply a limit of 5 logs while the log tab is hidden and 50 while it is visible,
    // with the shown log on top of that. Nine hidden logs lose 4, and 53 visible ones lose 3.
    struct {
        bool TabVisible;
        int Logs;
        int OldAt; // index of a log whose newest line is a day old, -1 none
        int Released;
    } const table[] = {
        {false, 5, -1, 0}, {false, 6, -1, 1}, {false, 9, -1, 4}, {true, 50, -1, 0},
        {true, 53, -1, 3}, {true, 10, 7, 1},  {false, 8, 7, 4},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(QString("visible %1, %2 logs").arg(row.TabVisible).arg(row.Logs).toStdString());
        List->Clear();
        MainWindow.LogTabVisible = row.TabVisible;
        for (int n = 0; n < row.Logs; ++n) {
            TDownloadFileData& r = Add(QString("http://a.test/%1").arg(n));
            r.AddLogLine(0, lkInfo, "line");
            // Only the time of the newest line is set back, as that is what makes a log old.
            if (n == row.OldAt)
                r.Log->Items.back().Time = QDateTime::currentDateTime().addDays(-1);
        }
        TDownloadFileData& shown = Add("http://a.test/shown");
        shown.AddLogLine(0, lkInfo, "shown");
        Add("http://a.test/empty");
        // The shown log is passed in to be spared, and the last record has no log at all.
        List->ReleaseHiddenLogs(shown.Log.get());
        QString released;
        for (int n = 0; n < row.Logs; ++n)
            released += List->At(n)->Log->Count() == 0 ? '-' : 'k';
        EXPECT_EQ(released.count('-'), row.Released) << released.toStdString();
        // The top of the list loses its logs first; an old log goes whatever its place.
        const int fromTop = row.Released - (row.OldAt >= 0 ? 1 : 0);
        // In the last row 8 logs are 3 over the limit, so 0 to 2 go, and the old one at 7 makes 4.
        // It is subtracted here because it lies outside the run at the top.
        EXPECT_EQ(released.left(fromTop), QString(fromTop, '-'));
        if (row.OldAt >= 0) {
            EXPECT_EQ(released[row.OldAt], '-');
        }
        EXPECT_EQ(shown.Log->Count(), 1);
        EXPECT_EQ(List->At(List->Count() - 1)->Log.Existing(), nullptr) << "the walk made a log";
    }
}

TEST_F(DownloadFileListTest, SitesAreDistinctAndSorted)
{
    Add("http://B.test/1");
    Add("http://a.test/1");
    Add("ftp://b.TEST/2");
    Add("https://c.test:8443/x");
    QStringList sites = {"stale"};
    List->GetSites(sites);
    // Scheme and port do not count, nor does case: B.test and b.TEST are one site. What the
    // caller's list held before is thrown away.
    EXPECT_EQ(sites.size(), 3);
    EXPECT_EQ(sites[0], "a.test");
    // Compared in lower case, because either spelling of the two records may be the one kept.
    EXPECT_EQ(sites[1].toLower(), "b.test");
    EXPECT_EQ(sites[2], "c.test");
}

TEST_F(DownloadFileListTest, WalksReachEveryEngineAndWindow)
{
    TFakeEngine& running = Running(Add("http://site.test/a"));
    TFakeEngine& other = Running(Add("http://other.test/b"));
    TDownloadFileData& paused = Add("http://site.test/c");
    auto parked = std::make_unique<TFakeEngine>(paused);
    TFakeEngine& pausedEngine = *parked;
    // Put on the record directly rather than through Running, so the download has an engine while
    // its state stays paused.
    paused.Engine = std::move(parked);
    List->At(0)->Attach().ProgressForm = std::make_unique<TRecordingProgressWindow>(&MainWindow.Windows);
    auto hidden = std::make_unique<TRecordingProgressWindow>(&MainWindow.Windows);
    hidden->Visible = false;
    paused.Attach().ProgressForm = std::move(hidden);

    List->WriteReserveTables();
    List->ConnectionEstablished();
    List->FreeClosedSockets();
    // Reserve tables are written for running downloads alone, while connection news and the
    // freeing of sockets reach the paused one's engine too.
    EXPECT_EQ(running.Calls, QStringList({"Reserve", "Connected", "FreeSockets"}));
    EXPECT_EQ(pausedEngine.Calls, QStringList({"Connected", "FreeSockets"}));

    QTemporaryDir folder;
    TSitePasswordList sites(folder.filePath("1.SPL"));
    sites.AddSite("site.test", "", "", "", 4, 0, 1, 0);
    List->ApplySiteSettings(&sites);
    EXPECT_EQ(List->At(0)->SiteMaxSections, 4);
    EXPECT_TRUE(running.Calls.contains("Settings"));
    // The settings belong to site.test: the engine of another host gets none, and neither does the
    // paused engine of the same site.
    EXPECT_FALSE(other.Calls.contains("Settings"));
    EXPECT_FALSE(pausedEngine.Calls.contains("Settings"));

    List->RotateProgressBanners();
    List->RefreshProgressForms(true);
    List->RefreshProgressForms(false);
    // Two refreshes were asked for, but together they paint the visible window once.
    EXPECT_EQ(MainWindow.Windows, QStringList({"progress:Banner", "progress:Paint"})); // visible ones only

    // Giving up on the dial-up connection ends every wait and pauses what runs.
    List->CancelConnectionWait();
    // The order counts: the wait is ended before the pause. The engine of the paused download gets
    // just the first of the two calls.
    EXPECT_EQ(running.Calls.mid(running.Calls.size() - 2), QStringList({"CancelWait", "Pause"}));
    EXPECT_EQ(pausedEngine.Calls.last(), "CancelWait");
    EXPECT_EQ(List->At(0)->State, dsPaused);
    EXPECT_EQ(List->At(1)->State, dsPaused);
}

TEST_F(DownloadFileListTest, IdleEnginesOfTheListAndTheUpdateWindowAreFreed)
{
    TDownloadFileData& done = Add("http://a.test/done");
    done.Engine = std::make_unique<TFakeEngine>(done);
    TFakeEngine& busy = Running(Add("http://a.test/busy"));
    TDownloadFileData update(0, TLogCallback(), true, &Options, nullptr);
    update.SetURL("http://a.test/version.txt");
    update.Engine = std::make_unique<TFakeEngine>(update);
    // The update download is not in the list; the walk can find it only through this pointer.
    MainWindow.UpdateDownload = &update;
    List->FreeIdleEngines();
    EXPECT_FALSE(done.Engine);
    EXPECT_EQ(List->At(1)->Engine.get(), &busy);
    EXPECT_FALSE(update.Engine);
    // The record is local to the test while the window belongs to the fixture and lives longer, so
    // the pointer is cleared before the record goes.
    MainWindow.UpdateDownload = nullptr;
}

// A walk that found nothing to free is not repeated while nothing changes; a progress window opened
// afterwards on an idle download is still freed once it is hidden.
TEST_F(DownloadFileListTest, AWindowOpenedAfterAnEmptyWalkIsStillFreed)
{
    TDownloadFileData& idle = Add("http://a.test/idle");
    // This first walk finds nothing and lets the list note that; opening a window below has to
    // cancel the note, or the later walks would be skipped.
    List->FreeIdleEngines();
    idle.ShowProgressForm(false);
    ASSERT_TRUE(idle.Attached().ProgressForm);
    List->FreeIdleEngines();
    EXPECT_TRUE(idle.Attached().ProgressForm); // shown
    // Closing hides the window but does not destroy it; that is left to the next walk.
    idle.CloseProgressForm();
    List->FreeIdleEngines();
    EXPECT_FALSE(idle.Attached().ProgressForm);
}

} // namespace
