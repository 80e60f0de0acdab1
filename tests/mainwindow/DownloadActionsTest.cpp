// The main window's download actions, driven by object name and by their keys on the real window and list
// view, on downloads in every state; the list, the files and the trash are checked afterwards.
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Answers the next message boxes one after the other with the buttons of these captions, each box once.
void AnswerInTurn(QStringList buttons, QList<TSeenBox>* seen, QList<QPointer<QWidget>> answered = {},
                  int attempts = 2000)
{
    if (buttons.isEmpty() || attempts == 0)
        return;
    QTimer::singleShot(5, [=]() mutable {
        for (QWidget* box : QApplication::topLevelWidgets()) {
            if (box->objectName() != "MessageForm" || !box->isVisible() || answered.contains(box))
                continue;
            *seen << Describe(box);
            answered << box;
            const QString caption = buttons.takeFirst();
            for (QPushButton* button : VisibleButtons(box))
                if (button->text() == caption)
                    button->click();
            AnswerInTurn(buttons, seen, answered);
            return;
        }
        AnswerInTurn(buttons, seen, answered, attempts - 1);
    });
}

class TDownloadActionsTest : public TActionsFixture {
protected:
    // One download in each state and a paused one in the recycle bin; the queue starts nothing, so what an
    // action queued stays visible.
    void AddEveryState()
    {
        // The running one comes first and fills the queue's limit, so that nothing else starts by itself.
        Form->Options()->MaxNumberSimultaneouslyDownloads = 1;
        TDownloadFileData* running = Add("running.bin", dsDownloading);
        running->Engine = std::make_unique<TFakeEngine>(*running);
        List().InvalidateCounters();
        for (TDownloadState state : {dsPaused, dsPausing, dsComplete, dsError, dsErroring, dsWaiting})
            Records << Add("s" + QString::number(int(state)) + ".bin", state);
        Records << Add("binned.bin", dsPaused, kRecycleBinNodeID);
        Records.insert(3, running);
    }
    QString States() const
    {
        QString text;
        for (const TDownloadFileData* record : Records)
            text += QString::number(int(record->State));
        return text;
    }
    QString Trashed(const QString& name) const { return Home.path() + "/data/Trash/files/" + name; }
    void Hold(std::initializer_list<int> keys) { Keys.Held = keys; }
    QList<TDownloadFileData*> Records;
};

TEST_F(TDownloadActionsTest, MenusListTheActionsWithTheirTexts)
{
    Start();
    QStringList titles;
    for (QAction* entry : Form->menuBar()->actions())
        titles << entry->menu()->objectName() + "=" + entry->text();
    EXPECT_EQ(titles, (QStringList{"FileMenuItem=File", "DownloadMenuItem=Download", "ActionMenuItem=Actions",
                                   "ViewMenuItem=View", "ToolsMenuItem=Tools", "SearchMenuItem=Search",
                                   "HelpMenuItems=Help"}));
    for (QAction* action : Form->MainActionList()->Actions()) {
        EXPECT_FALSE(action->text().trimmed().isEmpty()) << action->objectName().toStdString();
        EXPECT_FALSE(action->toolTip().trimmed().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_EQ(Form->MainActionList()->Action("ExitAction")->text(), "Exit");
}

TEST_F(TDownloadActionsTest, TheHelpMenusReportCommandShowsTheReportWindow)
{
    Start();
    int shown = 0;
    Form->ShowReportWindow = [&] { ++shown; };
    QAction* report = Form->MainActionList()->Action("BugReportAction");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(Form->MainActionList()->Menu("HelpMenuItems")->actions().contains(report));
    report->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(TDownloadActionsTest, StartOnAMixedSelectionQueuesOnlyThePausedAndFailed)
{
    Start();
    AddEveryState();
    Select(Records);
    QAction* start = Action("StartAction");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), "Start");
    start->trigger();
    EXPECT_EQ(States(), "61236560") << "paused and failed queued; waiting, binned and the rest untouched";
}

TEST_F(TDownloadActionsTest, AWaitingDownloadStartsAtOnceOnlyWithCtrlAndShift)
{
    Start();
    Form->Options()->MaxNumberSimultaneouslyDownloads = 1;
    // Two statements: the right side of an assignment is evaluated first, before the record exists.
    TDownloadFileData* running = Add("running.bin", dsDownloading);
    running->Engine = std::make_unique<TFakeEngine>(*running);
    List().InvalidateCounters();
    TDownloadFileData* waiting = Add("w.bin", dsWaiting);
    Select({waiting});
    EXPECT_FALSE(Action("StartAction")->isEnabled());
    Hold({VK_CONTROL, VK_SHIFT});
    ASSERT_TRUE(Action("StartAction")->isEnabled());
    Action("StartAction")->trigger();
    EXPECT_EQ(waiting->State, dsDownloading) << "started beyond the limit of one";
}

TEST_F(TDownloadActionsTest, OnlyFinishedDownloadsSelectedDownloadsThemAgainKeepingTheOldFile)
{
    Start();
    Form->Options()->MaxNumberSimultaneouslyDownloads = 1;
    TDownloadFileData* running = Add("running.bin", dsDownloading);
    running->Engine = std::make_unique<TFakeEngine>(*running);
    TDownloadFileData* done = Add("done.bin", dsComplete);
    Select({done});
    QAction* start = Action("StartAction");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), "Download again");
    start->trigger();
    EXPECT_EQ(done->State, dsWaiting);
    EXPECT_EQ(done->PendingFileName, FilesFolder() + "done.bin");
    EXPECT_TRUE(QFile::exists(FilesFolder() + "done.bin"));

    // The redownload command of its own starts afresh.
    TDownloadFileData* other = Add("other.bin", dsComplete);
    Select({other});
    Action("RedownloadAction")->trigger();
    EXPECT_EQ(other->State, dsWaiting);
    EXPECT_TRUE(other->PendingFileName.isEmpty());
}

TEST_F(TDownloadActionsTest, PauseStopsTheRunningAndQueuedOfTheSelectionAndKeepsItSelected)
{
    Start();
    AddEveryState();
    Select({Records[0], Records[3], Records[6]});
    ASSERT_TRUE(Action("PauseAction")->isEnabled());
    Action("PauseAction")->trigger();
    EXPECT_EQ(Records[3]->State, dsPaused);
    EXPECT_EQ(Records[6]->State, dsPaused);
    EXPECT_EQ(View()->selectionModel()->selectedRows().size(), 2);
    Select({Records[0], Records[2]});
    EXPECT_FALSE(Action("PauseAction")->isEnabled());
}

TEST_F(TDownloadActionsTest, StopAllStaysOffForOneUpdateAfterStopping)
{
    Start();
    TDownloadFileData* a = Add("a.bin", dsPaused);
    Add("b.bin", dsPaused);
    Add("c.bin", dsComplete);
    Add("deleted.bin", dsPaused, kRecycleBinNodeID);
    QAction* startAll = Action("StartAllAction");
    EXPECT_EQ(startAll->text(), "Start all (2)");
    EXPECT_FALSE(Action("StopAllAction")->isEnabled());
    startAll->trigger();
    EXPECT_EQ(a->State, dsDownloading);
    EXPECT_EQ(List().At(3)->State, dsPaused) << "the recycle bin is never started";
    EXPECT_FALSE(Action("StartAllAction")->isEnabled());
    EXPECT_EQ(Action("StopAllAction")->text(), "Stop all (2)");

    Action("StopAllAction")->trigger();
    EXPECT_EQ(a->State, dsPaused);
    EXPECT_FALSE(Action("StopAllAction")->isEnabled()) << "the update after the stop";
    EXPECT_FALSE(List().QueueSuspended) << "the queue may run again";
}

TEST_F(TDownloadActionsTest, DeleteAsksOnceAboutShiftThenAsksAndMovesIntoTheBin)
{
    Start();
    Form->Options()->IAskWhenDelete = true;
    TDownloadFileData* done = Add("done.zip", dsComplete);
    TDownloadFileData* paused = Add("paused.bin", dsPaused);
    Select({done, paused});
    QList<TSeenBox> seen;
    AnswerInTurn({"OK", "Yes"}, &seen);
    Action("DeleteAction")->trigger();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].Text.contains("Shift")) << seen[0].Text.toStdString();
    EXPECT_EQ(seen[1].Text, "Move the selected downloads to the recycle bin?");
    EXPECT_EQ(done->NodeID, kRecycleBinNodeID);
    EXPECT_EQ(paused->NodeID, kRecycleBinNodeID);
    EXPECT_TRUE(QFile::exists(done->TargetPath)) << "without Ctrl or Shift the files stay";
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("DeleteShiftInfo"), "1");

    // The second time only the question comes; with Ctrl held it names the file, and NO keeps all.
    TDownloadFileData* other = Add("other.zip", dsComplete);
    Select({other});
    seen.clear();
    Hold({VK_CONTROL});
    AnswerInTurn({"No"}, &seen);
    Action("DeleteAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, "Move the download to the recycle bin and its file to the trash?");
    EXPECT_EQ(other->NodeID, 1);
}

// What the recycle bin holds is left out of a delete: a download that went into the bin while the question
// was open keeps its file, the others go on.
TEST_F(TDownloadActionsTest, ADownloadBinnedWhileTheQuestionIsOpenKeepsItsFile)
{
    Start();
    Form->Options()->IAskWhenDelete = true;
    T3RKRegistry("Kelvane").WriteSetting("DeleteShiftInfo", "1");
    TDownloadFileData* first = Add("first.zip", dsComplete);
    TDownloadFileData* second = Add("second.zip", dsComplete);
    Select({first, second});
    Hold({VK_CONTROL});
    const int secondID = second->ID;
    OnNextModal([this, secondID](QWidget* box) {
        List().FindByID(secondID)->NodeID = kRecycleBinNodeID;
        for (QPushButton* button : VisibleButtons(box))
            if (button->text() == "Yes")
                button->click();
    });
    Action("DeleteAction")->trigger();
    EXPECT_EQ(first->NodeID, kRecycleBinNodeID);
    EXPECT_FALSE(QFile::exists(first->TargetPath));
    EXPECT_TRUE(QFile::exists(second->TargetPath)) << "binned meanwhile: its file stays";

    // In the recycle bin's own view its rows offer neither delete nor properties.
    Form->CategoryTree()->RebuildCategoryTree(kRecycleBinNodeID);
    Select({first, second});
    EXPECT_FALSE(Action("DeleteAction")->isEnabled());
    EXPECT_FALSE(Action("PropertiesAction")->isEnabled());
}

TEST_F(TDownloadActionsTest, CtrlAltDeleteDoesNothing)
{
    Start();
    Form->Options()->IAskWhenDelete = false;
    T3RKRegistry("Kelvane").WriteSetting("DeleteShiftInfo", "1");
    TDownloadFileData* paused = Add("paused.bin", dsPaused);
    Select({paused});
    Hold({VK_CONTROL, VK_MENU});
    Action("DeleteAction")->trigger();
    EXPECT_EQ(paused->NodeID, 1);
}

TEST_F(TDownloadActionsTest, ShiftDeleteWithoutQuestionDeletesFilesForGoodAndCtrlPutsThemInTheTrash)
{
    Start();
    Form->Options()->IAskWhenDelete = false;
    T3RKRegistry("Kelvane").WriteSetting("DeleteShiftInfo", "1");
    TDownloadFileData* gone = Add("gone.zip", dsComplete);
    TDownloadFileData* trashed = Add("trashed.zip", dsComplete);
    TDownloadFileData* part = Add("part.iso", dsPaused);
    part->TargetPath = FilesFolder() + "part.iso";
    TestEnv::WriteFile(part->TargetPath + ".KVF", "part");
    Select({gone, part});
    Hold({VK_SHIFT});
    QAction* shiftDelete = Action("DeleteWithFileAction");
    EXPECT_EQ(shiftDelete->shortcut(), QKeySequence("Shift+Del"));
    shiftDelete->trigger();
    EXPECT_EQ(gone->NodeID, kRecycleBinNodeID);
    EXPECT_FALSE(QFile::exists(gone->TargetPath));
    EXPECT_FALSE(QFile::exists(Trashed("gone.zip")));
    EXPECT_FALSE(QFile::exists(part->TargetPath + ".KVF"));
    EXPECT_TRUE(QFile::exists(trashed->TargetPath)) << "not selected";
    EXPECT_EQ(trashed->NodeID, 1);

    Select({trashed});
    Hold({VK_CONTROL});
    Action("DeleteAction")->trigger();
    EXPECT_FALSE(QFile::exists(trashed->TargetPath));
    EXPECT_EQ(TestEnv::ReadFile(Trashed("trashed.zip")), "data of trashed.zip");
    Form->grab().save(ScreenshotPath("DownloadActions"));
}

TEST_F(TDownloadActionsTest, RemovingAllFinishedAsksAndMovesThemIntoTheBin)
{
    Start();
    TDownloadFileData* done = Add("done.bin", dsComplete);
    TDownloadFileData* paused = Add("paused.bin", dsPaused);
    QAction* action = Action("DeleteAllDownloadedAction");
    EXPECT_EQ(action->text(), "Remove all finished (1)");
    QList<TSeenBox> seen;
    AnswerInTurn({"Yes"}, &seen);
    action->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, "Move every finished download to the recycle bin?");
    EXPECT_EQ(done->NodeID, kRecycleBinNodeID);
    EXPECT_EQ(paused->NodeID, 1);
    EXPECT_FALSE(Action("DeleteAllDownloadedAction")->isEnabled());
}

} // namespace
