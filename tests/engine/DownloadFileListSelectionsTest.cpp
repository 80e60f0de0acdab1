// The download list's operations on selection texts: which downloads of a mixed selection each one
// touches, the queue's suspension while a selection stops, and what deleting does to the files.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "support/TestEnv.h"

namespace {

// Tests name downloads by their position in the list and turn positions into ID texts with IDs().
// Files and trash sit inside one temporary home, so a test can check the disk after a delete.
class DownloadFileListSelectionsTest : public ::testing::Test, public TDownloadListFixture {
protected:
    void SetUp() override
    {
        // A temporary folder that could not be created has an empty path, and the paths below
        // would then begin at the root; the test ends here instead.
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        QDir().mkpath(Files());
    }
    QString Files() const { return Home.path() + "/files/"; }
    // One download in each state, the last a paused one in the recycle bin.
    void AddEveryState()
    {
        // The order fixes the positions the tests rely on: 0 paused, 1 pausing, 2 complete, 3
        // downloading, 4 failed, 5 erroring, 6 waiting, then 7 for the binned one. A state put in
        // between would shift them.
        for (TDownloadState state :
             {dsPaused, dsPausing, dsComplete, dsDownloading, dsError, dsErroring, dsWaiting})
            Add("http://127.0.0.1:1/" + QString::number(int(state)), state);
        Add("http://127.0.0.1:1/binned", dsPaused).NodeID = kRecycleBinNodeID;
    }
    // Each ID is followed by a blank, so two texts can be joined with +. The positions must exist,
    // as the result of At() is used directly.
    QString IDs(std::initializer_list<int> positions) const
    {
        QString text;
        for (int position : positions)
            text += QString::number(List->At(position)->ID) + ' ';
        return text;
    }
    // The suffix goes on the disk file but not into TargetPath: with ".KVF" the record still
    // points at the finished name while only the part file exists. Without a suffix the finished
    // file itself is written.
    TDownloadFileData& WithFile(TDownloadFileData& record, const QString& name, const QByteArray& suffix = {})
    {
        record.SaveDir = Files();
        record.TargetPath = Files() + name;
        TestEnv::WriteFile(record.TargetPath + suffix, "data");
        return record;
    }
    QString Trashed(const QString& name) const { return Home.path() + "/data/Trash/files/" + name; }

    // Destroyed before the list fixture, because members of a derived class go before its bases;
    // the folder is gone by the time the list is torn down.
    QTemporaryDir Home;
};

TEST_F(DownloadFileListSelectionsTest, StartingAMixedSelectionQueuesOnlyThePausedAndFailed)
{
    List->QueueSuspended = true; // nothing may start: what was queued stays visible
    AddEveryState();
    // No record has the ID 9999: an unknown ID must be passed over without disturbing the others.
    const QString everything = IDs({0, 1, 2, 3, 4, 5, 6, 7}) + "9999 ";
    List->StartDownloads(everything, false, false);
    EXPECT_EQ(List->At(0)->State, dsWaiting);
    EXPECT_EQ(List->At(4)->State, dsWaiting);
    // States() has one digit per position, so this joins positions 2 and 3 ("23") with 5 to 7
    // ("560"). The last 0 is the binned download, still paused although its ID was in the
    // selection.
    EXPECT_EQ(States().mid(2, 2) + States().mid(5), "23560")
        << "complete, running, erroring, waiting, binned";
    EXPECT_EQ(List->At(1)->State, dsWaiting) << "a pausing one goes back to the queue";
    EXPECT_TRUE(List->ProbePending);
}

TEST_F(DownloadFileListSelectionsTest, AWordThatIsNoNumberEndsTheSelectionThere)
{
    List->QueueSuspended = true;
    Add("http://127.0.0.1:1/a");
    Add("http://127.0.0.1:1/b");
    // The text reads like "1 x 2 ": the first download is queued (6) and the one behind the x
    // stays paused (0). ParseIDList is expected to differ and to skip such a word.
    List->StartDownloads(IDs({0}) + "x " + IDs({1}), false, false);
    EXPECT_EQ(States(), "60");
}

TEST_F(DownloadFileListSelectionsTest, StartNowStartsAWaitingDownloadBeyondTheLimit)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Running(Add("http://127.0.0.1:1/running"));
    Add("http://127.0.0.1:1/waiting", dsWaiting);
    List->StartDownloads(IDs({1}), false, false);
    EXPECT_EQ(List->At(1)->State, dsWaiting) << "without start-now a waiting one keeps its place";
    // The single slot is still taken by the running download, so this start takes place over the
    // limit.
    List->StartDownloads(IDs({1}), true, false);
    EXPECT_EQ(List->At(1)->State, dsDownloading);
}

TEST_F(DownloadFileListSelectionsTest, SizeCheckOnlyMarksTheProbeAndQueuesNothing)
{
    Add("http://127.0.0.1:1/a", dsWaiting);
    List->QueueSuspended = true;
    List->StartDownloads(IDs({0}), false, true);
    EXPECT_TRUE(List->At(0)->SizeProbe.Probe);
    EXPECT_TRUE(List->At(0)->SizeProbe.StartAsProbe);
}

TEST_F(DownloadFileListSelectionsTest, PausingASelectionRunsTheQueueOnceAfterItsLastDownload)
{
    Options.MaxNumberSimultaneouslyDownloads = 2;
    TFakeEngine& first = Running(Add("http://127.0.0.1:1/a"));
    Running(Add("http://127.0.0.1:1/b"));
    Add("http://127.0.0.1:1/next", dsWaiting);
    // Both slots are in use, and the first pause frees one. With the queue suspended until the
    // last ID is done, the waiting download cannot slip in halfway through the selection.
    List->PauseByIDs(IDs({0, 1}));
    EXPECT_EQ(first.Calls, QStringList{"Pause"});
    EXPECT_FALSE(List->QueueSuspended);
    EXPECT_EQ(States(), "003") << "the queue ran after the last pause and started the waiting one";

    // A last ID that is not running leaves the queue suspended for the main window to clear.
    Add("http://127.0.0.1:1/paused");
    // Position 2 was started by the queue just above and is running; position 3, the last ID, is
    // paused, so no final stop lifts the suspension.
    List->PauseByIDs(IDs({2, 3}));
    EXPECT_TRUE(List->QueueSuspended);
}

TEST_F(DownloadFileListSelectionsTest, PauseAllStopsEverythingOutsideTheBinAndNamesIt)
{
    Running(Add("http://127.0.0.1:1/a"));
    Add("http://127.0.0.1:1/b", dsWaiting);
    Add("http://127.0.0.1:1/binned", dsWaiting).NodeID = kRecycleBinNodeID;
    List->At(1)->SizeProbe.Probe = true;
    QString paused = "7 ";
    List->PauseAll(false, false, paused);
    // The IDs are appended to what the caller's text already held, so "7 " survives in front. The
    // binned download is neither named nor paused and keeps its 6.
    EXPECT_EQ(paused, "7 " + IDs({0, 1}));
    EXPECT_EQ(States(), "006");
    EXPECT_TRUE(List->QueueSuspended);
    EXPECT_FALSE(List->At(1)->SizeProbe.Probe);
}

TEST_F(DownloadFileListSelectionsTest, DownloadAgainKeepsTheOldFileOrStartsAfresh)
{
    List->QueueSuspended = true;
    // The reference stays good when the next record is added, since the list holds its records
    // through pointers.
    TDownloadFileData& kept = WithFile(Add("http://127.0.0.1:1/kept", dsComplete), "kept");
    TDownloadFileData& fresh = WithFile(Add("http://127.0.0.1:1/fresh", dsComplete), "fresh");
    fresh.Size = 4;
    List->DownloadAgain(IDs({0}), true);
    List->DownloadAgain(IDs({1}), false);
    EXPECT_EQ(kept.PendingFileName, Files() + "kept");
    // With the queue suspended both stay at 6, waiting, so the fields can be checked before an
    // engine touches them.
    EXPECT_EQ(States(), "66");
    EXPECT_EQ(fresh.Size, 0);
    EXPECT_FALSE(fresh.CheckSameFile);
}

TEST_F(DownloadFileListSelectionsTest, DeletingWithFilesTrashesFinishedAndPartFiles)
{
    TDownloadFileData& done = WithFile(Add("http://127.0.0.1:1/done.zip", dsComplete), "done.zip");
    TestEnv::WriteFile(done.TargetPath + ".txt", "description");
    TDownloadFileData& gone = WithFile(Add("http://127.0.0.1:1/gone.zip", dsComplete), "gone.zip");
    TDownloadFileData& part = WithFile(Add("http://127.0.0.1:1/part.iso"), "part.iso", ".KVF");
    TestEnv::WriteFile(part.TargetPath + ".KVFr", "table");
    TDownloadFileData& kept = WithFile(Add("http://127.0.0.1:1/kept.iso", dsComplete), "kept.iso");
    TFakeEngine& running = Running(Add("http://127.0.0.1:1/running"));

    // Positions 0 and 1 are finished, 2 has a part file and 4 is running. Position 3 is left out
    // of the text and must come through unchanged.
    EXPECT_TRUE(List->DeleteDownloads(IDs({0, 1, 2}) + IDs({4}), false, true));
    // Record 1 is in the bin by now and its file has been moved, yet deleting it again for good
    // still counts as a success.
    EXPECT_TRUE(List->DeleteDownloads(IDs({1}), false, true, true));
    EXPECT_FALSE(QFile::exists(done.TargetPath));
    EXPECT_EQ(TestEnv::ReadFile(Trashed("done.zip")), "data");
    EXPECT_TRUE(QFile::exists(Trashed("done.zip.txt")));
    EXPECT_FALSE(QFile::exists(gone.TargetPath)) << "already trashed by the first delete";
    EXPECT_FALSE(QFile::exists(part.TargetPath + ".KVF"));
    EXPECT_TRUE(QFile::exists(Trashed("part.iso.KVF"))) << "what was received can be got back";
    EXPECT_FALSE(QFile::exists(part.TargetPath + ".KVFr"));
    EXPECT_TRUE(running.Calls.contains("Pause"));
    // Deleting moves a record to the recycle bin node but leaves it in the list, which is why the
    // positions still fit after two deletes.
    for (int position : {0, 1, 2, 4})
        EXPECT_EQ(List->At(position)->NodeID, kRecycleBinNodeID) << position;
    EXPECT_EQ(kept.NodeID, 1);

    // Without the files flag nothing on disk changes.
    EXPECT_TRUE(List->DeleteDownloads(IDs({3}), true, false));
    EXPECT_TRUE(QFile::exists(kept.TargetPath));
    EXPECT_TRUE(MainWindow.Events.contains("kv_download_deleted:" + QString::number(kept.ID)));
    EXPECT_FALSE(List->DeleteDownloads("9999 ", false, true));
}

TEST_F(DownloadFileListSelectionsTest, ForGoodDeletesTheFileWithoutTheTrash)
{
    TDownloadFileData& done = WithFile(Add("http://127.0.0.1:1/done.zip", dsComplete), "done.zip");
    // The fourth argument is what differs from the trashing test above: the file goes at once and
    // no copy may turn up in the trash.
    List->DeleteDownloads(IDs({0}), false, true, true);
    EXPECT_FALSE(QFile::exists(done.TargetPath));
    EXPECT_FALSE(QFile::exists(Trashed("done.zip")));
}

TEST_F(DownloadFileListSelectionsTest, PurgeKeepsAPartFileThatAnotherDownloadStillWorksOn)
{
    TDownloadFileData& shared = WithFile(Add("http://127.0.0.1:1/a/x.iso"), "x.iso", ".KVF");
    shared.NodeID = kRecycleBinNodeID;
    // Another address but the same target path, so both records stand for one x.iso.KVF. This one
    // is outside the bin and must keep the file.
    WithFile(Add("http://127.0.0.1:1/b/x.iso"), "x.iso", ".KVF");
    TDownloadFileData& alone = WithFile(Add("http://127.0.0.1:1/y.iso"), "y.iso", ".KVF");
    alone.NodeID = kRecycleBinNodeID;
    List->PurgeDeleted(true);
    // Both binned records leave the list; their files are checked through Files() rather than
    // through references to records that were purged.
    EXPECT_EQ(List->Count(), 1);
    EXPECT_TRUE(QFile::exists(Files() + "x.iso.KVF"));
    EXPECT_FALSE(QFile::exists(Files() + "y.iso.KVF"));
}

TEST_F(DownloadFileListSelectionsTest, RestoreAndIDTexts)
{
    AddEveryState();
    EXPECT_EQ(List->GetDownloadingIDs(), IDs({3}));
    EXPECT_EQ(List->GetWaitingIDs(), IDs({6}));
    EXPECT_EQ(List->GetIDsByState("0"), IDs({0}));
    // "all" stops at position 6: the binned download is left out here, and out of the paused ones
    // above although its state is 0.
    EXPECT_EQ(List->GetIDsByState("all"), IDs({0, 1, 2, 3, 4, 5, 6}));
    // Position 0 was never in the bin; restoring it along with a binned one must leave it in node
    // 1.
    List->RestoreDeleted(IDs({7, 0}));
    EXPECT_EQ(List->At(7)->NodeID, 1);
    EXPECT_EQ(List->At(0)->NodeID, 1);
}

} // namespace
