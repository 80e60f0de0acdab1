// The main window's archive actions on a finished ZIP or RAR download, driven by object name on the real
// window: test, unpack to the folder of the archive's name (and open it), unpack here, and the repair
// question for a damaged ZIP.
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <memory>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "engine/ZipFixture.h"
#include "support/Rar4Writer.h"

namespace {

// Runs the archive actions on real archive files in a temporary home. Archive() adds a finished
// download, puts the archive's bytes in its file and selects it; Answer() then triggers an action
// and returns the one message box that follows. Where several windows come in a row, Run() hands a
// list of steps to AnswerInTurn(), whose timer answers each window as it appears. Start() has to
// come first in each test, as the helpers work on the form it makes.
class TArchiveActionsTest : public TActionsFixture {
protected:
    // Clicks `button` on the next message box and waits for it; answers what the box said.
    TSeenBox Answer(const QString& action, const QString& button = "BitBtn2")
    {
        QList<TSeenBox> seen;
        ClickOnNextModal(button, &seen);
        Action(action)->trigger();
        // The box may come only after trigger() has returned, so the event loop runs until it was
        // seen. After 20 seconds this fails, and value(0) gives an empty box instead of reading
        // past the list.
        EXPECT_TRUE(TestEnv::WaitUntil([&] { return !seen.isEmpty(); }, 20000)) << action.toStdString();
        return seen.value(0);
    }
    TDownloadFileData* Archive(const QString& name, const QByteArray& data)
    {
        TDownloadFileData* record = Add(name, dsComplete);
        // Add() has already written a placeholder text for a complete download; the archive
        // replaces it before the record is selected.
        TestEnv::WriteFile(record->TargetPath, data);
        Select({record});
        return record;
    }
    static std::vector<TRar4Entry> RarEntries()
    {
        // A folder and two files, so unpacking reports 2 files: the folder is not counted. Index 2
        // is b.bin, which the RAR test damages.
        return {{"docs", {}, true}, {"docs/a.txt", "first"}, {"b.bin", "second"}};
    }
};

TEST_F(TArchiveActionsTest, ZipIsTestedAndUnpackedIntoTheFolderOfItsName)
{
    Start();
    const QString made = Home.path() + "/made.zip";
    MakeThreeEntryZip(made);
    // The upper-case extension must be recognised like a lower-case one, and the folder takes the
    // name without it: Pack.ZIP goes to Pack/.
    TDownloadFileData* record = Archive("Pack.ZIP", TestEnv::ReadFile(made));
    EXPECT_TRUE(Action("TestZIPAction")->isVisible());
    EXPECT_FALSE(Action("TestRARAction")->isVisible());
    const QString folder = FilesFolder() + "Pack/";
    EXPECT_TRUE(Action("UnZIPToFolderAction")->text().contains(folder));

    EXPECT_TRUE(Answer("TestZIPAction").Text.contains(record->TargetPath));
    const TSeenBox unpacked = Answer("UnZIPToFolderAndOpenAction");
    EXPECT_TRUE(unpacked.Text.contains("3 files")) << unpacked.Text.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    ASSERT_EQ(Launcher.Opened.size(), 1);
    // Both sides are cleaned because the folder ends in a slash and the opened address may not.
    EXPECT_EQ(QDir::cleanPath(Launcher.Opened[0].toLocalFile()), QDir::cleanPath(folder));

    QMenu* menu = Form->findChild<QMenu*>("ARCHIVEMainMenuItem");
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, unlike exec(), so the test can let the menu paint and then grab it.
    menu->popup(Form->geometry().center());
    TestEnv::Spin(100);
    menu->grab().save(ScreenshotPath("ArchiveMenu"));
    menu->close();
}

TEST_F(TArchiveActionsTest, DamagedZipLeadsToTheRepairQuestion)
{
    Start();
    const QString made = Home.path() + "/made.zip";
    const TZipFixture layout = MakeThreeEntryZip(made);
    QByteArray data = TestEnv::ReadFile(made);
    // Inverting all bits is sure to change the byte, whatever it was. It lies 100 bytes past the
    // second entry's offset, so the other two entries stay whole and the count is 1 damaged.
    data[layout.Offsets[1] + 100] = char(~data[layout.Offsets[1] + 100]);
    TDownloadFileData* record = Archive("bad.zip", data);
    record->ResumeMode = 2;
    const TSeenBox question = Answer("TestZIPAction", "BitBtn3");
    EXPECT_EQ(question.Buttons.size(), 2);
    EXPECT_TRUE(question.Text.contains("1 damaged")) << question.Text.toStdString();
    EXPECT_EQ(record->State, dsComplete) << "NO leaves the download as it was";
    EXPECT_TRUE(QFileInfo::exists(record->TargetPath));
}

TEST_F(TArchiveActionsTest, RarIsTestedAndUnpackedHere)
{
    Start();
    QByteArray data = MakeStoredRar4(RarEntries());
    TDownloadFileData* record = Archive("tools.rar", data);
    EXPECT_TRUE(Action("TestRARAction")->isVisible());
    EXPECT_FALSE(Action("TestZIPAction")->isVisible());
    EXPECT_TRUE(Answer("TestRARAction").Text.contains(record->TargetPath));
    EXPECT_TRUE(Answer("UnZIPToHereAction").Text.contains("2 files"));
    EXPECT_EQ(TestEnv::ReadFile(FilesFolder() + "docs/a.txt"), "first");

    // The entries are stored without compression, so this is a byte of b.bin's own content.
    // Inverting it leaves the archive's structure readable and only the checksum wrong.
    const qsizetype at = StoredRar4DataOffset(RarEntries(), 2);
    data[at] = char(~data[at]);
    TestEnv::WriteFile(record->TargetPath, data);
    EXPECT_TRUE(Answer("TestRARAction").Text.contains("CRC error, data damaged"));
}

TEST_F(TArchiveActionsTest, OnlyOneFinishedArchiveWithItsFileCounts)
{
    Start();
    TDownloadFileData* a = Add("a.zip", dsComplete);
    TDownloadFileData* b = Add("b.rar", dsComplete);
    TDownloadFileData* paused = Add("c.zip", dsPaused);
    const QStringList names = {"TestZIPAction", "TestRARAction",       "UnZIPToHereAction",
                               "UnZIPToAction", "UnZIPToFolderAction", "UnZIPToFolderAndOpenAction"};
    // Two finished archives fail on the number selected, the single paused one on its state.
    for (const QList<TDownloadFileData*>& selection : {QList{a, b}, QList{paused}})
        for (const QString& name : names) {
            Select(selection);
            EXPECT_FALSE(Action(name)->isEnabled()) << name.toStdString();
        }
    TDownloadFileData* missing = Add("gone.RAR", dsComplete);
    // Add() wrote the file, so it is removed again: the record still says complete, and the test
    // must answer with a box naming the path.
    QFile::remove(missing->TargetPath);
    Select({missing});
    EXPECT_TRUE(Answer("TestRARAction").Text.contains(missing->TargetPath));
}

// A ZIP made by the zip program from two files of the test, the traditional way encrypted when a password
// is given.
QByteArray MadeZip(const QString& folder, const QString& password = {})
{
    TestEnv::WriteFile(folder + "/s.txt", "some text\n");
    TestEnv::WriteFile(folder + "/r.bin", QByteArray(5000, 'r'));
    QProcess zip;
    zip.setWorkingDirectory(folder);
    QStringList arguments{"-q"};
    if (!password.isEmpty())
        arguments << "-P" << password;
    // Running in the folder with bare names keeps paths out of the archive, so the files unpack as
    // s.txt and r.bin directly.
    zip.start("zip", arguments << "made.zip"
                               << "s.txt"
                               << "r.bin");
    // This fails too when the zip program cannot be started, so the tests that use this helper
    // need it installed.
    EXPECT_TRUE(zip.waitForFinished(30000));
    return TestEnv::ReadFile(folder + "/made.zip");
}

using TStep = std::function<void(QWidget*)>;

// Answers the modal windows as they come up, one after another, each with its own step; what each showed
// goes to `seen` (its text, or an input box's title).
void AnswerInTurn(std::vector<TStep> steps, QStringList* seen)
{
    // The timer outlives this call and deletes itself. The lambda copies the steps, and the shared
    // pointers keep its state between ticks; `seen` is a plain pointer, so the caller's list must
    // last until the timer has stopped.
    auto timer = new QTimer;
    auto last = std::make_shared<QPointer<QWidget>>();
    auto next = std::make_shared<size_t>(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* box = QApplication::activeModalWidget();
        // Stops once each step was used, or after 6000 ticks of 5 ms, about 30 seconds, which
        // matches the wait in Run().
        if (++*ticks > 6000 || *next == steps.size()) {
            timer->deleteLater();
            return;
        }
        // A box stays up for several ticks while it closes, and must not use up a second step. The
        // QPointer goes null when the box is deleted, so a later box at the same address still
        // counts as new.
        if (!box || !box->isVisible() || box == last->data())
            return;
        *last = box;
        if (auto* input = qobject_cast<QInputDialog*>(box))
            *seen << input->windowTitle();
        else if (auto* question = qobject_cast<QMessageBox*>(box))
            *seen << question->text();
        else
            *seen << Describe(box).Text;
        // The index moves on before the step runs. Closing one window may open the next inside
        // that same call, and a tick arriving then must already find the following step.
        steps[(*next)++](box);
    });
    timer->start(5);
}

// Leaves a window of another kind open and untouched; the later steps then never run, and the wait
// in Run() reports it.
TStep Type(const QString& text)
{
    return [text](QWidget* box) {
        if (auto* dialog = qobject_cast<QInputDialog*>(box)) {
            dialog->setTextValue(text);
            dialog->accept();
        }
    };
}

TStep Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* box) {
        if (auto* question = qobject_cast<QMessageBox*>(box))
            question->button(button)->click();
    };
}

// The OK of the program's own message box.
TStep Ok()
{
    return [](QWidget* box) {
        if (auto* button = box->findChild<QPushButton*>("BitBtn2"))
            button->click();
    };
}

// Adds tests whose actions show several windows, where Answer(), made for one box, is not enough.
class TZipQuestionsTest : public TArchiveActionsTest {
protected:
    // Runs the action and answers its windows; answers what they showed once all were answered.
    QStringList Run(const QString& action, std::vector<TStep> steps)
    {
        QStringList seen;
        // Taken before the steps are moved away, as the vector's size can't be relied on
        // afterwards.
        const size_t count = steps.size();
        AnswerInTurn(std::move(steps), &seen);
        Action(action)->trigger();
        EXPECT_TRUE(TestEnv::WaitUntil([&] { return size_t(seen.size()) == count; }, 30000))
            << action.toStdString() << ": " << seen.join(" | ").toStdString();
        // Gives the timer the further tick it needs to see that its steps are used up and stop,
        // before the local list it writes to goes away.
        TestEnv::Spin(200);
        return seen;
    }
};

TEST_F(TZipQuestionsTest, EncryptedZipAsksForItsPasswordAgainWhenItIsWrong)
{
    Start();
    TDownloadFileData* record = Archive("locked.zip", MadeZip(Home.path(), "secret"));
    // Three windows in turn: the first question, the second after the wrong password, and the
    // result. The first two are recorded by title, the last by text.
    const QStringList tested = Run("TestZIPAction", {Type("wrong"), Type("secret"), Ok()});
    ASSERT_EQ(tested.size(), 3);
    EXPECT_EQ(tested.mid(0, 2), QStringList({"Password", "Incorrect password"}));
    EXPECT_TRUE(tested[2].contains("no errors")) << tested[2].toStdString();
    EXPECT_TRUE(tested[2].contains(record->TargetPath));

    // The same password unpacks it; giving up at the question unpacks nothing and says nothing more.
    const QStringList unpacked = Run("UnZIPToFolderAction", {Type("secret"), Ok()});
    EXPECT_TRUE(unpacked.value(1).contains("2 files")) << unpacked.join(" | ").toStdString();
    EXPECT_EQ(TestEnv::ReadFile(FilesFolder() + "locked/s.txt"), "some text\n");
    // An empty password stands for giving up, so the question must be the only window. The extra
    // wait below leaves time for a late box to show itself.
    EXPECT_EQ(Run("UnZIPToHereAction", {Type("")}).size(), 1);
    TestEnv::Spin(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(FilesFolder() + "s.txt"));
}

TEST_F(TZipQuestionsTest, UnpackingAsksBeforeReplacingAFile)
{
    Start();
    Archive("pack.zip", MadeZip(Home.path()));
    const QString folder = FilesFolder() + "pack/";
    QDir().mkpath(folder);
    TestEnv::WriteFile(folder + "s.txt", "mine");
    // Only s.txt exists beforehand, so one question comes. No keeps it and unpacks just r.bin,
    // hence 1 files in the result.
    const QStringList kept = Run("UnZIPToFolderAction", {Press(QMessageBox::No), Ok()});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].contains(folder + "s.txt")) << kept[0].toStdString();
    EXPECT_TRUE(kept[1].contains("1 files")) << kept[1].toStdString();
    EXPECT_EQ(TestEnv::ReadFile(folder + "s.txt"), "mine");
    EXPECT_EQ(TestEnv::ReadFile(folder + "r.bin"), QByteArray(5000, 'r'));

    // Cancel unpacks nothing and says so; Yes to all replaces every file after one question.
    TestEnv::WriteFile(folder + "r.bin", "old");
    // Both files exist by now, with s.txt still holding "mine", so either could be replaced; the
    // unchanged r.bin shows that Cancel ended the whole run.
    EXPECT_TRUE(
        Run("UnZIPToFolderAction", {Press(QMessageBox::Cancel), Ok()}).value(1).contains("cancelled"));
    EXPECT_EQ(TestEnv::ReadFile(folder + "r.bin"), "old");
    // Two files clash but only one question is answered. A second question would take the place of
    // the result, and its text would not hold "2 files".
    EXPECT_TRUE(
        Run("UnZIPToFolderAction", {Press(QMessageBox::YesToAll), Ok()}).value(1).contains("2 files"));
    EXPECT_EQ(TestEnv::ReadFile(folder + "s.txt"), "some text\n");
    EXPECT_EQ(TestEnv::ReadFile(folder + "r.bin"), QByteArray(5000, 'r'));
}

} // namespace
