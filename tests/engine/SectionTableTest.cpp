/*
 * Checks how the section table splits, joins, rewinds, completes and stores byte ranges, without
 * network or files. Most tests write entries straight into a table, make one call on it and
 * compare the entries afterwards. What the table wants from its engine goes through an interface
 * that a recording fake implements, so those requests can be compared too. Tests that need no
 * engine create the table without one.
 */
#include "engine/sections/SectionTable.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <set>

namespace {

// Records what the table asks of its engine.
class TFakeEngine : public ISectionTableEngine {
public:
    TDownloadState StateValue = dsDownloading;
    // Set by hand and independent of Served, so a test that needs both must keep them consistent.
    int Workers = 0;
    std::set<int> Served;
    QStringList Log;
    QList<int> Deleted;
    QList<int> Done;
    QList<qint64> Completed;
    int SectionRequests = 0;

    TDownloadState State() const override { return StateValue; }
    int RunningWorkerCount() const override { return Workers; }
    bool IsSectionServed(int index) const override { return Served.count(index) > 0; }
    void DeleteSection(int index) override { Deleted.append(index); }
    void SectionDone(int index, bool) override { Done.append(index); }
    void RequestSections() override { ++SectionRequests; }
    void AddLogLine(int, TLogKind, const QString& text) override { Log.append(text); }
    void CompleteDownload(qint64 finalLength) override
    {
        // Kept as a list so that a second completion would show up. The state changes as well, so
        // the table no longer sees a running download.
        Completed.append(finalLength);
        StateValue = dsComplete;
    }
};

// Start, current and end are absolute positions, not lengths: E(500, 700, 1000) has received 200
// bytes and lacks 300. E() equals an unused entry.
TSectionEntry E(qint64 s = 0, qint64 c = 0, qint64 e = 0, qint64 st = 0)
{
    return {s, c, e, st};
}

} // namespace

TEST(SectionTableTest, ResetLeavesOneOpenRangeAndRoundsHalvesToEven)
{
    TSectionTable table;
    EXPECT_EQ(table[0], E(0, 0, UnknownEnd));
    for (int i = 1; i < SectionTableEntries; ++i)
        EXPECT_TRUE(table[i].IsUnused());
    // Exact halves go to the even neighbour: 20000.5 becomes 20000, while 20001.5 becomes 20002.
    EXPECT_EQ(HalfRoundedEven(40001), 20000);
    EXPECT_EQ(HalfRoundedEven(40003), 20002);
    EXPECT_EQ(HalfRoundedEven(1000000), 500000);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}

TEST(SectionTableTest, SplitTable)
{
    struct Case {
        const char* name;
        qint64 size;  // 0: unknown
        qint64 done;  // received by entry 0 before the split
        int expected; // index picked by the second call
        TSectionEntry newEntry;
        qint64 parentEnd;
    };
    // A split starts at the current position plus half of what is left. With 100001 of 1000000
    // received, 899999 remain; half is 449999.5, rounded to 450000, so the new range starts at
    // 550001. With an unknown size it starts 200000 bytes ahead, here at 5000 + 200000.
    const Case cases[] = {
        {"known size splits at half", 1000000, 0, 1, E(500000, 500000, 1000000), 1000000},
        {"half of remaining rounds to even", 1000000, 100001, 1, E(550001, 550001, 1000000), 1000000},
        {"40001 left is too little", 140001, 100000, -1, E(0, 0, 0), 140001},
        {"unknown size splits ten minimum sizes ahead", 0, 5000, 1, E(205000, 205000, UnknownEnd),
         UnknownEnd},
    };
    for (const Case& c : cases) {
        TFakeEngine engine;
        TSectionTable table(&engine);
        if (c.size > 0)
            table.SetSizeKnown(c.size);
        EXPECT_EQ(table.PickNextSection(), 0) << c.name;
        // Entry 0 now has a worker, so the second call has to look for a new range instead of
        // handing out entry 0 again.
        engine.Served = {0};
        engine.Workers = 1;
        table[0].Current = c.done;
        EXPECT_EQ(table.PickNextSection(), c.expected) << c.name;
        EXPECT_EQ(table[1], c.newEntry) << c.name;
        // Picking a split leaves the parent's end alone, so both ranges overlap until the split
        // receives data.
        EXPECT_EQ(table[0].End, c.parentEnd) << c.name;
    }
}

TEST(SectionTableTest, UnstartedServedSplitBlocksFurtherSplits)
{
    TFakeEngine engine;
    TSectionTable table(&engine);
    table.SetSizeKnown(1000000);
    // Entry 1 has a worker but its current position still equals its start. Entry 0 has plenty
    // left to split, so the refusal comes from the unstarted range and not from the size.
    table[1] = E(500000, 500000, 1000000);
    engine.Served = {0, 1};
    engine.Workers = 2;
    EXPECT_EQ(table.PickNextSection(), -1);
    EXPECT_EQ(engine.Log, QStringList{"Can't start new section."});
    EXPECT_TRUE(table[2].IsUnused());
}

TEST(SectionTableTest, FirstByteOfSplitCutsParentAndOvertakenSplitIsDropped)
{
    TFakeEngine engine;
    TSectionTable table(&engine);
    table.ReplyAccepted = true;
    table.SetSizeKnown(1000000);
    table[0] = E(0, 1000, 1000000);
    table[1] = E(500000, 500000, 1000000);
    // Ten bytes move entry 1 to 500010 and prove that the split works, so only now does the
    // parent's end drop from 1000000 to 500000. The result is false because the range is not
    // finished.
    EXPECT_FALSE(table.AdvanceSection(1, 10));
    EXPECT_EQ(table[0].End, 500000);
    EXPECT_EQ(table[1], E(500000, 500010, 1000000));

    // The parent runs past the start of a split that never received data: the split goes.
    table[0] = E(0, 1000, 1000000);
    table[1] = E(600000, 600000, 1000000);
    table[2] = E(300000, 300000, 1000000);
    engine.Workers = 3;
    table.ReplyAccepted = false;
    // The parent moves from 1000 to 301000, past the start of entry 2 at 300000 but not past entry
    // 1 at 600000. Only entry 2 is cleared and its worker deleted.
    EXPECT_FALSE(table.AdvanceSection(0, 300000));
    EXPECT_TRUE(table[2].IsUnused());
    EXPECT_EQ(table[1], E(600000, 600000, 1000000));
    EXPECT_EQ(engine.Deleted, QList<int>{2});
}

TEST(SectionTableTest, JoinTable)
{
    struct Case {
        const char* name;
        TSectionEntries before;
        int index;
        qint64 count;
        TSectionEntries after;
    };
    // In the first case 400 + 100 reaches the end at 500, where entry 1 starts, so entry 1 takes
    // over start 0 and entry 0 is cleared. In the second, 400 + 300 runs past the end at 600 into
    // entry 1, which keeps its position 700. In the third, entry 0 ends at 200, short of 500, so
    // nothing joins.
    const Case cases[] = {
        {"finished range folds into the range starting at its end",
         {E(0, 400, 500), E(500, 700, 1000)},
         0,
         100,
         {E(), E(0, 700, 1000)}},
        {"finished range ending inside a running range folds into it",
         {E(0, 400, 600), E(500, 700, 1000)},
         0,
         300,
         {E(), E(0, 700, 1000)}},
        {"last range finishes alone and stays",
         {E(0, 100, 200), E(500, 900, 1000)},
         1,
         100,
         {E(0, 100, 200), E(500, 1000, 1000)}},
    };
    for (const Case& c : cases) {
        TFakeEngine engine;
        TSectionTable table(&engine);
        // Entries not listed in a case are zero and therefore unused.
        table.Entries = c.before;
        EXPECT_TRUE(table.AdvanceSection(c.index, c.count)) << c.name;
        EXPECT_EQ(table.Entries, c.after) << c.name;
    }
}

TEST(SectionTableTest, ProxySectionLosesAtMostItsLast2048Bytes)
{
    TSectionTable table;
    table[0] = E(0, 5000, 10000, 1);
    table.Buffers[0].Data = QByteArray(3000, 'x');
    table.RewindSection(0);
    // 5000 - 2048 gives 2952, and the buffer shrinks by the same amount, from 3000 to 952 bytes,
    // so buffer and position stay in step.
    EXPECT_EQ(table[0], E(0, 2952, 10000, 0));
    EXPECT_EQ(table.Buffers[0].Data.size(), 952);

    table[1] = E(8000, 9000, 10000, 1);
    table.Buffers[1].Data = QByteArray(1000, 'x');
    table.RewindSection(1);
    // 9000 - 2048 would be 6952, before the start of the range, so the position stops at 8000 and
    // only the 1000 received bytes are lost.
    EXPECT_EQ(table[1], E(8000, 8000, 10000, 0));
    EXPECT_TRUE(table.Buffers[1].Data.isEmpty());
}

TEST(SectionTableTest, GapBetweenFinishedRangesReopensTheLowerOne)
{
    TFakeEngine engine;
    TSectionTable table(&engine);
    table.SetSizeKnown(1000);
    // Bytes 300 to 499 belong to no entry although both ranges are finished. The lower range is
    // extended to 500 and handed out again, and the download must not complete.
    table.Entries = {E(0, 300, 300), E(500, 1000, 1000)};
    EXPECT_EQ(table.PickNextSection(), 0);
    EXPECT_EQ(table[0], E(0, 300, 500));
    EXPECT_TRUE(engine.Completed.isEmpty());
}

TEST(SectionTableTest, CompletionByKnownSizeUnknownSizeAndEmptyDownload)
{
    struct Case {
        const char* name;
        qint64 size;
        TSectionEntries entries;
        int finished;
        QList<qint64> completed;
    };
    // An index of -1 stands for no particular finished entry. With an unknown size the furthest
    // received position becomes the final length, so a table without entries completes with length
    // 0.
    const Case cases[] = {
        {"known size covered", 1000, {E(0, 1000, 1000)}, 0, {1000}},
        {"unknown size ends at what arrived", 0, {E(0, 777, UnknownEnd)}, -1, {777}},
        {"empty download of unknown size", 0, {}, -1, {0}},
        {"part missing", 1000, {E(0, 400, 1000)}, -1, {}},
    };
    for (const Case& c : cases) {
        TFakeEngine engine;
        TSectionTable table(&engine);
        table.FileSize = c.size;
        table.Entries = c.entries;
        EXPECT_EQ(table.CheckComplete(c.finished), !c.completed.isEmpty()) << c.name;
        EXPECT_EQ(engine.Completed, c.completed) << c.name;
    }
}

TEST(SectionTableTest, FinishedEntryClosesOthersWithTheSameEnd)
{
    TFakeEngine engine;
    engine.StateValue = dsPausing; // not downloading: only the hanging check runs
    TSectionTable table(&engine);
    // Entry 0 has already received everything up to 1000, including the 300 bytes entry 1 still
    // lacks, so entry 1 is cleared and its worker reported as done.
    table.Entries = {E(0, 1000, 1000), E(600, 700, 1000)};
    EXPECT_FALSE(table.CheckComplete(0));
    EXPECT_TRUE(table[1].IsUnused());
    EXPECT_EQ(engine.Done, QList<int>{1});
    EXPECT_EQ(engine.Log, QStringList{"Section hanging."});
}

TEST(SectionTableTest, BytesAreLittleEndianEntryZeroFirst)
{
    TSectionEntries entries{};
    entries[0] = E(1, 2, UnknownEnd, 1);
    // Negative values in the last entry show that the sign survives the round trip.
    entries[10] = E(-22, -22, 5, 0);
    const QByteArray bytes = TSectionTable::ToBytes(entries);
    // Eleven entries of four 8-byte values: 11 * 32 = 352.
    ASSERT_EQ(bytes.size(), 352);
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0100000000000000"));
    // The third value of entry 0 starts at byte 16. UnknownEnd is the largest signed 64-bit
    // number, so its 7f byte comes last.
    EXPECT_EQ(bytes.mid(16, 8), QByteArray::fromHex("ffffffffffffff7f"));
    TSectionEntries back{};
    ASSERT_TRUE(TSectionTable::FromBytes(bytes, back));
    EXPECT_EQ(back, entries);
}
