// The File and Help menus' program commands on the real main window: new, open and save-as of the
// download list file through the real dialogs, the add-download window, the web and mail addresses, and the
// command line handed over at the first show.
#include <QFileDialog>
#include <QPointer>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/Reg3rk.h"
#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/intake/LinkIntake.h"
#include "platform/ProcessFileLock.h"

namespace {

// Answers the message boxes and file dialogs that come up in turn: a box gets the button of the caption,
// a file dialog the path (an empty path cancels it). Every step answers one window once.
struct TAnswer {
    QString Caption; // for a message box
    QString Path;    // for a file dialog
    bool FileDialog = false;
};

void AnswerInTurn(QList<TAnswer> answers, QList<TSeenBox>* seen, QStringList* dialogs,
                  QList<QPointer<QWidget>> answered = {}, int attempts = 2000)
{
    if (answers.isEmpty() || attempts == 0)
        return;
    QTimer::singleShot(5, [=]() mutable {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || answered.contains(window)) {
            AnswerInTurn(answers, seen, dialogs, answered, attempts - 1);
            return;
        }
        const TAnswer answer = answers.takeFirst();
        answered << window;
        if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
            *dialogs << dialog->objectName() + " " + dialog->directory().absolutePath();
            if (answer.Path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(answer.Path);
                static_cast<QDialog*>(dialog)->accept();
            }
        } else {
            *seen << Describe(window);
            for (QPushButton* button : VisibleButtons(window))
                if (button->text() == answer.Caption)
                    button->click();
        }
        AnswerInTurn(answers, seen, dialogs, answered);
    });
}

TAnswer Button(const QString& caption)
{
    return {caption, {}, false};
}
TAnswer File(const QString& path)
{
    return {{}, path, true};
}

class TNotingAddWindow : public IAddDownloadWindow {
public:
    explicit TNotingAddWindow(QStringList& shown) : Shown(shown) {}
    bool IsVisible() const override { return Visible; }
    QString ShownURL() const override { return URL; }
    int ShowDownloadInfo(const TAddDownloadRequest& request) override
    {
        URL = request.URL;
        Visible = true;
        Shown << request.URL + "|" + request.Referer;
        return 0;
    }
    void Focus() override {}
    void Close() override { Visible = false; }
    QStringList& Shown;
    QString URL;
    bool Visible = false;
};

class TProgramActionsTest : public TActionsFixture {
protected:
    void Run(const QString& action, QList<TAnswer> answers)
    {
        AnswerInTurn(answers, &Seen, &Dialogs);
        Form->MainActionList()->Execute(action, TMainActionList::ByUser);
    }
    QStringList Names()
    {
        QStringList names;
        for (int index = 0; index < List().Count(); ++index)
            names << QUrl(List().At(index)->URL).fileName();
        return names;
    }
    QString ListsFolder() const { return Home.path() + "/lists/"; }
    QList<TSeenBox> Seen;
    QStringList Dialogs;
};

// A new list and an opened one replace the list in the window; the old file keeps its downloads, and the
// list chosen last is the one the next start opens.
TEST_F(TProgramActionsTest, NewOpenAndSaveAsReplaceTheListFile)
{
    Start();
    QDir().mkpath(ListsFolder());
    Add("one.bin", dsPaused);
    Add("two.bin", dsComplete);
    const QString first = List().FileName;

    Run("NewDListAction", {Button("No")});
    EXPECT_EQ(Names(), (QStringList{"one.bin", "two.bin"})) << "No keeps the list";
    ASSERT_EQ(Seen.size(), 1);
    EXPECT_TRUE(Seen[0].Text.contains("default.xml")) << Seen[0].Text.toStdString();

    Run("NewDListAction", {Button("Yes"), File(ListsFolder() + "fresh.xml")});
    EXPECT_EQ(Dialogs.value(0), "SaveAsSaveDialog " + QFileInfo(first).absolutePath());
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(List().FileName, ListsFolder() + "fresh.xml");
    EXPECT_TRUE(TestEnv::ReadFile(ListsFolder() + "fresh.xml").contains("<DownloadList"));
    EXPECT_TRUE(TestEnv::ReadFile(first).contains("one.bin")) << "the old list was written as it went";
    EXPECT_EQ(Form->Registry()->ReadSetting("DefaultDownloadList"), ListsFolder() + "fresh.xml");
    EXPECT_EQ(View()->model()->rowCount(), 0);

    Add("three.bin", dsPaused);
    Run("SaveListAsAction", {File(ListsFolder() + "copy.xml")});
    EXPECT_EQ(Dialogs.value(1), "SaveAsSaveDialog " + QDir(ListsFolder()).absolutePath());
    EXPECT_TRUE(TestEnv::ReadFile(ListsFolder() + "copy.xml").contains("three.bin"));
    EXPECT_EQ(Form->Registry()->ReadSetting("DefaultDownloadList"), ListsFolder() + "copy.xml");
    {
        TProcessFileLock other;
        EXPECT_EQ(other.TryLock(ListsFolder() + "copy.xml"), TProcessFileLock::Held)
            << "the file the list is now written to is held";
    }

    Run("LoadListAction", {Button("Yes"), File(first)});
    EXPECT_EQ(Dialogs.value(2).section(' ', 0, 0), "OpenDialog");
    EXPECT_EQ(Names(), (QStringList{"one.bin", "two.bin"}));
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_EQ(Form->Registry()->ReadSetting("DefaultDownloadList"), first);
}

// A file that is no download list is refused with a warning; a file another process holds is never written
// over, and the window goes on with the list it had.
TEST_F(TProgramActionsTest, AFileThatIsNoListOrIsHeldElsewhereLeavesTheListAsItWas)
{
    Start();
    QDir().mkpath(ListsFolder());
    Add("kept.bin", dsPaused);
    const QString first = List().FileName;
    TestEnv::WriteFile(ListsFolder() + "notes.xml", "<notes/>");
    Run("LoadListAction", {Button("Yes"), File(ListsFolder() + "notes.xml"), Button("OK")});
    ASSERT_EQ(Seen.size(), 2);
    EXPECT_EQ(Seen[1].Text, "The chosen file is not a download list.");
    EXPECT_EQ(Names(), QStringList{"kept.bin"});

    // Another holder of the lock stands for another running copy of the program, whose list is not
    // written yet.
    TProcessFileLock theirs;
    ASSERT_EQ(theirs.TryLock(ListsFolder() + "theirs.xml"), TProcessFileLock::Taken);
    Seen.clear();
    Run("NewDListAction", {Button("Yes"), File(ListsFolder() + "theirs.xml"), Button("OK")});
    ASSERT_EQ(Seen.size(), 2);
    EXPECT_TRUE(Seen[1].Text.contains("in use by another running copy")) << Seen[1].Text.toStdString();
    EXPECT_FALSE(QFile::exists(ListsFolder() + "theirs.xml"));
    EXPECT_EQ(Names(), QStringList{"kept.bin"}) << "the previous list is open again";
    EXPECT_EQ(List().FileName, first);

    Seen.clear();
    Run("SaveListAsAction", {File(ListsFolder() + "theirs.xml"), Button("OK")});
    ASSERT_EQ(Seen.size(), 1);
    EXPECT_FALSE(QFile::exists(ListsFolder() + "theirs.xml"));
    EXPECT_EQ(List().FileName, first);
}

TEST_F(TProgramActionsTest, AddDownloadHomePageAndMail)
{
    Start();
    QStringList shown;
    Form->LinkIntake()->SetAddDownloadWindowFactory(
        [&shown](QWidget*) { return std::make_unique<TNotingAddWindow>(shown); });
    EXPECT_TRUE(Form->MainActionList()->Execute("AddDownloadAction", TMainActionList::ByUser));
    EXPECT_EQ(shown, QStringList{"|"});
    EXPECT_FALSE(Action("AddDownloadAction")->isEnabled()) << "the empty window is open";

    Form->MainActionList()->Execute("HomePageAction", TMainActionList::ByUser);
    Form->MainActionList()->Execute("EmailAction", TMainActionList::ByUser);
    ASSERT_EQ(Launcher.Opened.size(), 2);
    EXPECT_EQ(Launcher.Opened[0].query(), "source=kv1");
    EXPECT_EQ(Launcher.Opened[0].scheme(), "http");
    EXPECT_EQ(Launcher.Opened[1].scheme(), "mailto");

    QWidget* aboutOwner = nullptr;
    Form->RunAboutWindow = [&aboutOwner](QWidget* owner) { aboutOwner = owner; };
    EXPECT_TRUE(Form->MainActionList()->Execute("AboutAction", TMainActionList::ByUser));
    EXPECT_EQ(aboutOwner, Form.get()) << "the about window belongs to the main window";
}

// Putting the window away names its hot key once, and only after the first quarter minute.
TEST_F(TProgramActionsTest, HidingTheWindowNamesTheHotKeyOnce)
{
    Start();
    Form->Options()->OpenCloseHK = "C 75"; // Ctrl+K
    Form->show();
    Form->TimerTag = 10;
    Form->MainActionList()->Execute("ShowMinimizeAction", TMainActionList::ByUser);
    EXPECT_TRUE(Form->Registry()->ReadSetting("ShowMinimizeHotKeyInfo").isEmpty());
    Form->MainActionList()->Execute("ShowMinimizeAction", TMainActionList::ByUser);
    EXPECT_TRUE(Form->isVisible() && !Form->isMinimized());

    Form->TimerTag = 20;
    Run("ShowMinimizeAction", {Button("OK")});
    ASSERT_EQ(Seen.size(), 1);
    EXPECT_TRUE(Seen[0].Text.startsWith("Kelvane keeps running")) << Seen[0].Text.toStdString();
    EXPECT_EQ(Form->Registry()->ReadSetting("ShowMinimizeHotKeyInfo"), "1");
    Form->MainActionList()->Execute("ShowMinimizeAction", TMainActionList::ByUser);
    Run("ShowMinimizeAction", {});
    EXPECT_EQ(Seen.size(), 1) << "told once";
}

class TFirstShowTest : public TActionsFixture {
protected:
    TMainForm& StartWith(const QStringList& arguments)
    {
        TMainFormParameters parameters;
        parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
        parameters.Arguments = arguments;
        parameters.StartTimer = false;
        Form.Start(parameters);
        Form->LinkIntake()->SetAddDownloadWindowFactory(
            [this](QWidget*) { return std::make_unique<TNotingAddWindow>(Shown); });
        QCoreApplication::processEvents();
        return *Form;
    }
    QStringList Shown;
};

// The link of the command line reaches the add-download window once the window runs; its forms as a
// second start hands them over (a "link|referer" parameter, a referer after the link).
TEST_F(TFirstShowTest, TheCommandLinesLinkOpensTheAddDownloadWindow)
{
    StartWith({"http://127.0.0.1:1/a.zip|http://127.0.0.1:1/page"});
    EXPECT_EQ(Shown, QStringList{"http://127.0.0.1:1/a.zip|http://127.0.0.1:1/page"});
    EXPECT_TRUE(Form->Registry()->ReadSetting("AddingURL", true).isEmpty()) << "taken";
    Form.reset();
    Shown.clear();
    StartWith({"http://127.0.0.1:1/b.zip", "http://127.0.0.1:1/ref"});
    EXPECT_EQ(Shown, QStringList{"http://127.0.0.1:1/b.zip|http://127.0.0.1:1/ref"});
    Form.reset();
    Shown.clear();
    StartWith({"-autorun"});
    EXPECT_TRUE(Shown.isEmpty());
}

} // namespace
