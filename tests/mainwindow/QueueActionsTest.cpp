// The queue-order, priority, stop-for-a-while, section-limit, sort and read-mark commands of the main
// window, driven by object name on the real window and list view with fixture lists; the stop for a while
// also on a real download from nginx, whose file must arrive whole after the restart.
#include <QMenu>
#include <QRandomGenerator>
#include <algorithm>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/actions/QueueActions.h"
#include "mainwindow/listview/LogPanel.h"
#include "peers/NginxPeer.h"

namespace {

class TQueueActionsTest : public TActionsFixture {
protected:
    // Downloads named a, b, c, ... paused, in this row order.
    QList<TDownloadFileData*> AddPausedRows(int count)
    {
        QList<TDownloadFileData*> rows;
        for (int i = 0; i < count; ++i)
            rows << Add(QString(QChar('a' + i)) + ".bin", dsPaused);
        return rows;
    }
    // The view's rows by file name, top to bottom.
    QString RowNames()
    {
        QString names;
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            names += qobject_cast<TDownloadListModel*>(View()->model())
                         ->RecordAt(row)
                         ->URL.section('/', -1)
                         .left(1);
        return names;
    }
    bool Enabled(const QString& name) { return Action(name)->isEnabled(); }
};

TEST_F(TQueueActionsTest, MovesKeepTheSelectionInItsOrderAndAreOfferedOnlyAwayFromTheEdge)
{
    Start();
    const QList<TDownloadFileData*> rows = AddPausedRows(5);
    struct TCase {
        const char* Action;
        QList<int> Selected; // row numbers
        const char* Order;
    };
    const TCase cases[] = {
        {"MoveToTopAction", {1, 3}, "bdace"},
        {"MoveToBottomAction", {0, 2}, "bdeac"},
        {"MoveUPAction", {2}, "acbde"},
        {"MoveDownAction", {0, 1}, "cabde"},
    };
    for (const TCase& c : cases) {
        for (TDownloadFileData* record : rows) // back to a, b, c, d, e
            List().MoveToNewEnd(record->ID);
        Form->FillDownloadListView();
        ASSERT_EQ(RowNames(), "abcde");
        QList<TDownloadFileData*> chosen;
        for (int row : c.Selected)
            chosen << rows[row];
        Select(chosen);
        ASSERT_TRUE(Enabled(c.Action)) << c.Action;
        Action(c.Action)->trigger();
        EXPECT_EQ(RowNames(), c.Order) << c.Action;
        QList<int> ids;
        for (TDownloadFileData* record : chosen)
            ids << record->ID;
        EXPECT_EQ(Form->SelectedDownloadIDs(), ids) << c.Action << ": the moved rows stay selected";
    }
    Form->FillDownloadListView();
    Select({qobject_cast<TDownloadListModel*>(View()->model())->RecordAt(0)});
    EXPECT_FALSE(Enabled("MoveUPAction"));
    EXPECT_FALSE(Enabled("MoveToTopAction"));
    EXPECT_TRUE(Enabled("MoveDownAction"));
    Select({qobject_cast<TDownloadListModel*>(View()->model())->RecordAt(4)});
    EXPECT_FALSE(Enabled("MoveDownAction"));
    EXPECT_FALSE(Enabled("MoveToBottomAction"));
    EXPECT_TRUE(Enabled("MoveToTopAction"));
    Form->ShowingCategoryID = 100000; // the history is shown
    EXPECT_FALSE(Enabled("MoveToTopAction"));
    EXPECT_FALSE(Enabled("MoveUPAction"));
}

TEST_F(TQueueActionsTest,
       PriorityMarksShowTheOneSharedPriorityAndCommandsSkipFinishedOnesOutsideUpdatedCategories)
{
    Start();
    Form->Nodes()->AddNode(5, 0, 1, "updates", QString(), QString(), 0, true);
    Form->Nodes()->AddNode(60, 5, 2, "daily", QString(), QString(), 0, true);
    struct TCase {
        QList<quint8> Priorities;
        const char* Checked; // N, H, L or none
    };
    const TCase cases[] = {
        {{0, 2}, "N"}, {{0, 1}, ""}, {{1, 1}, "H"}, {{3}, "L"}, {{3, 0}, ""}, {{2}, ""},
    };
    QList<TDownloadFileData*> rows = AddPausedRows(2);
    for (const TCase& c : cases) {
        QList<TDownloadFileData*> chosen;
        for (int i = 0; i < c.Priorities.size(); ++i) {
            rows[i]->Priority = c.Priorities[i];
            chosen << rows[i];
        }
        Select(chosen);
        QString checked;
        for (const auto& [name, mark] :
             {std::pair{"NormalPriorityAction", "N"}, std::pair{"HighPriorityAction", "H"},
              std::pair{"LowPriorityAction", "L"}})
            if (Action(name)->isChecked())
                checked += mark;
        EXPECT_EQ(checked, c.Checked) << c.Priorities.size();
    }

    TDownloadFileData* paused = rows[0];
    TDownloadFileData* finished = Add("done.bin", dsComplete);
    TDownloadFileData* updated = Add("daily.bin", dsComplete, 60);
    TDownloadFileData* bin = Add("gone.bin", dsPaused, kRecycleBinNodeID);
    for (TDownloadFileData* record : {paused, finished, updated, bin})
        record->Priority = 0;
    Form->ShowingCategoryID = 1;
    Form->FillDownloadListView();
    Select({paused, finished, updated});
    EXPECT_TRUE(Form->QueueCommands()->SelectionHasPrioritizable());
    Action("HighPriorityAction")->trigger();
    EXPECT_EQ(paused->Priority, 1);
    EXPECT_EQ(finished->Priority, 0)
        << "a finished download outside the updated categories keeps its priority";
    EXPECT_EQ(updated->Priority, 1) << "a finished download of an updated category takes it";
    EXPECT_FALSE(Form->QueueCommands()->IsPrioritizable(*bin));
    Select({finished});
    EXPECT_FALSE(Form->QueueCommands()->SelectionHasPrioritizable());
    Form->resize(900, 500);
    Select({paused, updated});
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("QueueActionsPriorities")));
}

TEST_F(TQueueActionsTest, StopForAWhileCountsWhatItStoppedAndAfterARestartStartsExactlyThose)
{
    Start();
    Form->Options()->MaxNumberSimultaneouslyDownloads = 3;
    const QList<TDownloadFileData*> rows = AddPausedRows(6);
    QList<int> ids;
    for (TDownloadFileData* record : rows.mid(0, 5))
        ids << record->ID;
    List().StartDownloads(IDText(ids), false, false);
    ASSERT_EQ(List().GetDownloadingIDs().count(' '), 3);
    ASSERT_EQ(List().GetWaitingIDs().count(' '), 2);
    const int untouched = rows[5]->ID;

    QAction* action = Action("TemporaryStartStopAction");
    ASSERT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->text().endsWith(" (5)")) << action->text().toStdString();
    // While the list is busy pausing the command is not offered (the stop-all rule lifts the flag on the
    // next full update, so only this command's own rule runs here).
    List().QueueSuspended = true;
    EXPECT_FALSE(Form->MainActionList()->Execute("TemporaryStartStopAction"));
    EXPECT_EQ(List().GetActiveCount(), 3);
    List().QueueSuspended = false;

    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("OK", &seen);
    Action("TemporaryStartStopAction")->trigger();
    EXPECT_EQ(List().GetInProgressCount(false), 0);
    ASSERT_EQ(seen.size(), 1) << "the hot-key note once";
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("TemporaryStartStopHotKeyInfo"), "1");
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("TemporaryStartStopDownloadingList").count(' '), 3);
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("TemporaryStartStopQueueList").count(' '), 2);
    Form->MainActionList()->UpdateAll();
    EXPECT_TRUE(action->text().endsWith(" (5)")) << action->text().toStdString();

    Form.reset(); // the program ends and starts again
    Start();
    QAction* again = Action("TemporaryStartStopAction");
    ASSERT_TRUE(again->isEnabled());
    EXPECT_EQ(again->text(), Form->InterfaceText(lsMainMenu, 11241) + " (5)");
    again->trigger();
    QList<int> started;
    for (int id : ids)
        if (const TDownloadFileData* record = List().FindByID(id);
            record && (record->State == dsDownloading || record->State == dsWaiting))
            started << id;
    EXPECT_EQ(started, ids);
    EXPECT_EQ(List().FindByID(untouched)->State, dsPaused);
    EXPECT_TRUE(Form->TemporaryStartList.isEmpty());
    EXPECT_TRUE(T3RKRegistry("Kelvane").ReadSetting("TemporaryStartStopDownloadingList").isEmpty());
    EXPECT_EQ(Action("TemporaryStartStopAction")->text(), Form->InterfaceText(lsMainMenu, 11240) + " (5)");
}

TEST_F(TQueueActionsTest, TheSectionLimitMenuActsOnlyOnAShownDownloadThatCanResume)
{
    Start();
    TDownloadFileData* record = AddPausedRows(1).first();
    Select({record});
    Form->Log()->ShowLog(record->ID);
    TQueueActions& commands = *Form->QueueCommands();
    QMenu* limits = Form->findChild<QMenu*>("MaxsectionsMenuItem");
    ASSERT_NE(limits, nullptr);

    record->ResumeMode = 1; // cannot resume
    commands.SectionsPopupMenuPopup();
    EXPECT_FALSE(limits->menuAction()->isEnabled());
    limits->findChild<QAction*>("MaxsectionsMenuItem3")->trigger();
    EXPECT_EQ(record->MaxSections, 0);

    record->ResumeMode = 2;
    commands.SectionsPopupMenuPopup();
    EXPECT_TRUE(limits->menuAction()->isEnabled());
    limits->findChild<QAction*>("MaxsectionsMenuItem3")->trigger();
    EXPECT_EQ(record->MaxSections, 3);
    commands.SectionsPopupMenuPopup();
    EXPECT_TRUE(limits->title().endsWith(": 3"));
    for (QAction* item : limits->actions())
        EXPECT_EQ(item->isChecked(), item->text() == "3");
    ASSERT_TRUE(Enabled("ClearMaxSectionsLimitAction"));
    Action("ClearMaxSectionsLimitAction")->trigger();
    EXPECT_EQ(record->MaxSections, 0);
    EXPECT_FALSE(Enabled("ClearMaxSectionsLimitAction"));

    Form->Log()->ShowLog(0); // another download's log: nothing is the shown download
    EXPECT_FALSE(Enabled("ClearMaxSectionsLimitAction"));
}

TEST_F(TQueueActionsTest, SortingFromTheMenuRunsAscendingThenDescendingAndAsksWhenTold)
{
    Start();
    const QList<TDownloadFileData*> rows = AddPausedRows(3);
    rows[0]->Priority = 3;
    rows[1]->Priority = 1;
    rows[2]->Priority = 0;
    Form->Options()->NeedQueryOnSort = false;
    Action("SortByPriorityAction")->trigger();
    const QString ascending = RowNames();
    Action("SortByPriorityAction")->trigger();
    const QString descending = RowNames();
    EXPECT_NE(ascending, descending);
    QString reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(descending, reversed);

    Form->Options()->NeedQueryOnSort = true;
    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("No", &seen);
    Action("SortByPriorityAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().Text, Form->InterfaceText(lsMainMenu, 11088));
    EXPECT_EQ(RowNames(), descending) << "No leaves the order";

    EXPECT_TRUE(Action("NeedQueryOnSortAction")->isChecked());
    Action("NeedQueryOnSortAction")->trigger();
    EXPECT_FALSE(Form->Options()->NeedQueryOnSort);
    Form->ShowingCategoryID = 100001;
    EXPECT_FALSE(Enabled("SortByExtensionsAction"));
}

TEST_F(TQueueActionsTest, ReadMarksChangeOnlyFinishedDownloads)
{
    Start();
    TDownloadFileData* paused = Add("a.bin", dsPaused);
    TDownloadFileData* finished = Add("b.bin", dsComplete);
    Select({paused, finished});
    Action("MarkAsUnreadAction")->trigger();
    EXPECT_TRUE(finished->NotRead);
    EXPECT_FALSE(paused->NotRead);
    EXPECT_EQ(Form->SelectedDownloadIDs(), QList<int>{finished->ID});
    Select({paused, finished});
    Action("MarkAsReadAction")->trigger();
    EXPECT_FALSE(finished->NotRead);
}

class TQueueActionsNginxTest : public TQueueActionsTest {
protected:
    void SetUp() override
    {
        FakeEngines = false;
        TQueueActionsTest::SetUp();
    }
};

// A download from nginx, stopped for a while and started again by the same command, arrives byte-equal.
TEST_F(TQueueActionsNginxTest, AStopForAWhileOfARealDownloadResumesAndTheFileArrivesWhole)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Home.path() + "/nginx", "limit_rate 512k;"));
    QByteArray payload(3 << 20, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    ASSERT_TRUE(TestEnv::WriteFile(nginx.Root + "/file.bin", payload));
    Start();
    Form->Options()->SpeedMode = 0;
    TAddDownloadParameters parameters;
    parameters.URL = nginx.Url("file.bin");
    parameters.SaveDir = FilesFolder();
    parameters.AddPaused = true;
    List().AddDownload(parameters);
    const int id = List().FindByURL(parameters.URL, QString())->ID;
    Form->FillDownloadListView();
    Select({List().FindByID(id)});
    Action("StartAction")->trigger();
    const auto record = [&] { return List().FindByID(id); };
    ASSERT_TRUE(
        WaitFor([&] { return record()->DownloadedSize > 256 * 1024 && List().GetActiveCount() > 0; }));
    ClickCaptionOnNextModal("OK");
    ASSERT_TRUE(Action("TemporaryStartStopAction")->isEnabled());
    Action("TemporaryStartStopAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return record()->State == dsPaused; }));
    EXPECT_LT(record()->DownloadedSize, payload.size());
    ASSERT_TRUE(WaitFor([&] { return Action("TemporaryStartStopAction")->isEnabled(); }))
        << "offered again once the list has stopped pausing";
    Action("TemporaryStartStopAction")->trigger();
    // Completion renames the part file to its name after the last section is done.
    const QString target = FilesFolder() + "file.bin";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(target) && !QFile::exists(target + ".KVF"); }, 120000));
    EXPECT_EQ(record()->State, dsComplete);
    EXPECT_TRUE(TestEnv::ReadFile(target) == payload) << "byte-equal";
    EXPECT_GE(nginx.AccessLog().count("file.bin"), 2) << "resumed on a second request";
}

} // namespace
