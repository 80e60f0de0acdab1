// The history view of the real main window on a fixture history and a driven clock: the year and month
// nodes, the records of every period, search, deleting, the summary and a screenshot.
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/MyNodes.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/listview/FindF.h"
#include "mainwindow/listview/HistoryPanel.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Runs the history view against six known records, with 8 January 2026 as today. SetUp writes them
// to history.xml before any window exists, so Start() loads them. A test then picks a period with
// Choose(), reads the rows through Names() and the heading through Caption(), and arms Answer()
// before any action that asks. Input is sent straight to the widgets, so its effect is there when
// the helper returns.
struct TFixtureRecord {
    const char* Name;
    QDateTime Downloaded;
    qint64 Size;
    const char* Description;
};

// The hour can be set to place a record close to midnight, at the edge of its day.
QDateTime At(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Most dates sit on an edge of a period: yesterday at 23:00, seven days back at midnight, exactly
// one month back, the last evening of November and a leap day. The sizes differ so that a total
// tells which records were counted.
const TFixtureRecord FixtureRecords[] = {
    {"today.zip", At(2026, 1, 8), 10 * 1048576, "release build"},
    {"yesterday.iso", At(2026, 1, 7, 23), 700 * 1048576, "install disc"},
    {"week.mp3", At(2026, 1, 1, 0), 5 * 1048576, "song"},
    {"month.exe", At(2025, 12, 8), 2 * 1048576, "setup"},
    {"november.txt", At(2025, 11, 30, 22), 2048, "notes"},
    {"leap.pdf", At(2024, 2, 29), 300 * 1024, "paper"},
};

class THistoryPanelTest : public TMainFormHarness {
protected:
    // The base SetUp comes first because Home is used for the data folder. The test starts the
    // window itself, which leaves room to write settings before it.
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
        // The second date is a day before the first. If the two were mixed up, week.mp3 would fall
        // on 31 December and drop out of January.
        for (const TFixtureRecord& record : FixtureRecords)
            text += THistoryFileData("/home/user/files/" + QString(record.Name),
                                     DateTimeToValue(record.Downloaded),
                                     DateTimeToValue(record.Downloaded.addDays(-1)), record.Size,
                                     "http://127.0.0.1:1/" + QString(record.Name), record.Description)
                        .ToXML() +
                    "\r\n";
        text += "</DownloadHistoryList>\r\n";
        QDir().mkpath(DataFolder());
        QFile file(DataFolder() + "history.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString DataFolder() const { return Home.path() + "/data/Kelvane/"; }
    TCategoryTree* Tree() { return Form->findChild<TCategoryTree*>("TreeView"); }
    QTableView* Rows() { return Form->findChild<QTableView*>("HistoryListView"); }
    THistoryPanel* Panel() { return Form->findChild<THistoryPanel*>("HistoryPanel"); }
    QString Caption() { return Form->findChild<QLabel*>("HistoryPanelCaption")->text(); }
    // The assertion ends only this helper; the calling test goes on after a failure.
    void Choose(int id)
    {
        Tree()->SelectCategoryNode(id);
        ASSERT_EQ(Form->ShowingCategoryID, id);
    }
    // Sorted, so it tells which records show but not in what order. Tests about sorting read the
    // model's first row instead.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < Rows()->model()->rowCount(); ++row)
            names << Rows()->model()->index(row, 0).data().toString();
        names.sort();
        return names;
    }
    // The node's children in the tree, by caption.
    QStringList ChildrenOf(int id)
    {
        QStringList names;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id)
                for (int child = 0; child < (*it)->childCount(); ++child)
                    names << (*it)->child(child)->text(0);
        return names;
    }
    // Types the text into the search box and presses Enter.
    void Search(const QString& text)
    {
        QLineEdit* edit = Form->findChild<QComboBox*>("SearchComboBox")->lineEdit();
        edit->clear();
        // Each character goes as a key event that carries text but no key code, which is enough
        // for the line edit to insert it. Return follows as an event of its own and starts the
        // search.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    }
    static void Click(QWidget* target, Qt::MouseButton button, const QPoint& at)
    {
        const QPointF global = target->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The release names the button but reports none as still held, as in a real click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // Clicks the button of that caption in the next message box.
    static void Answer(const QString& caption, QList<TSeenBox>& seen)
    {
        // The caption is copied because the handler runs later. seen is kept by address, so it
        // must outlive the box.
        OnNextModal(
            [caption](QWidget* box) {
                for (QPushButton* button : VisibleButtons(box))
                    if (button->text() == caption)
                        button->click();
            },
            &seen);
    }
    static QString ShortDate(const QDate& date)
    {
        // Expected dates use the system locale, so the captions match on machines with other date
        // formats.
        return QLocale::system().toString(date, QLocale::ShortFormat);
    }
};

TEST_F(THistoryPanelTest, YearAndMonthNodesAndTheRecordsOfEveryPeriod)
{
    // Written before Start() so that the log is on. Otherwise its hiding and return below would
    // prove nothing.
    T3RKRegistry("Kelvane").WriteSetting("UseLog", "1");
    Start();
    EXPECT_EQ(ChildrenOf(nidHistory),
              QStringList({"Today", "Yesterday", "Week", "Month", "2024", "2025", "2026"}));
    EXPECT_EQ(ChildrenOf(102024), QStringList({"02"}));
    // A year's node has the id 100000 plus the year, and only months with records get a node.
    EXPECT_EQ(ChildrenOf(102025), QStringList({"11", "12"}));
    EXPECT_EQ(ChildrenOf(102026), QStringList({"01"}));
    // Stored once the nodes are built; while it stands, a later start in the same month leaves
    // them alone.
    EXPECT_EQ(Stored("NotNeedRecreateHistory"), "1");

    // Month nodes are numbered from 110000 in date order: 110000 is February 2024, 110001 November
    // 2025 and 110003 January 2026. The week takes in 1 January at midnight, and the month takes
    // in 8 December.
    const struct {
        int Node;
        QStringList Names;
    } periods[] = {
        {nidHistory, {"leap.pdf", "month.exe", "november.txt", "today.zip", "week.mp3", "yesterday.iso"}},
        {100001, {"today.zip"}},
        {100002, {"yesterday.iso"}},
        {100003, {"today.zip", "week.mp3", "yesterday.iso"}},
        {100004, {"month.exe", "today.zip", "week.mp3", "yesterday.iso"}},
        {102025, {"month.exe", "november.txt"}},
        {110000, {"leap.pdf"}}, // February of a leap year, through its 29th
        {110001, {"november.txt"}},
        {110003, {"today.zip", "week.mp3", "yesterday.iso"}},
    };
    for (const auto& period : periods) {
        Choose(period.Node);
        EXPECT_EQ(Names(), period.Names) << period.Node;
    }
    EXPECT_TRUE(Rows()->isVisible() || !Form->isVisible());
    EXPECT_EQ(Form->findChild<QStackedWidget*>("ListPages")->currentWidget(), Rows()->parentWidget());
    // isHidden() tells whether the log itself was hidden, which works although the window is not
    // shown; isVisible() would be false either way.
    EXPECT_TRUE(Form->Log()->isHidden());
    // The loop ended on node 110003, so the heading is January's: 10, 700 and 5 MB make 715 for
    // three records.
    EXPECT_EQ(Caption(), " History " + ShortDate(QDate(2026, 1, 1)) + " - " + ShortDate(QDate(2026, 1, 31)) +
                             "  (3; 715.00 MB)");

    // Leaving the history brings the download list and its log back; closing returns to that category.
    Choose(nidDefault);
    EXPECT_FALSE(Form->Log()->isHidden());
    EXPECT_NE(Form->findChild<QStackedWidget*>("ListPages")->currentWidget(), Rows()->parentWidget());
    Choose(100001);
    Form->findChild<QToolButton*>("CloseHistoryBitBtn")->click();
    EXPECT_EQ(Form->ShowingCategoryID, nidDefault);
}

TEST_F(THistoryPanelTest, TheMonthNodeReachesBackOneCalendarMonth)
{
    // The node list is built without a window. The id 110000 does not contain a month, so February
    // comes from the caption "02" and its year from the parent node.
    TMyNodeList nodes(Home.path() + "/nodes.xml", Home.path(), Home.path());
    nodes.AddNode(102024, nidHistory, 0, "2024", {}, {}, 31, false);
    nodes.AddNode(110000, 102024, 0, "02", {}, {}, 31, false);
    // One month before 31 March is the last day of February, the 28th in 2026 and the 29th in
    // 2024. A week before 1 March 2026 is 22 February, and yesterday starts and ends on one day,
    // here across the turn of the year.
    const struct {
        int Node;
        QDate Today, From, To;
    } cases[] = {
        {100004, {2026, 3, 15}, {2026, 2, 15}, {2026, 3, 15}},
        {100004, {2026, 3, 31}, {2026, 2, 28}, {2026, 3, 31}},
        {100004, {2024, 3, 31}, {2024, 2, 29}, {2024, 3, 31}},
        {100004, {2026, 1, 8}, {2025, 12, 8}, {2026, 1, 8}},
        {100003, {2026, 3, 1}, {2026, 2, 22}, {2026, 3, 1}},
        {100002, {2026, 1, 1}, {2025, 12, 31}, {2025, 12, 31}},
        {110000, {2026, 1, 8}, {2024, 2, 1}, {2024, 2, 29}},
        {102024, {2026, 1, 8}, {2024, 1, 1}, {2024, 12, 31}},
    };
    for (const auto& c : cases) {
        const THistoryPeriod period = HistoryPeriodOf(c.Node, nodes, c.Today);
        EXPECT_EQ(period.From, c.From) << c.Node << " " << c.Today.toString().toStdString();
        EXPECT_EQ(period.To, c.To) << c.Node << " " << c.Today.toString().toStdString();
    }
    // The top node sets no bounds at all.
    EXPECT_TRUE(HistoryPeriodOf(nidHistory, nodes, {2026, 1, 8}).IsAll());
}

TEST_F(THistoryPanelTest, SearchKeepsItsRecentTextsAndAnEmptyBoxShowsThePeriodAgain)
{
    Start();
    Choose(nidHistory);
    // Matches "yesterday.iso", so case is ignored.
    Search("ISO");
    EXPECT_EQ(Names(), QStringList({"yesterday.iso"}));
    EXPECT_TRUE(Form->HistorySearchShown);
    EXPECT_EQ(Caption(), " History.  Search for \"ISO\"  (1; 700.00 MB)");
    Search("disc"); // the description is searched too
    EXPECT_EQ(Names(), QStringList({"yesterday.iso"}));
    auto* box = Form->findChild<QComboBox*>("SearchComboBox");
    // The newest text is on top, both in the box and in the file it is saved to.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "disc");
    EXPECT_EQ(box->itemText(1), "ISO");
    QFile recent(Home.path() + "/data/Kelvane/temp/SearchComboBox.hnt");
    ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recent.readAll().startsWith("disc"));

    // A period's search names it; a right click on the shown node ends the search.
    Choose(100004);
    // All four records of the month match; today.zip has no "e" in its name and is found by its
    // description, "release build". november.txt and leap.pdf contain the letter too but lie
    // outside the period.
    Search("e");
    EXPECT_EQ(Caption(), " History.  Search for \"e\" (" + ShortDate(QDate(2025, 12, 8)) + " - " +
                             ShortDate(QDate(2026, 1, 8)) + ")  (4; 717.00 MB)");
    Search("zip");
    EXPECT_EQ(Names(), QStringList({"today.zip"}));
    const QRect shown = Tree()->visualItemRect(Tree()->currentItem());
    // The node is already current, so this click changes no selection. It still has to end the
    // search and bring back the period's four rows.
    Click(Tree()->viewport(), Qt::RightButton, shown.center());
    EXPECT_FALSE(Form->HistorySearchShown);
    EXPECT_EQ(Names().size(), 4);

    Choose(nidHistory);
    box->lineEdit()->clear();
    Form->findChild<QToolButton*>("SFilesSpeedButton")->click();
    EXPECT_EQ(Names().size(), 6);
    // 717 MB for the four large files, plus 2 KB and 300 KB, which add about 0.29 MB.
    EXPECT_EQ(Caption(), " History   (6; 717.29 MB)");
}

TEST_F(THistoryPanelTest, ClearingAsksByPeriodAndTheSummaryCountsTheShownRecords)
{
    Start();
    TMainActionList& actions = *Form->MainActionList();
    Choose(100002);
    // The list is shared by all boxes of this test: 0 is the summary, 1 the No, 2 the Yes and 3
    // the question about the whole history.
    QList<TSeenBox> seen;
    Answer("OK", seen);
    EXPECT_TRUE(actions.Execute("HistorySummaryAction"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "History " + ShortDate(QDate(2026, 1, 7)));
    EXPECT_EQ(seen[0].Text, "Records: 1\r\nTotal size: 700.00 MB");

    Answer("No", seen);
    EXPECT_TRUE(actions.Execute("DeleteFromHistoryAction"));
    EXPECT_EQ(seen[1].Text, "Delete the history records of " + ShortDate(QDate(2026, 1, 7)) + "?");
    EXPECT_EQ(Names(), QStringList({"yesterday.iso"}));
    Answer("Yes", seen);
    EXPECT_TRUE(actions.Execute("DeleteFromHistoryAction"));
    EXPECT_TRUE(Names().isEmpty());
    // The enabled state is read after an update, when the period has no records left to delete.
    actions.UpdateAll();
    EXPECT_FALSE(actions.Action("DeleteFromHistoryAction")->isEnabled());

    Choose(nidHistory);
    EXPECT_EQ(Names().size(), 5);
    Answer("Yes", seen);
    // The result is the number of deleted records, five after the one above. The argument is
    // false, yet the question is about the whole history because the chosen node has no bounds.
    EXPECT_EQ(Form->ClearHistoryWithConfirmation(false), 5);
    EXPECT_EQ(seen[3].Text, "Delete every record of the history?");
    EXPECT_TRUE(Names().isEmpty());
    THistoryRecordList left;
    HistoryInterface()->GetRecordsByDate(left, true, 0, 0);
    EXPECT_TRUE(left.empty());

    auto* rowMenu = Rows()->findChild<QMenu*>("ListViewHistoryPopupMenu");
    ASSERT_NE(rowMenu, nullptr);
    EXPECT_TRUE(rowMenu->actions().contains(actions.Action("DeleteFromHistoryAction")));
    // Outside the history the commands are not offered.
    Choose(nidDefault);
    actions.UpdateAll();
    EXPECT_FALSE(actions.Action("DeleteFromHistoryAction")->isVisible());
    EXPECT_FALSE(actions.Action("HistorySummaryAction")->isVisible());
}

TEST_F(THistoryPanelTest, TheAllOptionDeletesEveryRecordWhateverPeriodShows)
{
    Start();
    Choose(100001);
    QList<TSeenBox> seen;
    Answer("Yes", seen);
    // Today shows a single record, but with true the period is ignored and all six go.
    EXPECT_EQ(Form->ClearHistoryWithConfirmation(true), 6);
    EXPECT_EQ(seen[0].Text, "Delete every record of the history?");
}

TEST_F(THistoryPanelTest, ColumnClicksSortAndAFinishedDownloadJoinsAPeriodReachingNow)
{
    Start();
    Choose(100003);
    QHeaderView* header = Rows()->horizontalHeader();
    // The point is five pixels inside the column at index 4, halfway down the header.
    Click(header->viewport(), Qt::LeftButton,
          QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    // The sort column is stored as index plus one, so that its sign can give the direction: index
    // 4 is 5 ascending and -5 descending. The smallest file of the week then comes first.
    EXPECT_EQ(Form->HistorySortColumn, 5);
    EXPECT_EQ(Rows()->model()->index(0, 0).data().toString(), "week.mp3");
    // Reset to no sorting, so the first call sorts ascending and the second one turns it round.
    Form->HistorySortColumn = 0;
    Form->HistoryColumnClick(4);
    Form->HistoryColumnClick(4);
    EXPECT_EQ(Form->HistorySortColumn, -5);
    EXPECT_EQ(Rows()->model()->index(0, 0).data().toString(), "yesterday.iso");
    // A refill after deleting keeps a descending order.
    Form->FillHistoryView(QString(), true);
    EXPECT_EQ(Form->ShownHistory.front()->Size, 700 * 1048576);

    // The new record counts as finished now. The week reaches up to today, so it joins the three
    // rows; yesterday ends before today, so the next one stays out.
    Form->AddToShownHistory("/home/user/files/new.bin", "http://127.0.0.1:1/new.bin", "", 1, 0);
    EXPECT_EQ(Rows()->model()->rowCount(), 4);
    Choose(100002);
    Form->AddToShownHistory("/home/user/files/late.bin", "http://127.0.0.1:1/late.bin", "", 1, 0);
    EXPECT_EQ(Names(), QStringList({"yesterday.iso"}));
}

TEST_F(THistoryPanelTest, TheYearAndMonthNodesAreBuiltOnceAMonthOrWhenTheHistoryAsks)
{
    Start();
    EXPECT_EQ(ChildrenOf(102025), QStringList({"11", "12"}));
    // The window is closed before the file is changed, so that the next one reads the new content.
    Form.reset();
    // A record of a new month, written behind the window's back: the nodes stay until the history asks.
    QFile file(DataFolder() + "history.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QString text = QString::fromUtf8(file.readAll());
    // The record goes in before the closing tag, which keeps the document well formed.
    text.replace("</DownloadHistoryList>", THistoryFileData("/x/oct.bin", DateTimeToValue(At(2025, 10, 3)), 0,
                                                            1, "http://127.0.0.1:1/oct", "")
                                                   .ToXML() +
                                               "\r\n</DownloadHistoryList>");
    // Empties the file and moves the position back to its start, since it lay past the new end
    // after reading.
    file.resize(0);
    file.write(text.toUtf8());
    file.close();
    Start();
    // The October record is in the file, but the stored flag keeps the old nodes. Clearing the
    // flag below makes the next start build them again.
    EXPECT_EQ(ChildrenOf(102025), QStringList({"11", "12"}));
    Form.reset();
    T3RKRegistry("Kelvane").WriteSetting("NotNeedRecreateHistory", "");
    Start();
    EXPECT_EQ(ChildrenOf(102025), QStringList({"10", "11", "12"}));
}

TEST_F(THistoryPanelTest, FindColumnChoiceAndCtrlF4WorkOnTheHistoryRows)
{
    Start();
    Choose(100004);
    // Find Next looks through the records' addresses without regard to case.
    Form->FindOptions().Text = "WEEK.MP3";
    // With this off the search goes through the addresses, where the name in capitals still has to
    // be found.
    Form->FindOptions().UseFileNameForFind = false;
    const int row = Form->FindNextMatch();
    // Stops here on a negative row, which would give an invalid index below.
    ASSERT_GE(row, 0);
    EXPECT_EQ(Rows()->model()->index(row, 0).data().toString(), "week.mp3");
    Form->FindNextActionExecute();
    ASSERT_EQ(Form->SelectedHistoryRecords().size(), 1);
    EXPECT_EQ(Form->SelectedHistoryRecords()[0]->URL, "http://127.0.0.1:1/week.mp3");

    auto* menu = Rows()->findChild<QMenu*>("HistoryColumnsListViewPopupMenu");
    ASSERT_NE(menu, nullptr);
    QAction* url = menu->findChild<QAction*>("LVHCURLAction");
    ASSERT_NE(url, nullptr);
    // Emitted without opening the menu, so that its captions and check marks are brought up to
    // date.
    emit menu->aboutToShow();
    EXPECT_EQ(url->text(), "URL");
    EXPECT_TRUE(url->isChecked());
    url->trigger();
    // The choice has to reach both the view and the stored options.
    EXPECT_TRUE(Rows()->isColumnHidden(1));
    EXPECT_FALSE(Options().HistoryColumnVisible[1]);

    Form->show();
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
    // The signal is emitted on the matching shortcut itself, so the test does not depend on key
    // delivery. The view must go back to the default category.
    for (QShortcut* shortcut : Form->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_F4))
            emit shortcut->activated();
    EXPECT_EQ(Form->ShowingCategoryID, nidDefault);
}

TEST_F(THistoryPanelTest, ScreenshotOfTheHistoryPanel)
{
    Start();
    Options().LVColorMode = 2;
    Form->resize(1000, 450);
    Form->show();
    Choose(nidHistory);
    Tree()->expandAll();
    // Gives pending layout and paint events time to run before the picture is taken.
    TestEnv::Spin(50);
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("HistoryPanel")));
}

} // namespace
