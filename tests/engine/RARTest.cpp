/*
 * Tests, lists and unpacks small stored RAR 4 archives that the tests write into a temporary
 * folder. A run object wires the reader's handlers to lists of finished entries, error codes and
 * byte counts, and the tests compare these with what was put in the archive. Damage, encryption or
 * a refused name costs one entry and makes the call return false, while the entries after it are
 * still processed. Handlers must be set before Test or Extract is called, since they report during
 * the call.
 */
#include "engine/archives/RAR.h"

#include "support/Rar4Writer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<TRar4Entry> Entries()
{
    // The 23-letter cycle does not line up with power-of-two block sizes, so a lost or shifted
    // block shows up in the comparison.
    QByteArray big;
    for (int i = 0; i < 200000; ++i)
        big.append(char('a' + i % 23));
    return {{"docs", {}, true}, {"docs/a.txt", "first entry\n"}, {"b.bin", big}};
}

// Records what the handlers see.
struct TRun {
    // The handlers set below capture this object's address, so a run must stay where it was built
    // and not be copied.
    TRAR Rar;
    QStringList Done;
    QList<int> Errors;
    qint64 Blocks = 0;

    explicit TRun(const QString& archive, const QString& target = {})
    {
        Rar.ArchiveName = archive;
        Rar.TargetDir = target;
        Rar.OnError = [this](TRAR*, int code) { Errors << code; };
        // One handler serves both testing and unpacking, so the same expected list, such as
        // "b.bin=ok", fits either kind of run.
        auto note = [this](TRAR*, const TRARHeaderData& h, bool ok) {
            Done << h.FileName + (ok ? "=ok" : "=bad");
        };
        Rar.OnExtract = note;
        Rar.OnTested = note;
        Rar.OnProcessData = [this](TRAR*, const char*, qint64 size, qint64 soFar) {
            Blocks += size;
            // The running count is per entry. The usual archive holds 200012 bytes in all, so a
            // count over the whole archive would exceed this bound.
            EXPECT_LE(soFar, 200000);
            return 0;
        };
    }
};

class RARTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // A negative flipAt leaves the archive intact. The file is always t.rar, so a second call in
    // one test replaces the first archive.
    QString Archive(const std::vector<TRar4Entry>& entries, qsizetype flipAt = -1)
    {
        QByteArray data = MakeStoredRar4(entries);
        // XOR with a non-zero value changes the byte whatever it was, so the damage is certain.
        if (flipAt >= 0)
            data[flipAt] = char(data[flipAt] ^ 0x55);
        const QString path = Dir.filePath("t.rar");
        EXPECT_TRUE(TestEnv::WriteFile(path, data));
        return path;
    }
};

TEST_F(RARTest, StoredArchiveIsListedTestedAndUnpacked)
{
    const auto entries = Entries();
    TRun test(Archive(entries));
    EXPECT_TRUE(test.Rar.Test());
    EXPECT_EQ(test.Done, QStringList({"docs=ok", "docs/a.txt=ok", "b.bin=ok"}));
    // The text entry gives 12 bytes and the directory entry none.
    EXPECT_EQ(test.Blocks, 200000 + 12);
    EXPECT_TRUE(test.Errors.isEmpty());

    // A fresh run keeps the lists of the two passes apart. The target folder does not exist yet;
    // unpacking has to create it and docs below it.
    TRun unpack(test.Rar.ArchiveName, Dir.filePath("out"));
    EXPECT_TRUE(unpack.Rar.Extract());
    EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/docs/a.txt")), entries[1].Data);
    EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/b.bin")), entries[2].Data);
}

TEST_F(RARTest, DamagedEntryReportsCrcErrorAndTheNextEntryStillRuns)
{
    const auto entries = Entries();
    // This hits the fourth data byte of docs/a.txt. The headers stay intact, so the entry is still
    // found and only its checksum disagrees.
    const QString path = Archive(entries, StoredRar4DataOffset(entries, 1) + 3);
    TRun test(path);
    EXPECT_FALSE(test.Rar.Test());
    EXPECT_EQ(test.Errors, QList<int>({rarBadData}));
    EXPECT_EQ(test.Done, QStringList({"docs=ok", "docs/a.txt=bad", "b.bin=ok"}));

    TRun unpack(path, Dir.filePath("out"));
    EXPECT_FALSE(unpack.Rar.Extract());
    EXPECT_EQ(unpack.Errors, QList<int>({rarBadData}));
    EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/b.bin")), entries[2].Data);
}

TEST_F(RARTest, ArchivesThatCannotBeOpened)
{
    TestEnv::WriteFile(Dir.filePath("text.rar"), "no archive here, only some text");
    // An empty name counts as a bad archive, not as a failed open; only the missing file gives
    // rarOpen. One error per run is expected.
    const std::vector<std::pair<QString, int>> cases = {{QString(), rarBadArchive},
                                                        {Dir.filePath("missing.rar"), rarOpen},
                                                        {Dir.filePath("text.rar"), rarBadArchive}};
    for (const auto& [path, code] : cases) {
        TRun run(path);
        EXPECT_FALSE(run.Rar.Test()) << path.toStdString();
        EXPECT_EQ(run.Errors, QList<int>({code})) << path.toStdString();
    }
}

TEST_F(RARTest, ListedNamesOnlyAndStopBeforeTheNextEntry)
{
    const QString path = Archive(Entries());
    TRun one(path, Dir.filePath("one"));
    one.Rar.SetFilesToExtract({"b.bin"});
    EXPECT_TRUE(one.Rar.Extract());
    EXPECT_EQ(one.Done, QStringList({"b.bin=ok"}));
    // Skipped entries leave no trace, not even an empty folder.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("one/docs")));

    TRun stopped(path, Dir.filePath("stopped"));
    // Stop is set while docs is being handled, so that entry still finishes and the run ends
    // before docs/a.txt. A stop is no failure: Extract returns true and resets the flag, leaving
    // the object ready for another run.
    stopped.Rar.OnExtracting = [](TRAR* rar, const TRARHeaderData&) { rar->Stop = true; };
    EXPECT_TRUE(stopped.Rar.Extract());
    EXPECT_EQ(stopped.Done, QStringList({"docs=ok"}));
    EXPECT_FALSE(stopped.Rar.Stop);
}

TEST_F(RARTest, EncryptedEntryIsReportedAndNotAskedForAPassword)
{
    const QString path = Archive({{"secret.txt", "scrambled bytes", false, true}, {"plain.txt", "readable"}});
    TRun run(path, Dir.filePath("out"));
    bool asked = false;
    // The handler is installed only to prove that it is not called; the entry fails with
    // rarEncrypted straight away.
    run.Rar.OnReqPassword = [&asked](TRAR*, const TRARHeaderData&, QString&) { asked = true; };
    EXPECT_FALSE(run.Rar.Extract());
    EXPECT_FALSE(asked);
    EXPECT_EQ(run.Errors, QList<int>({rarEncrypted}));
    EXPECT_TRUE(RARErrorText(rarEncrypted).contains("not supported"));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("out/secret.txt")));
    EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/plain.txt")), "readable");
}

TEST_F(RARTest, EntryNamesLeavingTheFolderAreRefused)
{
    const QString path = Archive({{"../evil.txt", "out"}, {"good.txt", "fine"}});
    TRun run(path, Dir.filePath("out"));
    EXPECT_FALSE(run.Rar.Extract());
    EXPECT_EQ(run.Errors, QList<int>({rarCreate}));
    // Relative to "out", the entry's name would lead to this place, one folder up.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("evil.txt")));
    EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/good.txt")), "fine");
}

} // namespace

namespace {

TEST_F(RARTest, VolumesAreReadInTurnWhicheverNumberingTheyUse)
{
    const QByteArray big = Entries()[2].Data;
    struct Case {
        QStringList Names;
        bool NewNumbering;
    } cases[] = {
        {{"set.part01.rar", "set.part02.rar", "set.part03.rar"}, true},
        {{"old.rar", "old.r00", "old.r01"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Names.first().toStdString());
        const auto volumes = MakeStoredRar4Volumes({"big.bin", big}, 3, c.NewNumbering);
        for (int v = 0; v < 3; ++v)
            ASSERT_TRUE(TestEnv::WriteFile(Dir.filePath(c.Names[v]), volumes[size_t(v)]));
        TRun test(Dir.filePath(c.Names.first()));
        QStringList heard;
        // The handler hears of the second and third volume but not of the first, which the caller
        // opened itself. Returning 0 lets the reading go on.
        test.Rar.OnVolumeChange = [&heard](TRAR*, const QString& volume, int) {
            heard << QFileInfo(volume).fileName();
            return 0;
        };
        EXPECT_TRUE(test.Rar.Test()) << test.Rar.LastMessage.toStdString();
        EXPECT_EQ(heard, c.Names.mid(1));
        TRun unpack(test.Rar.ArchiveName, Dir.filePath("out"));
        EXPECT_TRUE(unpack.Rar.Extract());
        EXPECT_EQ(TestEnv::ReadFile(Dir.filePath("out/big.bin")), big);
    }
    // A missing middle volume is an error, not a short file called whole.
    QFile::remove(Dir.filePath("set.part02.rar"));
    // Volume 1 is readable and holds the start of big.bin, so the failure can only come from the
    // step to the next volume.
    TRun cut(Dir.filePath("set.part01.rar"), Dir.filePath("cut"));
    EXPECT_FALSE(cut.Rar.Extract());
    EXPECT_FALSE(cut.Errors.isEmpty());
}

TEST_F(RARTest, StoredCommentReachesItsHandler)
{
    const QString path = Dir.filePath("c.rar");
    ASSERT_TRUE(TestEnv::WriteFile(path, MakeStoredRar4(Entries(), "Made for the test")));
    TRun test(path);
    QStringList comments;
    test.Rar.OnComment = [&comments](TRAR*, const QString& comment) { comments << comment; };
    EXPECT_TRUE(test.Rar.Test());
    EXPECT_EQ(comments, QStringList{"Made for the test"});
    // Two files and one directory make three; a fourth item would mean the comment had been taken
    // for an entry.
    EXPECT_EQ(test.Done.size(), 3) << "the comment block is no entry";
}

} // namespace
