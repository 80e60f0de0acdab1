/*
 * Downloads ZIP archives from local nginx and FTP servers and checks that the engine reads the
 * archive's directory first, so that single entries can be skipped or repaired. The nginx tests
 * start the server, put an archive in its root, add a paused record and start it, then compare the
 * file on disk and the server's own request log. That log is the evidence for what was really
 * transferred. Where ranges or the directory cannot be used, the same path must end in an ordinary
 * whole download.
 */
#include "DownloadListFixture.h"
#include "ZipFixture.h"
#include "core/LogList.h"
#include "engine/archives/ZIP.h"
#include "engine/archives/ZipFile.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"
#include "peers/FtpPeers.h"
#include "peers/NginxPeer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Answers every question YES and keeps the texts.
class TYesMainWindow : public TNoWindowEngineMainWindowServices {
public:
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        // The text is joined as buttons, seconds and message, so a test can check the first two
        // with a prefix such as "YES NO/60/".
        Dialogs << message.Buttons + "/" + QString::number(message.Seconds) + "/" + message.Text;
        return 6;
    }
    QStringList Dialogs;
};

class RemoteZipTest : public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        UseServerDownloadOptions();
        // Set after the shared server options, so this value is the one that holds.
        Options.UseZIP = true;
        SetProgrammOptions(&Options);
    }
    bool StartNginx(const QByteArray& extra)
    {
        const QString dir = Dir.path() + "/nginx";
        // A log line has four fields split by bars, for example "GET /a.zip
        // HTTP/1.1|bytes=-22|206|22": request, range asked for, status and body bytes sent. The
        // tests match and sum these fields, so their order matters. nginx writes the line when a
        // request ends, so a running transfer is not in it yet.
        return Nginx.Start(dir, extra, nullptr,
                           "log_format probe '$request|$http_range|$status|$body_bytes_sent'; access_log " +
                               dir.toUtf8() + "/probe.log probe;");
    }
    QList<QByteArray> Requests() const
    {
        // The log ends with a line break, so the last item is empty; counting requests needs it
        // removed first.
        return TestEnv::ReadFile(Dir.path() + "/nginx/probe.log").split('\n');
    }
    TDownloadFileData* Add(const QString& name, const QString& url = {})
    {
        TAddDownloadParameters p;
        p.URL = url.isEmpty() ? Nginx.Url(name) : url;
        p.SaveDir = Dir.path() + "/down/";
        QDir().mkpath(p.SaveDir);
        // One section keeps the request log short enough to reason about.
        p.MaxSections = 1;
        p.ZipContents = true;
        TDownloadFileData* record = AddPaused(p);
        record->Log->Filter = 0;
        // Attached before the engine starts, so the log has its first lines too. Texts of all
        // records added in a test go into one list.
        record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        return record;
    }
    bool WaitStopped(TDownloadFileData* record)
    {
        // The state alone is not enough: it may already be final while the engine still has
        // completion work pending, and the file would be read too early. A paused record counts as
        // stopped, so call this after starting the engine.
        return TestEnv::WaitUntil(
            [&] {
                return (record->State == dsComplete || record->State == dsError ||
                        record->State == dsPaused) &&
                       (!record->Engine || !record->Engine->IsCompletionPending());
            },
            60000);
    }
    QString LogText() const { return Log.join('\n'); }

    Peers::TNginx Nginx;
    QStringList Log;
};

TEST_F(RemoteZipTest, ChosenEntriesAreFetchedAloneAndTheArchiveIsCompacted)
{
    // The slow rate keeps the transfer going long enough for the selection to be made in the
    // middle of it.
    ASSERT_TRUE(StartNginx("limit_rate 400k;"));
    const TZipFixture layout = MakeThreeEntryZip(Nginx.Root + "/a.zip", 40);
    TDownloadFileData* record = Add("a.zip");
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->Zip && record->Zip->HasDirectory(); }, 20000))
        << LogText().toStdString();
    ASSERT_EQ(record->Zip->Entries.size(), 3u);
    // A ZIP end record without a comment is 22 bytes long, so the first request asks for just the
    // file's tail.
    EXPECT_TRUE(Requests().value(0).contains("|bytes=-22|206|22")) << Requests().value(0).toStdString();
    EXPECT_EQ(record->Zip->Entries[1].Name, "two.bin");
    // Clearing the flag has no effect on the running download by itself here; SaveZipSelection
    // follows to apply the choice.
    record->Zip->Entries[1].Selected = false;
    ASSERT_TRUE(record->SaveZipSelection());
    ASSERT_TRUE(WaitStopped(record)) << LogText().toStdString();
    ASSERT_EQ(record->State, dsComplete) << LogText().toStdString();
    EXPECT_TRUE(UnzipAccepts(record->TargetPath, {"one.txt", "three.txt"}));
    // The recorded size must follow the compacted file, not the larger archive on the server.
    EXPECT_EQ(record->Size, QFileInfo(record->TargetPath).size());
    EXPECT_FALSE(QFileInfo::exists(record->TargetPath + ".DAT"));
    // The skipped entry's bytes were not fetched (a request made before the choice may have begun it).
    qint64 sent = 0;
    for (const QByteArray& line : Requests())
        sent += line.split('|').value(3).toLongLong();
    // Half of the skipped entry's span is allowed as waste. With an archive of 900 bytes and a
    // skipped span of 300, fewer than 750 bytes may have been sent.
    EXPECT_LT(sent, layout.Size - (layout.Offsets[2] - layout.Offsets[1]) / 2)
        << Requests().join('\n').toStdString();
}

TEST_F(RemoteZipTest, ServerWithoutRangesGivesAPlainDownload)
{
    // This makes nginx ignore range requests, so the request for the last 22 bytes is answered
    // with 200 and the whole file.
    ASSERT_TRUE(StartNginx("max_ranges 0;"));
    MakeThreeEntryZip(Nginx.Root + "/a.zip", 5);
    TDownloadFileData* record = Add("a.zip");
    record->StartEngine();
    ASSERT_TRUE(WaitStopped(record));
    ASSERT_EQ(record->State, dsComplete) << LogText().toStdString();
    EXPECT_EQ(TestEnv::FileHash(record->TargetPath), TestEnv::FileHash(Nginx.Root + "/a.zip"));
    EXPECT_TRUE(Requests().value(0).contains("|bytes=-22|200|")) << Requests().value(0).toStdString();
    EXPECT_FALSE(record->Zip && record->Zip->Active);
}

TEST_F(RemoteZipTest, UnsoundEndRecordOrDirectoryGivesAPlainDownload)
{
    ASSERT_TRUE(StartNginx({}));
    // An end record pointing behind the file, and a directory whose first name runs past its end.
    QByteArray behind(300000, 'x');
    // The pieces add up to 4 + 8 + 8 + 2 = 22 bytes at the very end, so the tail request finds a
    // complete end record and the fallback is due to its contents.
    behind += QByteArray("PK\x05\x06", 4) + QByteArray(8, '\0');
    behind += QByteArray::fromHex("10000000ffffff00") + QByteArray(2, '\0');
    TestEnv::WriteFile(Nginx.Root + "/behind.zip", behind);
    const TZipFixture layout = MakeThreeEntryZip(Nginx.Root + "/long.zip", 5);
    QByteArray longName = TestEnv::ReadFile(Nginx.Root + "/long.zip");
    // In a ZIP directory header the name length is the two bytes at offset 28; both set to 0xFF
    // make it 65535.
    longName[layout.DirectoryOffset + 28] = char(0xFF);
    longName[layout.DirectoryOffset + 29] = char(0xFF);
    TestEnv::WriteFile(Nginx.Root + "/long.zip", longName);
    for (const QString name : {"behind.zip", "long.zip"}) {
        TDownloadFileData* record = Add(name);
        record->StartEngine();
        ASSERT_TRUE(WaitStopped(record));
        ASSERT_EQ(record->State, dsComplete) << LogText().toStdString();
        // The file must arrive exactly as the server has it, faults included.
        EXPECT_EQ(TestEnv::FileHash(record->TargetPath), TestEnv::FileHash(Nginx.Root + "/" + name))
            << name.toStdString();
        EXPECT_FALSE(record->Zip && record->Zip->HasDirectory()) << name.toStdString();
    }
}

TEST_F(RemoteZipTest, RepairFetchesOnlyTheMergedDamagedRanges)
{
    ASSERT_TRUE(StartNginx({}));
    const QString source = Nginx.Root + "/a.zip";
    const TZipFixture layout = MakeThreeEntryZip(source, 20);
    TDownloadFileData* record = Add("a.zip");
    record->TargetPath = Dir.filePath("down/a.zip");
    QByteArray damaged = TestEnv::ReadFile(source);
    // Inverting a byte always changes it. One byte in the second entry and one in the third make
    // two damaged neighbours.
    for (const qint64 at : {layout.Offsets[1] + 5000, layout.Offsets[2] + 3000})
        damaged[at] = char(~damaged[at]);
    TestEnv::WriteFile(record->TargetPath, damaged);
    // These fields stand in for an earlier finished download, as no engine has run for this
    // record.
    record->Size = damaged.size();
    record->ResumeMode = 2;
    record->State = dsComplete;

    std::vector<TZIPErrorEntry> ranges;
    ASSERT_FALSE(TestZipFile(record->TargetPath, &ranges));
    ASSERT_EQ(ranges.size(), 2u);
    TYesMainWindow window;
    // The scope has to be in place before RepairZip asks its question, and it is declared after
    // the window so that it ends first.
    TServiceScope scope{{.EngineMainWindow = &window}};
    // The list is passed by reference and merged in place: two ranges go in and one comes out,
    // starting at the second entry.
    record->RepairZip(ranges);
    ASSERT_EQ(ranges.size(), 1u) << "adjacent entries are merged";
    EXPECT_EQ(ranges[0].Start, layout.Offsets[1]);
    ASSERT_EQ(window.Dialogs.size(), 1);
    EXPECT_TRUE(window.Dialogs[0].startsWith("YES NO/60/")) << window.Dialogs[0].toStdString();
    ASSERT_TRUE(WaitStopped(record)) << LogText().toStdString();
    ASSERT_EQ(record->State, dsComplete) << LogText().toStdString();
    EXPECT_EQ(TestEnv::FileHash(record->TargetPath), TestEnv::FileHash(source));
    QList<QByteArray> requests = Requests();
    requests.removeAll({});
    // A single request proves that the directory was not fetched again and that the two ranges
    // were not fetched separately.
    ASSERT_EQ(requests.size(), 1) << requests.join('\n').toStdString();
    EXPECT_TRUE(requests[0].contains("|bytes=" + QByteArray::number(layout.Offsets[1]) + "-|206|"))
        << requests[0].toStdString();
}

TEST_F(RemoteZipTest, FtpDownloadWithItsDirectoryKnownButNothingChosenArrivesWhole)
{
    Peers::TFtpPeer ftp;
    const QString made = Dir.filePath("made.zip");
    MakeThreeEntryZip(made, 5);
    ASSERT_TRUE(ftp.AddFile("pack.zip", TestEnv::ReadFile(made)));
    ASSERT_TRUE(ftp.Start(Peers::TFtpPeer::Vsftpd));
    // No nginx runs in this test, so the address is passed explicitly.
    TDownloadFileData* record = Add("pack.zip", ftp.BaseURL() + "/pack.zip");
    record->StartEngine();
    ASSERT_TRUE(WaitStopped(record)) << LogText().toStdString();
    ASSERT_EQ(record->State, dsComplete) << LogText().toStdString();
    EXPECT_EQ(TestEnv::FileHash(record->TargetPath), TestEnv::FileHash(made));
    // Equal hashes alone would also fit a plain download; the log line shows that the directory
    // was really read.
    EXPECT_TRUE(LogText().contains("ZIP central directory at"))
        << "the directory was learnt first, no entry chosen";
}

} // namespace
