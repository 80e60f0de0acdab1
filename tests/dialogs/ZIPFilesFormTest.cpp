// The ZIP-contents window driven by object name: the entries' columns, the marks that become the selected
// flags on OK, the results 1, 10 and 2, and the question before a download that holds much switches.
#include "dialogs/download/ZIPFilesForm.h"

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "dialogs/download/AllFilterF.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "support/InputEvents.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a paused download whose archive holds a folder and three files, and a window
// already prepared from it. Tests change marks by row name, run the window through ClickOk, and
// then read the result and the Selected flags in the record's entries.
class ZIPFilesFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Texts.LoadLanguage("English");
        SetLanguage(&Texts);
        Options.SetDefaults(false);
        List = std::make_unique<TDownloadFileList>(&Options);
        TAddDownloadParameters p;
        p.URL = "http://127.0.0.1:9/pack.zip";
        // The download is added paused, so the test works on the record without a transfer.
        p.AddPaused = true;
        List->AddDownload(p);
        // The new record is the last in the list. List owns it and Record only borrows it, so it
        // must not be used after List is gone.
        Record = List->At(List->Count() - 1);
        Record->Zip = std::make_shared<TZIP>();
        const QDateTime time(QDate(2020, 1, 2), QTime(3, 4));
        // The two numbers after the name are the full and the packed size. "docs/" is a folder
        // entry: nothing follows its slash, so its row has an empty name, and the tests reach it
        // with Row("").
        Record->Zip->Entries = {{"docs/", 0, 0, time, 0},
                                {"docs/read.txt", 1000, 250, time, 100},
                                {"tool.bin", 5000, 5000, time, 400},
                                {"more.txt", 10, 10, time, 5500}};
        Record->Zip->DirectorySize = 300;
        // Stands in for the question to the user: it counts how often it is asked and gives the
        // answer the test has set.
        Form.ConfirmSwitch = [this] {
            ++Questions;
            return SwitchAnswer;
        };
        ASSERT_TRUE(Form.Prepare(*Record));
    }
    QTreeWidgetItem* Row(const QString& name)
    {
        // Column 1 holds the name without its folder. When no row matches, the check fails and
        // null is returned, which Mark and the other callers would dereference, so ask only for
        // names that are in the list.
        const auto found = Form.ListView->findItems(name, Qt::MatchExactly, 1);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }
    void Mark(const QString& name, bool on) { Row(name)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }
    // Clicks OK in the shown window; answers its result (0 while it stays open).
    int ClickOk()
    {
        int result = 0;
        // exec() blocks, so the click is queued first and runs inside the window's own event loop.
        QTimer::singleShot(0, [this] {
            Form.findChild<QPushButton*>("OkSpeedButton")->click();
            // A window still visible here has refused to close. A second timer then ends it with
            // 0, without which exec() would never return and the test would hang.
            if (Form.isVisible())
                QTimer::singleShot(0, [this] { Form.done(0); });
        });
        result = Form.exec();
        return result;
    }

    // Texts belongs to this fixture, so the global pointer to it is cleared before the object is
    // destroyed.
    void TearDown() override { SetLanguage(nullptr); }
    // The names in the order the list shows them.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Form.ListView->topLevelItemCount(); ++i)
            names << Form.ListView->topLevelItem(i)->text(1);
        return names;
    }
    void ClickHeader(int column)
    {
        QHeaderView* header = Form.ListView->header();
        // The header takes its mouse events on the viewport. The point lies 10 pixels inside the
        // section and at half height, away from the edge, where a press would start a resize.
        InputEvents::Click(header->viewport(), Qt::LeftButton,
                           QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    TLanguage Texts{QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR"))};
    // The order of these members matters: List is given the address of Options, so it is declared
    // later and destroyed earlier. Form, prepared from a record in List, goes before both.
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    TDownloadFileData* Record = nullptr;
    TZIPFilesForm Form;
    int Questions = 0;
    bool SwitchAnswer = true;
};

TEST_F(ZIPFilesFormTest, RowsShowTheEntries)
{
    ASSERT_EQ(Form.ListView->topLevelItemCount(), 4);
    QTreeWidgetItem* read = Row("read.txt");
    EXPECT_EQ(read->text(3), "1 000");
    EXPECT_EQ(read->text(4), "250");
    // The ratio is the share saved: 1000 bytes packed to 250 save 750, or 75%. An entry stored at
    // its full size, such as tool.bin, gives 0%.
    EXPECT_EQ(read->text(5), "75%");
    EXPECT_EQ(read->text(6), "docs/");
    EXPECT_EQ(TZIPFilesForm::RatioText(0, 0), "") << "an empty entry has no ratio";
    EXPECT_EQ(Row("tool.bin")->text(5), "0%");
    // 125 of 1000 bytes is 12.5%, which leaves 87.5. Its whole neighbours are 87 and 88, and 88 is
    // the even one.
    EXPECT_EQ(TZIPFilesForm::RatioText(1000, 125), "88%") << "87.5 rounds to the even neighbour";
    Form.show();
    TestEnv::Spin(100);
    const QString shots = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(shots);
    Form.grab().save(shots + "/ZIPFilesForm.png");
    Form.hide();
}

TEST_F(ZIPFilesFormTest, OkTurnsTheMarksIntoTheSelection)
{
    // Every entry starts out marked, so OK is available before anything has been changed.
    EXPECT_TRUE(Form.OkButtonAction->isEnabled()) << "every row marked";
    Mark("tool.bin", false);
    EXPECT_TRUE(Form.OkButtonAction->isEnabled());
    EXPECT_EQ(ClickOk(), TZIPFilesForm::SelectionChanged);
    const auto& e = Record->Zip->Entries;
    EXPECT_TRUE(e[0].Selected) << "the folder of a marked file stays marked";
    EXPECT_TRUE(e[1].Selected);
    EXPECT_FALSE(e[2].Selected);
    EXPECT_TRUE(e[3].Selected);
}

TEST_F(ZIPFilesFormTest, FolderWithoutMarkedFilesIsUnmarked)
{
    // read.txt is the only file under "docs/". The folder's own row is not touched here, yet OK
    // clears its flag too, since none of its files is wanted.
    Mark("read.txt", false);
    EXPECT_EQ(ClickOk(), TZIPFilesForm::SelectionChanged);
    EXPECT_FALSE(Record->Zip->Entries[0].Selected);
    EXPECT_FALSE(Record->Zip->Entries[1].Selected);
}

TEST_F(ZIPFilesFormTest, AllMarkedUnchangedGives10AndNothingMarkedDisablesOk)
{
    // OK without a change has a result of its own, so the caller can tell it from a new selection.
    EXPECT_EQ(ClickOk(), TZIPFilesForm::AllMarkedUnchanged);
    Form.UnMarkAllAction->trigger();
    EXPECT_FALSE(Form.OkButtonAction->isEnabled());
    // The button has to follow the state of its action, so both are checked.
    EXPECT_FALSE(Form.findChild<QPushButton*>("OkSpeedButton")->isEnabled());
    Form.MarkAllAction->trigger();
    EXPECT_TRUE(Form.OkButtonAction->isEnabled());
    EXPECT_EQ(Questions, 0);
}

TEST_F(ZIPFilesFormTest, DownloadHoldingMuchAsksBeforeSwitching)
{
    // The threshold is made up of the directory size of 300 set in SetUp plus 51200, so 51501
    // bytes is one byte past it.
    Record->DownloadedSize = 300 + 51200 + 1;
    Mark("tool.bin", false);
    SwitchAnswer = false;
    EXPECT_EQ(ClickOk(), 0) << "after NO the window stays open";
    EXPECT_EQ(Questions, 1);
    // The flags are written only after the question has been answered with yes, so a refusal
    // leaves the entries as they were.
    EXPECT_TRUE(Record->Zip->Entries[2].Selected) << "nothing changed";
    SwitchAnswer = true;
    // The mark removed before the first attempt is still off in the list, so the second OK needs
    // no new Mark call.
    EXPECT_EQ(ClickOk(), TZIPFilesForm::SelectionChanged);
    EXPECT_FALSE(Record->Zip->Entries[2].Selected);
}

} // namespace

// Sizes sort by their values ("10" before "1 000"), marked rows come first, and a second click reverses.
TEST_F(ZIPFilesFormTest, HeaderClicksSortByValueAndMarkedRowsFirst)
{
    // The window is shown first so that the header is laid out and the clicks land on the intended
    // sections.
    Form.show();
    ClickHeader(3);
    // The full sizes are 0, 10, 1000 and 5000 in this order. Compared as text, "1 000" would come
    // before "10", because a blank sorts before a digit.
    EXPECT_EQ(Names(), QStringList({"", "more.txt", "read.txt", "tool.bin"}));
    ClickHeader(3);
    EXPECT_EQ(Names(), QStringList({"tool.bin", "read.txt", "more.txt", ""}));
    // A click on another column starts in ascending order again, although the column before it was
    // left descending. The packed sizes are 0, 10, 250 and 5000.
    ClickHeader(4);
    EXPECT_EQ(Names().mid(0, 2), QStringList({"", "more.txt"}));
    EXPECT_EQ(Names().last(), "tool.bin") << "5 000 packed";
    Mark("read.txt", false);
    Mark("", false);
    // Before this click the rows stand as folder, more.txt, read.txt, tool.bin. The folder and
    // read.txt have lost their marks, so the other two move up and keep their order.
    ClickHeader(0);
    EXPECT_EQ(Names().mid(0, 2), QStringList({"more.txt", "tool.bin"})) << "marked first, in their order";
    Form.hide();
}

// Space flips every selected row and the focused one; F1 asks for the help; the status bar's fourth
// panel tells whether the filter is on.
TEST_F(ZIPFilesFormTest, SpaceTogglesTheSelectedMarksAndF1OpensTheHelp)
{
    int helpShown = 0;
    Form.ShowHelpContents = [&] { ++helpShown; };
    Form.show();
    // One of the three rows starts unmarked, so the test can tell a flip of each row from setting
    // them all to one value.
    Mark("tool.bin", false);
    // The current row is set before the others are selected, because changing it can replace the
    // selection.
    Form.ListView->setCurrentItem(Row("read.txt"));
    Row("more.txt")->setSelected(true);
    Row("tool.bin")->setSelected(true);
    Form.ListView->setFocus();
    InputEvents::KeyClick(Form.ListView, Qt::Key_Space);
    EXPECT_EQ(Row("read.txt")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Row("more.txt")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Row("tool.bin")->checkState(0), Qt::Checked) << "each row flips on its own";
    EXPECT_EQ(Row("")->checkState(0), Qt::Checked) << "not selected";
    InputEvents::KeyClick(Form.ListView, Qt::Key_F1);
    EXPECT_EQ(helpShown, 1);
    auto* panel = Form.findChild<QLabel*>("FilterPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->pixmap().isNull());
    EXPECT_EQ(panel->toolTip(), InterfaceText(8, Options.UseFilterMode ? 30942 : 30943));
    Form.hide();
}

// The filter window chooses the ZIP list; its OK marks the rows whose extension the list holds.
TEST_F(ZIPFilesFormTest, TheFilterMarksTheEntriesOfItsExtensions)
{
    // The list is in capitals while the entries end in .txt, so the match must ignore case. All
    // rows start out marked, which means that the filter has to remove marks as well as set them.
    Options.UseFilterModeZIP = 2;
    Options.ZIPDownloadExtensions = "TXT ZIP";
    Form.show();
    // The button's click returns only when the filter window has closed, so its answer is queued
    // beforehand. The test has no pointer to that window, which is why the timer looks for a
    // visible one among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* filter = qobject_cast<TAllFilterForm*>(widget); filter && filter->isVisible())
                filter->findChild<QPushButton*>("OkSpeedButton")->click();
    });
    Form.FilterSpeedButton->click();
    EXPECT_EQ(Row("read.txt")->checkState(0), Qt::Checked);
    EXPECT_EQ(Row("more.txt")->checkState(0), Qt::Checked);
    EXPECT_EQ(Row("tool.bin")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Row("")->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(Row("read.txt")->icon(0).isNull()) << "a file type's picture";
    Form.grab().save(QCoreApplication::applicationDirPath() + "/screenshots/ZIPFilesForm-filtered.png");
    Form.hide();
}
