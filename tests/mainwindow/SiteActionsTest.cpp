// The main window's site explorer, site, folder and file actions on selections, the list's cell hints,
// the window's font and the tray where the desktop has none.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/HistoryFileList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/SitePasswordList.h"
#include "mainwindow/SiteExplorerWindow.h"
#include "mainwindow/actions/SiteActions.h"
#include "mainwindow/intake/NotAFileDialogs.h"
#include "mainwindow/listview/ListCellHints.h"
#include "mainwindow/listview/MainFStatusBar.h"
#include "mainwindow/listview/MainStatusBar.h"
#include "mainwindow/tray/MainFTray.h"
#include "mainwindow/tray/MessageF.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Takes the explorer's place and writes each opened site down as address, user and password with
// blanks between. The list belongs to the fixture, so a test can read it without reaching the
// explorer.
class TRecordingExplorer : public ISiteExplorerWindow {
public:
    explicit TRecordingExplorer(QStringList& opened) : Opened(opened) {}
    void OpenSite(const QString& url, const QString& user, const QString& password) override
    {
        Opened << url + " " + user + " " + password;
    }
    void ApplyLanguageTexts() override {}
    QWidget* Widget() override { return nullptr; }
    QStringList& Opened;
};

class TSiteActionsTest : public TActionsFixture {
protected:
    TMainForm& StartWithExplorer()
    {
        Start();
        // Only hands the factory over. ExplorersMade counts its runs, which shows when an explorer
        // is really made and that it is then kept.
        Form->SetSiteExplorerFactory(
            [this](ISiteExplorerMainWindow&) -> std::unique_ptr<ISiteExplorerWindow> {
                ++ExplorersMade;
                return std::make_unique<TRecordingExplorer>(Opened);
            });
        return *Form;
    }
    TDownloadFileData* AddURL(const QString& url, TDownloadState state)
    {
        // The running count gives each record a file name of its own, starting with 1.bin.
        TDownloadFileData* record = Add(QString::number(++Count) + ".bin", state);
        record->SetURL(url);
        record->User = "anna";
        record->Password = "pw";
        return record;
    }
    void WritePartFile(TDownloadFileData* record)
    {
        // An unfinished download keeps its data under the target's name plus .KVF. The record's ID
        // keeps the names apart within a test.
        record->TargetPath = FilesFolder() + "part" + QString::number(record->ID) + ".bin";
        TestEnv::WriteFile(record->TargetPath + ".KVF", "part");
    }
    QStringList Opened;
    int ExplorersMade = 0;
    int Count = 0;
};

TEST_F(TSiteActionsTest, OpenInTheExplorerIsOfferedForOneFtpDownloadAndLandsOnItsFolder)
{
    StartWithExplorer();
    TDownloadFileData* http = AddURL("http://127.0.0.1:1/a.bin", dsPaused);
    TDownloadFileData* ftp = AddURL("ftp://127.0.0.1:21/pub/sub/b.bin", dsPaused);
    TDownloadFileData* other = AddURL("ftp://127.0.0.1:21/c.bin", dsPaused);
    // The one enabled case stands between disabled ones, so the action has to change in both
    // directions.
    const struct {
        QList<TDownloadFileData*> Selection;
        bool Enabled;
    } cases[] = {{{http}, false}, {{ftp, other}, false}, {{ftp}, true}, {{}, false}};
    for (const auto& c : cases) {
        Select(c.Selection);
        QAction* action = Action("OpenWithFTPExplorerAction");
        EXPECT_EQ(action->isEnabled(), c.Enabled) << c.Selection.size();
        EXPECT_EQ(action->isVisible(), c.Enabled) << "visibility follows";
    }
    EXPECT_EQ(ExplorersMade, 0) << "deciding made no explorer";
    // The last case left nothing selected, so the FTP download is chosen again.
    Select({ftp});
    Action("OpenWithFTPExplorerAction")->trigger();
    // The file name is cut off the address: /pub/sub/b.bin opens /pub/sub/ with the record's user
    // and password.
    EXPECT_EQ(Opened, QStringList{"ftp://127.0.0.1:21/pub/sub/ anna pw"});
    Form->MainActionList()->Execute("FTPExplorerAction");
    // Address, user and password are all empty here, which leaves just the two blanks between
    // them.
    EXPECT_EQ(Opened.last(), "  ") << "F7 shows the explorer without a site";
    EXPECT_EQ(ExplorersMade, 1) << "one explorer, kept";
}

// The delete with files and the file menu need the download's own file; the menu refuses a running one.
TEST_F(TSiteActionsTest, FileCommandsNeedTheDownloadsOwnFile)
{
    Start();
    TDownloadFileData* pausedWithPart = Add("p.bin", dsPaused);
    WritePartFile(pausedWithPart);
    TDownloadFileData* pausedBare = Add("q.bin", dsPaused);
    // A target path alone is not enough: no file is written for this record, neither q.bin nor
    // q.bin.KVF.
    pausedBare->TargetPath = FilesFolder() + "q.bin";
    TDownloadFileData* running = Add("r.bin", dsDownloading);
    WritePartFile(running);
    TDownloadFileData* complete = Add("s.bin", dsComplete);
    TDownloadFileData* binned = Add("t.bin", dsComplete, kRecycleBinNodeID);
    const struct {
        TDownloadFileData* Record;
        bool DeleteWithFile;
        bool WinMenu;
    } cases[] = {{pausedWithPart, true, true},
                 {pausedBare, false, false},
                 {running, true, false},
                 {complete, true, true}};
    for (const auto& c : cases) {
        Select({c.Record});
        EXPECT_EQ(Action("DeleteWithFileAction")->isEnabled(), c.DeleteWithFile)
            << c.Record->TargetPath.toStdString();
        EXPECT_EQ(Action("WinMenuAction")->isEnabled(), c.WinMenu) << c.Record->TargetPath.toStdString();
    }
    // The record without a file is selected too and must be left out. The paused one is listed by
    // its part file, the complete one by its final name.
    Select({pausedWithPart, complete, pausedBare});
    EXPECT_EQ(Form->SiteActions()->WinMenuFiles(),
              (QStringList{pausedWithPart->TargetPath + ".KVF", complete->TargetPath}));
    // The list must show the recycle bin before one of its records can be selected. This one is
    // complete, so only the bin keeps the command off.
    Form->ShowingCategoryID = kRecycleBinNodeID;
    Form->FillDownloadListView();
    Select({binned});
    EXPECT_FALSE(Action("DeleteWithFileAction")->isEnabled()) << "in the recycle bin";
}

// The list's pop-up menu chooses the file menu: it opens where the pop-up menu was opened and offers the
// programs the desktop registers for the file's type, each started with the file as one argument.
TEST_F(TSiteActionsTest, TheFileMenuOffersTheDesktopsProgramsAtTheListMenusPlace)
{
    const QString applications = Home.path() + "/data/applications/";
    QDir().mkpath(applications);
    // In Exec, %c stands for the entry's name and %f for the file, and the quotes keep "Text
    // Viewer" a single argument. The second group has an Exec of its own, which must not replace
    // the first.
    ASSERT_TRUE(TestEnv::WriteFile(applications + "viewer.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Text Viewer\n"
                                   "Exec=/usr/bin/viewer --title \"%c\" %f\nMimeType=text/plain;\n"
                                   "[Desktop Action New]\nExec=/usr/bin/viewer --new\n"));
    // Registered for image/png alone, so the menu of a text file must not list it.
    ASSERT_TRUE(TestEnv::WriteFile(applications + "images.desktop",
                                   "[Desktop Entry]\nName=Images\nExec=images %U\nMimeType=image/png;\n"));
    Start();
    Form->resize(800, 500);
    Form->show();
    TDownloadFileData* notes = Add("notes.txt", dsComplete);
    Select({notes});
    QTableView* view = View();
    const QPoint at(40, 30);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    // Sent straight to the viewport, the event opens the list's menu as a right click would, but
    // at a known point.
    QApplication::sendEvent(view->viewport(), &click);
    QMenu* popup = Form->MainActionList()->Menu("DownloadMenuItem");
    ASSERT_TRUE(popup && popup->isVisible());
    QAction* winMenu = Action("WinMenuAction");
    popup->hide();
    // Triggered right after the list's menu is hidden, the command must still use the place where
    // that menu was opened.
    winMenu->trigger();
    QMenu* fileMenu = Form->findChild<QMenu*>("WinMenu");
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(fileMenu->isVisible());
    EXPECT_EQ(fileMenu->pos(), view->viewport()->mapToGlobal(at)) << "where the list's menu was opened";
    QMenu* openWith = fileMenu->findChild<QMenu*>("OpenWithMenu");
    ASSERT_NE(openWith, nullptr);
    QAction* viewer = nullptr;
    for (QAction* program : openWith->actions()) {
        EXPECT_NE(program->text(), "Images") << "a program for other types";
        if (program->text() == "Text Viewer")
            viewer = program;
    }
    ASSERT_NE(viewer, nullptr);
    viewer->trigger();
    ASSERT_FALSE(Launcher.Started.isEmpty());
    // The arguments are compared as a list, which shows that the name with its blank and the
    // file's path each arrive as one piece.
    EXPECT_EQ(Launcher.Started.last(),
              (QStringList{"/usr/bin/viewer", "--title", "Text Viewer", notes->TargetPath}));
    fileMenu->close();

    // Chosen from the main menu, the file menu opens at the pointer.
    TestEnv::Spin(50);
    // The short wait lets pending events run after the first use, so the place of the list's menu
    // no longer counts for this call.
    winMenu->trigger();
    fileMenu = nullptr;
    // The menu of the first opening may still exist as a hidden child with the same name, so the
    // visible one is picked.
    for (QMenu* menu : Form->findChildren<QMenu*>("WinMenu"))
        if (menu->isVisible())
            fileMenu = menu;
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_NE(fileMenu->pos(), view->viewport()->mapToGlobal(at));
    fileMenu->close();
}

TEST_F(TSiteActionsTest, TheCategoryFolderOpensOutsideTheStateViews)
{
    Start();
    TMyNode* node = Form->Nodes()->FindNode(1);
    ASSERT_NE(node, nullptr);
    node->SaveTo = FilesFolder();
    Form->CategoryTree()->SelectCategoryNode(1);
    // The category stays selected in the tree throughout, so it is the shown view alone that hides
    // the action.
    for (const int shown : {4, 3, 31, 36, 39, 70000}) {
        Form->ShowingCategoryID = shown;
        EXPECT_FALSE(Action("OpenNodeFolderAction")->isVisible()) << shown;
    }
    Form->ShowingCategoryID = 1;
    QAction* open = Action("OpenNodeFolderAction");
    EXPECT_TRUE(open->isVisible());
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    ASSERT_EQ(Launcher.Opened.size(), 1);
    // FilesFolder() ends with a slash that the opened address may lack; cleanPath() takes it off
    // both sides.
    EXPECT_EQ(QDir::cleanPath(Launcher.Opened.first().toLocalFile()), QDir::cleanPath(FilesFolder()));
}

TEST_F(TSiteActionsTest, SitePropertiesNamesTheEntryOrOffersANewOne)
{
    Start();
    TDownloadFileData* record = AddURL("http://files.example.org:1/a.bin", dsPaused);
    Form->Options()->UseSiteManagerContextMenu = true;
    Select({record});
    QAction* action = Action("SitePropertiesAction");
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->text(), "Add the site to the site manager...");
    QStringList edited;
    // Replaces the edit window by a recorder. A null entry is written as "new", followed by the
    // host the window would be given.
    Form->SiteActions()->EditSite = [&](TSitePassword* entry, const QString& host) {
        edited << QString("%1 %2").arg(entry ? entry->Site : "new", host);
        return false;
    };
    action->trigger();
    // With an entry for the host in the list, the same selection now edits that entry instead of
    // offering a new one.
    SitePasswordList()->AddSite("files.example.org", "u", "p", QString(), 0, 0, 0, 0);
    EXPECT_EQ(Action("SitePropertiesAction")->text(), "Site properties...");
    Action("SitePropertiesAction")->trigger();
    // For a new site the entry is null and the host is passed without its port, files.example.org
    // from files.example.org:1. For a known site the entry is passed and the host is empty, hence
    // the closing blank.
    EXPECT_EQ(edited, (QStringList{"new files.example.org", "files.example.org "}));
    Form->Options()->UseSiteManagerContextMenu = false;
    EXPECT_FALSE(Action("SitePropertiesAction")->isVisible());
}

// A file copied onto itself stays; a missing one is reported; an existing target is replaced only on Yes.
TEST_F(TSiteActionsTest, CopyFilesIntoAFolder)
{
    Start();
    const QString source = FilesFolder() + "one.txt";
    TestEnv::WriteFile(source, "one");
    const QString folder = Home.path() + "/target/";
    QDir().mkpath(folder);
    TestEnv::WriteFile(folder + "one.txt", "old");
    QList<TSeenBox> seen;
    // The answer must be arranged before the call, since the copy waits for its question box.
    // BitBtn3 is No here and BitBtn1 is Yes.
    ClickOnNextModal("BitBtn3", &seen);
    // The files come as text, one to a line. The closing line break here and the blanks around the
    // path in the next call must not become part of a name.
    Form->SiteActions()->CopyFilesToFolder(source + "\n", folder);
    EXPECT_EQ(TestEnv::ReadFile(folder + "one.txt"), "old") << "No keeps it";
    ClickOnNextModal("BitBtn1", &seen);
    Form->SiteActions()->CopyFilesToFolder(" " + source + " ", folder);
    EXPECT_EQ(TestEnv::ReadFile(folder + "one.txt"), "one");
    ClickOnNextModal("BitBtn1", &seen);
    // Even a Yes must leave the file alone here: source and target are the same, and clearing the
    // target first would destroy the only copy.
    Form->SiteActions()->CopyFilesToFolder(source, FilesFolder());
    EXPECT_EQ(TestEnv::ReadFile(source), "one") << "onto itself: not deleted first";
    ClickOnNextModal("BitBtn2", &seen);
    Form->SiteActions()->CopyFilesToFolder(FilesFolder() + "missing.txt", folder);
    // One box came up for each of the four calls, the copy onto itself included.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_TRUE(seen[0].Text.contains("exists already")) << seen[0].Text.toStdString();
    EXPECT_TRUE(seen[3].Text.contains("missing.txt")) << seen[3].Text.toStdString();
}

TEST_F(TSiteActionsTest, SupportPageNamesProgramAndSystem)
{
    // The system's name is encoded for the address, so the blank in "Debian 12" becomes %20.
    EXPECT_EQ(TSiteActions::SupportPageURL("Debian 12"),
              "http://www.kelvane.example/index.phtml?page=support&tmp=1&lng=Russian&product=Kelvane"
              "&version=5.7.6.1233&os=Debian%2012&name=");
}

// Only while the description column is shown, and only for the row's last cell whose text is cut.
TEST_F(TSiteActionsTest, ListCellHintsShowTheCutTextOfTheLastCell)
{
    Start();
    Form->resize(900, 500);
    Form->show();
    TDownloadFileData* record = Add("h.bin", dsPaused);
    // Repeated three times, the text is far wider than the 120 pixels the column gets below, while
    // "short" fits.
    record->Comment = QString("A description far too long for its narrow column, ").repeated(3).trimmed();
    TDownloadFileData* brief = Add("i.bin", dsPaused);
    brief->Comment = "short";
    Form->FillDownloadListView();
    QTableView* view = View();
    view->setColumnHidden(TDownloadListModel::cDescription, false);
    // A stretched last column would take the free width, and the text might then not be cut.
    view->horizontalHeader()->setStretchLastSection(false);
    view->setColumnWidth(TDownloadListModel::cDescription, 120);
    QApplication::processEvents();
    TListCellHints* hints = view->findChild<TListCellHints*>();
    ASSERT_NE(hints, nullptr);
    // A point just inside the cell, 5 pixels right of and 3 below its corner.
    const auto at = [&](const TDownloadFileData* r, int column) {
        return QPoint(view->columnViewportPosition(column) + 5, view->rowViewportPosition(RowOf(r)) + 3);
    };
    const TListCellHints::THint hint = hints->HintAt(at(record, TDownloadListModel::cDescription));
    EXPECT_EQ(hint.Text, record->Comment);
    // The hint stands 9 pixels left of and 5 above the asked point. As that point is 5 and 3
    // inside the cell, the hint begins 4 left of and 2 above the cell's corner.
    EXPECT_EQ(hint.At,
              view->viewport()->mapToGlobal(at(record, TDownloadListModel::cDescription) - QPoint(9, 5)));
    EXPECT_EQ(hints->HintAt(at(brief, TDownloadListModel::cDescription)).Text, "") << "fits";
    EXPECT_EQ(hints->HintAt(at(record, TDownloadListModel::cFileName)).Text, "") << "not the last cell";
    view->setColumnHidden(TDownloadListModel::cDescription, true);
    EXPECT_EQ(hints->HintAt(at(record, TDownloadListModel::cFileName)).Text, "") << "no description column";
}

TEST_F(TSiteActionsTest, FontFollowsTheStoredSettingsAndTheFontWindow)
{
    {
        T3RKRegistry store("Kelvane");
        // Written before Start(), because the form takes its font from the store as it comes up.
        store.WriteSetting("MainFormFontName", "DejaVu Serif");
        store.WriteSetting("MainFormFontSize", "13");
    }
    Start();
    EXPECT_EQ(Form->font().family(), "DejaVu Serif");
    EXPECT_EQ(Form->font().pointSize(), 13);
    QFont chosen("DejaVu Sans", 9);
    // Applying changes the window and saves at once; the store opened afterwards reads the new
    // name and size.
    Form->FontDialogApply(chosen);
    EXPECT_EQ(Form->font().pointSize(), 9);
    T3RKRegistry store("Kelvane");
    EXPECT_EQ(store.ReadSetting("MainFormFontName"), "DejaVu Sans");
    EXPECT_EQ(store.ReadSetting("MainFormFontSize"), "9");
}

TEST_F(TSiteActionsTest, ProgressIndicatorPicturesAndTheirMenu)
{
    // Called on the class, so the lookup works before a form exists. The indicators are numbered
    // from 0, which makes 17 the last of the 18 menu entries.
    EXPECT_EQ(TMainForm::ProgressIndicatorResources(17), qMakePair(137, 177));
    EXPECT_EQ(TMainForm::ProgressIndicatorResources(0), qMakePair(106, 105));
    Start();
    QMenu* menu = Form->ProgressIndicatorMenu();
    ASSERT_EQ(menu->actions().size(), 18);
    EXPECT_EQ(menu->actions().last()->text(), "Spectrum");
    // The entry's position in the menu becomes the stored number: the last of 18 gives 17.
    menu->actions().last()->trigger();
    EXPECT_EQ(Form->Options()->PFIndicatorResID, 17);
}

// Offscreen there is no tray: no icon, the close box minimises instead of hiding, and every command of
// the tray menu is in the window's menus.
TEST_F(TSiteActionsTest, WithoutATrayTheWindowKeepsItsMenuAndMinimises)
{
    Start();
    Form->show();
    EXPECT_EQ(Form->TrayArea()->Icon(), nullptr);
    // Collects the commands directly under the window's top menus. They are compared with the
    // tray's by object name, so a changed caption does not matter.
    QStringList inMenus;
    for (QAction* top : Form->menuBar()->actions())
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                inMenus << item->objectName();
    for (QAction* item : Form->TrayArea()->PopupMenu()->actions()) {
        // Separators are no commands and have no counterpart to look for.
        if (!item->isSeparator()) {
            EXPECT_TRUE(inMenus.contains(item->objectName())) << item->objectName().toStdString();
        }
    }
    EXPECT_GE(Form->TrayArea()->PopupMenu()->actions().size(), 5);
    // The option asks for hiding on close, but a hidden window without a tray icon could not be
    // brought back, so it must be minimised instead.
    Form->Options()->UseMinimizeToTrayOnClose = true;
    Form->close();
    QApplication::processEvents();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->isMinimized());
}

TEST_F(TSiteActionsTest, CompletionBalloonIsSwitchedOnOnce)
{
    Start();
    // Switched off first, so that the true below can only come from the call.
    Form->Options()->BaloonTrayDownloadComplete = false;
    Form->EnableTrayCompleteHintOnce();
    EXPECT_TRUE(Form->Options()->BaloonTrayDownloadComplete);
    Form->Options()->BaloonTrayDownloadComplete = false;
    Form->EnableTrayCompleteHintOnce();
    EXPECT_FALSE(Form->Options()->BaloonTrayDownloadComplete) << "the user's later choice stays";
}

} // namespace

// In the history view the records take the downloads' place: an FTP record opens in the explorer at its
// folder, a record's file gets the file menu, and the status bar shows the selected record's address.
TEST_F(TSiteActionsTest, HistoryRecordsOpenInTheExplorerAndShowTheirAddress)
{
    // The history file is written before the form starts, so that its records are there when the
    // history view opens.
    const QString data = Home.path() + "/data/Kelvane/";
    QDir().mkpath(data);
    const QString kept = FilesFolder() + "kept.iso";
    TestEnv::WriteFile(kept, "iso");
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
    // The two records differ in both points under test: the FTP one has its file on the disk, the
    // HTTP one has none.
    text += THistoryFileData(kept, 46000, 45999, 3, "ftp://127.0.0.1:21/pub/kept.iso", "").ToXML() + "\r\n";
    text += THistoryFileData(FilesFolder() + "gone.zip", 46000, 45999, 3, "http://127.0.0.1:1/gone.zip", "")
                .ToXML() +
            "\r\n</DownloadHistoryList>\r\n";
    ASSERT_TRUE(TestEnv::WriteFile(data + "history.xml", text.toUtf8()));
    StartWithExplorer();
    Form->CategoryTree()->SelectCategoryNode(100000);
    ASSERT_TRUE(Form->IsHistoryShown());
    QTableView* rows = Form->HistoryListView();
    ASSERT_EQ(rows->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // Clears the former selection, so that exactly one record is chosen in each round.
        rows->selectionModel()->select(rows->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The order of the rows is not assumed; the record's own address tells which of the two is
        // selected.
        const bool ftp = Form->SelectedHistoryRecords().first()->URL.startsWith("ftp");
        EXPECT_EQ(Action("OpenWithFTPExplorerAction")->isEnabled(), ftp);
        EXPECT_EQ(Action("WinMenuAction")->isEnabled(), ftp) << "only the kept file is there";
        ++Form->TimerTag;
        Form->MainActionList()->Execute("UpdateStatusBarAction");
        EXPECT_EQ(Form->MainStatusBar()->PanelText(0), Form->SelectedHistoryRecords().first()->URL);
        if (ftp)
            Action("OpenWithFTPExplorerAction")->trigger();
    }
    // One entry in all, so the HTTP row opened nothing. The record carries no user or password,
    // which leaves two blanks after the folder.
    EXPECT_EQ(Opened, QStringList{"ftp://127.0.0.1:21/pub/  "});
    rows->selectAll();
    ++Form->TimerTag;
    Form->MainActionList()->Execute("UpdateStatusBarAction");
    EXPECT_EQ(Form->MainStatusBar()->PanelText(0), "Selected: 2, size 0.0 KB");
    // Both records are selected, but gone.zip has no file and is left out.
    EXPECT_EQ(Form->SiteActions()->WinMenuFiles(), QStringList{kept});
}

// A link for the same file name answers an open not-a-file question as its replacement link; an eleventh
// question finds no slot.
TEST_F(TSiteActionsTest, NotAFileQuestionsTakeALinkForTheSameFileName)
{
    Start();
    TNotAFileDialogs& dialogs = Form->NotAFileDialogRegister();
    // Both start with the opposite of what is expected, so the test also fails if the timer does
    // not run.
    bool passedOther = true;
    bool passed = false;
    // The question waits inside ShowNotAFileDialog() until it is answered, so the links have to
    // come from a timer that runs while it is open.
    QTimer::singleShot(50, [&] {
        // The file name decides, not the folder: mirror/file.zip fits the question about
        // page/file.zip, other.zip does not.
        passedOther = dialogs.PassUrl("http://127.0.0.1:1/other.zip");
        passed = dialogs.PassUrl("http://127.0.0.1:1/mirror/file.zip");
    });
    QString link = "http://127.0.0.1:1/page/file.zip";
    // `link` is both input and output: it goes in as the link that failed and comes back as the
    // replacement.
    const int result = Form->ShowNotAFileDialog("Not a file", link, "The link gave a page.", 30);
    EXPECT_FALSE(passedOther);
    EXPECT_TRUE(passed);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(link, "http://127.0.0.1:1/mirror/file.zip");
    EXPECT_FALSE(dialogs.PassUrl("http://127.0.0.1:1/mirror/file.zip")) << "no question open now";

    std::vector<std::unique_ptr<TMessageForm>> forms;
    // The answered question has given its slot back, so the full number of forms can register
    // again.
    for (int i = 0; i < TNotAFileDialogs::SlotCount; ++i) {
        forms.push_back(std::make_unique<TMessageForm>(Form.get(), false));
        EXPECT_TRUE(dialogs.Register(forms.back().get()));
    }
    TMessageForm eleventh(Form.get(), false);
    EXPECT_FALSE(dialogs.Register(&eleventh));
    // Giving up one slot must let in exactly the form that was refused just before.
    dialogs.Unregister(forms.front().get());
    EXPECT_TRUE(dialogs.Register(&eleventh));
    forms.clear();
}

TEST_F(TSiteActionsTest, TheHistoryCommandShowsTheHistory)
{
    Start();
    Form->MainActionList()->Execute("HistoryAction");
    // The command leads to the same view as selecting node 100000 in the tree.
    EXPECT_EQ(Form->ShowingCategoryID, 100000);
    EXPECT_TRUE(Form->IsHistoryShown());
}
