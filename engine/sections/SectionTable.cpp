/*
 * Divides a download into byte ranges, chooses the next one to fetch, books arriving bytes and
 * decides when the file is whole. PickNextSection resumes an unserved entry, places a ZIP range or
 * splits the entry with most left; AdvanceSection moves Current on and, at a split's first bytes,
 * cuts the parent back to the split's start. Finished entries merge into their neighbours until
 * one entry from 0 covers the file, which CheckComplete looks for. The methods share the Entries
 * array, where a zeroed entry is free, and Buffers runs parallel to it by index.
 */
#include "engine/sections/SectionTable.h"

#include "core/LogList.h"

#include <QtEndian>
#include <cmath>

namespace {

ISectionTableEngine& DefaultEngine()
{
    // One instance can serve every table built without an engine, because the class holds no data
    // that could pass from one table to another.
    static ISectionTableEngine engine;
    return engine;
}

} // namespace

qint64 HalfRoundedEven(qint64 x)
{
    const qint64 half = x / 2;
    if (x % 2 == 0)
        return half;
    // x is odd: half is x / 2 rounded towards zero, the exact value lies halfway to the next integer.
    const qint64 other = x > 0 ? half + 1 : half - 1;
    // 5 has half 2, even, and gives 2; 7 has half 3, odd, and gives 4; -3 has half -1, odd, and
    // gives -2.
    return half % 2 == 0 ? half : other;
}

qint64 RoundHalfEven(double value)
{
    return static_cast<qint64>(std::nearbyint(value)); // the default rounding mode is to nearest, ties even
}

TSectionTable::TSectionTable(ISectionTableEngine* engine) : Engine(engine ? engine : &DefaultEngine())
{
    ResetSectionTable();
}

void TSectionTable::ResetSectionTable()
{
    Engine->ClearSpeedWindow();
    Entries.fill(TSectionEntry{});
    Entries[0] = {0, 0, UnknownEnd, 0};
    if (ZipContentsActive()) {
        const qint64 directory = Engine->ZipDirectoryOffset();
        Entries[0] = {0, 0, directory, 0};
        // The ZIP directory is entered as already received, so FileSize must be set before this
        // call. ReceivedBytes then counts FileSize - directory bytes from the start.
        Entries[1] = {directory, FileSize, FileSize, 0};
    }
    for (TFTSBuffer& buffer : Buffers) {
        buffer.Data.clear();
        buffer.Offset = 0;
    }
}

int TSectionTable::FindUnused() const
{
    // Status is left out of the test: a zeroed entry that still carries a proxy mark may be
    // reused, since SplitLargest overwrites all four fields.
    for (int i = 0; i < SectionTableEntries; ++i)
        if (Entries[i].Start == 0 && Entries[i].Current == 0 && Entries[i].End == 0)
            return i;
    return -1;
}

int TSectionTable::FindOtherWithEnd(int index, qint64 end) const
{
    for (int i = 0; i < SectionTableEntries; ++i)
        if (i != index && Entries[i].End == end)
            return i;
    return -1;
}

int TSectionTable::PickNextSection()
{
    // A served split without its first byte still shares End with its parent. Splitting that range
    // again would put three entries on one End, and FindOtherWithEnd, which takes the first match,
    // could then cut the wrong one.
    for (int i = 0; i < SectionTableEntries; ++i) {
        const TSectionEntry& e = Entries[i];
        if (e.Current == e.Start && e.End > 0 && e.Start > 0 && Engine->RunningWorkerCount() > 0 &&
            Engine->IsSectionServed(i)) {
            Engine->AddLogLine(0, lkInfo, QStringLiteral("Can't start new section."));
            return -1;
        }
    }
    int finished = 0;
    int picked = -1;
    for (int i = 0; i < SectionTableEntries; ++i) {
        if (Entries[i].IsFinished())
            ++finished;
        if (picked < 0 && Entries[i].Current != Entries[i].End && !Engine->IsSectionServed(i))
            picked = i;
    }
    const bool zipAllowed = !Engine->IsSizeProbe();
    if (picked >= 0) {
        RewindSection(picked);
        TSectionEntry& e = Entries[picked];
        if (zipAllowed && Engine->ZipMode() == 0 && e.Start == 0 && e.Current == 0) {
            // Nothing of the file has arrived, so the request goes for the ZIP trailer first:
            // Start and Current become -22 while End stays as it was.
            e.Start = e.Current = ZipSuffixStart;
            return picked;
        }
        // With nothing left to place (no entries chosen yet, or all placed) the picked entry goes on as it
        // is; dropping it would only split the rest of the file again and again.
        if (!(zipAllowed && Engine->ZipMode() == 3 && Engine->ZipRangeMissing()))
            return picked;
        const int placed = Engine->PlaceNextZipRange();
        if (placed >= 0)
            return placed;
    }
    if (zipAllowed && Engine->ZipMode() == 3 && Engine->ZipRangeMissing()) {
        const int placed = Engine->PlaceNextZipRange();
        if (placed >= 0)
            return placed;
    }
    int chosen = -1;
    qint64 maximum = 0;
    for (int i = 0; i < SectionTableEntries; ++i) {
        const TSectionEntry& e = Entries[i];
        if (e.End - e.Current > maximum) {
            chosen = i;
            // An open end has no real remainder, so it is weighed as 200000 bytes with the default
            // MinSectionSize; a later entry with more left still displaces it.
            maximum = e.End == UnknownEnd ? 10 * MinSectionSize : e.End - e.Current;
        }
    }
    if (chosen >= 0)
        return SplitLargest(chosen, maximum);
    // No entry has bytes left to fetch here. Either the file is whole, or ranges are missing
    // between finished entries, which takes at least two of them.
    if (CheckComplete(-1))
        return -1;
    return finished >= 2 ? RepairGaps() : -1;
}

int TSectionTable::SplitLargest(int chosen, qint64 maximum)
{
    // Both halves must be worth a connection: with the default minimum, 40000 bytes left give
    // 20000 and no split, while 40002 give 20001 and do.
    if (HalfRoundedEven(maximum) <= MinSectionSize)
        return -1;
    const int target = FindUnused();
    if (target < 0)
        return -1;
    const TSectionEntry& parent = Entries[chosen];
    // With Current 100000 and End 300000 the new range starts at 200000 and ends at 300000. With
    // an unknown end it starts 10 * MinSectionSize past the parent's Current.
    const qint64 start = parent.End == UnknownEnd
                             ? parent.Current + 10 * MinSectionSize
                             : parent.Current + HalfRoundedEven(parent.End - parent.Current);
    // The parent keeps its End until the new range receives its first byte, so a failed connection loses
    // nothing.
    Entries[target] = {start, start, parent.End, 0};
    return target;
}

int TSectionTable::RepairGaps()
{
    int reopened = -1;
    for (int i = 0; i < SectionTableEntries; ++i) {
        TSectionEntry& e = Entries[i];
        if (!(e.Current == e.End && e.End > 0))
            continue;
        int follower = -1;
        int nearest = -1;
        for (int j = 0; j < SectionTableEntries; ++j) {
            if (j == i)
                continue;
            if (follower < 0 && Entries[j].Start == e.End)
                follower = j;
            if (Entries[j].Start > e.End && (nearest < 0 || Entries[j].Start < Entries[nearest].Start))
                nearest = j;
        }
        if (follower >= 0) {
            Entries[follower].Start = e.Start;
            e = TSectionEntry{};
        } else if (nearest >= 0) {
            e.End = Entries[nearest].Start;
            reopened = i;
        }
    }
    return reopened;
}

bool TSectionTable::AdvanceSection(int index, qint64 count)
{
    TSectionEntry& e = Entries[index];
    // The first accepted bytes prove that the split works, so only now does the parent give up the
    // range behind e.Start. This must precede the change of Current, which ends the unstarted
    // state.
    if (e.Current == e.Start && ReplyAccepted) {
        const int parent = FindOtherWithEnd(index, e.End);
        if (parent >= 0)
            Entries[parent].End = e.Start;
    }
    e.Current += count;
    bool finished = false;
    if (e.Current >= e.End) {
        // More can arrive than the entry holds, for instance when a split cut End to 200000 and
        // this block reaches 200500; the surplus is not counted.
        e.Current = e.End;
        MergeFinished(index);
        // The recount comes after the merge, and it replaces adding count, part of which may lie
        // beyond End.
        Engine->UpdateProgress(0);
        finished = true;
    } else {
        Engine->UpdateProgress(count);
        if (Engine->RunningWorkerCount() > 1)
            DropOvertakenSplits(index);
    }
    const int zipMode = Engine->ZipMode();
    if (ReplyAccepted && count > 0 && index == AwaitedSection && zipMode != 1 && zipMode != 2) {
        // Cleared before the call, so that one awaited section asks for further sections once.
        AwaitedSection = -1;
        Engine->RequestSections();
    }
    Engine->MediaProbe();
    return finished;
}

// Hands a finished range to the entry that continues it, by moving that entry's Start back, and
// frees this one. With 0..100 finished and a neighbour from 100, the neighbour then starts at 0
// and keeps its Current. Without a neighbour the entry stays in the table as finished.
void TSectionTable::MergeFinished(int index)
{
    TSectionEntry& e = Entries[index];
    for (int j = 0; j < SectionTableEntries; ++j) {
        if (j != index && Entries[j].Start == e.End) {
            Entries[j].Start = e.Start;
            e = TSectionEntry{};
            return;
        }
    }
    for (int j = 0; j < SectionTableEntries; ++j) {
        TSectionEntry& n = Entries[j];
        // The neighbour may also overlap: 0..100 finished and 80..200 received up to 150 become
        // 0..200 with Current 150. It must have data of its own, because an unstarted one inside
        // the range would claim bytes from its old Start on.
        if (j != index && n.Start > 0 && n.Current > n.Start && n.Start <= e.End && e.End <= n.End) {
            n.Start = e.Start;
            e = TSectionEntry{};
            return;
        }
    }
}

// Removes splits that waited so long for their first byte that this entry has already passed their
// start. The equal End shows that the range was never cut, so this entry goes on to fetch all of
// it.
void TSectionTable::DropOvertakenSplits(int index)
{
    const TSectionEntry& e = Entries[index];
    for (int i = 0; i < SectionTableEntries; ++i) {
        TSectionEntry& s = Entries[i];
        if (i != index && s.Current == s.Start && s.Start < e.Current && s.End == e.End) {
            s = TSectionEntry{};
            Engine->DeleteSection(i);
            Engine->UpdateProgress(0);
        }
    }
}

void TSectionTable::RewindSection(int index)
{
    TSectionEntry& e = Entries[index];
    if (e.Status != 1)
        return;
    // The last bytes that came through a proxy may be a proxy's error page spliced into the data.
    const qint64 back = std::min<qint64>(2048, e.Current - e.Start);
    // With Start 1000 and Current 2500 only 1500 bytes are taken back, so Current never falls
    // below Start. The mark is cleared next, or each new pick would rewind again.
    e.Current -= std::max<qint64>(back, 0);
    e.Status = 0;
    QByteArray& data = Buffers[index].Data;
    data.chop(std::min<qsizetype>(2048, data.size()));
}

// Finds an entry that could stand for the whole file; it does not look at Start, so CheckComplete
// first makes sure that every entry starts at 0.
int TSectionTable::CoveringEntry(bool sizeUnknown) const
{
    for (int i = 0; i < SectionTableEntries; ++i) {
        const TSectionEntry& e = Entries[i];
        if ((e.IsFinished() && e.Current > 0) || (e.Current > 0 && e.End == UnknownEnd && sizeUnknown))
            return i;
    }
    return -1;
}

// Pass the index of an entry that just ended, or -1 to test for completion alone. With an unknown
// size, received bytes in an open-ended entry are enough to complete, so the call must wait until
// the body has ended.
bool TSectionTable::CheckComplete(int finishedIndex)
{
    if (finishedIndex >= 0 && Entries[finishedIndex].IsFinished()) {
        const qint64 end = Entries[finishedIndex].End;
        // Another entry with the same End has nothing left to fetch. It is zeroed before the
        // engine is told, so SectionDone already sees it free.
        for (int j = 0; j < SectionTableEntries; ++j) {
            if (j != finishedIndex && Entries[j].End > 0 && Entries[j].End == end) {
                Engine->AddLogLine(0, lkInfo, QStringLiteral("Section hanging."));
                Entries[j] = TSectionEntry{};
                Engine->SectionDone(j, false);
            }
        }
    }
    if (Engine->State() == dsDownloading) {
        const bool sizeUnknown = !SizeKnown();
        const bool zipMissing = Engine->ZipMode() == 3 && Engine->ZipRangeMissing();
        int covering = -1;
        bool allStartAtZero = true;
        bool allUnused = true;
        for (const TSectionEntry& e : Entries) {
            allStartAtZero = allStartAtZero && e.Start == 0;
            allUnused = allUnused && e.IsUnused();
        }
        if (allStartAtZero && !zipMissing) {
            // A finished candidate whose End differs from a known FileSize sets the size instead:
            // with FileSize 1000 and a finished 0..900, FileSize becomes 900 and the loop below
            // then accepts the entry.
            const int candidate = CoveringEntry(sizeUnknown);
            if (candidate >= 0 && (sizeUnknown || Entries[candidate].End == FileSize))
                covering = candidate;
            else if (candidate >= 0)
                FileSize = Entries[candidate].End;
        }
        for (int i = 0; covering < 0 && !zipMissing && !sizeUnknown && i < SectionTableEntries; ++i) {
            const TSectionEntry& e = Entries[i];
            if (e.Start == 0 && e.End == FileSize && e.Current == e.End)
                covering = i;
        }
        if (covering >= 0)
            Engine->CompleteDownload(Entries[covering].Current);
        else if (sizeUnknown && allUnused)
            Engine->CompleteDownload(0);
    }
    // Read again, because CompleteDownload reaches dsComplete only when finishing the file went
    // well.
    return Engine->State() == dsComplete;
}

void TSectionTable::SetSizeKnown(qint64 size)
{
    FileSize = size;
    for (TSectionEntry& e : Entries)
        if (e.End == UnknownEnd)
            e.End = size;
}

void TSectionTable::ClearUnstartedSplits()
{
    // Start > 0 spares the entry at 0 and the trailer request at -22. A dropped split loses
    // nothing, as its parent still has the old End.
    for (TSectionEntry& e : Entries)
        if (e.Start == e.Current && e.Start > 0 && e.End > 0)
            e = TSectionEntry{};
}

void TSectionTable::ClearProxyStatus()
{
    // Afterwards RewindSection leaves these entries as they are, and their last 2048 bytes are
    // kept.
    for (TSectionEntry& e : Entries)
        if (e.Status == 1)
            e.Status = 0;
}

qint64 TSectionTable::ReceivedBytes() const
{
    qint64 sum = 0;
    for (const TSectionEntry& e : Entries)
        sum += e.Current - e.Start;
    return sum;
}

qint64 TSectionTable::BufferedBytes() const
{
    qint64 sum = 0;
    for (const TFTSBuffer& b : Buffers)
        sum += b.Data.size();
    return sum;
}

QByteArray TSectionTable::ToBytes(const TSectionEntries& entries)
{
    // The buffer may start uninitialized because 11 entries of 4 fields fill all 352 bytes. Entry
    // i begins at byte 32 * i, so End of entry 2 is at 80.
    QByteArray bytes(SectionTableBytes, Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(bytes.data());
    for (const TSectionEntry& e : entries) {
        for (qint64 value : {e.Start, e.Current, e.End, e.Status}) {
            qToLittleEndian<qint64>(value, out);
            out += 8;
        }
    }
    return bytes;
}

bool TSectionTable::FromBytes(const QByteArray& bytes, TSectionEntries& entries)
{
    // Short input leaves entries untouched; bytes after the first 352 are ignored. The field order
    // below must match ToBytes.
    if (bytes.size() < SectionTableBytes)
        return false;
    const uchar* in = reinterpret_cast<const uchar*>(bytes.constData());
    for (TSectionEntry& e : entries) {
        for (qint64* field : {&e.Start, &e.Current, &e.End, &e.Status}) {
            *field = qFromLittleEndian<qint64>(in);
            in += 8;
        }
    }
    return true;
}
