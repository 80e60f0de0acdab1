// Lists of links from the file to the download list, through the real main window, the caught-links
// window, the batch's add-download window and the batch-URL window, all driven by their controls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "DragAndDrop.h"
#include "LinkListWindowsFixture.h"
#include "core/ConnectionTypes.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/Mirrors.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/URLsList.h"
#include "dialogs/download/DragForm.h"
#include "dialogs/download/LinkListWindowsHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/tray/MainFDropBasket.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/RecordingShellLauncher.h"
#include "support/PartFileWriter.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

namespace {

using TStep = TModalStep;

// Hands the steps to FollowModals with its default wait and must be called before the action that
// opens the windows, since that action can block in a modal window until a step answers it. A step
// is a window name, the name of the button to click and an optional function that gets the window
// before the click. With an empty button name the function has to close the window itself. `met`
// and everything the functions capture by reference must outlive the last window; `met` ends up
// with the window names in the order they came.
void Follow(const QList<TStep>& steps, QStringList* met)
{
    FollowModals(steps, met);
}

// Runs on fake engines, so nothing is transferred: the addresses on port 1 of the local host are
// just text to follow from a file or message into the download list. The filter set by
// StartProgram marks "ZIP" alone, which is why the tests mix .zip with other extensions.
class LinkListsTest : public TLinkListWindowsFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it points the program at the temporary home, and StartProgram must
        // find that home in place.
        TLinkListWindowsFixture::SetUp();
        StartProgram(true);
    }

    // The add-links message as a browser add-in sends it.
    void SendAddUrlsMessage()
    {
        // Calls the handler directly instead of posting a message, so the windows open and are
        // answered inside this call, and a test can check the outcome as soon as it returns.
        TLinkIntake* intake = Form->LinkIntake();
        bool handled = false;
        intake->DefaultHandler(intake->AddUrlsMessage, 0, 0, handled);
        EXPECT_TRUE(handled);
    }
    // Each link's description is derived from its name, "c.zip" giving "about c.zip", so a test
    // can tell whether a description stayed with its own link.
    static TURLsList Page(const QStringList& names)
    {
        TURLsList list;
        for (const QString& name : names)
            list.Links.push_back({"http://127.0.0.1:1/" + name, "about " + name});
        list.Referer = "http://127.0.0.1:1/page.htm";
        list.SaveToFolder = "/tmp/never/"; // a page from outside never names the folder
        return list;
    }

    // A file dialog step: the file is chosen and the dialog accepted.
    static TStep ChooseFile(const QString& dialog, const QString& path)
    {
        // The button name is empty because the function closes the dialog itself. The path is
        // captured by value, as the step runs long after this function has returned.
        return {dialog, "", [path](QWidget* window) {
                    auto* files = qobject_cast<QFileDialog*>(window);
                    ASSERT_NE(files, nullptr);
                    files->selectFile(path);
                    // QFileDialog declares accept() protected while QDialog has it public; the
                    // call through the base class still reaches the file dialog's override,
                    // because the function is virtual.
                    static_cast<QDialog*>(files)->accept(); // the dialog's own accept checks the name
                }};
    }
    // A paused download of http://127.0.0.1:1/ + `name`.
    void AddPaused(TDownloadFileList& list, const QString& name)
    {
        // Takes the list as a parameter so that a test can also fill one that does not belong to
        // the main window. Paused entries stay as they were added until a test sets their state by
        // hand.
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1:1/" + name;
        parameters.SaveDir = Home.path() + "/down/";
        parameters.AddPaused = true;
        list.AddDownload(parameters);
    }
    // The import reads off the event loop; its caught-links window and batch follow when it is read.
    void WaitForImports()
    {
        // Call it after the command that starts the import: with the counter already at 0 there is
        // nothing to wait for. A timeout is reported but does not end the test, so the checks that
        // follow still show how far the import came.
        EXPECT_TRUE(TestEnv::WaitUntil([this] { return Form->LinkLists()->ImportsRunning == 0; }, 20000));
    }
    void Execute(const QString& action)
    {
        // Fails the test when the action refuses to run. Tests that expect a refusal call the
        // action list directly and check for false.
        EXPECT_TRUE(Form->MainActionList()->Execute(action, TMainActionList::ByUser)) << action.toStdString();
    }
};

} // namespace

TEST_F(LinkListsTest, ThePagesMarkedLinksBecomeDownloadsAndTheRestFollowsAtOnceAfterAYes)
{
    // The unmarked "b.txt" stands between the two .zip links, so the test sees both the filter's
    // choice and the order in which the window puts the rows.
    ASSERT_TRUE(WriteURLsList(URLsListPath(), Page({"a.zip", "b.txt", "c.zip"})));
    QStringList met;
    QStringList rows;
    Follow({{"CatchURLsForm", "OkSpeedButton",
             [&rows](QWidget* window) {
                 auto* list = window->findChild<QTreeWidget*>("ListView");
                 for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                     rows << (list->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-") +
                                 list->topLevelItem(i)->text(1).section('/', -1);
                 window->grab().save(ScreenshotPath("CatchURLsFormFromMainWindow"));
             }},
            {"FileInfoForm", "LaterSpeedButton"},
            {"MessageForm", "BitBtn1"}}, // YES: the rest at once
           &met);
    SendAddUrlsMessage();

    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    // Marked rows come before unmarked ones, each group in the page's order; that is why "-b.txt"
    // is last although the page names it second.
    EXPECT_EQ(rows, (QStringList{"+a.zip", "+c.zip", "-b.txt"}));
    EXPECT_EQ(URLs(), (QStringList{"http://127.0.0.1:1/a.zip", "http://127.0.0.1:1/c.zip"}));
    for (const auto& record : Form->DownloadList()->Records()) {
        EXPECT_EQ(record->Referer, "http://127.0.0.1:1/page.htm");
        EXPECT_EQ(record->SaveDir, Home.path() + "/down/");
        EXPECT_EQ(record->State, dsPaused); // the first link's Later holds for the rest
    }
    // The second link never had a window of its own, so its description must have come through the
    // batch.
    EXPECT_EQ(Form->DownloadList()->Records()[1]->Comment, "about c.zip");
    EXPECT_FALSE(QFile::exists(URLsListPath()));
    // The source is back at 0 once the batch is over, so nothing of this page carries into the
    // next list.
    EXPECT_EQ(Form->LinkLists()->CatchSource, 0);
}

// A long list through the caught-links window's OK, the first link's window and YES for the rest: every
// link arrives in order, the view shows them all, and the histories hold the last links, written once.
TEST_F(LinkListsTest, ALongListAddedAtOnceArrivesWholeInOrder)
{
    constexpr int links = 1500;
    QStringList names;
    for (int i = 0; i < links; ++i)
        names << QString("file%1.zip").arg(i);
    ASSERT_TRUE(WriteURLsList(URLsListPath(), Page(names)));
    QStringList met;
    Follow({{"CatchURLsForm", "OkSpeedButton"},
            {"FileInfoForm", "LaterSpeedButton"},
            {"MessageForm", "BitBtn1"}},
           &met);
    SendAddUrlsMessage();

    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    const QStringList urls = URLs();
    // Stops the test on a wrong count, because the loop below indexes `urls` up to `links`.
    ASSERT_EQ(urls.size(), links);
    for (int i = 0; i < links; ++i)
        ASSERT_EQ(urls[i], "http://127.0.0.1:1/" + names[i]);
    EXPECT_EQ(Form->ListViewModel()->rowCount(), links);
    // Splitting at runs of CR and LF accepts either line ending and drops blank lines, leaving one
    // entry per address.
    const QStringList history = QString::fromUtf8(TestEnv::ReadFile(Form->TempFolder() + "URLComboBox.hnt"))
                                    .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    // The history keeps 20 of the 1500 addresses, newest first: its first entry is file1499.zip
    // and its last is urls[1480], file1480.zip.
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first(), urls.last());
    EXPECT_EQ(history.last(), urls[links - 20]);
    EXPECT_FALSE(Form->Registry()->ReadSetting("AddURLFormWidth").isEmpty());
}

TEST_F(LinkListsTest, ACancelledLinkAsksAndYesStopsTheBatch)
{
    ASSERT_TRUE(WriteURLsList(URLsListPath(), Page({"a.zip", "c.zip", "d.zip"})));
    QStringList met;
    QString question;
    // Rejecting the first link's window brings up a question instead of the next link. YES here
    // ends the batch, while after Later the same button adds the rest, so the text of the question
    // is kept to show which of the two was asked.
    Follow({{"CatchURLsForm", "OkSpeedButton"},
            {"FileInfoForm", "", [](QWidget* window) { static_cast<QDialog*>(window)->reject(); }},
            {"MessageForm", "BitBtn1", [&question](QWidget* window) { question = Describe(window).Text; }}},
           &met);
    SendAddUrlsMessage();

    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    EXPECT_EQ(question, Form->InterfaceText(4, 14086));
    // The first link was cancelled and the other two were never reached, so the list stays empty.
    EXPECT_TRUE(URLs().isEmpty());
}

TEST_F(LinkListsTest, ABatchFromTheTemplateBecomesOneDownloadWithMirrors)
{
    // The template m$.iso with the range 1 to 3 gives m1.iso, m2.iso and m3.iso. Taken as mirrors
    // they form one download at m1.iso with the other two as its mirrors. No further link remains
    // after the first window, so no question about the rest appears.
    QStringList met;
    bool allMarked = true;
    int helps = 0;
    Windows.ShowHelpContents = [&helps] { ++helps; };
    // Sends the key straight to the window, whatever has the focus. sendEvent returns after the
    // key was handled, so the count is up to date before the step goes on.
    const auto pressF1 = [](QWidget* window) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window, &f1);
    };
    Follow({{"AddGroupForm", "OkButton",
             [pressF1](QWidget* window) {
                 pressF1(window);
                 // The fields are filled in the step's function because it runs before OkButton is
                 // clicked; the click then reads the finished template.
                 window->findChild<QComboBox*>("URLComboBox")->setEditText("http://127.0.0.1:1/m$.iso");
                 window->findChild<QSpinBox*>("FromSpinEdit")->setValue(1);
                 window->findChild<QSpinBox*>("ToSpinEdit")->setValue(3);
             }},
            {"CatchURLsForm", "OkSpeedButton",
             [&allMarked, pressF1](QWidget* window) {
                 pressF1(window);
                 auto* list = window->findChild<QTreeWidget*>("ListView");
                 for (int i = 0; i < list->topLevelItemCount(); ++i)
                     allMarked = allMarked && list->topLevelItem(i)->checkState(0) == Qt::Checked;
                 // Set before OK is clicked, this turns the three rows into one download instead
                 // of three.
                 window->findChild<QCheckBox*>("AsMirrorsCheckBox")->setChecked(true);
             }},
            {"FileInfoForm", "LaterSpeedButton"}},
           &met);
    Form->LinkLists()->AddGroupAction();

    EXPECT_EQ(met, (QStringList{"AddGroupForm", "CatchURLsForm", "FileInfoForm"}));
    EXPECT_EQ(helps, 2) << "F1 in both windows";
    EXPECT_TRUE(allMarked); // a batch is marked whatever the filter says
    ASSERT_EQ(URLs(), QStringList{"http://127.0.0.1:1/m1.iso"});
    const TDownloadFileData* record = Form->DownloadList()->Records()[0].get();
    // Has to hold before the mirrors are used below. Their count is 2, not 3, since the download's
    // own address is not among them.
    ASSERT_TRUE(record->Mirrors);
    EXPECT_EQ(record->Mirrors->Count(), 2);
    EXPECT_TRUE(record->Mirrors->GetText().contains("m3.iso"));
    EXPECT_FALSE(QFile::exists(URLsListPath()));
    EXPECT_EQ(Form->LinkLists()->CatchSource, 0);
}

TEST_F(LinkListsTest, AnImportedFileOffersItsLinksAllMarkedWithTheirDescriptions)
{
    const QString file = Home.path() + "/links.txtd";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Each line is an address, a semicolon and a description. The middle line has no address and
    // must vanish together with its description, without shifting "second" to another link.
    out.write("http://127.0.0.1:1/a.bin;first file\r\nno link;lost\r\nhttp://127.0.0.1:1/b.bin;second\r\n");
    // Closing flushes the buffered text to disk, so the import finds the whole file.
    out.close();
    QStringList met;
    QString title;
    Follow({ChooseFile("ImportOpenDialog", file),
            {"CatchURLsForm", "OkSpeedButton", [&title](QWidget* window) { title = window->windowTitle(); }},
            {"FileInfoForm", "LaterSpeedButton"},
            {"MessageForm", "BitBtn1"}},
           &met);
    Execute("ImportAction");
    // The file dialog is answered while the command runs, but the later windows come after the
    // background reading, so `met` is complete only after this wait.
    WaitForImports();

    EXPECT_EQ(met, (QStringList{"ImportOpenDialog", "CatchURLsForm", "FileInfoForm", "MessageForm"}));
    EXPECT_TRUE(title.contains(file)) << title.toStdString();
    // Neither link passes the ZIP filter and no step marks a row, so both arriving shows that an
    // imported file's links start out marked.
    EXPECT_EQ(URLs(), (QStringList{"http://127.0.0.1:1/a.bin", "http://127.0.0.1:1/b.bin"}));
    const auto& records = Form->DownloadList()->Records();
    EXPECT_EQ(records[0]->Comment, "first file");
    EXPECT_EQ(records[1]->Comment, "second");
    EXPECT_TRUE(records[1]->Referer.isEmpty()); // an imported file is no referer
    EXPECT_TRUE(QFile::exists(file));
}

// A file with one long line of links and a line of blanks inside one address is read off the event loop:
// the import command returns at once and the caught-links window follows with every link.
TEST_F(LinkListsTest, ALongLineIsImportedOffTheEventLoop)
{
    constexpr int links = 3000;
    QByteArray line;
    // All 3000 addresses go on one line, separated by single blanks, so the reader has to split
    // within a line.
    for (int i = 0; i < links; ++i)
        line += "http://127.0.0.1:1/f" + QByteArray::number(i) + ".zip ";
    // This second line begins like an address and goes on with 20000 pairs of blank and letter
    // before ".zip", over 40000 characters in all. It must add no row: the window is expected to
    // show exactly the 3000 links of the first line.
    QByteArray blanks = "http://127.0.0.1:1/a";
    for (int i = 0; i < 20000; ++i)
        blanks += " a";
    const QString file = Home.path() + "/long.txt";
    ASSERT_TRUE(TestEnv::WriteFile(file, line + "\r\n" + blanks + ".zip\r\n"));
    QStringList met;
    int rows = 0;
    QString last;
    Follow({ChooseFile("ImportOpenDialog", file),
            {"CatchURLsForm", "CancelSpeedButton",
             [&](QWidget* window) {
                 auto* list = window->findChild<QTreeWidget*>("ListView");
                 rows = list->topLevelItemCount();
                 // With no rows there is no last item to ask for its text, so the empty case is
                 // handled apart.
                 last = rows ? list->topLevelItem(rows - 1)->text(1) : QString();
             }}},
           &met);
    Execute("ImportAction");
    // Must directly follow the command: once events are processed, the import may finish and the
    // counter drop back to 0.
    EXPECT_EQ(Form->LinkLists()->ImportsRunning, 1) << "still reading when the command returned";
    WaitForImports();

    EXPECT_EQ(met, (QStringList{"ImportOpenDialog", "CatchURLsForm"}));
    EXPECT_EQ(rows, links);
    // The last row is f2999.zip, from the end of the first line, so nothing of the second line was
    // appended.
    EXPECT_EQ(last, QString("http://127.0.0.1:1/f%1.zip").arg(links - 1));
    EXPECT_TRUE(URLs().isEmpty());
}

TEST_F(LinkListsTest, ExportWritesTheListsLinksAndSaysHowMany)
{
    for (const char* name : {"a.bin", "b.bin"}) {
        AddPaused(*Form->DownloadList(), name);
    }
    const QString file = Home.path() + "/out.txt";
    QStringList met;
    QString told;
    Follow({ChooseFile("ExportSaveDialog", file),
            {"MessageForm", "",
             [&told](QWidget* window) {
                 told = Describe(window).Text;
                 // Clicks whichever button is visible first, after the text was read, so the step
                 // does not depend on the button's name.
                 VisibleButtons(window).first()->click();
             }}},
           &met);
    Execute("ExportAllAction");

    EXPECT_EQ(met, (QStringList{"ExportSaveDialog", "MessageForm"}));
    // A .txt export holds one bare address per line with CR LF, also after the last one;
    // descriptions go into .txtd files.
    EXPECT_EQ(TestEnv::ReadFile(file), "http://127.0.0.1:1/a.bin\r\nhttp://127.0.0.1:1/b.bin\r\n");
    // The expected message is the program's own text with the number of exported links, 2, put in
    // for %1.
    EXPECT_EQ(told, Form->InterfaceText(2, 12063).replace("%1", "2"));
    // Nothing selected: only the whole list can be exported.
    Form->SelectDownloadIDs({});
    EXPECT_FALSE(Form->MainActionList()->Execute("ExportSelectedAction"));
}

TEST_F(LinkListsTest, WhileTheHistoryShowsTheExportWritesItsRows)
{
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
    // A minute in the past, used for both times of each record.
    const double when = DateTimeToValue(QDateTime::currentDateTime().addSecs(-60));
    for (const char* name : {"one.zip", "two.zip"})
        text += THistoryFileData(Home.path() + "/down/" + name, when, when, 10,
                                 QString("http://127.0.0.1:1/") + name, QString("about ") + name)
                    .ToXML() +
                "\r\n";
    // The file has to be written before the history node is selected, because selecting it is what
    // brings these records into the view.
    TestEnv::WriteFile(Form->DataFolder() + "history.xml", (text + "</DownloadHistoryList>\r\n").toUtf8());
    Form->findChild<TCategoryTree*>("TreeView")->SelectCategoryNode(nidHistory);
    ASSERT_TRUE(Form->IsHistoryShown());
    ASSERT_EQ(Form->ShownHistoryRecords().size(), 2);
    EXPECT_FALSE(Form->MainActionList()->Execute("ExportSelectedAction")); // no row chosen yet

    const QString file = Home.path() + "/history.txtd";
    QStringList met;
    Follow({ChooseFile("ExportSaveDialog", file), {"MessageForm", "BitBtn1"}}, &met);
    Execute("ExportAllAction");
    EXPECT_EQ(met, (QStringList{"ExportSaveDialog", "MessageForm"}));
    // The row order is left open: the test counts two lines and looks for one of them by its
    // content.
    const QStringList lines = QString::fromUtf8(TestEnv::ReadFile(file)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.contains("http://127.0.0.1:1/one.zip;about one.zip"));
}

TEST_F(LinkListsTest, TheBasketShowsTheRunningDownloadsAndHandsDroppedTextToTheNextTick)
{
    AddPaused(*Form->DownloadList(), "running.bin");
    // The state is set by hand, which bypasses the list's own bookkeeping. The counters must
    // therefore be invalidated, the view filled again and a timer tick run before the basket shows
    // the download. The fixture starts the window without its timer, so each tick is an explicit
    // call.
    Form->DownloadList()->At(0)->State = dsDownloading;
    Form->DownloadList()->InvalidateCounters(); // as a state change of the program's own marks it
    Form->FillDownloadListView();
    Form->TimerTimer();
    TMainFormDropBasket& basket = Form->LinkLists()->DropBasket();
    ASSERT_TRUE(basket.Shown());
    auto* window = qobject_cast<TLinkDragDropForm*>(basket.Basket()->Window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->LineCount(), 1);
    // Brings the actions up to date first, so that the check mark read next reflects the basket's
    // present state.
    Form->MainActionList()->UpdateAll();
    EXPECT_TRUE(Form->MainActionList()->Action("DropIndicatorAction")->isChecked());

    QMimeData text;
    text.setText("get http://127.0.0.1:1/x.zip and http://127.0.0.1:1/y.zip");
    // The drop itself opens no window. The text waits for the next tick, so the steps can still be
    // set up after this line, but must be in place before TimerTimer runs.
    DragAndDrop(window, &text);
    QStringList met;
    int rows = 0;
    Follow({{"CatchURLsForm", "CancelSpeedButton",
             [&rows](QWidget* w) { rows = w->findChild<QTreeWidget*>("ListView")->topLevelItemCount(); }}},
           &met);
    Form->TimerTimer();
    WaitForImports();
    EXPECT_EQ(met, QStringList{"CatchURLsForm"});
    // The words around the two addresses are skipped, leaving one row for each address.
    EXPECT_EQ(rows, 2);

    // The command hides the basket, and the next start keeps it hidden.
    Execute("DropIndicatorAction");
    EXPECT_FALSE(basket.Shown());
    EXPECT_EQ(Form->Registry()->ReadSetting("ShowBasket"), "No");
    QCoreApplication::processEvents();
}

TEST_F(LinkListsTest, TheBasketsDownloadMenuPlaysWhatHasArrivedOfARunningSound)
{
    // Has to exist before the preview is triggered: it records the opened addresses in `Opened`
    // for the check at the end.
    TRecordingShellLauncher launcher;
    TAddDownloadParameters parameters;
    parameters.SaveDir = Home.path() + "/down/";
    parameters.AddPaused = true;
    for (const char* name : {"song.mp3", "disc.iso"}) {
        // The parameters are reused for both downloads; just the address changes from round to
        // round.
        parameters.URL = QString("http://127.0.0.1:1/") + name;
        Form->DownloadList()->AddDownload(parameters);
        TDownloadFileData* record = Form->DownloadList()->FindByURL(parameters.URL, QString());
        record->State = dsDownloading;
        record->TargetPath = parameters.SaveDir + name;
        // The part file stands for a download of 5000 bytes of which 3000 have arrived; the
        // preview copy is later expected to hold exactly those 3000.
        ASSERT_TRUE(TestEnv::WritePartFile(record->TargetPath, QByteArray(5000, 'x'), 3000));
    }
    Form->DownloadList()->InvalidateCounters();
    Form->FillDownloadListView();
    Form->TimerTimer();
    auto* window = qobject_cast<TLinkDragDropForm*>(Form->LinkLists()->DropBasket().Basket()->Window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->LineCount(), 2);
    auto* preview = window->DownloadPopupMenu->findChild<QAction*>("PreviewMenuItem");
    ASSERT_NE(preview, nullptr);
    const int songLine = Form->ListViewModel()->RecordAt(0)->URL.endsWith("song.mp3") ? 0 : 1;

    // The menu is shared by all lines, so it must be prepared for a line before its items are read
    // or triggered. Doing the disc image first shows that the item comes back for the song.
    ASSERT_TRUE(window->PrepareDownloadMenu(1 - songLine));
    EXPECT_FALSE(preview->isVisible()) << "no sound or video";
    ASSERT_TRUE(window->PrepareDownloadMenu(songLine));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_EQ(preview->text(), Form->InterfaceText(lsMainMenu, 11036));
    preview->trigger();
    // What gets opened is a copy in the preview folder under the file's own name, not the part
    // file that the download is still writing.
    const QString copy = Form->Folders().Preview + "song.mp3";
    EXPECT_EQ(launcher.Opened, QList<QUrl>{QUrl::fromLocalFile(copy)});
    EXPECT_EQ(TestEnv::ReadFile(copy), QByteArray(3000, 'x'));
}

TEST_F(LinkListsTest, TheBasketsCopyCommandTakesItsOwnDownloadWhateverTheListShows)
{
    AddPaused(*Form->DownloadList(), "running.bin");
    TDownloadFileData* record = Form->DownloadList()->At(0);
    record->State = dsDownloading;
    Form->DownloadList()->InvalidateCounters();
    Form->FillDownloadListView();
    Form->TimerTimer();
    auto* window = qobject_cast<TLinkDragDropForm*>(Form->LinkLists()->DropBasket().Basket()->Window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->LineCount(), 1);
    // The history takes the list's place: nothing of the download list can be selected now.
    Form->CategoryTree()->SelectCategoryNode(nidHistory);
    ASSERT_TRUE(Form->IsHistoryShown());
    // Emptied first, so that text left from earlier cannot pass for the copied address.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(window->PrepareDownloadMenu(0));
    window->DownloadPopupMenu->findChild<QAction*>("CopyURLMenuItem")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), record->URL);
    EXPECT_EQ(Form->LinkIntake()->LastClipboardURL, record->URL) << "the clipboard monitor lets it pass";
}

TEST_F(LinkListsTest, AFileFromTheCommandLineWithACountdownIsAddedWithoutWindows)
{
    const QString file = Home.path() + "/given.txt";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("http://127.0.0.1:1/p.bin http://127.0.0.1:1/q.bin\r\n");
    // No steps are set up, so nothing here would answer a window; the links have to arrive without
    // one.
    out.close();
    // The caught-links window confirms by itself after its countdown: its batch shows no window.
    Form->LinkLists()->OpenListOrLinkFile(file, "1", false);
    WaitForImports();
    EXPECT_EQ(URLs(), (QStringList{"http://127.0.0.1:1/p.bin", "http://127.0.0.1:1/q.bin"}));
    // The mark must be cleared after the batch, otherwise a later list confirmed by hand would
    // also be added without windows.
    EXPECT_FALSE(Form->LinkLists()->CatchConfirmedByTimer);

    // A download list is no list of links.
    Form->DownloadList()->Save();
    Form->LinkLists()->OpenListOrLinkFile("default.xml", QString(), false);
    EXPECT_EQ(Form->DownloadList()->Count(), 2);
}

// A download list named on the command line becomes the list, found in the data folder's "lists" too;
// the old list is written first. The current list's own file changes nothing, and a list that another
// process works on is refused with a message while the old list stays.
TEST_F(LinkListsTest, ADownloadListFromTheCommandLineBecomesTheList)
{
    AddPaused(*Form->DownloadList(), "kept.bin");
    // Kept now because FileName changes with the switch; the old path is needed later to read the
    // file and to lock it.
    const QString first = Form->DownloadList()->FileName;
    const QString other = Form->DataFolder() + "lists/other.xml";
    {
        // The block ends this second list before the program opens the file it saved.
        TDownloadFileList list(Form->Options());
        AddPaused(list, "other.bin");
        ASSERT_TRUE(list.Save(other));
    }
    // A bare name is enough here: the file lies in the data folder's "lists", and the list's
    // FileName becomes the full path.
    Form->LinkLists()->OpenListOrLinkFile("other.xml", QString(), false);
    ASSERT_EQ(Form->DownloadList()->FileName, other);
    EXPECT_EQ(URLs(), QStringList{"http://127.0.0.1:1/other.bin"});
    EXPECT_EQ(Form->Registry()->ReadSetting("DefaultDownloadList"), other);
    EXPECT_TRUE(TestEnv::ReadFile(first).contains("kept.bin")) << "the old list was written";

    Form->LinkLists()->OpenListOrLinkFile(other, QString(), false);
    EXPECT_EQ(Form->DownloadList()->FileName, other);
    EXPECT_EQ(Form->DownloadList()->Count(), 1) << "its own file is neither opened again nor imported";

    // Plays the other process. The lock can be taken because the program has moved on to the other
    // list, and it is held until the test ends, so the attempt to open `first` meets it.
    TProcessFileLock elsewhere;
    ASSERT_EQ(elsewhere.TryLock(first), TProcessFileLock::Taken);
    QStringList met;
    Follow({{"MessageForm", "BitBtn1"}}, &met);
    Form->LinkLists()->OpenListOrLinkFile(first, QString(), false);
    EXPECT_EQ(met, QStringList{"MessageForm"});
    // A refusal must leave the file name, the entries and the stored default list as they were, so
    // that the next start does not turn to the list that was refused.
    EXPECT_EQ(Form->DownloadList()->FileName, other);
    EXPECT_EQ(URLs(), QStringList{"http://127.0.0.1:1/other.bin"});
    EXPECT_EQ(Form->Registry()->ReadSetting("DefaultDownloadList"), other);
}
