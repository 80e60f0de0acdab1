#include "engine/list/CompleteDownload.h"

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Answers message boxes from a script and keeps their texts.
class TScriptedMainWindow : public TNoWindowEngineMainWindowServices {
public:
    bool Exists() const override { return true; }
    // Takes the next scripted answer, or the one for the message's default button when the script
    // is empty, as when a countdown runs out. The button list is put before the text so that tests
    // can check which choices were offered.
    int ShowMessageDialog(const TMessageDialog& message) override
    {
        Dialogs << message.Buttons + ": " + message.Text;
        return Answers.isEmpty() ? DefaultAnswer(message.DefaultButton) : Answers.takeFirst();
    }
    QStringList Dialogs;
    QList<int> Answers;
};

class TRecordingCompletion : public TNoWindowCompletionServices {
public:
    // Keeps the path and the size, joined by a blank, and ignores the other values.
    void AddToShownHistory(const QString& path, const QString&, const QString&, qint64 size, double) override
    {
        Shown << path + ' ' + QString::number(size);
    }
    QStringList Shown;
};

class CompleteDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults are set first, then the options that would add files, dates or dialogs are
        // turned off, so that each test enables just what it examines.
        Options.SetDefaults(false);
        Options.UseHistory = true;
        Options.UseAutoRenameFileOnDisk = false;
        Options.UseFileDateTimeFromServer = false;
        Options.UseTXTDescriptionFile = false;
        Options.UseUpdateDescriptIonFile = false;
        Options.ShowDownloadCompleteDialog = false;
        History = std::make_unique<THistoryInterface>(Dir.path() + "/history.xml", 100);
        // The global pointer does not own the history. TearDown clears it before the History
        // member is destroyed.
        SetHistoryInterface(History.get());
        List = std::make_unique<TDownloadFileList>(&Options);
    }
    void TearDown() override
    {
        List.reset();
        SetHistoryInterface(nullptr);
    }
    // A finished download of `name` whose data lies in its part file.
    TDownloadFileData* Finished(const QString& name, const QByteArray& data, const QString& comment = {})
    {
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1/files/" + name;
        parameters.SaveDir = Dir.path() + '/';
        // Added paused, so the record can be given its finished state by hand below.
        parameters.AddPaused = true;
        parameters.Description = comment;
        List->AddDownload(parameters);
        TDownloadFileData* record = List->At(List->Count() - 1);
        // The path is fixed here because the part file's name is made from it: "a.zip" has its
        // data in "a.zip.KVF".
        record->TargetPath = record->GetTargetPath();
        record->Size = data.size();
        record->State = dsComplete;
        // The test is for null, not for empty: QByteArray() writes no part file at all, while an
        // empty but non-null array would write one of zero bytes.
        if (!data.isNull()) {
            EXPECT_TRUE(TestEnv::WriteFile(record->TargetPath + ".KVF", data));
        }
        record->Log->Filter = 0;
        // All records of a test write to the same Log, so a search in it may also meet lines of an
        // earlier download.
        record->Log->OnAdd = [this](const TLogList&, const TLogItem& item) { Log << item.Text; };
        return record;
    }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    TScriptedMainWindow MainWindow;
    TRecordingCompletion Completion;
    // Declared after the two objects whose addresses it takes, so it is destroyed while they still
    // exist.
    TServiceScope Services{{.EngineMainWindow = &MainWindow, .Completion = &Completion}};
    std::unique_ptr<THistoryInterface> History;
    std::unique_ptr<TDownloadFileList> List;
    QStringList Log;
};

TEST_F(CompleteDownloadTest, PartFileBecomesTargetWithHistoryEntry)
{
    TDownloadFileData* record = Finished("a.zip", "zip data");
    record->Complete();
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/a.zip"), "zip data");
    EXPECT_FALSE(QFile::exists(Dir.path() + "/a.zip.KVF"));
    EXPECT_EQ(record->TargetPath, Dir.path() + "/a.zip");
    EXPECT_TRUE(Log.contains("Downloaded file moved to " + Dir.path() + "/a.zip"));
    // The history is searched by address and size; "zip data" is 8 bytes long, which is also the 8
    // in the line below.
    EXPECT_EQ(History->FindDownloadedFile(record->URL, 8), Dir.path() + "/a.zip");
    EXPECT_EQ(Completion.Shown, QStringList{Dir.path() + "/a.zip 8"});
}

TEST_F(CompleteDownloadTest, EmptyDownloadGivesEmptyFile)
{
    // A null array leaves the record with size 0 and no part file. Completion must then create the
    // empty target itself.
    TDownloadFileData* record = Finished("empty.bin", QByteArray());
    record->Complete();
    EXPECT_TRUE(QFile::exists(Dir.path() + "/empty.bin"));
    EXPECT_EQ(QFileInfo(Dir.path() + "/empty.bin").size(), 0);
}

TEST_F(CompleteDownloadTest, ClashWithExistingFile)
{
    // With renaming on, the file on disk keeps its name and the downloads take the next free
    // number: a[1].zip, then a[2].zip because a[1].zip exists by then. No answer is needed.
    Options.UseAutoRenameFileOnDisk = true;
    TestEnv::WriteFile(Dir.path() + "/a.zip", "old");
    TDownloadFileData* first = Finished("a.zip", "one");
    first->Complete();
    EXPECT_EQ(first->TargetPath, Dir.path() + "/a[1].zip");
    TDownloadFileData* second = Finished("a.zip", "two");
    second->Complete();
    EXPECT_EQ(second->TargetPath, Dir.path() + "/a[2].zip");
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/a.zip"), "old");

    Options.UseAutoRenameFileOnDisk = false;
    TDownloadFileData* replaced = Finished("b.zip", "new");
    // The clashing file is written only after the download has been added, so the clash is first
    // met in Complete().
    TestEnv::WriteFile(Dir.path() + "/b.zip", "old");
    replaced->Complete(); // the countdown's default is REPLACE
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/b.zip"), "new");
    ASSERT_FALSE(MainWindow.Dialogs.isEmpty());
    EXPECT_TRUE(MainWindow.Dialogs.last().startsWith("REPLACE RENAME CANCEL"));

    TDownloadFileData* cancelled = Finished("c.zip", "new");
    TestEnv::WriteFile(Dir.path() + "/c.zip", "old");
    // Here 2 acts as CANCEL: the old file keeps its content and the downloaded part file is
    // deleted.
    MainWindow.Answers = {2};
    cancelled->Complete();
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/c.zip"), "old");
    EXPECT_FALSE(QFile::exists(Dir.path() + "/c.zip.KVF"));
}

// The part file went away before completion (another process on the same folder took it): the file at the
// target name stays, and without it either the download is not complete.
TEST_F(CompleteDownloadTest, WithoutItsPartFileNothingIsReplacedAndNothingCompletes)
{
    TDownloadFileData* other = Finished("d.zip", "mine");
    // Removing the part file after Finished() leaves a record that still counts as complete but
    // has no data to move.
    QFile::remove(other->TargetPath + ".KVF");
    TestEnv::WriteFile(Dir.path() + "/d.zip", "theirs");
    other->Complete(); // the countdown's default is REPLACE
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/d.zip"), "theirs");

    TDownloadFileData* gone = Finished("e.zip", "mine");
    QFile::remove(gone->TargetPath + ".KVF");
    // Cleared because the first half may have left a question in the list; the check below is
    // about e.zip alone.
    MainWindow.Dialogs.clear();
    gone->Complete();
    // The state falls from complete to error, and the log names the lost part file. With nothing
    // at the target name there is no question to ask, and the history gets no entry.
    EXPECT_EQ(gone->State, dsError);
    EXPECT_FALSE(QFile::exists(Dir.path() + "/e.zip"));
    EXPECT_TRUE(std::any_of(Log.begin(), Log.end(), [](const QString& line) {
        return line.contains("e.zip.KVF no longer exists");
    })) << Log.join('\n').toStdString();
    EXPECT_TRUE(MainWindow.Dialogs.isEmpty());
    EXPECT_TRUE(History->FindDownloadedFile(gone->URL, 4).isEmpty());
}

TEST_F(CompleteDownloadTest, ServerDateAndDescriptionFiles)
{
    Options.UseFileDateTimeFromServer = true;
    Options.UseTXTDescriptionFile = true;
    Options.UseUpdateDescriptIonFile = true;
    Options.UseOEMForDescriptIonFile = true;
    // The first line already describes the same file and has to be replaced, not doubled; the
    // second belongs to another file and must survive. The name is in quotes because it contains a
    // blank.
    TestEnv::WriteFile(Dir.path() + "/descript.ion",
                       ConvertToOem("\"my file.txt\" old text [x]\r\nother.txt keep\r\n"));
    // The comment spans two lines on purpose: the .txt file keeps the line break, while
    // descript.ion has one line per file, so the break becomes a blank there.
    TDownloadFileData* record = Finished("my file.txt", "text", QString::fromUtf8("Отчёт\r\nвторая строка"));
    record->LastModified = "Sun, 06 Nov 1994 08:49:37 GMT";
    record->Complete();
    // The header gives its time in GMT, so both sides are compared in UTC and the result does not
    // depend on the machine's time zone.
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    EXPECT_EQ(QFileInfo(record->TargetPath).lastModified().toUTC(), expected);
    const QString description = QString::fromUtf8(TestEnv::ReadFile(record->TargetPath + ".txt"));
    EXPECT_TRUE(description.startsWith(
        "Name: my file.txt\r\nURL: http://127.0.0.1/files/my file.txt\r\nSize: 4\r\n"));
    EXPECT_TRUE(description.contains(QString::fromUtf8("Description: Отчёт\r\nвторая строка")));
    const QString ion = ConvertFromOem(TestEnv::ReadFile(Dir.path() + "/descript.ion"));
    // The new comment and the address in brackets take the place of "old text [x]", and the line
    // for other.txt is carried over as it was.
    EXPECT_EQ(ion,
              QString::fromUtf8("\"my file.txt\" Отчёт вторая строка [http://127.0.0.1/files/my file.txt]\r\n"
                                "other.txt keep\r\n"));
}

TEST(CompleteDownloadHelpers, ServerTimes)
{
    // Only the form with a short day name and a four-digit year is read. The two older HTTP date
    // forms give an invalid time, just as plain garbage does.
    EXPECT_EQ(ParseHTTPFileTime("Sun, 06 Nov 1994 08:49:37 GMT").toUTC(),
              QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc()));
    EXPECT_FALSE(ParseHTTPFileTime("Sunday, 06-Nov-94 08:49:37 GMT").isValid());
    EXPECT_FALSE(ParseHTTPFileTime("Sun Nov  6 08:49:37 1994").isValid()); // no year where one is looked for
    EXPECT_FALSE(ParseHTTPFileTime("garbage").isValid());
    // A name without a blank is written without quotes, unlike "my file.txt" above.
    EXPECT_EQ(DescriptIonLine("a.zip", "", "u"), "a.zip [u]");
}

} // namespace
