// The media preview of unfinished downloads on the real main window: which downloads may be played from
// what has arrived, the copy in the preview folder that the desktop's opener gets, and the open command
// of the list that offers it.
#include <QRandomGenerator>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "peers/NginxPeer.h"
#include "support/PartFileWriter.h"

namespace {

// Builds paused downloads whose part files hold the first bytes of a known pattern and asks the
// form's PreviewMediaDownload about them. With its last argument true the call only answers and
// fills in a caption; with false it also copies the arrived bytes into the preview folder and
// hands the copy to the launcher, whose Opened list the tests read. The open command is reached by
// selecting downloads in the list. Start has to run before the helpers that read the form.
class TMediaPreviewTest : public TActionsFixture {
protected:
    // A paused download of `name` whose first section received `received` bytes of `data`.
    TDownloadFileData* Partly(const QString& name, const QByteArray& data, qint64 received)
    {
        TDownloadFileData* record = Add(name, dsPaused);
        record->TargetPath = FilesFolder() + name;
        record->Size = data.size();
        record->DownloadedSize = received;
        // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
        // returns a record.
        EXPECT_TRUE(TestEnv::WritePartFile(record->TargetPath, data, received));
        return record;
    }
    static QByteArray Data(int size)
    {
        QByteArray data(size, '\0');
        // Cutting to one byte gives 3, 10, 17 and so on, repeating after 256 bytes. A copy that
        // starts at a wrong offset therefore differs, unless the offset is a multiple of 256.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        return data;
    }
    // The name is appended without a separator, so the folder's path has to end with one.
    QString Preview(const QString& name) const { return Form->Folders().Preview + name; }
    QString MenuText(int id) const { return Form->InterfaceText(lsMainMenu, id); }
};

TEST_F(TMediaPreviewTest, TheCheckSaysWhetherADownloadPlaysNowAndNamesItsKind)
{
    Start();
    const QByteArray data = Data(8000);
    // Kind and playability are separate answers: "nothing-yet.wmv" gets the video caption 11037
    // but cannot play. An avi file counts only while AviPlayerMissing is set, and "clip.MPG" shows
    // that the case of the extension does not matter.
    struct TCase {
        const char* Name;
        qint64 Received; // -1: no part file
        bool AviPlayerMissing;
        bool Playable;
        int Caption; // 0: none
    } cases[] = {
        {"song.mp3", 4000, true, true, 11036},       {"clip.MPG", 4000, true, true, 11037},
        {"film.avi", 4000, true, true, 11037},       {"film2.avi", 4000, false, false, 0},
        {"nothing-yet.wmv", -1, true, false, 11037}, {"notes.txt", 4000, true, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDownloadFileData* record = c.Received < 0 ? Add(c.Name, dsPaused) : Partly(c.Name, data, c.Received);
        // Partly sets the target path itself; a record added without a part file still needs one.
        if (c.Received < 0)
            record->TargetPath = FilesFolder() + c.Name;
        // The flag stays on the form from one case to the next, so it is set for each.
        Form->AviPlayerMissing = c.AviPlayerMissing;
        // Cases without a caption must clear this old text, not leave it.
        QString caption = "stale";
        EXPECT_EQ(Form->PreviewMediaDownload(record->ID, caption, true), c.Playable);
        EXPECT_EQ(caption, c.Caption ? MenuText(c.Caption) : QString());
    }
    EXPECT_TRUE(Launcher.Opened.isEmpty()) << "a check opens nothing";

    QString caption = "stale";
    // An id that no download has is refused in both modes, with the caption emptied and nothing
    // opened.
    EXPECT_FALSE(Form->PreviewMediaDownload(987654, caption, true));
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_FALSE(Form->PreviewMediaDownload(987654, caption, false));
    EXPECT_TRUE(Launcher.Opened.isEmpty());
}

TEST_F(TMediaPreviewTest, PlayingCopiesWhatArrivedIntoThePreviewFolderAndOpensThatCopy)
{
    Start();
    const QByteArray data = Data(8000);
    TDownloadFileData* video = Partly("clip.mpg", data, 5000);
    QString caption;
    ASSERT_TRUE(Form->PreviewMediaDownload(video->ID, caption, false));
    ASSERT_EQ(Launcher.Opened, QList<QUrl>{QUrl::fromLocalFile(Preview("clip.mpg"))});
    // The copy ends where the data does: 5000 bytes, not filled up to the full size of 8000.
    EXPECT_EQ(TestEnv::ReadFile(Preview("clip.mpg")), data.left(5000));

    // A name from the server never puts the copy outside the preview folder.
    TDownloadFileData* named = Partly("named.mp3", data, 3000);
    // SaveAs wins over the name in the target path, but only its last part, "escaped.mp3", is
    // used.
    named->SaveAs = "../../escaped.mp3";
    ASSERT_TRUE(Form->PreviewMediaDownload(named->ID, caption, false));
    EXPECT_EQ(Launcher.Opened.last(), QUrl::fromLocalFile(Preview("escaped.mp3")));
    EXPECT_EQ(TestEnv::ReadFile(Preview("escaped.mp3")), data.left(3000));
}

TEST_F(TMediaPreviewTest, ACopyThatGetsNoDataOpensNothingNotEvenAnOlderCopyOfTheSameName)
{
    Start();
    const QByteArray data = Data(8000);
    TDownloadFileData* record = Partly("song.mp3", data, 4000);
    // The older copy is written by hand, so the folder has to exist before the preview makes it.
    QDir().mkpath(Form->Folders().Preview);
    ASSERT_TRUE(TestEnv::WriteFile(Preview("song.mp3"), "another download's song"));
    // The part file lost its table: nothing can be copied.
    ASSERT_TRUE(TestEnv::WriteFile(record->TargetPath + ".KVF", data.left(4000)));
    QString caption;
    // The result is true although nothing gets opened, so a caller cannot take it as proof that a
    // player was started.
    EXPECT_TRUE(Form->PreviewMediaDownload(record->ID, caption, false));
    EXPECT_TRUE(Launcher.Opened.isEmpty());
    EXPECT_FALSE(QFile::exists(Preview("song.mp3")));
}

TEST_F(TMediaPreviewTest, TheOpenCommandPlaysOneUnfinishedSoundOrVideoAndOffersNothingElse)
{
    Start();
    const QByteArray data = Data(8000);
    TDownloadFileData* song = Partly("song.mp3", data, 4000);
    Select({song});
    QAction* open = Action("OpenFileAction");
    ASSERT_TRUE(open->isEnabled());
    EXPECT_EQ(open->text(), MenuText(11036));
    open->trigger();
    EXPECT_EQ(Launcher.Opened, QList<QUrl>{QUrl::fromLocalFile(Preview("song.mp3"))});

    Select({Partly("clip.mpg", data, 4000)});
    EXPECT_EQ(Action("OpenFileAction")->text(), MenuText(11037));

    // Neither sound nor video: the command is disabled and goes back to its ordinary caption
    // 11026.
    Select({Partly("disc.iso", data, 4000)});
    EXPECT_FALSE(Action("OpenFileAction")->isEnabled());
    EXPECT_EQ(Action("OpenFileAction")->text(), MenuText(11026));

    // The caption follows the name alone, so a sound without data keeps text 11036 while the
    // command is disabled.
    TDownloadFileData* empty = Add("later.mp3", dsPaused);
    empty->TargetPath = FilesFolder() + "later.mp3";
    Select({empty});
    EXPECT_FALSE(Action("OpenFileAction")->isEnabled()) << "nothing has arrived yet";
    EXPECT_EQ(Action("OpenFileAction")->text(), MenuText(11036));
}

class TRunningPreviewTest : public TMediaPreviewTest {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so that the real engines are already chosen while the
        // fixture is prepared.
        FakeEngines = false;
        TMediaPreviewTest::SetUp();
    }
};

// While a sound downloads from nginx, the preview copies what the engine has written so far.
TEST_F(TRunningPreviewTest, ARunningDownloadPlaysWhatHasArrivedSoFar)
{
    Peers::TNginx nginx;
    // At 64 KB a second the 2 MB file takes about 32 seconds, which leaves time to preview it half
    // done.
    ASSERT_TRUE(nginx.Start(Home.path() + "/nginx", "limit_rate 64k;"));
    QByteArray payload(2 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run; 2097152 / 4 = 524288 words fill the
    // uninitialized array completely.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    ASSERT_TRUE(TestEnv::WriteFile(nginx.Root + "/song.mp3", payload));

    Start();
    Form->Options()->SpeedMode = 0;
    TAddDownloadParameters parameters;
    parameters.URL = nginx.Url("song.mp3");
    parameters.SaveDir = FilesFolder();
    // Added paused, so that the record can be found and its id noted before data flows.
    parameters.AddPaused = true;
    // With one section the file arrives from front to back, so the copy can be compared with the
    // start of the payload.
    parameters.MaxSections = 1;
    List().AddDownload(parameters);
    TDownloadFileData* record = List().FindByURL(parameters.URL, QString());
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    List().StartDownloads(QString::number(id) + ' ', true, false);

    QString caption;
    ASSERT_TRUE(WaitFor([&] {
        // Both parts are needed, since the call can return true before there is anything to copy.
        return Form->PreviewMediaDownload(id, caption, false) && !Launcher.Opened.isEmpty();
    })) << "the part file's table shows data";
    const QByteArray copy = TestEnv::ReadFile(Preview("song.mp3"));
    EXPECT_GT(copy.size(), 1024);
    EXPECT_LT(copy.size(), payload.size()) << "only what has arrived";
    EXPECT_EQ(copy, payload.left(copy.size()));
    ASSERT_TRUE(List().FindByID(id));
    // Not yet complete, so the copy was made from an unfinished download.
    EXPECT_NE(List().FindByID(id)->State, dsComplete);
}

} // namespace
