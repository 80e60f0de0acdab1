/*
 * Drives a part file and its section table without a network: TFakeEngine takes the engine's place
 * and records failures, log lines and dialogs, and TFixture ties the three together. Source bytes
 * are delivered to table entries, buffered, and flushed to the .KVF file, whose trailer holds the
 * table. The results are then read back by a Python script that shares no code with the writer, or
 * by a second TPartFile as a resuming process would do. The cases cover both trailer forms, the
 * reserve copy, a full disk, restarts, killed writers and files that merely look like they hold a
 * table.
 */
#include "engine/sections/PartFile.h"

#include "PartFileProbe.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps the state as a plain value: Fail moves it to dsErroring and CompleteDownload to
// dsComplete, with no other effect than the count of failures, so a test can look at each outcome
// directly.
class TFakeEngine : public IPartFileEngine {
public:
    TDownloadState StateValue = dsDownloading;
    qint64 Free = -2; // -2: use the real file system
    QStringList Log;
    QStringList Dialogs;
    int Failures = 0;

    TDownloadState State() const override { return StateValue; }
    void AddLogLine(int, TLogKind, const QString& text) override { Log.append(text); }
    void Fail(bool) override
    {
        ++Failures;
        StateValue = dsErroring;
    }
    // Gives "T" and the id in place of a real text. For three ids it leaves a %1 for the path and
    // adds the first argument in brackets: section 7 and id 20013 give "T20013 %1 (7)". The second
    // %1 is joined on after arg() has run, so it stays open.
    QString Text(int section, int id) const override
    {
        if (id == 20013 || id == 20014 || id == 20011)
            return QStringLiteral("T%1 ").arg(id) + QStringLiteral("%1 (") + QString::number(section) + ')';
        return QStringLiteral("T%1").arg(id);
    }
    // Stores caption and text joined by a bar, and answers at once so that no test waits for a
    // user.
    int ShowMessageDialog(int, const QString& caption, const QString& text, int) override
    {
        Dialogs.append(caption + QLatin1Char('|') + text);
        return 1;
    }
    // A test that sets Free to 1000 gets a nearly full disk without filling one.
    qint64 FreeSpace(const QString& folder) const override
    {
        return Free == -2 ? IPartFileEngine::FreeSpace(folder) : Free;
    }
    void CompleteDownload(qint64) override { StateValue = dsComplete; }
};

// The same seed gives the same bytes. The size must be a multiple of 4: fillRange writes size / 4
// whole words, and a rest of one to three bytes would stay uninitialized.
QByteArray Source(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

// An independent reading of the trailer: prints the data end, whether a URL block is there, the URL and
// the 44 table values.
const char* TrailerReader = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
tail = data[-256:].split(b'\0')[0].strip()
b = 256 if len(data) > 432 and tail.startswith(b'UURRLL') and len(tail) > 6 else 0
at = len(data) - b - 356
magic, = struct.unpack_from('<i', data, at)
values = struct.unpack_from('<44q', data, at + 4)
print(magic, at, tail[6:].decode() if b else '-', ' '.join(map(str, values)))
)";

// Returns magic, data end, URL or "-", and then the table values, split at spaces. A current
// trailer is 4 bytes of magic and 44 values of 8 bytes, 356 in all, with an optional URL block of
// 256 bytes behind it. If the script prints nothing, the list holds one empty string, so value()
// is the careful way to reach a field.
QStringList ReadWithPython(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(TrailerReader), path});
    python.waitForFinished(10000);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

// The order of the members matters: Table needs Engine, and Part needs both. Destruction runs the
// other way, so the folder is removed last.
struct TFixture {
    QTemporaryDir Dir;
    TFakeEngine Engine;
    TSectionTable Table{&Engine};
    TPartFile Part{&Table, &Engine};

    // The folder is new, so ReadTrailer finds nothing to resume and the table starts empty before
    // the size is set. A size of 0 leaves it unknown.
    explicit TFixture(qint64 size)
    {
        Part.SetPath(Dir.filePath(QStringLiteral("target.bin")));
        Part.OpenPending = true;
        Part.ReadTrailer();
        Part.SetSizeKnown(size);
    }
    // Delivers source bytes to entry index from its Current, in blocks.
    void Deliver(int index, const QByteArray& source, qint64 count, int block = 16384)
    {
        // Current is read again for each block, as receiving moves it on. A count of 100000 goes
        // out as six blocks of 16384 and one of 1696. The count falls even when a block was
        // refused, so the loop also ends after a failure; an unused or full entry ends it at once.
        while (count > 0 && Table[index].End > 0) {
            const qint64 at = Table[index].Current;
            const qint64 n = std::min<qint64>({count, block, Table[index].End - at});
            if (n <= 0)
                return;
            // The bytes are taken from the same offset they have in the file, so the file can be
            // compared with source directly.
            Part.ReceiveSectionData(index, source.mid(at, n), 0, false);
            count -= n;
        }
    }
};

// Lists start, current, end and status of each entry in the order the Python script prints them,
// so the two strings can be compared.
QString Values(const TSectionEntries& entries)
{
    QStringList out;
    for (const TSectionEntry& e : entries)
        for (qint64 v : {e.Start, e.Current, e.End, e.Status})
            out << QString::number(v);
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(PartFileTest, TrailerBytesReadBackByAnIndependentReader)
{
    const QByteArray source = Source(300000, 1);
    TFixture f(source.size());
    // The spaces around the URL must not reach the trailer. The script would show leading ones,
    // since it strips the block as a whole and not what follows the marker.
    f.Part.URL = QStringLiteral("  http://127.0.0.1/target.bin ");
    // Two sections of 150000 bytes, both left unfinished, so the file has a gap from 100000 to
    // 150000 that is not compared below.
    f.Table[0].End = 150000;
    f.Table[1] = {150000, 150000, 300000, 0};
    f.Deliver(0, source, 100000);
    f.Deliver(1, source, 50000);
    f.Part.Flush();
    const QStringList fields = ReadWithPython(f.Part.PartFilePath);
    // Magic, data end and URL, then 44 values: 47 fields.
    ASSERT_EQ(fields.size(), 4 + 43) << fields.join(' ').toStdString();
    EXPECT_EQ(fields[0], "1978");
    EXPECT_EQ(fields[1].toLongLong(), 200000); // behind the furthest byte received
    EXPECT_EQ(fields[2], "http://127.0.0.1/target.bin");
    EXPECT_EQ(fields.mid(3).join(' '), Values(f.Table.Entries));
    EXPECT_EQ(f.Table[0].Current, 100000);
    const QByteArray onDisk = TestEnv::ReadFile(f.Part.PartFilePath);
    EXPECT_EQ(onDisk.left(100000), source.left(100000));
    EXPECT_EQ(onDisk.mid(150000, 50000), source.mid(150000, 50000));

    // Without a URL block (URL of 250 characters) the table sits right before the end.
    f.Part.URL = QString(250, QLatin1Char('u'));
    // The marker's 6 characters and the URL's 250 would fill all 256 bytes of the block and leave
    // no zero byte to end the text.
    f.Part.Flush();
    EXPECT_EQ(ReadWithPython(f.Part.PartFilePath).value(2), "-");
    // The file also gets shorter: the 256 bytes of the earlier URL block are gone.
    EXPECT_EQ(QFileInfo(f.Part.PartFilePath).size(), 200000 + 356);
}

TEST(PartFileTest, OldTrailerFormIsReadAndConvertedOnTheFirstFlush)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("old.bin"));
    QByteArray file(5000, 'd');
    // The older form has 44 values of 4 bytes, 176 in all, and no magic before them. Here
    // 999999999 marks an end that is not known, which must come back as UnknownEnd.
    qint32 old[44] = {0, 5000, 999999999, 0};
    for (qint32 v : old) {
        char le[4];
        qToLittleEndian(v, le);
        file.append(le, 4);
    }
    QByteArray url("UURRLLftp://127.0.0.1/old.bin");
    // Zeros fill the block to exactly 256 bytes, since it is found by its distance from the end of
    // the file.
    url.append(256 - url.size(), '\0');
    file += url;
    ASSERT_TRUE(TestEnv::WriteFile(target + ".KVF", file));

    TFakeEngine engine;
    TSectionTable table(&engine);
    TPartFile part(&table, &engine);
    part.SetPath(target);
    EXPECT_TRUE(part.ReadTrailer());
    EXPECT_EQ(table[0], (TSectionEntry{0, 5000, UnknownEnd, 0}));
    EXPECT_EQ(part.DataEnd, 5000);
    part.URL = QStringLiteral("ftp://127.0.0.1/old.bin");
    // No data has arrived since reading, yet the flush must write the new form. It starts at 5000
    // again, over the older table.
    part.Flush();
    const QStringList fields = ReadWithPython(part.PartFilePath);
    EXPECT_EQ(fields.value(0), "1978");
    EXPECT_EQ(fields.value(1), "5000");
    EXPECT_EQ(fields.mid(3).join(' '), Values(table.Entries));
}

TEST(PartFileTest, SmallOrDamagedTrailerGivesAFreshTableOrTheReserveCopy)
{
    TFixture f(20000000);
    // As long as an older table and nothing else, with no data in front of it.
    ASSERT_TRUE(TestEnv::WriteFile(f.Part.PartFilePath, QByteArray(176, '\x7f')));
    EXPECT_FALSE(f.Part.ReadTrailer());
    EXPECT_EQ(f.Table[0], (TSectionEntry{0, 0, 20000000, 0}));

    // A trailer whose table claims more than the size falls back to the reserve copy.
    TSectionEntries reserve{};
    // The part file written below holds 2000 bytes of data, enough to back the 1000 that this
    // table claims.
    reserve[0] = {0, 1000, 20000000, 0};
    ASSERT_TRUE(TestEnv::WriteFile(f.Part.ReservePath(), TSectionTable::ToBytes(reserve)));
    TSectionEntries bad{};
    // An end of 30000000 in a file of 20000000 makes the whole table unusable, although just 10
    // bytes are claimed as received.
    bad[0] = {0, 10, 30000000, 0};
    QByteArray file(2000, 'x');
    char magic[4];
    qToLittleEndian<qint32>(1978, magic);
    file.append(magic, 4).append(TSectionTable::ToBytes(bad));
    ASSERT_TRUE(TestEnv::WriteFile(f.Part.PartFilePath, file));
    f.Part.ReadTrailer();
    EXPECT_EQ(f.Table.Entries, reserve);
    // Once its table has been taken over here, the reserve copy is gone.
    EXPECT_FALSE(QFile::exists(f.Part.ReservePath()));
}

// The limits include their upper value: 512000000 still gives 250000, one byte more gives 500000.
// With ConnectionType 1 the threshold for 2000000 halves from 100000 to 50000. SetSizeKnown is
// called again after the change, as that call sets the threshold.
TEST(PartFileTest, ThresholdsFollowSizeAndConnectionType)
{
    TFixture f(0);
    EXPECT_EQ(f.Part.FlushThreshold, 20000);
    const std::pair<qint64, qint64> cases[] = {
        {100000, 40000}, {2000000, 100000}, {512000000, 250000}, {512000001, 500000}};
    for (auto [size, threshold] : cases) {
        f.Part.SetSizeKnown(size);
        EXPECT_EQ(f.Part.FlushThreshold, threshold) << size;
    }
    f.Part.ConnectionType = 1;
    f.Part.SetSizeKnown(2000000);
    EXPECT_EQ(f.Part.FlushThreshold, 50000);
}

TEST(PartFileTest, PreallocatedFileGetsItsTrailerAtTheSize)
{
    const qint64 size = 12000000;
    const QByteArray source = Source(size, 2);
    TFixture f(size);
    f.Part.UseReserveDiskSpace = true;
    // The fixture has already set the size with reservation off, so it is set again for the new
    // option to count.
    f.Part.SetSizeKnown(size);
    f.Deliver(0, source, 65536);
    // The allocation runs beside the test and may be over by now, so either state is accepted.
    EXPECT_TRUE(f.Part.PreallocRunning || QFileInfo(f.Part.PartFilePath).size() >= size);
    f.Part.Flush(); // waits for the pre-allocation
    EXPECT_FALSE(f.Part.PreallocRunning);
    const QStringList fields = ReadWithPython(f.Part.PartFilePath);
    // The trailer sits behind the reserved space at 12000000, not behind the 65536 bytes received.
    EXPECT_EQ(fields.value(1).toLongLong(), size);
    EXPECT_EQ(fields.mid(3).join(' '), Values(f.Table.Entries));
    EXPECT_EQ(TestEnv::ReadFile(f.Part.PartFilePath).left(65536), source.left(65536));
}

TEST(PartFileTest, DiskFullByFreeSpaceStopsWithTheTextsAndKeepsTheTrailer)
{
    const QByteArray source = Source(1000000, 3);
    TFixture f(source.size());
    f.Deliver(0, source, 200000);
    f.Part.Flush();
    const QStringList before = ReadWithPython(f.Part.PartFilePath);
    // Set after a good flush, so there is a trailer on disk that the failure must leave alone.
    f.Engine.Free = 1000;
    f.Deliver(0, source, 200000);
    // Deliver goes on offering blocks after the failure, yet it is reported once.
    EXPECT_EQ(f.Engine.Failures, 1);
    const QString path = f.Part.PartFilePath;
    // The log joins the two texts with a full stop and a space, while the fake dialog joins
    // caption and text with a bar.
    EXPECT_TRUE(f.Engine.Log.contains(QStringLiteral("T20012. T20013 %1 (7)").arg(path)));
    EXPECT_TRUE(f.Engine.Dialogs.contains(QStringLiteral("T20012|T20013 %1 (7)").arg(path)));
    EXPECT_EQ(ReadWithPython(path), before);
    EXPECT_EQ(f.Table.BufferedBytes(), 0);
    // The table in memory goes back to what the disk holds.
    EXPECT_EQ(Values(f.Table.Entries), before.mid(3).join(' '));
}

TEST(PartFileTest, WriteRefusedForFileSizeIsDiskFull)
{
    const QByteArray source = Source(2000000, 4);
    TFixture f(source.size());
    f.Deliver(0, source, 300000);
    f.Part.Flush();
    const QStringList before = ReadWithPython(f.Part.PartFilePath);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Free space is the real one here, so the refusal comes from the write itself. Just the soft
    // limit is lowered, which lets the process raise it again.
    limited.rlim_cur = 400000;
    setrlimit(RLIMIT_FSIZE, &limited);
    f.Deliver(0, source, 400000);
    // The limit holds for the whole process and is inherited by children, so it is put back before
    // anything else writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(f.Engine.Failures, 1);
    EXPECT_TRUE(f.Engine.Log.contains(QStringLiteral("T20012. T20013 %1 (7)").arg(f.Part.PartFilePath)));
    // Resuming from the file gives the table of the last good flush, which the data on disk backs.
    TFakeEngine engine;
    TSectionTable table(&engine);
    TPartFile again(&table, &engine);
    again.SetPath(f.Dir.filePath(QStringLiteral("target.bin")));
    again.ReadTrailer();
    const QByteArray onDisk = TestEnv::ReadFile(again.PartFilePath);
    // A further flush may have fitted below the limit, so the table can be ahead of 300000 but not
    // behind it.
    EXPECT_GE(table[0].Current, 300000);
    EXPECT_EQ(onDisk.left(table[0].Current), source.left(table[0].Current));
    EXPECT_EQ(before.value(0), "1978");
}

// A server that cannot resume: the data starts again at byte 0, and neither the trailer nor a failed write
// later goes back to the bytes of the run before.
TEST(PartFileTest, RestartFromZeroCutsTheFileAndForgetsTheOldTable)
{
    const QByteArray source = Source(1000000, 5);
    TFixture f(source.size());
    f.Deliver(0, source, 300000);
    f.Part.Flush();
    f.Part.RestartFromZero(false);
    // The cut matters: left at its old length, the file would keep 300000 bytes of the first run
    // behind the new data.
    EXPECT_EQ(QFileInfo(f.Part.PartFilePath).size(), 0);
    EXPECT_EQ(f.Table.ReceivedBytes(), 0);
    f.Part.SetSizeKnown(source.size());
    f.Deliver(0, source, 100000);
    f.Part.Flush();
    EXPECT_EQ(ReadWithPython(f.Part.PartFilePath).value(1), "100000") << "the trailer follows the new data";
    f.Engine.Free = 1000;
    f.Deliver(0, source, 100000);
    EXPECT_EQ(f.Engine.Failures, 1);
    // The failed write goes back to the last flush of the new run, 100000, and not to the 300000
    // of the run before.
    EXPECT_EQ(f.Table[0].Current, 100000);
    EXPECT_EQ(TestEnv::ReadFile(f.Part.PartFilePath).left(100000), source.left(100000));
}

TEST(PartFileTest, BuffersForAFileThatCannotBeOpenedAreCapped)
{
    TFixture f(200000000);
    QDir().mkpath(f.Part.PartFilePath); // a folder where the file should be: opening always fails
    f.Part.OpenPending = false;
    // Forty blocks of 1 MiB offer more than the cap allows; the loop stops at the first failure.
    const QByteArray block(1 << 20, 'b');
    for (int i = 0; i < 40 && f.Engine.Failures == 0; ++i)
        f.Part.ReceiveSectionData(0, block, 0, false);
    EXPECT_EQ(f.Engine.Failures, 1);
    EXPECT_LE(f.Table.BufferedBytes(), PartFileBufferCap);
    // The system's reason follows the text.
    EXPECT_TRUE(
        f.Engine.Log.contains(QStringLiteral("T20010. T20014 %1 (7) (%2)")
                                  .arg(f.Part.PartFilePath, QString::fromLocal8Bit(strerror(EISDIR)))))
        << f.Engine.Log.join('\n').toStdString();
    // Nothing reached the disk, so the table must not claim any of the buffered bytes.
    EXPECT_EQ(f.Table[0].Current, 0);
}

// A child process writes the download in random blocks over three sections and is killed at a random
// moment; the parent resumes from the trailer, several times, and finally completes the file.
TEST(PartFileTest, ResumeAfterKillAtRandomPointsEndsByteEqual)
{
    const qint64 size = 6000000;
    const QByteArray source = Source(size, 5);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("killed.bin"));
    // Opens the target as a starting process would, used by the child and the parent alike.
    auto open = [&](TFakeEngine& engine, TSectionTable& table, TPartFile& part) {
        part.SetPath(target);
        part.URL = QStringLiteral("http://127.0.0.1/killed.bin");
        part.ReadTrailer();
        part.SetSizeKnown(size);
        part.OpenPending = true;
        // This exact entry means that nothing was resumed, and then the file is split into three
        // sections. A resumed table must keep its entries, as splitting again would lose the
        // progress.
        if (table[0] == TSectionEntry{0, 0, size, 0}) {
            table[0].End = 2000000;
            table[1] = {2000000, 2000000, 4000000, 0};
            table[2] = {4000000, 4000000, size, 0};
        }
        (void)engine;
    };
    // Each pass gives every unfinished entry one block of 1 to 40000 bytes, and the work ends with
    // a pass that finds nothing left. The sections therefore grow side by side, and a kill finds
    // several of them half done.
    auto deliverAll = [&](TSectionTable& table, TPartFile& part, quint32 seed, int pauseUs) {
        QRandomGenerator random(seed);
        for (bool more = true; more;) {
            more = false;
            for (int i = 0; i < SectionTableEntries; ++i) {
                // A copy, because receiving changes the entry while its offset and length are
                // still in use.
                const TSectionEntry e = table[i];
                if (e.End <= 0 || e.Current >= e.End)
                    continue;
                const qint64 n = std::min<qint64>(e.End - e.Current, 1 + random.bounded(40000));
                part.ReceiveSectionData(i, source.mid(e.Current, n), 0, false);
                more = true;
                // Slows the child down so that the kill tends to fall inside the download and not
                // after it.
                if (pauseUs > 0)
                    usleep(pauseUs);
            }
        }
    };
    QRandomGenerator random(77);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must not return from this block, or it would go on running the parent's tests;
        // the endless loop holds it until the kill.
        if (child == 0) {
            TFakeEngine engine;
            TSectionTable table(&engine);
            TPartFile part(&table, &engine);
            open(engine, table, part);
            for (;;) // rewrites the remaining data again and again until killed
                deliverAll(table, part, getpid(), 100);
        }
        // Between 20 and 80 ms. The seed is fixed, so the waits repeat from run to run, while the
        // child's block sizes follow its process id.
        usleep(20000 + random.bounded(60000));
        // SIGKILL runs no destructor and no last flush, so what the next round finds is what had
        // already been written.
        kill(child, SIGKILL);
        int status = 0;
        // Waits for the end of the child, so that two writers never share the file.
        waitpid(child, &status, 0);
    }
    TFakeEngine engine;
    TSectionTable table(&engine);
    TPartFile part(&table, &engine);
    open(engine, table, part);
    EXPECT_GT(table.ReceivedBytes(), 0);
    deliverAll(table, part, 9, 0);
    part.Flush();
    table.CheckComplete(-1);
    // Comes after Flush and CheckComplete: it cuts the trailer off, and the file then holds the
    // source bytes alone.
    part.FlushAndWriteTrailer(true, -1, QByteArray(), size);
    EXPECT_EQ(TestEnv::ReadFile(target + ".KVF"), source);
}

// The final flush cuts the trailer off; until the file has its final name a process that ends finds the
// finished table in the reserve copy, also when its record never learnt the size, and again after a
// second end before the move.
TEST(PartFileTest, FinishedFileWithoutItsTrailerIsReadAsFinished)
{
    const QByteArray source = Source(300000, 6);
    TFixture f(source.size());
    f.Deliver(0, source, source.size());
    // The table is checked before the last flush, which is the one that removes the trailer.
    f.Table.CheckComplete(-1);
    f.Part.FlushAndWriteTrailer(true, -1, QByteArray(), source.size());
    f.Part.CloseHandle();
    ASSERT_EQ(TestEnv::ReadFile(f.Part.PartFilePath), source);
    // Three readers in a row, the second without a size. Reading must leave enough behind for the
    // next one, so the finished table has to survive each round.
    for (const qint64 knownSize : {qint64(source.size()), qint64(0), qint64(source.size())}) {
        TFakeEngine engine;
        TSectionTable table(&engine);
        TPartFile again(&table, &engine);
        again.SetPath(f.Dir.filePath(QStringLiteral("target.bin")));
        if (knownSize > 0)
            again.SetSizeKnown(knownSize);
        again.ReadTrailer();
        again.CloseHandle();
        EXPECT_EQ(table[0], (TSectionEntry{0, source.size(), source.size(), 0})) << knownSize;
        EXPECT_EQ(table.ReceivedBytes(), source.size());
        EXPECT_EQ(TestEnv::ReadFile(f.Part.PartFilePath), source);
    }
}

// Without a trailer the older form's 176 bytes are the file's own data; they pass for a table only when
// the table makes sense as a whole, otherwise the file starts again from its first byte.
TEST(PartFileTest, DataIsNeverTakenForAnOlderTable)
{
    // Fills the given entries up to a whole table and writes it as 32-bit little-endian values,
    // 176 bytes, as the older form does.
    auto oldTable = [](std::initializer_list<TSectionEntry> entries) {
        QByteArray bytes;
        TSectionEntries all{};
        std::copy(entries.begin(), entries.end(), all.begin());
        for (const TSectionEntry& e : all)
            for (qint64 v : {e.Start, e.Current, e.End, e.Status}) {
                char le[4];
                qToLittleEndian(qint32(v), le);
                bytes.append(le, 4);
            }
        return bytes;
    };
    QByteArray digits;
    while (digits.size() < 100000)
        digits += "808464949,3618615,12,";
    // Each tail follows 5000 bytes of data. So 90000 received bytes cannot be there, and 0 to 3000
    // overlaps 2000 to 2500. In the last case 0 to 1000 and 2000 to 3000 lie apart, and the shared
    // end of 4000 is allowed.
    const struct {
        const char* name;
        QByteArray tail;
        bool taken;
    } cases[] = {
        {"text of digits and commas", digits, false},
        {"a flag of 2", oldTable({{0, 100, 50000, 2}}), false},
        {"received past the end", oldTable({{0, 900, 500, 0}}), false},
        {"overlapping received ranges", oldTable({{0, 3000, 5000, 0}, {2000, 2500, 5000, 0}}), false},
        {"received behind the data", oldTable({{0, 90000, 99000, 0}}), false},
        {"a split sharing its parent's end", oldTable({{0, 1000, 4000, 0}, {2000, 3000, 4000, 0}}), true},
    };
    // Once with a size far above every end in the built tables and once with none, so that the
    // refusals do not hang on a comparison with the size.
    for (const qint64 size : {qint64(1) << 30, qint64(0)})
        for (const auto& c : cases) {
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("data.bin"));
            ASSERT_TRUE(TestEnv::WriteFile(target + ".KVF", QByteArray(5000, 'd') + c.tail));
            TFakeEngine engine;
            TSectionTable table(&engine);
            TPartFile part(&table, &engine);
            part.SetPath(target);
            if (size > 0)
                part.SetSizeKnown(size);
            EXPECT_EQ(part.ReadTrailer(), c.taken) << c.name << ' ' << size;
            part.CloseHandle();
            // The checks below describe a refusal: nothing counted as received, the file cut to
            // length 0 and one line in the log.
            if (c.taken)
                continue;
            EXPECT_EQ(table.ReceivedBytes(), 0) << c.name;
            EXPECT_EQ(part.DataEnd, 0) << c.name;
            EXPECT_EQ(QFileInfo(target + ".KVF").size(), 0) << c.name;
            EXPECT_EQ(engine.Log.size(), 1) << c.name;
        }
}

// The kill tests watch a writer's part file with ResumableTable; the reader cuts a file without a usable
// trailer to length 0 and drops a reserve table it does not take, which on the writer's own file would
// wipe data its next trailer claims. A pre-allocated file before its first flush is such a file.
TEST(PartFileTest, ProbeOfARunningDownloadLeavesItsFilesAsTheyAre)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("running.bin"));
    char magic[4];
    qToLittleEndian<qint32>(PartFileMagic, magic);
    // The magic stands at the very end with no table behind it. A trailer of 356 bytes would start
    // at 299648, where there are zeros, so the reader finds none.
    const QByteArray preallocated = QByteArray(300000, '\0') + QByteArray(magic, 4);
    ASSERT_TRUE(TestEnv::WriteFile(target + ".KVF", preallocated));
    // A reserve table claiming more than the file holds, which the reader does not take.
    TSectionEntries reserve{};
    // 400000 bytes claimed against the 300004 in the file.
    reserve[0] = {0, 400000, 400000, 0};
    ASSERT_TRUE(TestEnv::WriteFile(target + ".KVFr", TSectionTable::ToBytes(reserve)));
    EXPECT_FALSE(ResumesWithMoreThan(target, 0));
    // The reader has cut and removed its own copies by now, while the originals must still match
    // byte for byte.
    EXPECT_EQ(TestEnv::ReadFile(target + ".KVF"), preallocated);
    EXPECT_EQ(TestEnv::ReadFile(target + ".KVFr"), TSectionTable::ToBytes(reserve));
}
