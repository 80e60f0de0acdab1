/*
 * Checks how a download list decides that a file is already the target of another download, and
 * what follows from that: a numbered name, a pause with a question, a forced rename or cleared
 * leftovers. The tests fill the fixture's List with records that save into a temporary folder,
 * then query it or queue and add downloads. Lookups answer with a position in the list, so the
 * order in which records are added matters. The last tests turn to the index behind the lookups,
 * first through the list and then directly, with a hash that makes its keys collide.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "engine/list/TargetClashes.h"
#include "support/TestEnv.h"

namespace {

class TargetClashesTest : public ::testing::Test, public TDownloadListFixture {
protected:
    TDownloadFileData& AddFile(const QString& name, TDownloadState state, const QString& scheme = "http")
    {
        TDownloadFileData& r =
            Add(scheme + "://a.test/" + QString::number(List->Count()) + "/" + name, state);
        // The closing slash is needed because target paths are built by appending the bare name to
        // SaveDir.
        r.SaveDir = Folder.path() + "/";
        return r;
    }
    // Adds a record that counts as a user of its target: it has a target path and received data. A
    // paused record with no data would not count, as the table in WhoUsesATarget shows.
    TDownloadFileData& Using(const QString& name, TDownloadState state = dsPaused)
    {
        TDownloadFileData& r = AddFile(name, state);
        r.TargetPath = r.SaveDir + name;
        r.DownloadedSize = 100;
        return r;
    }
    QTemporaryDir Folder;
};

TEST_F(TargetClashesTest, UniqueNames)
{
    // The number goes before the last dot, so archive.tar.gz becomes archive.tar[1].gz, and at the
    // end where there is no dot. A number already in brackets is counted on from, a[3] to a[4],
    // while other text in brackets is kept and followed by a new number.
    struct {
        const char* Name;
        std::vector<const char*> Taken;
        const char* Expected;
    } const table[] = {
        {"a.zip", {"a.zip"}, "a[1].zip"},
        {"a.zip", {"a.zip", "a[1].zip", "a[2].zip"}, "a[3].zip"},
        {"a[3].zip", {"a[3].zip"}, "a[4].zip"},
        {"a[x].zip", {"a[x].zip"}, "a[x][1].zip"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar[1].gz"},
        {"README", {"README"}, "README[1]"},
        {"A.ZIP", {"a[1].zip"}, "A[2].ZIP"}, // names compare without regard to case
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        // Names taken by an earlier row would otherwise push the number of this one higher.
        List->Clear();
        for (const char* taken : row.Taken)
            Using(taken);
        TDownloadFileData& asking = AddFile(row.Name, dsWaiting);
        EXPECT_EQ(TDownloadFileData::MakeUniqueFileName(asking), row.Expected);
    }
    // A name too long for the file system gets its number within the length that fits.
    List->Clear();
    // The name has 304 characters. The expected one has 239 + 3 + 4 = 246: the stem is cut, while
    // the number and the extension stay whole.
    const QString longName = QString(300, 'n') + ".zip";
    Using(longName);
    EXPECT_EQ(TDownloadFileData::MakeUniqueFileName(AddFile(longName, dsWaiting)),
              QString(239, 'n') + "[1].zip");
}

TEST_F(TargetClashesTest, WhoUsesATarget)
{
    // Paused and finished records show that a target path alone is not enough: there must be
    // received data, and a complete download holds its file only while its completion is pending.
    // The ftp download that is running clashes with neither a target nor data, so there its name
    // has to be enough.
    struct {
        const char* Name;
        TDownloadState State;
        const char* Scheme;
        qint64 Downloaded;
        bool HasTarget;
        bool EngineCompleting;
        bool Clash;
    } const table[] = {
        {"paused with data", dsPaused, "http", 10, true, false, true},
        {"paused, nothing received", dsPaused, "http", 0, true, false, false},
        {"complete, engine freed", dsComplete, "http", 10, true, false, false},
        {"complete, completion pending", dsComplete, "http", 10, true, true, true},
        {"ftp paused, nothing received", dsPaused, "ftp", 0, true, false, false},
        {"ftp downloading before its target is fixed", dsDownloading, "ftp", 0, false, false, true},
        {"ftp complete", dsComplete, "ftp", 10, true, false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        List->Clear();
        TDownloadFileData& other = AddFile("x.zip", row.State, row.Scheme);
        other.DownloadedSize = row.Downloaded;
        if (row.HasTarget)
            other.TargetPath = other.SaveDir + "x.zip";
        if (row.EngineCompleting)
            Running(other).CompletionPending = true;
        // Set again after Running, so that the row's state holds whatever Running did to the
        // record.
        other.State = row.State;
        TDownloadFileData& asking = AddFile("x.zip", dsWaiting);
        // The result is the position of the user found, or -1 for none, hence the comparison with
        // 0.
        EXPECT_EQ(List->FindTargetUser("x.zip", &asking, asking.GetTargetPath(), false) >= 0, row.Clash);
    }
}

TEST_F(TargetClashesTest, QueuingAClashingDownloadPausesAndAsksUnlessAutoRenaming)
{
    // This record is paused with data, so the second one cannot take same.zip.
    Using("same.zip");
    TDownloadFileData& second = AddFile("same.zip", dsPaused);
    MainWindow.Answers = {6};
    MainWindow.PropertiesAnswer = 2; // the user cancels the properties window
    second.Enqueue();
    EXPECT_EQ(second.State, dsPaused);
    // Stops the test here if no question was asked, because the next line reads the first dialog.
    ASSERT_EQ(MainWindow.Dialogs.size(), 1);
    EXPECT_TRUE(MainWindow.Dialogs[0].startsWith("YES CANCEL/60"));
    EXPECT_EQ(MainWindow.ProposedNames, QStringList{"same[1].zip"});

    // With the option on, the same call picks the free name itself and starts. The dialog count
    // below stays at 1, which shows that nothing more was asked.
    Options.UseAutoRenameFile = true;
    second.Enqueue();
    EXPECT_EQ(second.SaveAs, "same[1].zip");
    EXPECT_EQ(second.State, dsDownloading);
    ASSERT_TRUE(second.Engine);
    // The engine must receive the new name too. If it still had the old one, it would write into
    // the first download's file.
    EXPECT_EQ(static_cast<TFakeEngine*>(second.Engine.get())->Target, second.SaveDir + "same[1].zip");
    EXPECT_EQ(MainWindow.Dialogs.size(), 1);
}

TEST_F(TargetClashesTest, AddingAClashingLinkRenamesOrHoldsIt)
{
    Using("file.bin");
    TAddDownloadParameters p;
    // The hosts differ from the first record's, so the addresses are distinct and the clash comes
    // from the file name alone.
    p.URL = "http://other.test/file.bin";
    p.SaveDir = Folder.path();
    p.AddPaused = true;
    List->AddDownload(p);
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->At(1)->State, dsPaused);
    // An empty SaveAs shows that without the option the link joins the list but is not renamed.
    EXPECT_TRUE(List->At(1)->SaveAs.isEmpty());

    Options.UseAutoRenameFile = true;
    p.URL = "http://third.test/file.bin";
    List->AddDownload(p);
    ASSERT_EQ(List->Count(), 3);
    // The number is 1 and not 2: the second record has received nothing, so it takes no name.
    EXPECT_EQ(List->At(2)->SaveAs, "file[1].bin");
}

TEST_F(TargetClashesTest, RecycleBinLeftoversAreClearedOrKeepTheTargetInUse)
{
    const QString target = Folder.filePath("old.zip");
    TDownloadFileData& binned = AddFile("old.zip", dsPaused);
    binned.NodeID = kRecycleBinNodeID;
    binned.TargetPath = target;
    // The part file must not be empty for the clearing to happen; an empty one is tried further
    // down.
    TestEnv::WriteFile(target + ".KVF", "partial");
    TestEnv::WriteFile(target + ".KVFr", "table");
    TestEnv::WriteFile(target + ".DAT", "zip state");
    TDownloadFileData& asking = AddFile("old.zip", dsWaiting);
    // The lookup itself does the clearing: it finds no user, deletes the three files and empties
    // the binned record's target, so a plain query can change both disk and list.
    EXPECT_EQ(List->FindTargetUser("old.zip", &asking, target, false), -1);
    EXPECT_FALSE(QFile::exists(target + ".KVF"));
    EXPECT_FALSE(QFile::exists(target + ".KVFr"));
    EXPECT_FALSE(QFile::exists(target + ".DAT"));
    EXPECT_TRUE(binned.TargetPath.isEmpty());

    // Without a part file there is nothing to clear: the binned download keeps its target.
    binned.TargetPath = target;
    TestEnv::WriteFile(target + ".DAT", "zip state");
    EXPECT_EQ(List->FindTargetUser("old.zip", &asking, target, false), -1);
    EXPECT_FALSE(QFile::exists(target + ".DAT"));
    EXPECT_EQ(binned.TargetPath, target);

    // An empty part file cannot be told from one in use: the binned download still counts as a user.
    binned.TargetPath = target;
    TestEnv::WriteFile(target + ".KVF", "");
    EXPECT_EQ(List->FindTargetUser("old.zip", &asking, target, false), 0);

    // A live download on the same part file keeps the binned one's leftovers.
    TestEnv::WriteFile(target + ".KVF", "live");
    TDownloadFileData& live = Using("old.zip");
    live.TargetPath = target;
    // The positions are 0 for the binned record, 1 for the asking one and 2 for the live one, so
    // the answer names the live download.
    EXPECT_EQ(List->FindTargetUser("old.zip", &asking, target, false), 2);
    EXPECT_TRUE(QFile::exists(target + ".KVF"));
}

// No option is set and no dialog appears: once a target is being assigned, a taken name is
// replaced without asking, and the list is marked as modified.
TEST_F(TargetClashesTest, ForcedRenameOnAssigningTheTarget)
{
    Using("movie.avi");
    TDownloadFileData& second = AddFile("movie.avi", dsDownloading);
    second.AssignTargetPath();
    EXPECT_EQ(second.TargetPath, second.SaveDir + "movie[1].avi");
    EXPECT_TRUE(List->Modified);
    EXPECT_TRUE(MainWindow.Dialogs.isEmpty());
}

TEST_F(TargetClashesTest, ManyNumberedNamesUseTheIndex)
{
    // Record 0 takes the plain name and the others the numbers 1 to 1999, so 2000 is the first
    // free one.
    for (int n = 0; n < 2000; ++n)
        Using(n == 0 ? QString("big.iso") : QString("big[%1].iso").arg(n));
    TDownloadFileData& asking = AddFile("big.iso", dsWaiting);
    EXPECT_EQ(TDownloadFileData::MakeUniqueFileName(asking), "big[2000].iso");
}

// The index behind the checks must never miss a user of a target, however its name or target changed.
TEST_F(TargetClashesTest, TheTargetIndexFollowsEveryChange)
{
    TDownloadFileData& running = AddFile("run.bin", dsPaused);
    Running(running);
    running.DownloadedSize = 1;
    TDownloadFileData& idle = Using("idle.bin");
    const QString dir = Folder.path() + "/";
    // Asks by target path with no asking record. The last argument is false, so a matching name
    // alone is not enough.
    auto user = [&](const QString& name) { return List->FindTargetUser(name, nullptr, dir + name, false); };
    ASSERT_EQ(user("idle.bin"), 1);
    ASSERT_EQ(user("x.bin"), -1);

    running.TargetPath = dir + "x.bin"; // an engine naming its file, no state change
    EXPECT_EQ(user("x.bin"), 0);

    idle.TargetPath = dir + "y.bin"; // changed in place elsewhere, then any state change
    idle.TargetPath.replace("y.bin", "Z.BIN");
    // The state changes on the other record, yet the lookup must notice the new target of idle as
    // well.
    running.SetState(dsDownloading, ssReceiving);
    EXPECT_EQ(user("z.bin"), 1); // without regard to case
    EXPECT_EQ(user("idle.bin"), -1);

    idle.SaveAs = "told.bin";
    List->TargetChanged(idle);
    // An empty target and a last argument of true make this a search by name alone.
    EXPECT_EQ(List->FindTargetUser("TOLD.bin", nullptr, {}, true), 1);

    // The record stays alive in taken, so the -1 below comes from its leaving the list and not
    // from its destruction.
    std::unique_ptr<TDownloadFileData> taken = List->TakeAt(1);
    EXPECT_EQ(List->FindTargetUser("told.bin", nullptr, {}, true), -1);

    // The records replaced behind the list's back, as loading another list does.
    List->Clear();
    for (const char* name : {"a.bin", "b.bin"})
        Using(name);
    EXPECT_EQ(user("b.bin"), 1);
    EXPECT_EQ(user("x.bin"), -1);
    EXPECT_EQ(List->FindTargetUser("told.bin", nullptr, {}, true), -1);
}

// Every key of the index falls on one hash here: the answers come from the records' own texts, so the
// names, targets and addresses still answer apart, also after records are renamed and removed.
TEST_F(TargetClashesTest, KeysWhoseHashesCollideAnswerApart)
{
    // This index is separate from the list's own, so it learns of changes through the Sync and
    // Remove calls made here.
    TTargetIndex index([](QStringView) -> size_t { return 42; });
    TDownloadFileData& a = Using("a.bin");
    TDownloadFileData& b = Using("B.bin");
    TDownloadFileData& c = AddFile("c.bin", dsWaiting);
    index.SyncAll(*List);
    const QString dir = Folder.path() + "/";
    // Keeps just the records, in the order given. The expected vectors depend on that order, which
    // is the list's.
    auto found = [&](const QString& name, const QString& target, bool anyName) {
        std::vector<TDownloadFileData*> records;
        for (const auto& [position, record] : index.Candidates(*List, name, target, anyName))
            records.push_back(record);
        return records;
    };
    using TRecords = std::vector<TDownloadFileData*>;
    EXPECT_EQ(found("b.bin", {}, true), TRecords{&b});
    EXPECT_EQ(found("x.bin", dir + "b.BIN", false), TRecords{&b});
    EXPECT_EQ(found("a.bin", dir + "b.bin", true), (TRecords{&a, &b}));
    EXPECT_EQ(found("a.bin", {}, false), TRecords{}); // none matters by its name alone
    EXPECT_EQ(found("x.bin", dir + "x.bin", true), TRecords{});
    EXPECT_EQ(index.WithURL(*List, c.URL), (std::vector<TTargetIndex::TPlaced>{{2, &c}}));

    a.SaveAs = "c.bin";
    // Files the record under its new name. SaveAs is a plain field, so the index is told by hand.
    index.SyncRecord(a);
    EXPECT_EQ(found("C.BIN", {}, true), (TRecords{&a, &c}));
    // Takes the record out of the index only; it still stands in the list, and lookups must no
    // longer return it.
    index.Remove(&a);
    EXPECT_EQ(found("c.bin", dir + "b.bin", true), (TRecords{&b, &c}));
    // The returned owner is dropped at once, which destroys the record. The index still has an
    // entry for it and must not read through it.
    List->TakeAt(1); // b leaves unseen
    EXPECT_EQ(found("b.bin", dir + "b.bin", true), TRecords{});
    EXPECT_EQ(found("c.bin", {}, true), TRecords{&c});
    // Only c is left: a was removed by hand, and b's entry went during the lookups.
    EXPECT_EQ(index.Size(), 1);
}

} // namespace
