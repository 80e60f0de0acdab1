/*
 * Exercises the download list's file: the bytes Save writes, what Load makes of them, and how both
 * cope with damaged files, a second process, a kill in mid-write, failing writes and a held lock.
 * Most tests fill the list through Add or AddMany, save it, and call Reload, which empties that
 * same list and reads the file back. One test starts this program again as a child that holds the
 * list, and another forks a child that saves until it is killed. Files lie in a temporary folder
 * made for each test, except where the data folder itself is tested.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRecursiveMutex>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DownloadListFakes.h"
#include "core/MainWindowServices.h"
#include "core/Mirrors.h"
#include "engine/list/DownloadListFile.h"
#include "engine/sections/PartFile.h"
#include "platform/FileWriteQueue.h"
#include "support/TestEnv.h"

namespace {

class DownloadListFileTest : public ::testing::Test, public TDownloadListFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Path = Folder.filePath("lists/default.xml");
        QDir().mkpath(Folder.filePath("lists"));
        // Assigned directly instead of through SetFileName, which also takes the file for its
        // list. That leaves the file free for the child in SecondProcessOnOneListIsRefused.
        List->FileName = Path;
        List->BackupFileName = BackupNameFor(Path);
        MainWindow.StartingUp = true; // no start-up queue pass while loading
    }
    TDownloadFileList& Reload()
    {
        // Destroys the records, so references obtained from Add must not be used after Reload. The
        // result is the same list object, not a second one.
        List->Clear();
        List->Load(Path);
        return *List;
    }
    QString Written() const { return QString::fromUtf8(TestEnv::ReadFile(Path)); }
    void AddMany(int count)
    {
        for (int n = 0; n < count; ++n) {
            // Hosts repeat after 50 while file names and sizes do not: n = 53 gives host3,
            // file53.zip and size 1000053. Each call starts again at 0.
            TDownloadFileData& r =
                Add(QString("http://host%1.test/some/folder/file%2.zip").arg(n % 50).arg(n));
            r.SaveDir = "/home/user/Downloads/";
            r.TargetPath = r.SaveDir + r.GetDisplayName();
            r.Size = 1000000 + n;
            r.FTPSSLType = 1;
        }
    }

    QTemporaryDir Folder;
    QString Path;
};

TEST_F(DownloadListFileTest, WritesTheGoldenBytes)
{
    TDownloadFileData& first = Add("http://a.test/file one.zip", dsComplete);
    first.TargetPath = "/d/file one.zip";
    first.Comment = "Tom & Jerry <1>";
    first.Size = first.DownloadedSize = 1000;
    first.SaveDir = "/d/";
    // Fixed dates keep the bytes the same on every run.
    first.Date = DateTimeToDays(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    first.NodeID = 21;
    first.NotRead = true;
    first.FTPSSLType = 1;
    // The first record already has ID 1; the second now gets 5 and moves NextID on to 6, which the
    // reload has to bring back.
    List->NextID = 5;
    TDownloadFileData& second = Add("ftp://b.test/x.iso", dsPausing);
    second.ResumeMode = 0;
    second.SaveDir = "/e/";
    second.Priority = 1;
    second.Date = DateTimeToDays(QDateTime(QDate(2020, 12, 31), QTime(0, 0)));
    second.ProxyID = -1;
    second.FTPSSLType = 3;
    second.Mirrors = std::make_unique<TMirrors>();
    second.Mirrors->SetText("http://m1/x.iso\nhttp://m2/x.iso", false);
    second.AllFromFolder = true;
    second.stodt = 2;
    // Replaces the dsPausing given to Add, so the record is saved as paused.
    second.State = dsPaused;
    first.ResumeMode = 0;
    EXPECT_TRUE(List->Save());
    EXPECT_EQ(TestEnv::ReadFile(Path),
              TestEnv::ReadFile(TestEnv::FixturePath("downloadlistfile/golden.xml")));
    // The list can hold logins, so neither the group nor others may read the file.
    EXPECT_EQ(QFile(Path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.NextID, 6);
    EXPECT_EQ(loaded.At(0)->Comment, "Tom & Jerry <1>");
    EXPECT_EQ(loaded.At(0)->ServerFileName, "file one.zip");
    // The mirrors were set with plain line feeds and come back separated by CRLF.
    EXPECT_EQ(loaded.At(1)->Mirrors->GetText(), "http://m1/x.iso\r\nhttp://m2/x.iso");
    EXPECT_EQ(loaded.At(1)->ImgSrcForID, -1);
    // Saving the loaded list has to give the same bytes again, which shows that loading lost or
    // altered nothing that is written.
    EXPECT_TRUE(List->Save());
    EXPECT_EQ(TestEnv::ReadFile(Path),
              TestEnv::ReadFile(TestEnv::FixturePath("downloadlistfile/golden.xml")));
}

// The file is read block by block from its UTF-8 bytes: texts beyond ASCII, up to four bytes a
// character and at either end of a block, come back as they were saved.
TEST_F(DownloadListFileTest, TextsBeyondASCIIComeBackAsSaved)
{
    // In UTF-8 the umlauts take two bytes, the dash and the Japanese characters three, and the
    // emoji four, so each length beyond ASCII occurs.
    const QStringList comments = {QString::fromUtf8("Grüße aus Köln"), QString::fromUtf8("😀"),
                                  QString::fromUtf8("名前 — ü")};
    for (const QString& comment : comments) {
        TDownloadFileData& r = Add(QString::fromUtf8("http://a.test/naïve/") + comment, dsPaused);
        r.Comment = comment;
        r.SaveAs = comment + QString::fromUtf8("·zip");
    }
    ASSERT_TRUE(List->Save());
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), comments.size());
    for (int n = 0; n < comments.size(); ++n) {
        EXPECT_EQ(loaded.At(n)->Comment, comments[n]);
        EXPECT_EQ(loaded.At(n)->SaveAs, comments[n] + QString::fromUtf8("·zip"));
        EXPECT_EQ(loaded.At(n)->URL, QString::fromUtf8("http://a.test/naïve/") + comments[n]);
    }
}

TEST_F(DownloadListFileTest, EmptyListIsFourLines)
{
    EXPECT_TRUE(List->Save());
    // Compared byte for byte: the two spaces after the tag name, the line break inside the opening
    // tag and the CRLF ends all count.
    EXPECT_EQ(Written(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadList  Version=\"5\"\r\n"
                         "   NextID=\"1\">\r\n</DownloadList>\r\n");
}

TEST_F(DownloadListFileTest, StoredStatesAreMappedAndSpecialStatesWritten)
{
    // The passing states settle on loading, dsPausing as dsPaused and dsErroring as dsError,
    // because no engine is left to finish the stop. The others come back unchanged.
    struct {
        TDownloadState Stored, Loaded;
    } const table[] = {{dsPaused, dsPaused},           {dsPausing, dsPaused}, {dsComplete, dsComplete},
                       {dsDownloading, dsDownloading}, {dsError, dsError},    {dsErroring, dsError},
                       {dsWaiting, dsWaiting}};
    for (const auto& row : table)
        Add("http://a.test/" + QString::number(int(row.Stored))).State = row.Stored;
    TDownloadFileData& kept = Add("http://a.test/kept", dsWaiting);
    // A waiting record with a pending file name comes back as complete, with that name as its
    // target.
    kept.PendingFileName = "/d/old.zip";
    TDownloadFileData& probing = Add("http://a.test/probe", dsDownloading);
    // While the probe is on, the file gets the dsPaused kept here and not the dsDownloading of the
    // record.
    probing.SizeProbe = {true, dsPaused, false};
    ASSERT_TRUE(List->Save());
    TDownloadFileList& loaded = Reload();
    // Seven from the table plus the two special records, which therefore sit at 7 and 8.
    ASSERT_EQ(loaded.Count(), 9);
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(loaded.At(n)->State, table[n].Loaded) << int(table[n].Stored);
    EXPECT_EQ(loaded.At(7)->State, dsComplete);
    EXPECT_EQ(loaded.At(7)->TargetPath, "/d/old.zip");
    EXPECT_EQ(loaded.At(8)->State, dsPaused);
}

TEST_F(DownloadListFileTest, LoginsRoundTripScrambled)
{
    TDownloadFileData& r = Add("http://a.test/x");
    r.User = "bob";
    r.Password = "s3cret";
    r.UseLogin = 999999;
    r.SetURL({});
    ASSERT_TRUE(List->Save());
    // The round trip would also succeed with a readable password, so the file text itself is
    // searched.
    EXPECT_FALSE(Written().contains("s3cret"));
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.At(0)->User, "bob");
    EXPECT_EQ(loaded.At(0)->Password, "s3cret");
    EXPECT_TRUE(loaded.At(0)->Link().UseLogin);
}

TEST_F(DownloadListFileTest, NoTextCanInjectARecord)
{
    TDownloadFileData& r = Add("http://a.test/x");
    // Both texts close their own element and open a further record. Written as they are, they
    // would make Load find more than the two records expected below.
    r.SetServerValues("a</ContentType></DownloadFile><DownloadFile><ID>99</ID><URL>http://evil/", "x");
    r.SaveDir = "/d/</SaveDir></DownloadFile><DownloadFile><ID>98</ID><URL>http://evil/</URL>/";
    TDownloadFileData& plain = Add("http://a.test/y");
    plain.SaveDir = "/Tom & Jerry/";
    // Copied now, because Reload destroys the record that `r` refers to.
    const QString hostileFolder = r.SaveDir;
    ASSERT_TRUE(List->Save());
    EXPECT_TRUE(Written().contains("<SaveDir>/Tom & Jerry/</SaveDir>")); // raw as always
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.At(0)->SaveDir, hostileFolder);
    EXPECT_EQ(loaded.At(1)->SaveDir, "/Tom & Jerry/");
    // The two fields are treated differently: the folder comes back whole, while the content type
    // no longer has its angle brackets.
    EXPECT_FALSE(loaded.At(0)->ContentType.Text().contains('<'));
}

TEST_F(DownloadListFileTest, UnwritableRecordIsSkippedNotFatal)
{
    Add("http://a.test/1");
    // An empty address and a negative ID each make a record unwritable. Save leaves such records
    // out and still reports success.
    Add("http://a.test/2").URL.clear();
    Add("http://a.test/3").ID = -5;
    Add("http://a.test/4");
    ASSERT_TRUE(List->Save());
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 2);
    // The IDs given were 1 to 4; with the second and third records left out, the second one loaded
    // is 4.
    EXPECT_EQ(loaded.At(1)->ID, 4);
}

TEST_F(DownloadListFileTest, NextIDStaysAboveEveryLoadedID)
{
    // The stored NextID is no number and the middle record has no ID, so the loader has to drop
    // that record and work out the next ID from the rest.
    TestEnv::WriteFile(Path,
                       "<?xml?>\r\n<DownloadList  Version=\"5\"\r\n   NextID=\"oops\">\r\n"
                       " <DownloadFile>\r\n<ID>41</ID>\r\n<URL>http://a.test/x</URL>\r\n </DownloadFile>\r\n"
                       " <DownloadFile>\r\n<URL>http://a.test/no-id</URL>\r\n </DownloadFile>\r\n"
                       " <DownloadFile>\r\n<ID>7</ID>\r\n<URL>http://a.test/y</URL>\r\n </DownloadFile>\r\n"
                       "</DownloadList>\r\n");
    List->Load(Path);
    EXPECT_EQ(List->Count(), 2);
    // The highest ID counts, not the last one read: 41 + 1, although 7 comes later.
    EXPECT_EQ(List->NextID, 42);
}

TEST_F(DownloadListFileTest, RecycleBinIsDroppedButALiveTargetKeepsItsPartFile)
{
    const QString shared = Folder.filePath("shared.zip");
    const QString alone = Folder.filePath("alone.zip");
    TestEnv::WriteFile(shared + ".KVF", "live data");
    TestEnv::WriteFile(alone + ".KVF", "stale");
    TestEnv::WriteFile(alone + ".KVFr", "stale");
    TDownloadFileData& binned = Add("http://a.test/old");
    binned.NodeID = kRecycleBinNodeID;
    binned.TargetPath = shared;
    TDownloadFileData& binned2 = Add("http://a.test/alone");
    binned2.NodeID = kRecycleBinNodeID;
    binned2.TargetPath = alone;
    // A finished record with an image source is not kept either, which leaves one of the four
    // after the reload.
    TDownloadFileData& page = Add("http://a.test/img.png", dsComplete);
    page.ImgSrcForID = 3;
    Add("http://a.test/new").TargetPath = shared;
    ASSERT_TRUE(List->Save());
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.At(0)->URL, "http://a.test/new");
    // The new record shares this target and may still need the data, so dropping the binned record
    // must not delete the part file.
    EXPECT_TRUE(QFile::exists(shared + ".KVF"));
    // No remaining record uses this target, so the part file and its companion go with the binned
    // record.
    EXPECT_FALSE(QFile::exists(alone + ".KVF"));
    EXPECT_FALSE(QFile::exists(alone + ".KVFr"));
}

TEST_F(DownloadListFileTest, BackupIsWrittenOnlyFromAListOfSomeSize)
{
    Add("http://a.test/x");
    // With a single record the save succeeds but writes no backup.
    ASSERT_TRUE(List->Save("reserve"));
    EXPECT_FALSE(QFile::exists(List->BackupFileName));
    AddMany(200);
    // Guards the test's own premise: 201 records must make a text long enough for a backup,
    // otherwise the checks below would say nothing.
    ASSERT_GE(BuildDownloadListText(*List).size(), 40000);
    ASSERT_TRUE(List->Save("reserve"));
    // The list has not changed since the backup was written, so both files must be identical.
    ASSERT_TRUE(List->Save());
    EXPECT_EQ(TestEnv::ReadFile(List->BackupFileName), TestEnv::ReadFile(Path));
    EXPECT_TRUE(List->BackupFileName.endsWith("lists/default.~ml"));
}

TEST_F(DownloadListFileTest, BackupIsOfferedForADamagedListAndAfterACrash)
{
    AddMany(100);
    ASSERT_TRUE(List->Save());
    const QByteArray full = TestEnv::ReadFile(Path);
    Options.Registry = std::make_unique<T3RKRegistry>("Kelvane");
    // Answer 6 restores the 100 records and keeps the backup; answer 7 leaves the list empty and
    // deletes it. With automatic deletion on, an empty result is accepted without a question,
    // unless HadError records a crash.
    struct {
        bool AutoDelete;
        bool HadError;
        int Answer;
        int ExpectedCount;
        bool Asked;
        bool BackupKept;
    } const table[] = {
        {false, false, 6, 100, true, true},
        {false, false, 7, 0, true, false},
        {true, false, 6, 0, false, true},
        {true, true, 6, 100, true, true},
    };
    for (const auto& row : table) {
        // Both files are written anew for each row, since a row can delete the backup or change
        // the list.
        TestEnv::WriteFile(List->BackupFileName, full);
        TestEnv::WriteFile(Path, "<?xml version=\"1.0\"?>\r\n<DownloadList  Version=\"5\"\r\n"); // cut short
        Options.IAutomaticallyDeleteDownloaded = row.AutoDelete;
        Options.Registry->WriteSetting("HadError", row.HadError ? "yes" : "");
        MainWindow.Dialogs.clear();
        MainWindow.Answers = {row.Answer};
        List->Load(Path);
        EXPECT_EQ(List->Count(), row.ExpectedCount);
        EXPECT_EQ(MainWindow.Dialogs.size(), row.Asked ? 1 : 0);
        EXPECT_EQ(QFile::exists(List->BackupFileName), row.BackupKept);
    }
}

// A list file that cannot be read as a whole is copied aside, with a notice, before the next save
// replaces it; a whole list, also an empty one, is not.
TEST_F(DownloadListFileTest, DamagedListIsKeptAsideBeforeItIsReplaced)
{
    AddMany(3);
    ASSERT_TRUE(List->Save());
    const QByteArray whole = TestEnv::ReadFile(Path);
    QByteArray binary(4096, '\0');
    // The low byte of i * 7 runs through all 256 values before it repeats, so the data contains
    // zeros, line breaks and bytes that are invalid as UTF-8.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    QByteArray unreadable = whole;
    unreadable.replace("<ID>", "<ID>-"); // no record has a usable ID
    // Missing content decides, not a missing record: a file of zero bytes is damaged, while a
    // header with its closing tag and nothing between is a whole list. The long line is 8388608
    // bytes without a tag or line break.
    const struct {
        const char* name;
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"cut", whole.left(whole.size() * 2 / 3), true},
        {"empty", QByteArray(), true},
        {"binary", binary, true},
        {"one long line", QByteArray(8 << 20, 'x'), true},
        {"no record readable", unreadable, true},
        {"whole", whole, false},
        {"whole and empty",
         "<?xml version=\"1.0\"?>\r\n<DownloadList Version=\"5\" NextID=\"1\">\r\n"
         "</DownloadList>\r\n",
         false},
    };
    for (const auto& c : cases) {
        // Copies from the previous case are removed, so that those counted below belong to this
        // one.
        for (const QString& old : QDir(Folder.filePath("lists")).entryList({"default.xml.damaged-*"}))
            QFile::remove(Folder.filePath("lists/" + old));
        // Without a backup none can be offered, and the load has only the damaged file to go by.
        QFile::remove(List->BackupFileName);
        ASSERT_TRUE(TestEnv::WriteFile(Path, c.bytes));
        MainWindow.Balloons.clear();
        Reload();
        // Marks the list as changed, so that the save really replaces the file and the copy has to
        // be made first.
        List->SetModified();
        List->Save();
        const QStringList aside = QDir(Folder.filePath("lists")).entryList({"default.xml.damaged-*"});
        ASSERT_EQ(aside.size(), c.damaged ? 1 : 0) << c.name;
        EXPECT_EQ(MainWindow.Balloons.size(), c.damaged ? 1 : 0) << c.name;
        if (c.damaged) {
            // The copy must hold the damaged bytes exactly, and the notice must name it so that
            // the user can find it.
            EXPECT_EQ(TestEnv::ReadFile(Folder.filePath("lists/" + aside[0])), c.bytes) << c.name;
            EXPECT_TRUE(MainWindow.Balloons[0].contains(aside[0])) << c.name;
        }
    }
}

// The child of the next test: takes the list file given to it and holds it until it is killed.
TEST_F(DownloadListFileTest, ChildHoldsTheListUntilKilled)
{
    const QString listFile = qEnvironmentVariable("KV_CHILD_LIST");
    // In an ordinary run the variable is not set; without this skip the loop below would never
    // end.
    if (listFile.isEmpty())
        GTEST_SKIP() << "runs only as the child of SecondProcessOnOneListIsRefused";
    ASSERT_TRUE(List->SetFileName(listFile));
    std::printf("holding\n");
    // Output to a pipe is buffered, and the parent waits for this word. It is printed only once
    // the list is held.
    std::fflush(stdout);
    for (;;)
        TestEnv::Spin(1000);
}

// One list file, one process: a second one is refused with the holder named and never writes the file;
// the lock goes with the process that held it.
TEST_F(DownloadListFileTest, SecondProcessOnOneListIsRefused)
{
    AddMany(2);
    ASSERT_TRUE(List->Save());
    const QByteArray saved = TestEnv::ReadFile(Path);
    QProcess child;
    ASSERT_TRUE(TestEnv::StartSelf(child, "DownloadListFileTest.ChildHoldsTheListUntilKilled",
                                   {{"KV_CHILD_LIST", Path}}, QProcess::SeparateChannels));
    // Waits until the child really has the list; starting the process alone would not ensure that.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return child.readAllStandardOutput().contains("holding"); }, 20000));

    TDownloadFileList second(&Options);
    EXPECT_FALSE(second.SetFileName(Path));
    EXPECT_TRUE(second.ListRefused());
    EXPECT_EQ(second.Count(), 0);
    EXPECT_TRUE(second.ListInUseText().contains(QString::number(child.processId())))
        << second.ListInUseText().toStdString();
    // With changes pending, the refusal is the only reason left for Save to fail and leave the
    // file alone.
    second.SetModified();
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(TestEnv::ReadFile(Path), saved);

    // A kill gives the child no chance to clean up, so the list must become free through the end
    // of the process. The wait makes sure it has ended before the third list tries.
    child.kill();
    child.waitForFinished(10000);
    TDownloadFileList third(&Options);
    EXPECT_TRUE(third.SetFileName(Path));
    EXPECT_EQ(third.Count(), 2);
}

TEST_F(DownloadListFileTest, LoadAfterASaveKilledHalfWayReadsAWholeList)
{
    // So many records make each save long, which makes it likely that a kill lands inside one.
    AddMany(20000);
    ASSERT_TRUE(List->Save());
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = fork();
        if (child == 0) {
            // The child has its own copy of the list and must never return into the test
            // framework, so it saves until it is killed.
            for (;;)
                List->Save();
        }
        // Waits of 20, 27, 34, 41 and 48 milliseconds spread the kills over different points of a
        // save.
        usleep(20000 + attempt * 7000);
        kill(child, SIGKILL);
        // Only after the child is gone can the file no longer change under the read.
        waitpid(child, nullptr, 0);
        const QByteArray bytes = TestEnv::ReadFile(Path);
        // Old and new saves have the same contents, so whichever is found must have its closing
        // tag and all 20000 records.
        EXPECT_TRUE(bytes.endsWith("</DownloadList>\r\n"));
        EXPECT_EQ(bytes.count("<DownloadFile>"), 20000);
    }
}

TEST_F(DownloadListFileTest, FailedWriteLeavesTheOldFileAndReportsFailure)
{
    Add("http://a.test/x");
    ASSERT_TRUE(List->Save());
    const QByteArray before = TestEnv::ReadFile(Path);
    const QString missing = Folder.filePath("gone/deeper/list.xml");
    Add("http://a.test/y");
    EXPECT_FALSE(List->Save(missing));
    EXPECT_TRUE(QDir(Folder.filePath("gone/deeper")).exists()); // ready for the next attempt
    // As the checks below require, this save goes to the path of the failed attempt and not to
    // Path, which keeps its old bytes without the second record.
    EXPECT_TRUE(List->Save());
    EXPECT_NE(TestEnv::ReadFile(missing), before);
    EXPECT_EQ(TestEnv::ReadFile(Path), before);
}

// The timer's save writes through the file-write queue; a failed write leaves the list modified, and a
// save on the spot never has an older queued one land after it.
TEST_F(DownloadListFileTest, TimerSaveWritesInTheBackground)
{
    Add("http://a.test/first");
    List->SetModified();
    List->SaveIfModified();
    // The flag falls when the write is queued, not when it is done; hence the wait before the file
    // is read.
    EXPECT_FALSE(List->Modified);
    FileWriteQueue().WaitForIdle();
    EXPECT_TRUE(Written().contains("http://a.test/first"));

    Add("http://a.test/second");
    List->SetModified();
    List->SaveIfModified();
    Add("http://a.test/third");
    // The queued text knows only the first two records. If it landed after this save, the third
    // would be missing from the file.
    ASSERT_TRUE(List->Save());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Written().contains("http://a.test/third"));

    // A folder where the file should be refuses every write, also for root.
    QFile::remove(Path);
    ASSERT_TRUE(QDir().mkpath(Path));
    Add("http://a.test/refused");
    List->SetModified();
    List->SaveIfModified();
    FileWriteQueue().WaitForIdle();
    // Lets results posted to this thread arrive before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(List->Modified) << "the next tick tries again";
    ASSERT_TRUE(QDir(Path).removeRecursively());
    // No new SetModified is needed: the flag restored by the failed write makes this call try
    // again.
    List->SaveIfModified();
    FileWriteQueue().WaitForIdle();
    EXPECT_TRUE(Written().contains("http://a.test/refused"));
}

TEST_F(DownloadListFileTest, DatesAndBackupNames)
{
    const double date = DateTimeToDays(QDateTime(QDate(2009, 11, 2), QTime(23, 59, 1)));
    // Month first: this is the second of November.
    EXPECT_EQ(FormatListDate(date), "11/02/2009 23:59:01");
    EXPECT_DOUBLE_EQ(ParseListDate("11/02/2009 23:59:01"), date);
    // Without a time the result is the whole day; floor takes off the 0.9993 of a day that
    // 23:59:01 stands for.
    EXPECT_DOUBLE_EQ(ParseListDate("11/02/2009"), std::floor(date));
    EXPECT_EQ(ParseListDate("garbage"), 0);
    // The first letter of the extension becomes a tilde; a name without an extension gets the
    // whole ".~ml" added.
    EXPECT_EQ(BackupNameFor("/x/lists/default.xml"), "/x/lists/default.~ml");
    EXPECT_EQ(BackupNameFor("/x/lists/mine"), "/x/lists/mine.~ml");
}

// A list that was never given a path saves into the data folder, never into the current folder.
TEST_F(DownloadListFileTest, RelativeListNamesLieInTheDataFolder)
{
    const QString data = MainWindowServices()->DataFolder();
    EXPECT_EQ(ListFilePath("/abs/list.xml"), "/abs/list.xml");
    // A bare name is put under lists/, while one that already begins with it does not get the
    // folder twice.
    EXPECT_EQ(ListFilePath("default.xml"), data + "lists/default.xml");
    EXPECT_EQ(ListFilePath("lists/other.xml"), data + "lists/other.xml");

    Add("http://a.test/f.zip");
    // Takes the place of the temporary path from SetUp, so that Save has to resolve a relative
    // name.
    List->FileName = "default.xml";
    List->BackupFileName.clear();
    QDir().mkpath(data + "lists");
    ASSERT_TRUE(List->Save());
    EXPECT_TRUE(QFile::exists(data + "lists/default.xml"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("default.xml")));
}

TEST_F(DownloadListFileTest, TenThousandRecordsLoadAndSave)
{
    AddMany(10000);
    ASSERT_TRUE(List->Save());
    TDownloadFileList& loaded = Reload();
    ASSERT_EQ(loaded.Count(), 10000);
    // The last record has n = 9999, hence 1000000 + 9999. IDs run from 1 to 10000, so the next is
    // 10001.
    EXPECT_EQ(loaded.At(9999)->Size, 1009999);
    EXPECT_EQ(loaded.NextID, 10001);
}

TEST_F(DownloadListFileTest, WriteWaitsForTheProcessWideFileLock)
{
    Add("http://a.test/x");
    ASSERT_TRUE(List->Save());
    const QByteArray before = TestEnv::ReadFile(Path);
    Add("http://a.test/y");
    std::atomic<bool> saved{false};
    GlobalFileLock()->lock(); // as a part-file flush of a worker thread would hold it
    // Saving needs a thread of its own, because this one must go on to check the file and release
    // the lock.
    std::thread writer([&] {
        List->Save();
        saved = true;
    });
    // Gives the writer 200 milliseconds to reach the lock; by then it may neither have finished
    // nor touched the file.
    TestEnv::Spin(200);
    EXPECT_FALSE(saved);
    EXPECT_EQ(TestEnv::ReadFile(Path), before);
    // Must come before the join, which would otherwise wait forever for a writer that is waiting
    // for the lock.
    GlobalFileLock()->unlock();
    writer.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(TestEnv::ReadFile(Path).count("<DownloadFile>"), 2);
}

} // namespace
