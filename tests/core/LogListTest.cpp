/*
 * Checks the numbered log behind the log panel: trimming, the filter that decides which lines
 * reach the callback, the list of workers, and TLogOnDemand, which creates a log when it is first
 * needed. Line numbers come from AddCount and go on rising when lines are trimmed or cleared, so a
 * line's number and its position in Items differ once something was dropped.
 */
#include "core/LogList.h"

#include "FakeMainWindow.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

void AddLines(TLogList& log, int count)
{
    // The text is made from AddCount before Add raises it, so every line's text equals its own
    // number.
    for (int i = 0; i < count; ++i)
        log.Add(0, lkInfo, QString::number(log.AddCount + 1));
}

TEST(LogListTest, TrimsToNewest200EveryPeriod)
{
    // The 399th line cuts the log to 200 to 399, and the next cuts follow 400 lines apart, at 799
    // and 1199. Just before a cut the log is at its longest: 200 to 798 makes 599 lines.
    const struct {
        int additions;
        int first;
        int last;
    } cases[] = {{398, 1, 398}, {399, 200, 399}, {798, 200, 798}, {799, 600, 799}, {1199, 1000, 1199}};
    for (const auto& c : cases) {
        TLogList log;
        AddLines(log, c.additions);
        SCOPED_TRACE(c.additions);
        EXPECT_EQ(log.Item(0).Number, c.first);
        EXPECT_EQ(log.Items.back().Number, c.last);
        EXPECT_EQ(log.Count(), c.last - c.first + 1);
        // Kept and dropped lines together always make up the additions.
        EXPECT_EQ(log.DroppedCount, c.first - 1);
        EXPECT_EQ(log.Item(0).Text, QString::number(c.first));
    }
}

TEST(LogListTest, CallbackFollowsTheFilter)
{
    QList<int> seen;
    TLogList log([&](const TLogList&, const TLogItem& item) { seen << item.Number; });
    log.Add(3, lkReceived, "hidden log");
    log.Filter = 2;
    log.Add(3, lkReceived, "other worker");
    log.Add(2, lkReceived, "shown worker");
    log.Filter = 0;
    log.Add(3, lkError, "all shown");
    EXPECT_EQ(seen, (QList<int>{3, 4}));
    EXPECT_EQ(log.Count(), 4);
    EXPECT_EQ(log.Item(3).Kind, lkError);
    EXPECT_EQ(log.Item(3).Owner, 3u);
    EXPECT_TRUE(log.Item(3).Time.isValid());
}

TEST(LogListTest, WorkersAndTabs)
{
    TFakeMainWindow fake;
    TFakeMainWindowScope scope(fake);
    TLogList log;
    log.AddWorker(5); // not shown: no tab refresh
    EXPECT_EQ(fake.CallCount("RefreshLogTabs"), 0);
    log.Filter = 7;
    log.AddWorker(7);
    log.AddWorker(9);
    EXPECT_EQ(fake.CallCount("RefreshLogTabs"), 2);
    EXPECT_EQ(log.WorkerCount(), 3);
    // Position 0 stands for all lines, so the workers 5, 7 and 9 sit at 1 to 3, and a position
    // past them falls back to 0.
    EXPECT_EQ(log.WorkerAt(0), 0);
    EXPECT_EQ(log.WorkerAt(2), 7);
    EXPECT_EQ(log.WorkerAt(4), 0);
    // -2 asks for the position of the current filter: 2 while it is 7, and 0 after that worker is
    // removed.
    EXPECT_EQ(log.WorkerPosition(-2), 2);
    EXPECT_EQ(log.WorkerPosition(9), 3);
    EXPECT_EQ(log.WorkerPosition(4), 0);
    EXPECT_EQ(log.WorkerPosition(0), 0);

    // Removing the shown worker switches the panel to all lines.
    log.RemoveWorker(7);
    EXPECT_EQ(log.Filter, 0);
    EXPECT_EQ(log.Workers, (QStringList{"5", "9"}));
    EXPECT_EQ(fake.CallCount("RefreshLogTabs"), 3);
    EXPECT_EQ(log.WorkerPosition(-2), 0);
}

TEST(LogListTest, ClearKeepsNumbering)
{
    TLogList log;
    AddLines(log, 10);
    log.AddWorker(1);
    // Cleared lines count as dropped, and the workers stay.
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.DroppedCount, 10);
    EXPECT_EQ(log.WorkerCount(), 1);
    log.Add(0, lkSent, "next");
    EXPECT_EQ(log.Item(0).Number, 11);
}

// A download's log: none until something writes, readers see an empty one meanwhile; with a callback it
// is there from the start, so that the owner hears the first line.
TEST(LogListTest, LogOnDemandIsMadeByTheFirstWriter)
{
    TLogOnDemand log;
    // as_const selects the reading access, which must not create the log; the plain arrow below
    // does.
    EXPECT_EQ(std::as_const(log)->Count(), 0);
    EXPECT_EQ(log.Existing(), nullptr) << "a reading made the log";
    log->Add(0, lkInfo, "first");
    ASSERT_NE(log.Existing(), nullptr);
    EXPECT_EQ(std::as_const(log)->Item(0).Text, "first");

    QStringList heard;
    TLogOnDemand own([&](const TLogList&, const TLogItem& item) { heard << item.Text; });
    ASSERT_NE(own.Existing(), nullptr);
    // Without this the new log's filter would keep the line from the callback.
    own->Filter = 0;
    own->Add(0, lkInfo, "first");
    EXPECT_EQ(heard, QStringList{"first"});
}

} // namespace
