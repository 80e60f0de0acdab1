// The main window's housekeeping on the real window: the writes when the desktop session ends (the
// session manager's request and SIGTERM), the options dialog through the hook the program block sets,
// the list file named on the command line and the layout kept on resizing.
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <csignal>

#include "MainFormHarness.h"
#include "core/MyNodes.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFSiteExplorer.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

// Drives the real main window through its session end, options dialog, list file argument,
// resizing, queue snapshot and hints. A test prepares options, stored settings or paused
// downloads, calls the window's own entry point and then reads the result from the store, the list
// file or the widgets. What the window must find at its start, such as "UseLog" or the list files,
// is written before Start.
class TMainFHousekeepingTest : public TMainFormHarness {
protected:
    QString ListText()
    {
        const QString stored = Stored("DefaultDownloadList");
        // Without a stored path the default list is read; a file that cannot be opened gives an
        // empty text, so the caller's check fails instead.
        QFile file(stored.isEmpty() ? DataFolder() + "lists/default.xml" : stored);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString DataFolder() const { return Home.path() + "/data/Kelvane/"; }
    void WriteFile(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(TMainFHousekeepingTest, TheEndOfTheSessionWritesTheListSettingsAndPlacementWhileTheProgramRuns)
{
    Start();
    Form->show();
    Form->setGeometry(40, 50, 760, 430);
    TestEnv::Spin(20);
    AddPaused("http://127.0.0.1:1/session.zip");
    Options().MaxNumberSections = 7;
    // A leftover value that the end of the session is expected to clear.
    T3RKRegistry("Kelvane").WriteSetting("AddingURL", "http://127.0.0.1:1/pending");
    const QString handle = Stored("ApplicationHandle");
    Form->CategoryTree()->SelectCategoryNode(nidHistory);
    // A width that can be recognised in the stored text: column 1 has neighbours, so it appears as
    // "#222#" between separators.
    Form->findChild<QTableView*>("HistoryListView")->setColumnWidth(1, 222);

    Form->EndSession();
    EXPECT_TRUE(ListText().contains("session.zip"));
    EXPECT_EQ(Stored("MaxNumberSections"), "7");
    // Compared with the real geometry and not with 760 and 430, since the window system may change
    // the requested size.
    EXPECT_EQ(Stored("MainFormWidth"), QString::number(Form->geometry().width()));
    EXPECT_EQ(Stored("MainFormHeight"), QString::number(Form->geometry().height()));
    EXPECT_EQ(Stored("MainFormWindowState"), "0");
    EXPECT_TRUE(Stored("ListViewHCWidth").contains("#222#"));
    EXPECT_TRUE(Stored("AddingURL").isEmpty());
    // The session may still be cancelled: the window stays published and keeps running.
    EXPECT_EQ(Stored("ApplicationHandle"), handle);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(QFile::exists(DataFolder() + "nodelist.xml"));
}

// The only test of this executable that installs the signal handlers (once per process).
TEST_F(TMainFHousekeepingTest, SigtermWritesEverythingAndEndsTheProgram)
{
    Start();
    Form->show();
    // Has to come before the raise: without a handler SIGTERM would end the test process itself.
    Form->InstallSessionEndHandlers();
    bool ended = false;
    QObject::connect(Form.get(), &TMainForm::ProgramExit, [&] { ended = true; });
    AddPaused("http://127.0.0.1:1/signalled.zip");
    Options().MaxNumberSections = 9;
    ::raise(SIGTERM);
    // Lets events run for up to 200 rounds of Spin(10) and stops as soon as ProgramExit was seen.
    for (int wait = 0; wait < 200 && !ended; ++wait)
        TestEnv::Spin(10);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(ListText().contains("signalled.zip"));
    EXPECT_EQ(Stored("MaxNumberSections"), "9");
    EXPECT_FALSE(Stored("MainFormWidth").isEmpty());
}

TEST_F(TMainFHousekeepingTest, TheOptionsDialogOpensOnItsPageOneAtATime)
{
    Start();
    TMainActionList& actions = *Form->MainActionList();
    actions.UpdateAll();
    // Until a runner is set there is no dialog to open, so the action is off.
    EXPECT_FALSE(actions.Action("OptionsAction")->isEnabled());
    QList<int> pages;
    Form->SetOptionsDialogRunner([&](QWidget* owner, TProgrammOptions& options, int page) {
        pages << page;
        EXPECT_EQ(owner, Form.get());
        EXPECT_EQ(&options, Form->Options());
        // If this nested call got through, the runner would call itself without end and pages
        // would fill up with 3.
        Form->ShowOptionsDialog(Form.get(), 3); // refused while this one runs
        return 1;
    });
    EXPECT_TRUE(actions.Execute("OptionsAction"));
    Form->CategoryTree()->SelectCategoryNode(nidHistory);
    EXPECT_TRUE(actions.Execute("HistoryOptionsAction"));
    // The pop-ups' settings link and the site explorer's button take the same road.
    static_cast<IBaloonHintActions&>(*Form).ShowOptionsDialog(5);
    TMainFormSiteExplorerHost(*Form).ShowOptionsDialog(9, nullptr);
    // -1 comes from OptionsAction and 16 from HistoryOptionsAction; 5 and 9 arrive as passed, and
    // the refused 3 is absent.
    EXPECT_EQ(pages, QList<int>({-1, 16, 5, 9}));
    // Only the "History" node itself offers the history's settings and its recording switch.
    Form->CategoryTree()->SelectCategoryNode(100001);
    actions.UpdateAll();
    EXPECT_FALSE(actions.Action("HistoryOptionsAction")->isVisible());
    EXPECT_FALSE(actions.Action("UseHistoryAction")->isVisible());
    Form->CategoryTree()->SelectCategoryNode(nidHistory);
    const bool recording = Options().UseHistory;
    EXPECT_TRUE(actions.Execute("UseHistoryAction"));
    EXPECT_NE(Options().UseHistory, recording);
}

TEST_F(TMainFHousekeepingTest, AListFileNamedFirstOnTheCommandLine)
{
    const QByteArray list = "<?xml version=\"1.0\"?>\r\n<DownloadList>\r\n</DownloadList>\r\n";
    WriteFile(DataFolder() + "lists/mine.xml", list);
    WriteFile(Home.path() + "/elsewhere/given.xml", list);
    WriteFile(DataFolder() + "lists/plain.xml", "<other/>");
    WriteFile(DataFolder() + "lists/part.KVF.xml", list);
    // A bare name is looked up in the lists folder and a full path is taken as it is. Nothing is
    // chosen for a file with another root element, a name ending in .KVF.xml, a missing file, a
    // name after another argument or a web address.
    const struct {
        QStringList Arguments;
        QString Chosen;
    } cases[] = {
        {{"mine.xml"}, DataFolder() + "lists/mine.xml"},
        {{Home.path() + "/elsewhere/given.xml"}, Home.path() + "/elsewhere/given.xml"},
        {{"plain.xml"}, ""},
        {{"part.KVF.xml"}, ""},
        {{"missing.xml"}, ""},
        {{"-autorun", "mine.xml"}, ""},
        {{"http://127.0.0.1:1/mine.xml"}, ""},
    };
    for (const auto& c : cases) {
        Start(c.Arguments);
        EXPECT_EQ(Form->GetListFileFromCommandLine(), c.Chosen) << c.Arguments.join(' ').toStdString();
        // Destroyed so that the next case starts a window of its own with its own arguments.
        Form.reset();
    }
}

TEST_F(TMainFHousekeepingTest, ShrinkingTheWindowKeepsTheListAboveTheLog)
{
    T3RKRegistry("Kelvane").WriteSetting("UseLog", "1");
    Start();
    Form->resize(900, 650);
    Form->show();
    TestEnv::Spin(20);
    auto* splitter = Form->findChild<QSplitter*>("LogSplitter");
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    splitter->setSizes({0, total});
    // The splitter may adjust the requested sizes, so the squeezed start is checked; otherwise the
    // later check of 70 could pass without any correction.
    ASSERT_LT(splitter->sizes()[0], 70);
    Form->resize(900, 420);
    TestEnv::Spin(20);
    EXPECT_GE(Form->findChild<QStackedWidget*>("ListPages")->height(), 70);
    EXPECT_TRUE(Form->Log()->isVisible());
}

TEST_F(TMainFHousekeepingTest, TheQueueSnapshotHoldsTenOrTwentyByTheSimultaneousLimit)
{
    Start();
    // More than the larger snapshot of 20, so the limit and not the supply decides the count.
    for (int n = 0; n < 25; ++n)
        AddPaused(QString("http://127.0.0.1:1/queued%1.zip").arg(n));
    TPausedErrorQueueFileInfoArray snapshot;
    Options().MaxNumberSimultaneouslyDownloads = 5;
    EXPECT_TRUE(Form->GetQueueSnapshot(snapshot));
    EXPECT_EQ(snapshot.Count, 10);
    Options().MaxNumberSimultaneouslyDownloads = 6;
    EXPECT_TRUE(Form->GetQueueSnapshot(snapshot));
    EXPECT_EQ(snapshot.Count, 20);
}

TEST_F(TMainFHousekeepingTest, HintsStayByTheirLengthAndTheStartAndStopHintsCount)
{
    EXPECT_EQ(TMainForm::HintDisplayTime(QString(100, 'x')), 9000);
    EXPECT_EQ(TMainForm::HintDisplayTime(QString()), 2000);
    Start();
    Form->show();
    auto* start = new QToolButton(Form.get());
    start->setDefaultAction(Form->MainActionList()->Action("StartAllAction"));
    auto* stop = new QToolButton(Form.get());
    stop->setDefaultAction(Form->MainActionList()->Action("StopAllAction"));
    EXPECT_EQ(Form->HintOf(start), "Start every paused download");
    AddPaused("http://127.0.0.1:1/one.zip");
    AddPaused("http://127.0.0.1:1/two.zip");
    EXPECT_EQ(Form->HintOf(start), "Start every paused download (2)");
    // Paused downloads do not count for stopping, so no number follows.
    EXPECT_EQ(Form->HintOf(stop), "Stop every running and queued download");

    // A long hint is broken into lines of at most 300 pixels.
    start->setDefaultAction(nullptr);
    // Sixty words make 299 characters after trimming, too wide for one line of 300 pixels.
    start->setToolTip(QString("word ").repeated(60).trimmed());
    start->show();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), start->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(start, &help);
    const QStringList lines = QToolTip::text().split('\n');
    EXPECT_GT(lines.size(), 1);
    // Measured in the tool tip's own font, because the limit is in pixels and not in characters.
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), 300) << line.toStdString();
}

} // namespace
