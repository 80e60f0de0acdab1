// Choosing another language in the main window's View menu re-translates the main window and the windows
// that are open: here a second language file whose texts all begin with "UA ".
#include "app/KelvaneApp.h"
#include "mainwindow/MainF.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Scrambler.h"
#include "core/ServiceHost.h"
#include "core/URLsList.h"
#include "dialogs/download/CatchURLsF.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/DragForm.h"
#include "dialogs/download/LoginDialogForm.h"
#include "dialogs/download/SiteExplorerF.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/actions/DialUpF.h"
#include "mainwindow/tray/HintF.h"
#include "platform/RecordingShellLauncher.h"
#include "support/TestEnv.h"

namespace {

// A program folder with the built files and a second language whose every text is marked.
bool MakeProgramFolder(const QString& folder, const QString& language)
{
    // QFile::copy does not overwrite, so the folder must not hold these files yet; the first
    // failed copy gives false.
    const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
    for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
        if (!QFile::copy(built + file, folder + file))
            return false;
    QStringList lines =
        QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")).split('\n');
    // Only lines that begin with a digit are entries, and the mark goes right behind the equals
    // sign: "13041=Text" becomes "13041=UA Text". Other lines stay as they are, so the file keeps
    // its structure.
    for (QString& line : lines)
        if (!line.isEmpty() && line[0].isDigit())
            line.insert(line.indexOf('=') + 1, "UA ");
    QStringEncoder encoder("windows-1251");
    // The seed is worked out from the file name, so the same name has to serve for both the path
    // and the scrambling. The text, read as UTF-8, is stored in windows-1251.
    const QString file = TLanguage::LanguageFileName(language);
    return WriteScrambledFile(folder + file, encoder(lines.join('\n')), TLanguage::FileSeed(file));
}

// Ignores commands and returns empty values, which is enough to build the basket window when only
// its tool tip is examined.
class TQuietBasketHost : public IDropBasketHost {
public:
    int TimerSeconds() const override { return 0; }
    void TakeDroppedText(int, const QString&) override {}
    void ShowMinimizeAction() override {}
    void BasketClosed() override {}
    TBasketLook Look() const override { return {}; }
    std::vector<TQueuedDownload> QueueSnapshot() const override { return {}; }
    void RunOnDownload(int, TBasketCommand) override {}
    QString ActionCaption(const QString&) const override { return {}; }
    void NextSpeedMode() override {}
    void TemporaryStartStop() override {}
    void AddDownloadAction() override {}
    void TrayMenuActions(QList<QAction*>&, QList<QAction*>&) override {}
};

// Does nothing on any request; the test only reads the explorer's title and list header.
class TQuietExplorerHost : public ISiteExplorerMainWindow {
public:
    void AddDownloadFromSiteExplorer(const QString&, const QString&, const QString&) override {}
    void AddURLsFromSiteExplorer() override {}
    void SetLastClipboardURL(const QString&) override {}
    void ShowOptionsDialog(int, QWidget*) override {}
    void SaveLogToFile(const QStringList&, const QString&, QWidget*) override {}
};

// The whole text must match, including any mnemonic sign. The first match is returned, or null
// when there is none.
QAction* MenuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Opens one window after another in the first language and remembers some of their captions, then
// switches through the menu and looks for the mark in each window. Switching back must bring the
// remembered captions again. The windows stay alive throughout, because the test is about texts
// that are already on show.
TEST(LanguageSwitchTest, TheLanguageMenuReTranslatesTheMainWindowAndTheOpenWindows)
{
    // Declared first, so the folder is removed only after the program and its windows are gone.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TestEnv::UseHome(home.path());
    const QString program = home.path() + "/program/";
    QDir().mkpath(program);
    ASSERT_TRUE(MakeProgramFolder(program, "Ukrainian"));
    TNoWindowConnectionTypeChooser keepDefault;
    TRecordingShellLauncher launcher;
    // Holds the addresses of the two objects above, which therefore have to be declared before it.
    TServiceScope scope(TServiceHost{.ConnectionTypeChooser = &keepDefault, .ShellLauncher = &launcher});
    TMainFormParameters parameters;
    parameters.ProgramFolder = program;
    parameters.StartTimer = false;
    TKelvaneApp app(parameters);
    TMainForm& form = app.CreateMainForm();
    // Sets a known starting value, so that the later check for "Ukrainian" shows a real change.
    form.Options()->Language = "Russian";

    TAddDownloadParameters add;
    add.URL = "http://127.0.0.1:9/file.bin";
    add.SaveDir = home.path() + "/files/";
    // Added as paused, since the test needs a record to show and no transfer.
    add.AddPaused = true;
    form.DownloadList()->AddDownload(add);
    TDownloadFileData* record = form.DownloadList()->FindByURL(add.URL, QString());
    ASSERT_TRUE(record);
    // Takes the record by reference. Being declared after app, the window is destroyed before the
    // download list that holds the record.
    TDownloadProgressForm progress(*record);
    TLoginDialogForm login;
    const QString urlCaption = progress._UrlLabel->text();
    ASSERT_FALSE(urlCaption.isEmpty());
    TQuietBasketHost basketHost;
    TLinkDragDropForm basket(basketHost);
    TQuietExplorerHost explorerHost;
    TSiteExplorerForm explorer(&explorerHost);
    auto* explorerList = explorer.findChild<QTreeWidget*>("ListView");
    ASSERT_TRUE(explorerList);
    const QString explorerTitle = explorer.windowTitle();
    TCatchURLsForm caught(nullptr, TCatchFilter{});
    TURLsList links;
    links.Links.push_back(TCaughtLink{.Href = "http://127.0.0.1:9/a.zip", .Comment = {}});
    caught.Fill(2, links);
    // Read after Fill, so that the later comparison is with the title of a filled window.
    const QString caughtTitle = caught.windowTitle();
    ASSERT_FALSE(caughtTitle.isEmpty());
    TDialUpForm dialUp(nullptr);
    THintForm* popup = nullptr;
    // The main window's hint window is not handed out here, so it is searched for among the
    // top-level widgets by its type.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<THintForm*>(widget))
            popup = found;
    ASSERT_TRUE(popup);

    // Menus are found by object name, because their titles change with the language.
    auto* view = form.menuBar()->findChild<QMenu*>("ViewMenuItem");
    ASSERT_TRUE(view);
    auto* languages = view->findChild<QMenu*>("LanguageMenuItem");
    ASSERT_TRUE(languages);
    QAction* ukrainian = MenuItem(languages, "Ukrainian");
    ASSERT_TRUE(ukrainian);
    ukrainian->trigger();

    EXPECT_EQ(form.Options()->Language, "Ukrainian");
    // The mark stands in front of the whole caption, so the new text can be compared exactly.
    EXPECT_EQ(progress._UrlLabel->text(), "UA " + urlCaption);
    EXPECT_EQ(progress.ResumeLabel->text(), form.InterfaceText(lsGeneralMessages, 13041));
    EXPECT_TRUE(progress.ResumeLabel->text().startsWith("UA "));
    EXPECT_TRUE(login.UserLabel->text().startsWith("UA "));
    EXPECT_TRUE(basket.toolTip().startsWith("UA "));
    EXPECT_NE(explorer.windowTitle(), explorerTitle);
    // The translated part is not at the start of this title, so the mark is looked for inside it,
    // after a space.
    EXPECT_TRUE(explorer.windowTitle().contains(" UA "));
    EXPECT_TRUE(explorerList->headerItem()->text(0).startsWith("UA "));
    EXPECT_EQ(caught.windowTitle(), "UA " + caughtTitle);
    EXPECT_TRUE(dialUp.findChild<QPushButton*>("CancelSpeedButton")->text().startsWith("UA "));
    EXPECT_TRUE(popup->CloseSpeedButton->toolTip().startsWith("UA "));
    EXPECT_TRUE(form.menuBar()->findChild<QMenu*>("FileMenuItem")->title().startsWith("UA "));
    EXPECT_TRUE(view->title().startsWith("UA "));
    auto* list = form.findChild<QTableView*>("ListView");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->model()->headerData(0, Qt::Horizontal).toString().startsWith("UA "));
    // Brings the check marks up to date before they are read. The action found before the switch
    // is used again, so the menu has to keep its actions and not build new ones.
    form.UpdateLanguageMenu();
    EXPECT_TRUE(ukrainian->isChecked());
    EXPECT_FALSE(MenuItem(languages, "Russian")->isChecked());

    // Back to the first language: the first texts again.
    MenuItem(languages, "Russian")->trigger();
    // Exact equality shows that each switch starts from the language's own text: no mark is left
    // behind, and captions are not built on the previous ones.
    EXPECT_EQ(progress._UrlLabel->text(), urlCaption);
    EXPECT_EQ(explorer.windowTitle(), explorerTitle);
    EXPECT_EQ(caught.windowTitle(), caughtTitle);
}
