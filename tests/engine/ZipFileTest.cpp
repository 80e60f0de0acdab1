#include "engine/ZipFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Builds archives with Python's zipfile; the script prints "name start end data" for every entry, end being
// local header + name + extra + compressed data, data where the compressed data starts.
const char* const kMakeZip = R"(
import sys, zipfile, random
path, kind = sys.argv[1], sys.argv[2]
random.seed(7)
text = ''.join(random.choice('abcdefgh \n') for _ in range(300000)).encode()
with zipfile.ZipFile(path, 'w') as z:
    if kind == 'evil':
        z.writestr('good.txt', b'fine')
        z.writestr('../evil.txt', b'out')
        z.writestr('/abs.txt', b'abs')
        z.writestr('sub\\..\\..\\back.txt', b'back')
        link = zipfile.ZipInfo('link'); link.create_system = 3; link.external_attr = 0o120777 << 16
        z.writestr(link, '/etc')
        suid = zipfile.ZipInfo('dir/suid.sh'); suid.create_system = 3; suid.external_attr = 0o106755 << 16
        z.writestr(suid, b'#!/bin/sh\n')
    elif kind == 'one':
        z.writestr('only.txt', text, zipfile.ZIP_DEFLATED)
    else:
        z.writestr('folder/', b'')
        z.writestr('folder/a.txt', text, zipfile.ZIP_DEFLATED)
        z.writestr('b.bin', bytes(random.randrange(256) for _ in range(70000)), zipfile.ZIP_STORED)
        z.writestr('c.txt', text[::-1], zipfile.ZIP_DEFLATED)
        z.writestr('d.txt', text[:5000], zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(path) as z:
    for i in z.infolist():
        data = i.header_offset + 30 + len(i.filename.encode()) + len(i.extra)
        print(i.filename, i.header_offset, data + i.compress_size, data)
)";

struct TEntry {
    qint64 Start, End, Data;
};

class ZipFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QMap<QString, TEntry> Make(const QString& name, const QString& kind)
    {
        QProcess python;
        python.start("python3", {"-c", kMakeZip, Dir.filePath(name), kind});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QMap<QString, TEntry> entries;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4)
                entries[QString::fromUtf8(words[0])] = {words[1].toLongLong(), words[2].toLongLong(),
                                                        words[3].toLongLong()};
        }
        return entries;
    }
    // Flips bytes in the middle of an entry's data, or spoils the start of its deflate stream (an invalid
    // block type).
    void Damage(const QString& name, const TEntry& entry, bool atStart = false)
    {
        QFile file(Dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 at = atStart ? entry.Data : (entry.Start + entry.End) / 2;
        file.seek(at);
        QByteArray bytes = file.read(8);
        for (char& c : bytes)
            c = atStart ? char(0xFF) : char(~c);
        file.seek(at);
        file.write(bytes);
    }
    // The names that `unzip -t` does not report as OK.
    QSet<QString> UnzipVerdict(const QString& name)
    {
        QProcess unzip;
        unzip.start("unzip", {"-t", Dir.filePath(name)});
        EXPECT_TRUE(unzip.waitForFinished(60000));
        QSet<QString> bad;
        for (const QString& line : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.startsWith("testing: "))
                continue;
            const QString rest = trimmed.mid(9).trimmed();
            const QString entry = rest.section(' ', 0, 0);
            if (!rest.endsWith(" OK"))
                bad.insert(entry);
        }
        return bad;
    }
    QSet<QString> Names(const std::vector<TZIPErrorEntry>& damaged, const QMap<QString, TEntry>& entries)
    {
        QSet<QString> names;
        for (const TZIPErrorEntry& range : damaged)
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->Start == range.Start && it->End == range.End)
                    names.insert(it.key());
        EXPECT_EQ(names.size(), qsizetype(damaged.size())) << "a range matches no entry exactly";
        return names;
    }

    QTemporaryDir Dir;
};

TEST_F(ZipFileTest, SoundArchivePassesAndOthersFail)
{
    Make("good.zip", "many");
    std::vector<TZIPErrorEntry> damaged{{1, 2}};
    EXPECT_TRUE(TestZipFile(Dir.filePath("good.zip"), &damaged));
    EXPECT_TRUE(damaged.empty());

    QFile text(Dir.filePath("not.zip"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(100, 'x'));
    text.close();
    for (const QString& path : {Dir.filePath("not.zip"), Dir.filePath("missing.zip")})
        EXPECT_FALSE(TestZipFile(path, &damaged));
    EXPECT_FALSE(TestZipFile(Dir.filePath("good.zip"), nullptr));
}

TEST_F(ZipFileTest, DamagedEntriesMatchUnzipsVerdict)
{
    const auto entries = Make("bad.zip", "many");
    Damage("bad.zip", entries["b.bin"]); // stored: a bad CRC
    Damage("bad.zip", entries["c.txt"]); // deflated: damaged compressed data or a bad CRC
    std::vector<TZIPErrorEntry> damaged;
    EXPECT_FALSE(TestZipFile(Dir.filePath("bad.zip"), &damaged));
    const QSet<QString> expected{"b.bin", "c.txt"};
    EXPECT_EQ(UnzipVerdict("bad.zip"), expected);
    EXPECT_EQ(Names(damaged, entries), expected);
    EXPECT_LT(damaged[0].Start, damaged[1].Start);
}

TEST_F(ZipFileTest, NothingToRepairWhenTheOnlyEntryHasDamagedData)
{
    const auto entries = Make("one.zip", "one");
    Damage("one.zip", entries["only.txt"], true);
    std::vector<TZIPErrorEntry> damaged;
    EXPECT_FALSE(TestZipFile(Dir.filePath("one.zip"), &damaged));
    EXPECT_EQ(UnzipVerdict("one.zip"), QSet<QString>{"only.txt"});
    EXPECT_TRUE(damaged.empty());
}

TEST_F(ZipFileTest, UnzipWritesTheArchivesFolders)
{
    Make("good.zip", "many");
    const QString out = Dir.filePath("out");
    const TUnzipResult result = UnzipFile(Dir.filePath("good.zip"), out);
    ASSERT_EQ(result.Code, 0) << result.Message.toStdString();
    EXPECT_EQ(result.Files, 4);
    EXPECT_EQ(result.Bytes, 300000 + 70000 + 300000 + 5000);
    EXPECT_EQ(QFileInfo(out + "/folder/a.txt").size(), 300000);
    EXPECT_EQ(QFileInfo(out + "/d.txt").size(), 5000);
    EXPECT_EQ(UnzipFile(Dir.filePath("missing.zip"), out).Code, 9);
}

TEST_F(ZipFileTest, UnzipRefusesEscapesLinksAndSetIdBits)
{
    Make("evil.zip", "evil");
    const QString out = Dir.filePath("a/b/out");
    const TUnzipResult result = UnzipFile(Dir.filePath("evil.zip"), out);
    EXPECT_EQ(result.Code, 2);
    EXPECT_EQ(result.Files, 2);
    EXPECT_TRUE(QFile::exists(out + "/good.txt"));
    for (const QString& path :
         {Dir.filePath("a/b/evil.txt"), Dir.filePath("a/back.txt"), Dir.filePath("a/b/back.txt"),
          out + "/abs.txt", QString("/abs.txt"), out + "/link"})
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(out + "/dir/suid.sh").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u);
}

TEST_F(ZipFileTest, AsyncFormsAnswerOnTheLoop)
{
    Make("good.zip", "many");
    QObject context;
    int answers = 0;
    TestZipFileAsync(Dir.filePath("good.zip"), &context, [&](bool ok, std::vector<TZIPErrorEntry> damaged) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(damaged.empty());
        ++answers;
    });
    UnzipFileAsync(Dir.filePath("good.zip"), Dir.filePath("async"), &context, [&](TUnzipResult result) {
        EXPECT_EQ(result.Code, 0);
        ++answers;
    });
    QElapsedTimer clock;
    clock.start();
    while (answers < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(answers, 2);
}

TEST(MergeDamagedRangesTest, MergesClosestToTenThenJoinsNearNeighbours)
{
    struct Case {
        const char* what;
        std::vector<TZIPErrorEntry> in, out;
        qint64 total;
    } cases[] = {
        {"100 apart stay", {{0, 10}, {110, 120}}, {{0, 10}, {110, 120}}, 20},
        {"99 apart join", {{0, 10}, {109, 120}}, {{0, 120}}, 120},
        {"unsorted, nested keeps the larger end",
         {{500, 900}, {0, 10}, {510, 600}},
         {{0, 10}, {500, 900}},
         410},
        {"twelve become ten by the closest gaps",
         {{0, 1},
          {1000, 1001},
          {2000, 2001},
          {2300, 2301},
          {4000, 4001},
          {5000, 5001},
          {6000, 6001},
          {6500, 6501},
          {8000, 8001},
          {9000, 9001},
          {10000, 10001},
          {11000, 11001}},
         {{0, 1},
          {1000, 1001},
          {2000, 2301},
          {4000, 4001},
          {5000, 5001},
          {6000, 6501},
          {8000, 8001},
          {9000, 9001},
          {10000, 10001},
          {11000, 11001}},
         8 + 301 + 501},
        {"empty", {}, {}, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(MergeDamagedRanges(c.in), c.total) << c.what;
        EXPECT_EQ(c.in, c.out) << c.what;
    }
}

} // namespace

namespace {

TEST(RepairSectionTableTest, OnlyTheDamagedRangesAreLeftToFetch)
{
    struct Case {
        const char* what;
        std::vector<TZIPErrorEntry> ranges;
        qint64 size;
        std::vector<TSectionEntry> table;
    } cases[] = {
        {"tail after the last range",
         {{100, 200}, {500, 600}},
         1000,
         {{0, 100, 200, 0}, {200, 500, 600, 0}, {600, 1000, 1000, 0}}},
        {"a range ending at the size leaves no tail",
         {{0, 50}, {900, 1000}},
         1000,
         {{0, 0, 50, 0}, {50, 900, 1000, 0}}},
        {"a range past the end is clamped", {{900, 5000}}, 1000, {{0, 900, 1000, 0}}},
    };
    for (const Case& c : cases) {
        TSectionEntries expected{};
        std::copy(c.table.begin(), c.table.end(), expected.begin());
        EXPECT_EQ(RepairSectionTable(c.ranges, c.size), expected) << c.what;
    }
}

} // namespace
