#include "DownloadListFixture.h"
#include "support/PartFileWriter.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class DownloadFilePreviewTest : public TDownloadListFixture {
protected:
    TDownloadFileData* Record(const QString& name, const QString& contentType = {})
    {
        TAddDownloadParameters p;
        p.URL = "http://127.0.0.1:9/" + name;
        p.SaveDir = Dir.path();
        TDownloadFileData* record = AddPaused(p);
        record->TargetPath = Dir.filePath(name);
        record->ContentType = contentType;
        return record;
    }

    void WritePartFile(const QString& target, const QByteArray& data, const TSectionEntries& table)
    {
        ASSERT_TRUE(TestEnv::WritePartFile(target, data, table));
    }

    // An MP3 of a few seconds of a generated tone, made by lame.
    QByteArray Mp3()
    {
        QByteArray pcm;
        for (int i = 0; i < 44100 * 4; ++i) {
            const qint16 v = qint16(8000 * ((i / 50) % 2 ? 1 : -1));
            pcm.append(char(v & 0xFF)).append(char(v >> 8));
        }
        TestEnv::WriteFile(Dir.filePath("tone.raw"), pcm);
        QProcess lame;
        lame.start("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                            "-m", "m", Dir.filePath("tone.raw"), Dir.filePath("tone.mp3")});
        EXPECT_TRUE(lame.waitForFinished(60000) && lame.exitCode() == 0);
        return TestEnv::ReadFile(Dir.filePath("tone.mp3"));
    }

    static bool Plays(const QString& path)
    {
        QProcess player;
        player.start("mpg123", {"-q", "-t", path});
        return player.waitForFinished(60000) && player.exitStatus() == QProcess::NormalExit &&
               player.exitCode() == 0;
    }
};

TEST_F(DownloadFilePreviewTest, KindByContentTypeThenExtension)
{
    struct TCase {
        const char* Name;
        const char* ContentType;
        bool AllowAvi;
        int Kind;
    } cases[] = {
        {"a.bin", "audio/mpeg", false, 1},
        {"a.bin", "video/quicktime", false, 2},
        {"a.bin", "Audio/MPEG", false, 0},
        {"v.wmv", "video/x-ms-wmv", false, 2},
        {"s.OGG", "", false, 1},
        {"m.avi", "", false, 0},
        {"m.avi", "", true, 2},
        {"t.txt", "text/plain", true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.ContentType);
        TDownloadFileData* record = Record(c.Name, c.ContentType);
        int kind = -1;
        EXPECT_EQ(record->GetPreviewKind(c.AllowAvi, kind), 0) << "no part file yet";
        EXPECT_EQ(kind, c.Kind);
        TestEnv::WriteFile(record->TargetPath + ".KVF", "x");
        EXPECT_EQ(record->GetPreviewKind(c.AllowAvi, kind), c.Kind);
        QFile::remove(record->TargetPath + ".KVF");
    }
}

TEST_F(DownloadFilePreviewTest, AudioCopyJoinsTheReceivedBeginningsAndPlays)
{
    const QByteArray mp3 = Mp3();
    ASSERT_GT(mp3.size(), 30000);
    const qint64 size = mp3.size(), third = size / 3;
    TSectionEntries table{};
    table[0] = {0, 8000, third, 0};
    table[1] = {2 * third, 2 * third + 5000, size, 0};
    table[2] = {third, third + 6000, 2 * third, 0};
    table[3] = {2 * third + 9000, 2 * third + 9000, size, 0}; // a split that never received data
    TDownloadFileData* record = Record("song.mp3");
    record->Size = size;
    WritePartFile(record->TargetPath, mp3, table);
    const QString preview = Dir.filePath("preview.mp3");
    ASSERT_TRUE(record->WritePreviewCopy(preview));
    EXPECT_EQ(TestEnv::ReadFile(preview), mp3.left(8000) + mp3.mid(third, 6000) + mp3.mid(2 * third, 5000));
    EXPECT_TRUE(Plays(preview));
}

TEST_F(DownloadFilePreviewTest, VideoCopyHoldsOnlyTheFirstSectionAndNeedsMoreThan1024Bytes)
{
    QByteArray data;
    for (int i = 0; i < 50000; ++i)
        data.append(char(i % 251));
    TDownloadFileData* record = Record("clip.mpg");
    record->Size = data.size();
    TSectionEntries table{};
    table[0] = {0, 1024, 25000, 0};
    table[1] = {25000, 30000, 50000, 0};
    WritePartFile(record->TargetPath, data, table);
    const QString preview = Dir.filePath("preview.mpg");
    EXPECT_FALSE(record->WritePreviewCopy(preview));
    EXPECT_FALSE(QFileInfo::exists(preview));

    table[0].Current = 20000;
    WritePartFile(record->TargetPath, data, table);
    ASSERT_TRUE(record->WritePreviewCopy(preview));
    EXPECT_EQ(TestEnv::ReadFile(preview), data.left(20000));
    EXPECT_TRUE(QFileInfo::exists(record->TargetPath + ".KVF")) << "the part file is only read";
}

} // namespace
