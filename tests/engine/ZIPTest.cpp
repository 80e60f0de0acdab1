/*
 * Checks how TZIP turns a choice of archive entries into byte ranges and cuts the finished archive
 * down to them. The fixture writes a three-entry archive, and its end record and directory are
 * handed over in the order the class needs: TakeEndRecord, then ParseCentralDirectory, then the
 * Selected flags, then BuildRanges. After that the state can be saved and reloaded, or the file
 * compacted. Damaged input and failing writes must leave the archive as it was.
 */
#include "engine/archives/ZIP.h"

#include "ZipFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

class ZIPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath("a.zip");
        Layout = MakeThreeEntryZip(Path);
        // Kept in memory because compacting rewrites the file; later cases put the original back
        // from here.
        Bytes = TestEnv::ReadFile(Path);
        // The tests index entries 0 to 2 without further checks.
        ASSERT_EQ(Layout.Offsets.size(), 3u);
    }
    QByteArray Directory() const { return Bytes.mid(Layout.DirectoryOffset, Layout.DirectorySize); }
    // A ZIP end record without a comment is 22 bytes long, so this holds only while the fixture's
    // archive has no comment.
    QByteArray EndRecord() const { return Bytes.right(22); }
    // A state that knows the fixture's directory.
    TZIP Parsed() const
    {
        TZIP zip;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(zip.TakeEndRecord(EndRecord(), Layout.Size));
        EXPECT_TRUE(zip.ParseCentralDirectory(Directory(), {}));
        return zip;
    }

    QTemporaryDir Dir;
    QString Path;
    TZipFixture Layout;
    QByteArray Bytes;
};

TEST_F(ZIPTest, DirectoryGivesTheEntries)
{
    const TZIP zip = Parsed();
    EXPECT_EQ(zip.DirectoryOffset, Layout.DirectoryOffset);
    ASSERT_EQ(zip.Entries.size(), 3u);
    EXPECT_EQ(zip.Entries[1].Name, "two.bin");
    EXPECT_EQ(zip.Entries[1].Size, 30000);
    EXPECT_EQ(zip.Entries[1].CompressedSize, 30000);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(zip.Entries[i].Offset, Layout.Offsets[i]);
        EXPECT_TRUE(zip.Entries[i].Selected);
        EXPECT_TRUE(zip.Entries[i].Time.isValid());
    }
}

TEST_F(ZIPTest, UnsoundEndRecordsAndDirectoriesAreRefused)
{
    // Patches the directory's size at byte 12 and its offset at byte 16, both little-endian as the
    // ZIP format has them.
    auto endWith = [this](qint64 size, qint64 offset) {
        QByteArray end = EndRecord();
        qToLittleEndian<quint32>(quint32(size), end.data() + 12);
        qToLittleEndian<quint32>(quint32(offset), end.data() + 16);
        return end;
    };
    TZIP zip;
    EXPECT_FALSE(zip.TakeEndRecord(endWith(Layout.DirectorySize, 0), Layout.Size));
    EXPECT_FALSE(zip.TakeEndRecord(endWith(Layout.DirectorySize, Layout.Size), Layout.Size));
    EXPECT_FALSE(zip.TakeEndRecord(endWith(Layout.Size, Layout.DirectoryOffset), Layout.Size));
    // This directory would fit into the 200 MiB file, so it has to be refused for its size of 65
    // MiB alone.
    EXPECT_FALSE(zip.TakeEndRecord(endWith(65 * 1024 * 1024, 10), 200 * 1024 * 1024));
    // The length of 4 + 18 = 22 bytes is right; only the signature is that of another record.
    EXPECT_FALSE(zip.TakeEndRecord(QByteArray("PK\x03\x04") + QByteArray(18, '\0'), Layout.Size));

    QByteArray longName = Directory();
    qToLittleEndian<quint16>(0xFFFF, longName.data() + 28); // the first name runs past the directory
    QByteArray longComment = Directory();
    qToLittleEndian<quint16>(0xFFFF, longComment.data() + 32);
    QByteArray descending = Directory();
    // Places the first entry behind the third, while entries must come in ascending order of
    // offset.
    qToLittleEndian<quint32>(quint32(Layout.Offsets[2] + 1), descending.data() + 42);
    for (const QByteArray& directory : {longName, longComment, descending, QByteArray("PK\x01\x02")}) {
        TZIP bad;
        bad.TakeEndRecord(EndRecord(), Layout.Size);
        // Sets a mode other than Off, so the check below proves that a refusal resets it.
        bad.SetMode(TZIP::DirectoryRequested);
        EXPECT_FALSE(bad.ParseCentralDirectory(directory, {}));
        EXPECT_EQ(bad.Mode, TZIP::Off);
        EXPECT_TRUE(bad.Entries.empty());
    }
}

TEST_F(ZIPTest, SelectionsBecomeRanges)
{
    const qint64 o1 = Layout.Offsets[1], o2 = Layout.Offsets[2], d = Layout.DirectoryOffset;
    struct TCase {
        std::vector<bool> Selected;
        // A range holds the end of the range before it, its own start and its own end, so the
        // first two values enclose the bytes left out. With the middle entry dropped, {o1, o2, d}
        // skips o1 to o2. If the last entry is dropped, an empty range {o2, d, d} records the gap
        // before the directory. Neighbouring chosen entries merge, so choosing all three gives one
        // range.
        std::vector<TZIPFTAEntry> Ranges;
    } cases[] = {
        {{true, false, true}, {{0, 0, o1}, {o1, o2, d}}},
        {{false, true, false}, {{0, o1, o2}, {o2, d, d}}},
        {{false, false, true}, {{0, o2, d}}},
        {{true, true, true}, {{0, 0, d}}},
        {{false, false, false}, {}},
    };
    for (const TCase& c : cases) {
        TZIP zip = Parsed();
        for (size_t i = 0; i < 3; ++i)
            zip.Entries[i].Selected = c.Selected[i];
        EXPECT_EQ(zip.BuildRanges(), !c.Ranges.empty());
        EXPECT_EQ(zip.Ranges, c.Ranges);
        EXPECT_EQ(zip.Active, !c.Ranges.empty());
    }
}

TEST_F(ZIPTest, StateFileRoundTripsAndRestoresTheSelection)
{
    TZIP zip = Parsed();
    zip.Entries[1].Selected = false;
    ASSERT_TRUE(zip.BuildRanges());
    // Marks the first range as fetched, so the reloaded state must name range 1 as the next one
    // missing.
    zip.Ranges[0].Placed = true;
    const QString state = Path + ".DAT";
    ASSERT_TRUE(zip.SaveState(state));
    // One line for the header and one for each of the two ranges.
    EXPECT_EQ(TestEnv::ReadFile(state).count("\r\n"), 3);

    TZIP loaded(state);
    EXPECT_TRUE(loaded.Active);
    EXPECT_EQ(loaded.Mode, TZIP::DirectoryKnown);
    EXPECT_EQ(loaded.Ranges, zip.Ranges);
    // The directory moves forward by the length of the dropped entry, o2 - o1.
    EXPECT_EQ(loaded.ZipOffset, Layout.DirectoryOffset - Layout.Offsets[2] + Layout.Offsets[1]);
    // Parsing selects every entry by default; passing the state file brings the saved choice back.
    EXPECT_TRUE(loaded.ParseCentralDirectory(Directory(), state));
    EXPECT_EQ(loaded.Entries[1].Selected, false);
    EXPECT_EQ(loaded.Entries[2].Selected, true);
    EXPECT_EQ(loaded.NextMissingRange(), 1);

    TestEnv::WriteFile(state, "100;50\r\n1;2;3\r\n4;x;6;1\r\n");
    TZIP partial(state);
    // Reading a line stops at the first value that is no number: after the x, the 6 and the 1 are
    // ignored and the fields stay zero and false.
    EXPECT_EQ(partial.Ranges, (std::vector<TZIPFTAEntry>{{1, 2, 3, false}, {4, 0, 0, false}}));
    TestEnv::WriteFile(state, "no numbers\r\n");
    EXPECT_FALSE(TZIP(state).Active);
}

// The answer is the index of a range still to be fetched, -1 if none is left, or -2 if what
// remains is an empty closing range.
TEST_F(ZIPTest, NextMissingRange)
{
    TZIP zip;
    EXPECT_EQ(zip.NextMissingRange(), -1);
    zip.Ranges = {{0, 0, 10, true}, {10, 20, 20, false}};
    EXPECT_EQ(zip.NextMissingRange(), -2) << "the last range has nothing to fetch";
    zip.Ranges[1].Placed = true;
    EXPECT_EQ(zip.NextMissingRange(), -2);
    zip.Ranges = {{0, 0, 10, true}};
    EXPECT_EQ(zip.NextMissingRange(), -1);
}

TEST_F(ZIPTest, CompactedArchiveHoldsOnlyTheChosenEntries)
{
    const struct {
        std::vector<bool> Selected;
        QStringList Names;
    } cases[] = {
        {{true, false, true}, {"one.txt", "three.txt"}},
        {{false, true, false}, {"two.bin"}},
        {{false, false, true}, {"three.txt"}},
    };
    for (const auto& c : cases) {
        // The case before has cut the file down, so the whole archive is written back first.
        TestEnv::WriteFile(Path, Bytes);
        TZIP zip = Parsed();
        for (size_t i = 0; i < 3; ++i)
            zip.Entries[i].Selected = c.Selected[i];
        ASSERT_TRUE(zip.BuildRanges());
        const QString state = Path + ".DAT";
        zip.SaveState(state);
        // Compacts the archive, deletes the state file and resets the object, and returns the new
        // size.
        const qint64 size = zip.FinishFile(state, Path);
        EXPECT_GT(size, 0);
        EXPECT_EQ(size, QFileInfo(Path).size());
        EXPECT_TRUE(UnzipAccepts(Path, c.Names));
        EXPECT_FALSE(QFileInfo::exists(state));
        EXPECT_FALSE(zip.Active);
        EXPECT_EQ(zip.DirectoryOffset, 0);
    }
    TZIP none;
    EXPECT_EQ(none.CompactFile(Path), 0) << "no ranges";

    // Ranges of a damaged state file leave the finished file as it is.
    const qint64 d = Layout.DirectoryOffset, o1 = Layout.Offsets[1], o2 = Layout.Offsets[2];
    // In turn: the second range starts before the first one ends, a range ends before it starts,
    // one runs past the directory's start, and a gap begins after the range it precedes.
    const std::vector<TZIPFTAEntry> unsound[] = {
        {{0, 0, o2}, {o1, o2, d}}, {{0, o1, 0}}, {{0, 0, d + 1}}, {{o1, 0, d}}};
    for (const auto& ranges : unsound) {
        TestEnv::WriteFile(Path, Bytes);
        TZIP zip = Parsed();
        zip.Ranges = ranges;
        EXPECT_EQ(zip.CompactFile(Path), 0);
        EXPECT_EQ(TestEnv::ReadFile(Path), Bytes);
    }

    // A write that fails half way (a file-size limit stands in for a full disk) leaves the downloaded
    // archive whole, and no half-written copy beside it.
    TestEnv::WriteFile(Path, Bytes);
    TZIP zip = Parsed();
    zip.Entries[1].Selected = false;
    ASSERT_TRUE(zip.BuildRanges());
    // Writing past the limit raises SIGXFSZ, which would end the process by default. Ignored, it
    // lets the write fail with an error that the code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowers the soft limit alone, so it can be raised again without special rights.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const qint64 size = zip.CompactFile(Path);
    // Restored before any check, because the limit holds for the whole process and could also cut
    // off the test's own output.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(TestEnv::ReadFile(Path), Bytes);
    // No state file was saved here, so the archive must be the folder's one file.
    EXPECT_EQ(QDir(QFileInfo(Path).absolutePath()).entryList(QDir::Files).size(), 1);
}

} // namespace
