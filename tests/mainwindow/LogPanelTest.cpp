// The log panel over a real download list: lazy filling, section tabs, continuation rows and copying,
// and a log whose download went away.
#include "mainwindow/listview/LogPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "ModalAnswers.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "support/TestEnv.h"

namespace {

// Gives the tab captions fixed texts, so the tests do not depend on a language file. Other ids
// come back as their number.
QString Texts(int, int id)
{
    switch (id) {
    case 12130:
        return "All sections";
    case 12131:
        return "Section %1";
    default:
        return QString::number(id);
    }
}

class TLogPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The home folder has to be switched before the services and the list are created, so that
        // they start out with the temporary one.
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.EngineFactory = &Factory;
        Services = std::make_unique<TServiceScope>(host);
        List = std::make_unique<TDownloadFileList>(&Options);
        Panel = std::make_unique<TLogPanel>(&Texts);
        Panel->SetList(List.get());
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation: the panel works on the list, and the list was
        // made while the services were running.
        Panel.reset();
        List.reset();
        Services.reset();
    }
    TDownloadFileData& Add(const QString& name)
    {
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1:1/" + name;
        parameters.SaveDir = Home.path() + "/files/";
        // Added paused, so that no transfer starts and writes lines of its own into the log. The
        // returned reference is good only as long as the list keeps the record.
        parameters.AddPaused = true;
        List->AddDownload(parameters);
        return *List->FindByURL(parameters.URL, QString());
    }
    QStringList Numbers() const
    {
        QStringList numbers;
        for (int i = 0; i < Panel->View()->topLevelItemCount(); ++i)
            numbers << Panel->View()->topLevelItem(i)->text(0);
        return numbers;
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int i = 0; i < Panel->View()->topLevelItemCount(); ++i)
            texts << Panel->View()->topLevelItem(i)->text(column);
        return texts;
    }

    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    std::unique_ptr<TServiceScope> Services;
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    std::unique_ptr<TLogPanel> Panel;
};

QStringList Range(int from, int to)
{
    // Both ends are included, so 270 to 300 gives 31 numbers.
    QStringList numbers;
    for (int n = from; n <= to; ++n)
        numbers << QString::number(n);
    return numbers;
}

TEST_F(TLogPanelTest, NewestLinesComeFirstAndOlderOnesOnTheNextTick)
{
    TDownloadFileData& record = Add("long.bin");
    // Adding the download may already have logged something. Emptying the log and resetting the
    // counter makes the first line below number 1.
    record.Log->Clear();
    record.Log->AddCount = 0;
    for (int n = 1; n <= 300; ++n)
        record.Log->Add(0, lkInfo, QString("line %1").arg(n));
    Panel->ShowLog(record.ID);
    // Of 300 lines only the newest 31 are filled in at first. The call after it brings 71 older
    // ones, 199 to 269, which makes 102 rows.
    EXPECT_EQ(Numbers(), Range(270, 300));
    Panel->LoadOlderLogLines(70);
    EXPECT_EQ(Numbers(), Range(199, 300));
    Panel->LoadOlderLogLines(70); // only once per switch
    EXPECT_EQ(Numbers().size(), 102);

    record.Log->Add(0, lkReceived, "a new one");
    EXPECT_EQ(Numbers().last(), "301");

    // Another download shown: the first one's lines no longer reach the view.
    TDownloadFileData& other = Add("other.bin");
    Panel->ShowLog(other.ID);
    // Counted after the switch, because the other download's log may have lines of its own.
    const int rows = Panel->View()->topLevelItemCount();
    record.Log->Add(0, lkReceived, "unseen");
    EXPECT_EQ(Panel->View()->topLevelItemCount(), rows);
    EXPECT_EQ(record.Log->Filter, -1);
}

// A download loaded from the list has no log object until it writes: the view shown before that still
// gets its first line.
TEST_F(TLogPanelTest, ADownloadThatNeverLoggedShowsItsFirstLine)
{
    // Built by hand instead of through AddDownload, so that nothing has been logged for it. The ID
    // must be taken from the list's counter and advance it, or the next download added could get
    // the same one.
    auto made =
        std::make_unique<TDownloadFileData>(List->Count(), TLogCallback(), false, &Options, List.get());
    made->ID = List->NextID++;
    // The reference stays valid after the move below, since only ownership changes and the object
    // does not move in memory.
    TDownloadFileData& record = *made;
    List->Append(std::move(made));
    TDownloadFileData& untouched = Add("untouched.bin");
    ASSERT_EQ(record.Log.Existing(), nullptr);
    // Another download is shown first, so the view has to change from a log that exists to one
    // that does not yet.
    Panel->ShowLog(untouched.ID);
    Panel->ShowLog(record.ID);
    EXPECT_EQ(Panel->View()->topLevelItemCount(), 0);
    record.AddLogLine(0, lkInfo, "the first line");
    EXPECT_EQ(Column(2), QStringList{"the first line"});
}

TEST_F(TLogPanelTest, SectionTabsFilterByWorkerAndFallBackWhenTheWorkerGoes)
{
    TDownloadFileData& record = Add("sections.bin");
    TLogList& log = *record.Log;
    log.Clear();
    // Tabs are numbered by position and not by worker id: worker 5 becomes section 1 and worker 7
    // section 2, after the tab for all sections.
    log.AddWorker(5);
    log.AddWorker(7);
    log.Add(0, lkInfo, "download");
    log.Add(5, lkReceived, "from five");
    log.Add(7, lkReceived, "from seven");
    Panel->ShowLog(record.ID);
    ASSERT_EQ(Panel->Tabs()->count(), 3);
    EXPECT_EQ(Panel->Tabs()->tabText(0), "All sections");
    EXPECT_EQ(Panel->Tabs()->tabText(2), "Section 2");
    EXPECT_EQ(Column(2), (QStringList{"download", "from five", "from seven"}));

    Panel->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(Column(2), (QStringList{"from seven"}));
    log.Add(5, lkReceived, "five again"); // another worker's line stays out
    log.Add(7, lkReceived, "seven again");
    EXPECT_EQ(Column(2), (QStringList{"from seven", "seven again"}));

    // The tab of the removed worker was the current one, so the refresh must go back to the first
    // tab. The worker's lines stay in the log: three from the start and two added later make five
    // rows.
    log.RemoveWorker(7);
    Panel->RefreshLogTabs();
    EXPECT_EQ(Panel->Tabs()->count(), 2);
    EXPECT_EQ(Panel->Tabs()->currentIndex(), 0);
    EXPECT_EQ(Column(2).size(), 5);
}

TEST_F(TLogPanelTest, MultiLineTextsGetContinuationRowsThatCopyIndented)
{
    TDownloadFileData& record = Add("headers.bin");
    record.Log->Clear();
    record.Log->Add(0, lkReceived, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n<b>not markup</b>");
    Panel->ShowLog(record.ID);
    ASSERT_EQ(Panel->View()->topLevelItemCount(), 3);
    EXPECT_EQ(Column(2), (QStringList{"HTTP/1.1 200 OK", "Content-Length: 5", "<b>not markup</b>"}));
    // Only the first row of an entry carries a number; an empty first column marks the rows that
    // continue it.
    EXPECT_EQ(Column(0).mid(1), (QStringList{"", ""}));

    Panel->View()->selectAll();
    const QStringList lines = Panel->SelectedText();
    ASSERT_EQ(lines.size(), 3);
    // The copied text begins with the first two columns, each followed by a space. Continuation
    // lines get the same width in blanks, which keeps the texts aligned.
    const QString head = Column(0)[0] + " " + Column(1)[0] + " ";
    EXPECT_EQ(lines[0], head + "HTTP/1.1 200 OK");
    EXPECT_EQ(lines[1], QString(head.size(), ' ') + "Content-Length: 5");

    QKeyEvent copy(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier);
    QApplication::sendEvent(Panel->View(), &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), lines.join("\r\n") + "\r\n");

    // The whole log as saved: the same layout, from the log itself.
    EXPECT_EQ(Panel->FullLogText(), lines);
    // The suggested file name drops the dot of the download's name, so "headers.bin" becomes
    // "headersbin.log".
    EXPECT_EQ(Panel->LogFileName, "headersbin.log");
}

TEST_F(TLogPanelTest, PopupMenuFollowsRowsAndSelectionAndSavesTheLog)
{
    const auto action = [this](const char* name) { return Panel->View()->findChild<QAction*>(name); };
    TDownloadFileData& record = Add("menu.bin");
    record.Log->Clear();
    Panel->ShowLog(record.ID);
    // The items' states are worked out only on this call, so it has to come before each group of
    // checks.
    Panel->UpdatePopupMenu();
    EXPECT_FALSE(action("CopyLogMenuItem")->isEnabled());
    EXPECT_FALSE(action("SelectAllLogMenuItem")->isEnabled());
    EXPECT_FALSE(action("SaveToFileLogMenuItem")->isEnabled());
    record.Log->Add(0, lkInfo, "one");
    record.Log->Add(0, lkInfo, "two");
    Panel->UpdatePopupMenu();
    EXPECT_TRUE(action("SelectAllLogMenuItem")->isEnabled());
    EXPECT_TRUE(action("SaveToFileLogMenuItem")->isEnabled());
    EXPECT_FALSE(action("SaveSelectedToFileLogMenuItem")->isEnabled());
    action("SelectAllLogMenuItem")->trigger();
    Panel->UpdatePopupMenu();
    EXPECT_TRUE(action("CopyLogMenuItem")->isEnabled());
    EXPECT_TRUE(action("SaveSelectedToFileLogMenuItem")->isEnabled());

    Panel->LogsFolder = Home.path() + "/";
    const QString saved = Home.path() + "/menubin.log";
    // Must be set before the action is triggered, because the file dialog blocks until it is
    // answered. The cast is needed since accept() is protected in QFileDialog but public in
    // QDialog; being virtual, it still runs the file dialog's own version.
    OnNextModal([](QWidget* box) {
        if (auto* dialog = qobject_cast<QFileDialog*>(box))
            static_cast<QDialog*>(dialog)->accept();
    });
    action("SaveToFileLogMenuItem")->trigger();
    EXPECT_EQ(TestEnv::ReadFile(saved), (Panel->FullLogText().join("\r\n") + "\r\n").toUtf8());
}

TEST_F(TLogPanelTest, ALogWhoseDownloadWentIsNeverTouched)
{
    TDownloadFileData& record = Add("gone.bin");
    // 40 lines are more than the 31 of the first fill, so older ones are still waiting to be
    // loaded when the download disappears.
    for (int n = 0; n < 40; ++n)
        record.Log->Add(0, lkInfo, "x");
    const int id = record.ID;
    Panel->ShowLog(id);
    std::unique_ptr<TDownloadFileData> taken = List->TakeAt(List->IndexOfID(id));
    // Destroys the record while the panel still shows its ID. Each call below must look the ID up
    // again and cope with finding nothing, ending with an empty view and a shown ID of 0.
    taken.reset();
    Panel->LoadOlderLogLines(70);
    Panel->RefreshLogTabs();
    Panel->ShowLog(id, -1);
    EXPECT_EQ(Panel->View()->topLevelItemCount(), 0);
    EXPECT_EQ(Panel->ShownID(), 0);
}

} // namespace
