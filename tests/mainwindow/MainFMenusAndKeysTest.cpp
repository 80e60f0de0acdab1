// The menu bar's Search menu and the View menu's columns, the window-wide keys and the word jumps of the
// edit boxes, each used as a user does: menus opened, keys pressed in the real window.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/UrlWordBreak.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// An add-download window that only counts how often it was shown.
class TShownWindow : public IAddDownloadWindow {
public:
    // The count lives in the test, because the window itself is handed over to the link intake.
    // The referenced int must stay alive as long as ShowDownloadInfo can be called.
    explicit TShownWindow(int& shown) : Shown(shown) {}
    bool IsVisible() const override { return false; }
    QString ShownURL() const override { return {}; }
    int ShowDownloadInfo(const TAddDownloadRequest&) override
    {
        ++Shown;
        return 0;
    }
    void Focus() override {}
    void Close() override {}

private:
    int& Shown;
};

class TMenusAndKeysTest : public TActionsFixture {
protected:
    // Names come in bar order and entries without a menu are skipped, so two neighbouring indexes
    // are two neighbouring menus.
    QStringList MenuBarNames()
    {
        QStringList names;
        for (QAction* entry : Form->menuBar()->actions())
            if (entry->menu())
                names << entry->menu()->objectName();
        return names;
    }
    // Opens the menu as its title's click does, and answers the visible entries' captions.
    static QStringList Open(QMenu* menu)
    {
        // Only the signals are raised and nothing pops up: handlers that prepare the entries run,
        // but no popup grabs the keyboard. The captions have to be read before aboutToHide.
        emit menu->aboutToShow();
        QStringList shown;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text();
        emit menu->aboutToHide();
        return shown;
    }
};

TEST_F(TMenusAndKeysTest, TheSearchMenuStandsBeforeHelpAndOpensTheWebSearchOnItsCategory)
{
    Start();
    QList<int> opened;
    Form->Portal()->ShowSearchWindow = [&opened](int category) { opened << category; };
    const QStringList bar = MenuBarNames();
    ASSERT_TRUE(bar.contains("SearchMenuItem"));
    EXPECT_EQ(bar.indexOf("SearchMenuItem") + 1, bar.indexOf("HelpMenuItems"));
    auto* search = Form->findChild<QMenu*>("SearchMenuItem");
    EXPECT_EQ(search->title(), Form->InterfaceText(lsMainMenu, 11070));
    const QStringList entries = Open(search);
    ASSERT_EQ(entries.size(), 6);
    EXPECT_TRUE(entries[0].endsWith("...")) << entries[0].toStdString();
    // Triggered in menu order, so the recorded list shows which category each position opens: the
    // third entry gives 4 and the fifth gives 2.
    for (QAction* action : search->actions())
        action->trigger();
    EXPECT_EQ(opened, QList<int>({0, 1, 4, 3, 2, 5})) << "files, programs, archives, music, games, documents";
}

TEST_F(TMenusAndKeysTest, TheViewMenusColumnsFollowTheListShownAndSwitchColumns)
{
    Start();
    Form->show();
    auto* columns = Form->findChild<QMenu*>("ColumnsMenuItem");
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(Form->findChild<QMenu*>("ViewMenuItem")->actions().value(0), columns->menuAction());
    EXPECT_EQ(columns->title(), Form->InterfaceText(lsMainMenu, 11051));
    QStringList shown = Open(columns);
    EXPECT_EQ(shown.size(), 9) << "the download list's optional columns";
    EXPECT_TRUE(shown.contains(Form->InterfaceText(lsMainForm, 12020))) << "folder";

    auto* view = View();
    // The starting state is read, not assumed, so the check is that one trigger reverses it.
    const bool folderShown = !view->isColumnHidden(9);
    for (QAction* action : columns->actions())
        if (action->text() == Form->InterfaceText(lsMainForm, 12020) && action->isVisible()) {
            // Open ended with aboutToHide, so the menu is announced again before its entry is
            // used, as it would be for a user.
            emit columns->aboutToShow();
            action->trigger();
        }
    EXPECT_EQ(!view->isColumnHidden(9), !folderShown);
    // The view's column number is also the index into the options, so both have to change
    // together.
    EXPECT_EQ(Form->Options()->ListColumnVisible[9], !folderShown);

    Form->CategoryTree()->SelectCategoryNode(100000);
    TestEnv::Spin(20);
    shown = Open(columns);
    EXPECT_EQ(shown.size(), 6) << "the history's optional columns";
    EXPECT_TRUE(shown.contains(Form->InterfaceText(lsMainForm, 12022))) << "date downloaded";
    // The headers' own menus still offer all of theirs.
    EXPECT_EQ(Open(Form->findChild<QMenu*>("ColumnsListViewPopupMenu")).size(), 9);
}

TEST_F(TMenusAndKeysTest, CtrlNAddsADownloadAndCtrlF3OrCtrlShiftFOpenTheWebSearch)
{
    Start();
    QList<int> opened;
    Form->Portal()->ShowSearchWindow = [&opened](int category) { opened << category; };
    // Window-wide shortcuts are only matched in an active window, so this has to come before the
    // key clicks.
    ShowActive();
    QTest::keyClick(Form.get(), Qt::Key_F3, Qt::ControlModifier);
    QTest::keyClick(Form.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, QList<int>({-1, -1})) << "the category shown last";
    // The add window itself is the program block's; the link intake opens it.
    int asked = 0;
    // The factory puts a counting window in place of the real one, so asked goes up by one for
    // each request that reaches ShowDownloadInfo.
    Form->LinkIntake()->SetAddDownloadWindowFactory(
        [&asked](QWidget*) { return std::make_unique<TShownWindow>(asked); });
    QTest::keyClick(Form.get(), Qt::Key_N, Qt::ControlModifier);
    TestEnv::Spin(20);
    EXPECT_EQ(asked, 1);
}

TEST_F(TMenusAndKeysTest, CtrlArrowsJumpAtTheSeparatorsOfAUrl)
{
    struct TCase {
        QString Text;
        int From;
        int Right;
        int Left;
    };
    // A jump to the right lands just behind the next separator: in "ab-cd/ef" the hyphen is at 2,
    // so 0 goes to 3, then 6 behind the slash, then the end at 8. A jump to the left first passes
    // the separator it stands behind, so 6 goes to 3. A run such as "://" counts as one stop, from
    // 0 to 7, while comma, underscore and brackets do not stop the jump at all.
    const TCase cases[] = {
        {"ab-cd/ef", 0, 3, 0},
        {"ab-cd/ef", 3, 6, 0},
        {"ab-cd/ef", 6, 8, 3},
        {"ab-cd/ef", 8, 8, 6},
        {"a,b_c[d]", 0, 8, 0},
        {"http://host.example/a.zip?x=1", 0, 7, 0},
        {"http://host.example/a.zip?x=1", 7, 12, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TUrlWordBreak::WordRight(c.Text, c.From), c.Right) << c.Text.toStdString() << " " << c.From;
        EXPECT_EQ(TUrlWordBreak::WordLeft(c.Text, c.From), c.Left) << c.Text.toStdString() << " " << c.From;
    }

    // In the program's own edit boxes and in combo boxes, with the keys themselves.
    Start();
    QWidget window;
    auto* edit = new QLineEdit("ab-cd/ef", &window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText("ab-cd/ef");
    // Moved below the line edit, which stays at the top left corner, so the two boxes do not cover
    // each other.
    combo->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QWidget* box : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
        box->setFocus();
        // The keys go to the combo box itself, but the cursor and the selection belong to the line
        // edit inside it.
        QLineEdit* line = box == edit ? edit : combo->lineEdit();
        line->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(line->cursorPosition(), 3);
        QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(line->cursorPosition(), 6);
        // With Shift the jump from 6 back to 3 selects what it passes, characters 3 to 5.
        QTest::keyClick(box, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(line->cursorPosition(), 3);
        EXPECT_EQ(line->selectedText(), "cd/");
    }
}

} // namespace
