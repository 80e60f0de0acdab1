/*
 * Checks the archive tester, the unpacker, the password check and the two helpers for repair
 * ranges against archives built by outside programs. A test makes an archive in its own temporary
 * folder, may overwrite a few bytes at a known place, then compares the engine's answer with the
 * entry offsets printed by the script or with what unzip reports. The second fixture builds on the
 * first and adds encrypted, ZIP64 and bzip2 archives. The range and table tests need no files and
 * run from lists of cases. python3, unzip, zip and 7z must be on the path for the archive tests to
 * pass.
 */
#include "engine/archives/ZipFile.h"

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

// Offsets from the start of the archive. End is exclusive, so End - Data is the compressed size,
// and Start and End compare directly with a TZIPErrorEntry.
struct TEntry {
    qint64 Start, End, Data;
};

class ZipFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    // Runs the script and returns its entries keyed by name. Checks here are EXPECT because a
    // fatal ASSERT needs a function that returns void.
    QMap<QString, TEntry> Make(const QString& name, const QString& kind)
    {
        QProcess python;
        python.start("python3", {"-c", kMakeZip, Dir.filePath(name), kind});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QMap<QString, TEntry> entries;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
            // An entry line has exactly four words. The empty piece after the last newline is
            // skipped, and so would be an entry with a space in its name, which is why the script
            // uses none.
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
        // The midpoint counts from the local header, so it falls in the data only while the data
        // is longer than the header and name, as it is for the large entries damaged here.
        const qint64 at = atStart ? entry.Data : (entry.Start + entry.End) / 2;
        file.seek(at);
        QByteArray bytes = file.read(8);
        // Inverting changes every byte whatever it was, so the damage cannot be a no-op. 0xFF sets
        // the low three bits of the first deflate byte: the final-block flag and block type 3,
        // which deflate reserves.
        for (char& c : bytes)
            c = atStart ? char(0xFF) : char(~c);
        // Reading moved the position 8 bytes on, so it has to go back or the write would hit the
        // bytes after the ones read.
        file.seek(at);
        file.write(bytes);
    }
    // The names that `unzip -t` does not report as OK.
    QSet<QString> UnzipVerdict(const QString& name)
    {
        // The exit code is not checked, since unzip returns nonzero for the damaged archives this
        // is used on.
        QProcess unzip;
        unzip.start("unzip", {"-t", Dir.filePath(name)});
        EXPECT_TRUE(unzip.waitForFinished(60000));
        QSet<QString> bad;
        for (const QString& line : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.startsWith("testing: "))
                continue;
            // Skips the 9 characters of "testing: ". The name then runs to the first space, so
            // "b.bin   bad CRC" gives "b.bin", and a line that does not end in " OK" counts as
            // bad.
            const QString rest = trimmed.mid(9).trimmed();
            const QString entry = rest.section(' ', 0, 0);
            if (!rest.endsWith(" OK"))
                bad.insert(entry);
        }
        return bad;
    }
    // Turns reported ranges back into entry names; both ends must match exactly. The size check
    // fails for a range that fits no entry and also for two ranges that name the same one, since
    // the set holds it once.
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

    // Each test gets a new fixture object and so a new folder, which is deleted with it. Archive
    // names can therefore repeat between tests.
    QTemporaryDir Dir;
};

TEST_F(ZipFileTest, SoundArchivePassesAndOthersFail)
{
    Make("good.zip", "many");
    // Starts with a made-up range, so the empty check below proves that the call clears old
    // results.
    std::vector<TZIPErrorEntry> damaged{{1, 2}};
    EXPECT_TRUE(TestZipFile(Dir.filePath("good.zip"), &damaged));
    EXPECT_TRUE(damaged.empty());

    QFile text(Dir.filePath("not.zip"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(100, 'x'));
    text.close();
    for (const QString& path : {Dir.filePath("not.zip"), Dir.filePath("missing.zip")})
        EXPECT_FALSE(TestZipFile(path, &damaged));
    // Even a sound archive gives false when there is no list to fill.
    EXPECT_FALSE(TestZipFile(Dir.filePath("good.zip"), nullptr));
}

TEST_F(ZipFileTest, DamagedEntriesMatchUnzipsVerdict)
{
    // The damaged entries use different storage methods, so both ways of finding damage are
    // covered, and the undamaged neighbours must stay out of the result.
    const auto entries = Make("bad.zip", "many");
    Damage("bad.zip", entries["b.bin"]); // stored: a bad CRC
    Damage("bad.zip", entries["c.txt"]); // deflated: damaged compressed data or a bad CRC
    std::vector<TZIPErrorEntry> damaged;
    EXPECT_FALSE(TestZipFile(Dir.filePath("bad.zip"), &damaged));
    const QSet<QString> expected{"b.bin", "c.txt"};
    // unzip is asked as well, to show that the damage is real and limited to these two entries
    // before the engine's ranges are judged by it.
    EXPECT_EQ(UnzipVerdict("bad.zip"), expected);
    EXPECT_EQ(Names(damaged, entries), expected);
    // Ranges come in file order: b.bin was written before c.txt.
    EXPECT_LT(damaged[0].Start, damaged[1].Start);
}

TEST_F(ZipFileTest, NothingToRepairWhenTheOnlyEntryHasDamagedData)
{
    // The call returns false yet lists no range, so a caller cannot take an empty list as proof of
    // a sound archive. unzip's verdict below confirms that the entry really is broken.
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
    // The archive has five entries, but "folder/" is a folder and does not count as a file. Bytes
    // is the unpacked size, 675000 in all, not the compressed one.
    EXPECT_EQ(result.Files, 4);
    EXPECT_EQ(result.Bytes, 300000 + 70000 + 300000 + 5000);
    EXPECT_EQ(QFileInfo(out + "/folder/a.txt").size(), 300000);
    EXPECT_EQ(QFileInfo(out + "/d.txt").size(), 5000);
    EXPECT_EQ(UnzipFile(Dir.filePath("missing.zip"), out).Code, 9);
}

TEST_F(ZipFileTest, UnzipRefusesEscapesLinksAndSetIdBits)
{
    Make("evil.zip", "evil");
    // The target sits two levels down so that a name climbing out of it would still land inside
    // the temporary folder, where the checks below can see it. From a/b/out, "../evil.txt" would
    // become a/b/evil.txt.
    const QString out = Dir.filePath("a/b/out");
    const TUnzipResult result = UnzipFile(Dir.filePath("evil.zip"), out);
    EXPECT_EQ(result.Code, 2);
    // Of six entries only good.txt and dir/suid.sh are written. The other four are refused, which
    // gives code 2 but does not stop the rest from unpacking.
    EXPECT_EQ(result.Files, 2);
    EXPECT_TRUE(QFile::exists(out + "/good.txt"));
    // exists() follows a link and is false when its target is absent, so isSymLink() is needed to
    // catch a link that was created but points nowhere.
    for (const QString& path :
         {Dir.filePath("a/b/evil.txt"), Dir.filePath("a/back.txt"), Dir.filePath("a/b/back.txt"),
          out + "/abs.txt", QString("/abs.txt"), out + "/link"})
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    // Qt's file permissions do not include the set-id and sticky bits, so the mode is read with
    // stat. The entry was stored as 06755, with both set-user-ID and set-group-ID on.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(out + "/dir/suid.sh").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u);
}

TEST_F(ZipFileTest, AsyncFormsAnswerOnTheLoop)
{
    Make("good.zip", "many");
    QObject context;
    // A plain int is enough because the answers are expected on this thread, from the event loop
    // run below.
    int answers = 0;
    TestZipArchiveAsync(Dir.filePath("good.zip"), {}, &context, [&](TZipTestResult result) {
        EXPECT_TRUE(result.Ok);
        EXPECT_TRUE(result.Damaged.empty());
        ++answers;
    });
    UnzipFileAsync(Dir.filePath("good.zip"), Dir.filePath("async"), {}, &context, [&](TUnzipResult result) {
        EXPECT_EQ(result.Code, 0);
        ++answers;
    });
    QElapsedTimer clock;
    clock.start();
    // No application loop runs in a test, so events are pumped by hand until both answers are in.
    // The 60 second limit turns a lost answer into a failed check instead of a hang.
    while (answers < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(answers, 2);
}

TEST(MergeDamagedRangesTest, MergesClosestToTenThenJoinsNearNeighbours)
{
    // The total is the sum of end - start after merging, so a closed gap counts too: 0-10 and
    // 109-120 become 0-120, which is 120 and not 21. In the twelve-range case the two smallest
    // gaps, 299 after 2001 and 499 after 6001, are closed to get down to ten. Their merged lengths
    // are 301 and 501, and the eight others add 1 each.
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
    // MergeDamagedRanges changes the list it is given, so the cases are not const and c.in holds
    // the merged result once the first check has run.
    for (Case& c : cases) {
        EXPECT_EQ(MergeDamagedRanges(c.in), c.total) << c.what;
        EXPECT_EQ(c.in, c.out) << c.what;
    }
}

// Archives that the entry reader here does not test itself: encrypted (the traditional way and AES),
// ZIP64 and bzip2-compressed, made by the zip and 7z programs.
class OtherZipKindsTest : public ZipFileTest {
protected:
    void SetUp() override
    {
        // The base set-up checks the temporary folder, which has to exist before files are written
        // into it.
        ZipFileTest::SetUp();
        QByteArray text;
        // Gives 108890 bytes of short numbered lines.
        for (int i = 0; i < 20000; ++i)
            text += QByteArray::number(i) + '\n';
        QByteArray noise(150000, Qt::Uninitialized);
        // A fixed formula gives the same bytes in every run. The first values are 0, 239 and 222.
        // The second term adds 25 more after every 32 bytes, so the pattern repeats after 8192
        // bytes rather than 256.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 5) * 104729) & 0xFF);
        WriteInDir("s.txt", text);
        WriteInDir("r.bin", noise);
    }
    void WriteInDir(const QString& name, const QByteArray& data)
    {
        QFile file(Dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    void Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        // Running inside the folder lets the archives store the plain names "s.txt" and "r.bin",
        // which the tests compare with.
        process.setWorkingDirectory(Dir.path());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0)
            << program.toStdString() << process.readAllStandardError().toStdString();
    }
    // name, the password it needs (empty: none)
    QList<QPair<QString, QString>> MakeAll()
    {
        Run("zip", {"-q", "-P", "secret", "trad.zip", "s.txt", "r.bin"});
        Run("7z", {"a", "-tzip", "-mem=AES256", "-psecret", "aes.zip", "s.txt", "r.bin"});
        // -fz forces ZIP64 fields, which files this small would not get otherwise.
        Run("zip", {"-q", "-fz", "z64.zip", "s.txt", "r.bin"});
        Run("zip", {"-q", "-Z", "bzip2", "bz.zip", "s.txt", "r.bin"});
        return {{"trad.zip", "secret"}, {"aes.zip", "secret"}, {"z64.zip", ""}, {"bz.zip", ""}};
    }
    void Flip(const QString& name, qint64 at)
    {
        QFile file(Dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        const QByteArray b = file.read(4);
        file.seek(at);
        // Writes the inverse of the first byte over all the bytes read. The first one is therefore
        // sure to change, while the others may happen to match. The position must lie before the
        // end of the file, because b[0] is read.
        file.write(QByteArray(b.size(), char(~b[0])));
    }
};

TEST_F(OtherZipKindsTest, IntactArchivesPassWithTheirPasswordAndAreNeverCalledDamaged)
{
    for (const auto& [name, password] : MakeAll()) {
        const QString path = Dir.filePath(name);
        SCOPED_TRACE(name.toStdString());
        const TZipTestResult good = TestZipArchive(path, password);
        EXPECT_TRUE(good.Ok);
        EXPECT_TRUE(good.Damaged.empty());
        EXPECT_EQ(good.Password, password.isEmpty() ? TZipPassword::NotNeeded : TZipPassword::Accepted);
        EXPECT_EQ(CheckZipPassword(path, password),
                  password.isEmpty() ? TZipPassword::NotNeeded : TZipPassword::Accepted);
        if (password.isEmpty())
            continue;
        // An empty password must be told apart from a wrong one, and neither may be reported as
        // damage, or a repair would fetch sound data again.
        for (const auto& [tried, state] : {std::pair{QString(), TZipPassword::Missing},
                                           std::pair{QString("wrong"), TZipPassword::Incorrect}}) {
            const TZipTestResult locked = TestZipArchive(path, tried);
            EXPECT_FALSE(locked.Ok);
            EXPECT_TRUE(locked.Damaged.empty()) << "a locked entry is not a damaged one";
            EXPECT_EQ(locked.Password, state);
            // The check also names an entry that is locked. Either file will do, as both are
            // encrypted.
            QString entry;
            EXPECT_EQ(CheckZipPassword(path, tried, &entry), state);
            EXPECT_TRUE(entry == "s.txt" || entry == "r.bin") << entry.toStdString();
        }
    }
}

TEST_F(OtherZipKindsTest, DamageInsideTheseEntriesIsFound)
{
    for (const auto& [name, password] : MakeAll()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Dir.filePath(name);
        // One flip of four bytes in the middle of the archive falls within a single entry, hence
        // the one range expected below.
        Flip(name, QFileInfo(path).size() / 2);
        const TZipTestResult result = TestZipArchive(path, password);
        EXPECT_FALSE(result.Ok);
        // The 32-bit fields of a ZIP64 entry do not place it; every other damaged entry is placed.
        if (name != "z64.zip") {
            EXPECT_EQ(result.Damaged.size(), 1u);
        }
    }
}

TEST_F(OtherZipKindsTest, UnpackingTakesThePasswordAndKeepsWhatTheUserKeeps)
{
    MakeAll();
    const QString out = Dir.filePath("out");
    const TUnzipResult locked = UnzipFile(Dir.filePath("aes.zip"), out);
    EXPECT_EQ(locked.Code, 82);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "no empty file is left for a locked entry";
    const TUnzipResult wrong = UnzipFile(Dir.filePath("trad.zip"), out, {"wrong", {}});
    // Only failure is required here, while the AES archive opened without a password must give
    // exactly 82.
    EXPECT_NE(wrong.Code, 0);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << "nor for a wrong password";

    // The refused attempts may not have created the folder, and mkpath also succeeds when it is
    // already there.
    ASSERT_TRUE(QDir().mkpath(out));
    QFile mine(out + "/s.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    // Only names already in the target are listed, and r.bin has not been unpacked yet.
    EXPECT_EQ(ExistingUnzipTargets(Dir.filePath("aes.zip"), out), QStringList{"s.txt"});
    // The second option lists the files to keep. s.txt is skipped without being an error, so the
    // code is 0 and only r.bin is counted.
    const TUnzipResult kept = UnzipFile(Dir.filePath("aes.zip"), out, {"secret", {"s.txt"}});
    EXPECT_EQ(kept.Code, 0);
    EXPECT_EQ(kept.Files, 1);
    QFile again(out + "/s.txt");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "mine");
    QFile noise(out + "/r.bin"), source(Dir.filePath("r.bin"));
    ASSERT_TRUE(noise.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    EXPECT_EQ(noise.readAll(), source.readAll());
    EXPECT_EQ(UnzipFile(Dir.filePath("aes.zip"), out, {"secret", {}}).Files, 2) << "overwrites without Keep";
}

} // namespace

namespace {

TEST(RepairSectionTableTest, OnlyTheDamagedRangesAreLeftToFetch)
{
    // A row holds the section's start, the point where its missing part begins, and its end. {200,
    // 500, 600, 0} thus has 200-500 in place and 500-600 to fetch. The tail row {600, 1000, 1000,
    // 0} has nothing to fetch, and a range starting at 0 gives a row with nothing in place.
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
        // Slots beyond the copied rows stay zero, so the comparison also requires the unused part
        // of the table to be empty.
        TSectionEntries expected{};
        std::copy(c.table.begin(), c.table.end(), expected.begin());
        EXPECT_EQ(RepairSectionTable(c.ranges, c.size), expected) << c.what;
    }
}

} // namespace
