// The View menu's log command in the real window: F5 shows and hides the log panel, the choice and the
// panel's height come back at the next start, and the history view has no log.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QTest>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "core/Reg3rk.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Drives the log command with key presses and splitter moves on a real window, then compares the
// panel with what the settings store holds. The event loop is spun after key presses and view
// changes so that pending layout work is done before sizes are read. The store outlives the form,
// so dropping the form and starting another plays the program's next start.
class TLogActionTest : public TActionsFixture {
protected:
    void PressF5()
    {
        QTest::keyClick(Form.get(), Qt::Key_F5);
        TestEnv::Spin(20);
    }
    QSplitter* LogSplitter() { return Form->findChild<QSplitter*>("LogSplitter"); }
};

TEST_F(TLogActionTest, F5ShowsAndHidesTheLogAndTheNextStartKeepsBothChoiceAndHeight)
{
    Start();
    ShowActive();
    QAction* log = Action("UseLogAction");
    EXPECT_FALSE(Form->Log()->isVisible()) << "no stored choice: no log";
    EXPECT_TRUE(Form->findChild<QMenu*>("ViewMenuItem")->actions().contains(log));
    EXPECT_EQ(log->text(), Form->InterfaceText(lsMainMenu, 11059));

    PressF5();
    ASSERT_TRUE(Form->Log()->isVisible());
    EXPECT_EQ(Stored("UseLog"), "1");
    // Entry 0 is the list, entry 1 the log: of 600 pixels together the log should get 200, give or
    // take 20.
    const QList<int> sizes = LogSplitter()->sizes();
    EXPECT_NEAR(sizes[1], (sizes[0] + sizes[1]) / 3, 20) << "a third of the list's room at first";

    // The user drags the splitter: the height is kept, never below 70 pixels.
    const int total = sizes[0] + sizes[1];
    // setSizes does not emit splitterMoved, so the signal is raised by hand to run what a real
    // drag would run. Only 30 pixels are asked for, and the panel must still end at 70 or more.
    LogSplitter()->setSizes({total - 30, 30});
    emit LogSplitter()->splitterMoved(total - 30, 1);
    EXPECT_GE(LogSplitter()->sizes()[1], 70);
    LogSplitter()->setSizes({total - 150, 150});
    emit LogSplitter()->splitterMoved(total - 150, 1);
    EXPECT_EQ(Stored("LogTabControlHeight"), "150");
    Form->resize(900, 700);
    TestEnv::Spin(20);
    EXPECT_EQ(Form->Log()->height(), 150) << "a taller window gives the list the room";

    Form.reset();
    Start();
    ShowActive();
    EXPECT_TRUE(Action("UseLogAction")->isChecked());
    EXPECT_TRUE(Form->Log()->isVisible());
    EXPECT_EQ(Form->Log()->height(), 150);

    PressF5();
    EXPECT_FALSE(Form->Log()->isVisible());
    EXPECT_EQ(Stored("UseLog"), "");
    EXPECT_EQ(Stored("LogTabControlHeight"), "150");
    Form.reset();
    Start();
    ShowActive();
    EXPECT_FALSE(Form->Log()->isVisible());
}

TEST_F(TLogActionTest, TheHistoryViewHidesTheLogAndLeavingItBringsItBack)
{
    T3RKRegistry("Kelvane").WriteSetting("UseLog", "1");
    Start();
    ShowActive();
    ASSERT_TRUE(Form->Log()->isVisible());
    Form->CategoryTree()->SelectCategoryNode(100000);
    TestEnv::Spin(20);
    EXPECT_FALSE(Form->Log()->isVisible());
    EXPECT_FALSE(Action("UseLogAction")->isEnabled());
    // The action is disabled in this view, so its shortcut must change neither the panel nor the
    // check mark tested at the end.
    PressF5();
    EXPECT_FALSE(Form->Log()->isVisible());
    Form->CategoryTree()->SelectCategoryNode(1);
    TestEnv::Spin(20);
    EXPECT_TRUE(Form->Log()->isVisible());
    EXPECT_TRUE(Action("UseLogAction")->isChecked());
}

} // namespace
