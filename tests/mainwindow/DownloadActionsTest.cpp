// The main window's download actions, driven by object name on the real window and list view.
#include <QMenu>
#include <QMenuBar>

#include "ActionsFixture.h"

namespace {

class TDownloadActionsTest : public TActionsFixture {};

TEST_F(TDownloadActionsTest, MenusListTheActionsWithTheirTexts)
{
    Start();
    QStringList titles;
    for (QAction* entry : Form->menuBar()->actions())
        titles << entry->menu()->objectName() + "=" + entry->text();
    EXPECT_EQ(titles, (QStringList{"FileMenuItem=File", "DownloadMenuItem=Download", "ActionMenuItem=Actions",
                                   "ViewMenuItem=View", "ToolsMenuItem=Tools", "HelpMenuItems=Help"}));
    for (QAction* action : Form->MainActionList()->Actions()) {
        EXPECT_FALSE(action->text().trimmed().isEmpty()) << action->objectName().toStdString();
        EXPECT_FALSE(action->toolTip().trimmed().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_EQ(Form->MainActionList()->Action("ExitAction")->text(), "Exit");
}

TEST_F(TDownloadActionsTest, StartAllCountsThePausedAndStopAllStaysOffOnceAfterStopping)
{
    Start();
    Add("a.bin", dsPaused);
    Add("b.bin", dsPaused);
    Add("c.bin", dsComplete);
    Add("deleted.bin", dsPaused, kRecycleBinNodeID);
    QAction* startAll = Action("StartAllAction");
    EXPECT_TRUE(startAll->isEnabled());
    EXPECT_EQ(startAll->text(), "Start all (2)");
    QAction* stopAll = Action("StopAllAction");
    EXPECT_FALSE(stopAll->isEnabled());

    startAll->trigger();
    EXPECT_EQ(List().At(0)->State, dsDownloading);
    EXPECT_EQ(List().At(1)->State, dsDownloading);
    EXPECT_EQ(List().At(3)->State, dsPaused) << "the recycle bin is never started";
    EXPECT_FALSE(Action("StartAllAction")->isEnabled());
    EXPECT_EQ(Action("StopAllAction")->text(), "Stop all (2)");

    stopAll->trigger();
    EXPECT_EQ(List().At(0)->State, dsPaused);
    EXPECT_EQ(List().At(1)->State, dsPaused);
}

} // namespace
