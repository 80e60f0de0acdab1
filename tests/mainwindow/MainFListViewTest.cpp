// The download list in the real main window: the rows of the shown category, sorting by column, find
// through the find window, and a screenshot of a fixture list in colour mode.
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/FindF.h"

namespace {

// Exercises the download list through the model and view of the real main window. Add makes the
// records, Names reads the rows back in display order, and FillDownloadListView brings the rows up
// to date after a test changes the shown category or a record's fields. Find, sort and checksum
// commands can open modal windows, so their answers are registered with OnNextModal before the
// window opens. The question before sorting is switched off where a test wants the order alone.
class TMainFListViewTest : public TActionsFixture {
protected:
    TDownloadListView* ListView() { return Form->findChild<TDownloadListView*>("ListView"); }
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            names << View()->model()->index(row, 0).data().toString();
        return names;
    }
    // Answers the next find window with the text, ticking only the URL box when urlOnly.
    static void FindWith(const QString& text, bool urlOnly, QList<TSeenBox>* seen = nullptr)
    {
        // The handler runs after FindWith has returned, so it holds copies of its arguments;
        // FindWith has to come before the command that opens the window.
        OnNextModal(
            [text, urlOnly](QWidget* form) {
                form->findChild<QComboBox*>("SearchStringComboBox")->setEditText(text);
                if (urlOnly)
                    for (const char* box : {"FileNameCheckBox", "DescriptionCheckBox", "FolderCheckBox"})
                        form->findChild<QCheckBox*>(box)->setChecked(false);
                form->findChild<QPushButton*>("FindButton")->click();
            },
            seen);
    }
    static void ClickOnNextBox(const QString& caption)
    {
        OnNextModal([caption](QWidget* box) {
            // Compares the start of the caption; if no button fits, nothing is clicked and the box
            // stays open.
            for (QPushButton* button : VisibleButtons(box))
                if (button->text().startsWith(caption))
                    button->click();
        });
    }
};

TEST_F(TMainFListViewTest, TheShownCategoryChoosesTheRows)
{
    Start();
    Add("a.zip", dsPaused);
    Add("b.zip", dsComplete);
    // The third argument puts this record in category 4, so the first view does not show it.
    Add("c.zip", dsError, 4);
    EXPECT_EQ(Names(), QStringList({"a.zip", "b.zip"}));
    Form->ShowingCategoryID = 35;
    Form->FillDownloadListView();
    EXPECT_EQ(Names(), QStringList({"b.zip"}));
    Form->ShowingCategoryID = 4;
    Form->FillDownloadListView();
    EXPECT_EQ(Names(), QStringList({"c.zip"}));
    // Category 3 leaves out the finished b.zip, and c.zip, which belongs to category 4.
    Form->ShowingCategoryID = 3;
    Form->FillDownloadListView();
    EXPECT_EQ(Names(), QStringList({"a.zip"}));
}

TEST_F(TMainFListViewTest, TheRowsMenuIsTheDownloadMenuForTheSelection)
{
    Start();
    Add("a.zip", dsPaused);
    Add("b.zip", dsComplete);
    ListView()->SelectDownloadIDs({List().At(1)->ID});
    // Emitted directly in place of a right click; the menu works from the selection made before
    // it.
    emit ListView()->customContextMenuRequested(QPoint(5, 5));
    QMenu* menu = Form->MainActionList()->Menu("DownloadMenuItem");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QAction* open = Form->MainActionList()->Action("OpenFileAction");
    EXPECT_TRUE(menu->actions().contains(open));
    EXPECT_TRUE(open->isEnabled()) << "brought up to date for the finished download";
    menu->hide();
    ListView()->SelectDownloadIDs({List().At(0)->ID});
    emit ListView()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(Form->MainActionList()->Action("StartAction")->isEnabled()) << "a paused download";
    menu->hide();
}

TEST_F(TMainFListViewTest, ClickingAColumnTwiceReversesTheOrderAndItsMark)
{
    Start();
    Form->Options()->NeedQueryOnSort = false;
    // Added in an order that is neither ascending nor descending, so both sorted results differ
    // from it.
    for (const char* name : {"b.zip", "c.zip", "a.zip"})
        Add(name, dsPaused);
    // The pointer is kept because the row number changes: c.zip moves from row 1 to row 2 in the
    // first sort.
    TDownloadFileData* c = List().At(1);
    ListView()->SelectDownloadIDs({c->ID});
    QHeaderView* header = View()->horizontalHeader();
    header->sectionClicked(0);
    EXPECT_EQ(Names(), QStringList({"a.zip", "b.zip", "c.zip"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(Form->SelectedDownloadIDs(), QList<int>({c->ID})) << "the selection follows its download";
    header->sectionClicked(0);
    EXPECT_EQ(Names(), QStringList({"c.zip", "b.zip", "a.zip"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // With the question on, a No leaves the order as it is.
    Form->Options()->NeedQueryOnSort = true;
    ClickOnNextBox("No");
    header->sectionClicked(0);
    EXPECT_EQ(Names(), QStringList({"c.zip", "b.zip", "a.zip"}));
}

// The View menu holds the pane switch, the list's colour modes and grid lines, and sorting by date added.
TEST_F(TMainFListViewTest, ViewMenuSetsTheListsLookAndSortsByDateAdded)
{
    Start();
    QMenu* view = Form->findChild<QMenu*>("ViewMenuItem");
    ASSERT_TRUE(view);
    QStringList names;
    // An entry that opens a submenu is known by the submenu's object name, a plain one by its own.
    for (QAction* action : view->actions())
        names << (action->menu() ? action->menu()->objectName() : action->objectName());
    for (const char* name : {"UseCategoryAction", "AdjustListViewMenuItem", "SortByDateAddedAction"})
        EXPECT_TRUE(names.contains(name)) << name;
    auto* adjust = Form->findChild<QMenu*>("AdjustListViewMenuItem");
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->title(), "Download list");

    const bool grid = Form->Options()->UseListViewGridLines;
    Form->findChild<QAction*>("UseLVGridLinesAction")->trigger();
    EXPECT_NE(Form->Options()->UseListViewGridLines, grid);
    EXPECT_EQ(View()->showGrid(), !grid);
    Form->findChild<QAction*>("AlternateLVColorModeMenuItem")->trigger();
    EXPECT_EQ(Form->Options()->LVColorMode, 1);
    Form->findChild<QAction*>("ColorsLVColorModeMenuItem")->trigger();
    EXPECT_EQ(Form->Options()->LVColorMode, 2);

    Form->Options()->NeedQueryOnSort = false;
    Form->Options()->IAddItemToBegin = false;
    // Column 7 is hidden first, so the command has to sort without a header section to click.
    Form->Options()->ListColumnVisible[7] = false;
    // For a, b and c in that order: ascending gives b (45000), c (45001), a (45002), and the
    // reverse gives a, c, b.
    const double dates[] = {45002, 45000, 45001};
    for (int n = 0; n < 3; ++n)
        Add(QString("%1.zip").arg(char('a' + n)), dsPaused)->Date = dates[n];
    Form->FillDownloadListView();
    ASSERT_TRUE(Form->MainActionList()->Execute("SortByDateAddedAction", TMainActionList::ByUser));
    EXPECT_EQ(Names(), QStringList({"b.zip", "c.zip", "a.zip"}));
    Form->MainActionList()->Execute("SortByDateAddedAction", TMainActionList::ByUser);
    EXPECT_EQ(Names(), QStringList({"a.zip", "c.zip", "b.zip"})) << "the next command reverses";

    // With the date-added column shown the command is a click on it.
    Form->Options()->ListColumnVisible[7] = true;
    // Rebuilds the columns from the changed option, so that column 7 is there to carry the sort
    // mark.
    ListView()->SetupListColumns();
    Form->MainActionList()->Execute("SortByDateAddedAction", TMainActionList::ByUser);
    EXPECT_EQ(Names(), QStringList({"b.zip", "c.zip", "a.zip"}));
    EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), 7);
}

// Ctrl+M: the finished file's MD5 sum is shown and compared with the one typed (blanks and case aside).
TEST_F(TMainFListViewTest, Md5CheckComparesTheTypedSumWithTheFilesSum)
{
    Start();
    TDownloadFileData* record = Add("sum.bin", dsComplete);
    // Computed from the text the finished file is expected to hold, so the prompt is checked
    // against a sum worked out apart from the window.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash("data of sum.bin", QCryptographicHash::Md5).toHex());
    struct Case {
        QString Typed;
        const char* Told;
    };
    const Case cases[] = {{"  " + digest.toUpper() + " ", "match"}, {"0123", "differs"}};
    for (const Case& c : cases) {
        Select({record});
        QString prompt;
        QList<TSeenBox> told;
        OnNextModal([&](QWidget* input) {
            prompt = input->findChild<QLabel*>()->text();
            input->findChild<QLineEdit*>()->setText(c.Typed);
            // Registered while the input window is still open, because accepting that window leads
            // to the result box.
            OnNextModal([](QWidget* box) { box->findChild<QPushButton*>("BitBtn2")->click(); }, &told);
            qobject_cast<QDialog*>(input)->accept();
        });
        QMetaObject::invokeMethod(Form->findChild<QShortcut*>("MD5CheckShortcut"), "activated");
        // The result box may come after the call has returned, so events run for up to 300 rounds
        // until it was seen.
        for (int n = 0; n < 300 && told.isEmpty(); ++n)
            TestEnv::Spin(10);
        EXPECT_TRUE(prompt.contains(digest)) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains("sum.bin"));
        ASSERT_EQ(told.size(), 1) << c.Told;
        EXPECT_TRUE(told[0].Text.contains(c.Told)) << told[0].Text.toStdString();
    }

    // A finished file that is gone is reported with its path.
    QFile::remove(record->TargetPath);
    Select({record});
    QList<TSeenBox> told;
    OnNextModal([](QWidget* box) { box->findChild<QPushButton*>("BitBtn2")->click(); }, &told);
    QMetaObject::invokeMethod(Form->findChild<QShortcut*>("MD5CheckShortcut"), "activated");
    for (int n = 0; n < 300 && told.isEmpty(); ++n)
        TestEnv::Spin(10);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].Text.contains(record->TargetPath));
}

TEST_F(TMainFListViewTest, FindSelectsTheNextMatchAndOffersToStartAgainFromTheTop)
{
    Start();
    Add("one.zip", dsPaused);
    // Here only the address contains the word, and in the next record only the description, so
    // each field is tested by itself; the capitals differ from the search text "MIRROR".
    Add("two.zip", dsPaused)->URL = "http://127.0.0.1:1/Mirror/TWO.zip";
    Add("three.zip", dsPaused)->Comment = "second mirror copy";
    Form->SelectDownloadIDs({}); // adding selected the last download; the search starts after it
    QApplication::setActiveWindow(Form.get());
    QList<TSeenBox> seen;
    FindWith("MIRROR", false, &seen);
    ASSERT_TRUE(Form->MainActionList()->Execute("FindAction"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].Title.isEmpty());
    // Without a current row the number is -1 and value() gives an empty name, so the check fails
    // without a crash.
    EXPECT_EQ(Names().value(View()->currentIndex().row()), "two.zip");
    Form->MainActionList()->Execute("FindNextAction");
    EXPECT_EQ(Names().value(View()->currentIndex().row()), "three.zip") << "the description matches too";

    // Past the last match the question offers the top again; Yes finds the first match.
    TestEnv::Spin(20);
    ClickOnNextBox("Yes");
    Form->MainActionList()->Execute("FindNextAction");
    EXPECT_EQ(Names().value(View()->currentIndex().row()), "two.zip");

    // Only the URL field: the description no longer matches, and No keeps the selection.
    Form->SelectDownloadIDs({});
    FindWith("mirror", true);
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(Form->MainActionList()->Execute("FindAction"));
    EXPECT_EQ(Names().value(View()->currentIndex().row()), "two.zip");
    TestEnv::Spin(20);
    ClickOnNextBox("No");
    // three.zip matches by its description alone, so with that field off the search passes two.zip
    // and reaches the question at once.
    Form->MainActionList()->Execute("FindNextAction");
    EXPECT_EQ(Names().value(View()->currentIndex().row()), "two.zip") << "No keeps the selection";
    EXPECT_EQ(Form->FindOptions().Text, "mirror");
}

TEST_F(TMainFListViewTest, FindButtonNeedsATextAndAField)
{
    Start();
    TFindStruct find;
    TFindForm form(find, Form->TempFolder(), Form.get());
    // Each starts as the opposite of what is expected, so the test fails if the handler never
    // runs.
    bool enabledEmpty = true, enabledNoField = true, enabledBoth = false;
    OnNextModal([&](QWidget* window) {
        auto* button = window->findChild<QPushButton*>("FindButton");
        auto* text = window->findChild<QComboBox*>("SearchStringComboBox");
        enabledEmpty = button->isEnabled();
        text->setEditText("x");
        enabledBoth = button->isEnabled();
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            box->setChecked(false);
        enabledNoField = button->isEnabled();
        window->findChild<QPushButton*>("CancelButton")->click();
    });
    EXPECT_EQ(form.Execute("All"), 2);
    EXPECT_FALSE(enabledEmpty);
    EXPECT_TRUE(enabledBoth);
    EXPECT_FALSE(enabledNoField);
    // The handler typed "x", which must not reach the caller's structure.
    EXPECT_TRUE(find.Text.isEmpty()) << "cancel stores nothing";
}

TEST_F(TMainFListViewTest, SelectingARowMarksItReadWhenSelectingIsTheReadEvent)
{
    Start();
    TDownloadFileData* first = Add("first.zip", dsComplete);
    TDownloadFileData* second = Add("second.zip", dsComplete);
    // Set after both were added, since adding selects the new download and selecting can clear
    // this mark.
    first->NotRead = second->NotRead = true;
    Form->Options()->IReadType = false;
    Form->SelectDownloadIDs({first->ID});
    EXPECT_TRUE(first->NotRead) << "opening the file is the read event then";
    Form->Options()->IReadType = true;
    Form->SelectDownloadIDs({second->ID});
    EXPECT_FALSE(second->NotRead);
}

TEST_F(TMainFListViewTest, WithOneRowFindNextFindsNothing)
{
    Start();
    Add("only.zip", dsPaused);
    Form->FindOptions().Text = "only";
    // The only row does match the text, but it is the selected one and the search begins after it.
    EXPECT_EQ(Form->FindNextMatch(), -1);
}

TEST_F(TMainFListViewTest, ScreenshotOfAFixtureListInColourMode)
{
    Start();
    Form->Options()->LVColorMode = 2;
    // One row for each of five states; two have no total size, and broken.zip has 1500 bytes done
    // without one.
    const struct {
        const char* Name;
        TDownloadState State;
        qint64 Size, Done;
        int Speed;
        quint8 Priority;
    } rows[] = {{"ubuntu.iso", dsDownloading, 3'000'000'000, 1'200'000'000, 2'500'000, 1},
                {"setup.exe", dsPaused, 4'194'304, 1'048'576, 0, 0},
                {"music.mp3", dsComplete, 5'500'000, 5'500'000, 0, 0},
                {"broken.zip", dsError, 0, 1500, 0, 3},
                {"queued.tar.gz", dsWaiting, 0, 0, 0, 0}};
    for (const auto& row : rows) {
        TDownloadFileData* record = Add(row.Name, row.State);
        record->Size = row.Size;
        record->DownloadedSize = row.Done;
        record->Speed = row.Speed;
        record->Priority = row.Priority;
        // Tags in a comment show in the picture whether the text is drawn as written or read as
        // markup.
        record->Comment = "fixture <b>not bold</b>";
    }
    // The fields were filled in after Add, so the rows are built again.
    Form->FillDownloadListView();
    Form->resize(1000, 500);
    Form->show();
    TestEnv::Spin(50);
    // 1500 bytes divided by 1024 are 1.46, shown as "1.5 KB"; the total is zero, so just the part
    // done appears before the state.
    EXPECT_EQ(View()->model()->index(3, 1).data().toString(), "1.5 KB " + StateName(dsError));
    // Checks that the picture can be saved; its content is not compared.
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("MainFormDownloadList")));
}

} // namespace
