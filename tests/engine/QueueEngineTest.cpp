/*
 * Runs the download queue against a fake main window and checks which records it starts, sends
 * back or pauses. A typical test builds the list from a short text, sets limits in Options, then
 * calls StartNext or stops a record through its engine. It compares States(), one digit per record
 * in list order: 0 paused, 3 downloading, 4 error, 6 waiting. List and Options persist within a
 * test, so independent set-ups have to clear the list between them.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DownloadListFakes.h"
#include "core/SitePasswordList.h"
#include "engine/list/QueueEngine.h"

namespace {

class QueueEngineTest : public ::testing::Test, public TDownloadListFixture {
protected:
    // "R0 W1 P3": running / waiting / paused / error with its priority; every record on its own host
    // unless a host is given after a colon ("W1:site.test").
    void Build(const QString& spec)
    {
        // Records are appended to whatever the list holds, so a second call extends it. Count() is
        // read before Add and thus equals the new record's index: in an empty list the third word
        // gets h2.test and f2.zip.
        for (const QString& word : spec.split(' ', Qt::SkipEmptyParts)) {
            const QString host =
                word.contains(':') ? word.section(':', 1) : QString("h%1.test").arg(List->Count());
            // Just one digit is read. In the scenarios 1 is high, 0 normal and 3 low, so the
            // numbers are not in order of urgency.
            const quint8 priority = quint8(word.mid(1, 1).toInt());
            TDownloadFileData& r =
                Add(QString("http://%1/f%2.zip").arg(host).arg(List->Count()), dsPaused, priority);
            r.SaveDir = "/d/";
            // R goes through Running because later steps need an engine to pause or fail; the
            // other letters only set State. Any letter but R, W and E leaves the record paused.
            if (word[0] == 'R')
                Running(r);
            else
                r.State = word[0] == 'W' ? dsWaiting : word[0] == 'E' ? dsError : dsPaused;
        }
    }
};

struct TQueueCase {
    const char* Name;
    int Limit;
    const char* Records;
    bool Enforce;
    const char* Expected;
};

TEST_F(QueueEngineTest, Scenarios)
{
    // Low priority gives way even when a slot is free: "R1 R3" with limit 2 ends as "36". Between
    // equals, the later record yields: lowering the limit to 2 for "R3 R0 R1 R0 R3" sends back
    // both low ones and then the second normal one, giving "63366".
    const TQueueCase table[] = {
        {"limit", 3, "W0 W0 W0 W0 W0", false, "33366"},
        {"high pre-empts the last normal", 3, "R0 R0 R0 W1", false, "3363"},
        {"high pre-empts low before normal", 3, "R3 R0 R0 W1", false, "6333"},
        {"normal never pre-empts normal", 2, "R0 R0 W0", false, "336"},
        {"normal pre-empts low", 2, "R0 R3 W0", false, "363"},
        {"running high sends low back", 2, "R1 R3", false, "36"},
        {"low waits while normal waits", 1, "R0 W0 W3", false, "366"},
        {"low waits while high runs", 3, "R1 W3", false, "36"},
        {"low starts when nothing else waits", 2, "R0 W3 W3", false, "336"},
        {"high first, in list order", 2, "W0 W1 W1 W0", false, "6336"},
        {"lowering the limit", 2, "R3 R0 R1 R0 R3", true, "63366"},
        {"lowering to one keeps high", 1, "R1 R0 R3", true, "366"},
    };
    for (const TQueueCase& c : table) {
        SCOPED_TRACE(c.Name);
        List->Clear();
        Options.MaxNumberSimultaneouslyDownloads = c.Limit;
        Build(c.Records);
        if (c.Enforce)
            List->EnforceSimultaneousLimit();
        else
            List->StartNext(false);
        EXPECT_EQ(States(), c.Expected);
    }
}

TEST_F(QueueEngineTest, PerSiteLimits)
{
    QTemporaryDir folder;
    TSitePasswordList sites(folder.filePath("1.SPL"));
    SetSitePasswordList(&sites);
    sites.AddSite("www.busy.test", "", "", "", 0, 1, 1, 0);
    Options.MaxNumberSimultaneouslyDownloads = 3;
    // Two of the three slots are free, yet only the record on its own host starts; both waiting
    // busy.test records are held by their site, giving "3636".
    Build("R0:busy.test W0:busy.test W0 W0:busy.test");
    List->StartNext(false);
    EXPECT_EQ(States(), "3636");
    EXPECT_TRUE(List->SiteLimitReached(List->At(1)));
    EXPECT_FALSE(List->SiteLimitReached(List->At(0))); // it does not count itself

    // A high-priority download at its site's limit: one normal goes back, the next high one starts.
    List->Clear();
    Build("R0:busy.test R0 R0 W1:busy.test W1");
    List->StartNext(false);
    EXPECT_EQ(States(), "33663");
    // The list is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SetSitePasswordList(nullptr);
}

TEST_F(QueueEngineTest, SiteMasks)
{
    EXPECT_EQ(SiteLimitMask("WWW.Host.test"), "host.test");
    EXPECT_EQ(SiteLimitMask("*.host.test/dir"), ".host.test/dir");
    EXPECT_EQ(SiteLimitMask("www.*x.test"), "x.test");
}

TEST_F(QueueEngineTest, ClashHoldsADownloadBackAndAsks)
{
    Build("R0 W0");
    // Build put both records in "/d/", so this path equals the one the waiting record would get
    // from its SaveAs name. The waiting record ends paused, not waiting.
    List->At(0)->TargetPath = "/d/same.zip";
    List->At(0)->DownloadedSize = 10;
    List->At(1)->SaveAs = "same.zip";
    List->StartNext(false);
    EXPECT_EQ(States(), "30");
    ASSERT_EQ(MainWindow.Dialogs.size(), 1);
    EXPECT_TRUE(MainWindow.Dialogs[0].startsWith("YES CANCEL/60"));
}

TEST_F(QueueEngineTest, StartUpPass)
{
    struct {
        const char* Name;
        QString CommandLine;
        bool AutoStartAll;
        int Seconds;
        int Answer;
        int Dialogs;
        // Answer 6 is YES and resumes; 7 leaves all three paused. Where no dialog is expected the
        // answer plays no part, so the second row still starts two records despite its 7.
        const char* Expected;
    } const table[] = {
        {"stopall", "-stopall", false, 0, 6, 0, "000"},
        {"auto start at program start", "", true, 2, 7, 0, "336"},
        {"auto start later asks", "", true, 60, 7, 1, "000"},
        {"asked and resumed", "", false, 0, 6, 1, "336"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        List->Clear();
        Options.MaxNumberSimultaneouslyDownloads = 2;
        Options.AutoStartAll = row.AutoStartAll;
        MainWindow.CommandLine = row.CommandLine;
        MainWindow.Seconds = row.Seconds;
        MainWindow.Dialogs.clear();
        MainWindow.Answers = {row.Answer};
        Build("P0 P0 W0");
        List->At(0)->State = dsDownloading; // as loaded: downloading, no engine yet
        List->At(1)->State = dsDownloading;
        List->StartNext(true);
        EXPECT_EQ(States(), row.Expected);
        EXPECT_EQ(MainWindow.Dialogs.size(), row.Dialogs);
    }
}

TEST_F(QueueEngineTest, StartUpPassPausesWhatIsBeyondTheLimit)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Build("P0 P0");
    for (auto& record : List->Records())
        record->State = dsDownloading;
    // The record beyond the limit becomes paused (0) here, whereas EnforceSimultaneousLimit puts
    // such records back to waiting (6).
    List->StartNext(true);
    EXPECT_EQ(States(), "30");
    EXPECT_GE(MainWindow.Fills, 1);
}

TEST_F(QueueEngineTest, SizeProbesGoBeyondTheLimitUpToTen)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Build("R0 P0 W0");
    // The probe runs as a second download although the limit is 1, and the waiting record gains
    // nothing from that. ReportedState keeps the paused state the record had before.
    List->At(1)->SizeProbe.Probe = true;
    List->At(1)->SizeProbe.StartAsProbe = true;
    List->StartNext(false);
    EXPECT_EQ(States(), "336");
    EXPECT_EQ(List->At(1)->SizeProbe.ReportedState, dsPaused);

    List->Clear();
    Build("R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 P0");
    // Ten downloads already run, so the eleventh record stays paused and ProbePending remembers
    // that a probe is still due.
    List->At(10)->SizeProbe = {true, dsPaused, true};
    List->StartNext(false);
    EXPECT_EQ(List->At(10)->State, dsPaused);
    EXPECT_TRUE(List->ProbePending);
}

TEST_F(QueueEngineTest, FailedDownloadsAreRetriedWhenIgnoringErrors)
{
    Options.MaxNumberSimultaneouslyDownloads = 2;
    Options.UseErrorIgnoring = true;
    Build("E0 E0");
    // This flag decides the outcome: both records failed and two slots are free, but only the one
    // with ErrorCounted set is started again, giving "34".
    List->At(0)->ErrorCounted = true;
    List->StartNext(false);
    EXPECT_EQ(States(), "34");
}

TEST_F(QueueEngineTest, AllDoneOnceWhenTheLastDownloadStops)
{
    Build("W0");
    List->StartNext(false);
    EXPECT_TRUE(List->AnyStarted);
    EXPECT_EQ(MainWindow.AllDone, 0);
    // The state change alone triggers the announcement, without a StartNext call. It also clears
    // AnyStarted, which is why the later pass over an idle list does not announce again.
    List->At(0)->Engine->SetState(dsComplete);
    EXPECT_EQ(MainWindow.AllDone, 1);
    EXPECT_FALSE(List->AnyStarted);
    List->StartNext(false);
    EXPECT_EQ(MainWindow.AllDone, 1);
}

TEST_F(QueueEngineTest, SuspendedQueueAndClosedGateStartNothing)
{
    Build("W0");
    List->QueueSuspended = true;
    List->StartNext(false);
    EXPECT_EQ(States(), "6");
    List->QueueSuspended = false;
    TDownloadFileData& record = *List->At(0);
    record.EnableQueue(false);
    // The list is not cleared, so this adds a running record at index 1 behind the waiting one.
    Build("R0");
    List->At(1)->Engine->Pause(false); // a stop with the gate closed runs no queue
    EXPECT_EQ(States(), "60");
    // Reopening the gate runs the queue by itself: record 0 goes from 6 to 3 with no StartNext
    // call in between.
    record.EnableQueue(true);
    EXPECT_EQ(List->QueueGate, 1);
    EXPECT_EQ(States(), "30");
    record.EnableQueue(true);
    EXPECT_EQ(List->QueueGate, 1); // never above 1
}

TEST_F(QueueEngineTest, StoppingADownloadStartsTheNextWaiting)
{
    Options.MaxNumberSimultaneouslyDownloads = 1;
    Build("R0 W0 W0");
    // The freed slot goes to the first waiting record at once; the paused one is not picked up
    // again. Failing that one then hands the slot to the third.
    List->At(0)->Pause();
    EXPECT_EQ(States(), "036");
    List->At(1)->Engine->Fail(true);
    EXPECT_EQ(States(), "043");
}

} // namespace
