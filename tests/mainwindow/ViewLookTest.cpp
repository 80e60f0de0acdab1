// The lists' look on the real main window: every column keeps its minimum width, the grid-lines switch
// reaches the log view, and F1 and the help contents open only the program's own help file.
#include <QDirIterator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/tree/EditNodeF.h"
#include "platform/ViewGridLines.h"

namespace {

class TViewLookTest : public TActionsFixture {};

// Widths narrower than a column's minimum (dragged, stored or set by the program) are raised to it; a
// hidden column is left hidden.
TEST_F(TViewLookTest, ColumnsKeepTheirMinimumWidths)
{
    Start();
    QHeaderView* header = View()->horizontalHeader();
    const struct {
        int Column;
        int Minimum;
    } download[] = {{0, 120}, {1, 80}, {2, 50}, {5, 40}, {9, 50}};
    for (const auto& entry : download) {
        View()->setColumnHidden(entry.Column, false);
        header->resizeSection(entry.Column, 5);
        EXPECT_EQ(header->sectionSize(entry.Column), entry.Minimum) << entry.Column;
        header->resizeSection(entry.Column, entry.Minimum + 30);
        EXPECT_EQ(header->sectionSize(entry.Column), entry.Minimum + 30) << entry.Column;
    }
    View()->setColumnHidden(4, true);
    EXPECT_TRUE(header->isSectionHidden(4));

    auto* log = Form->findChild<QTreeWidget*>("LogListView");
    ASSERT_NE(log, nullptr);
    log->setColumnWidth(0, 3);
    log->setColumnWidth(1, 3);
    EXPECT_EQ(log->columnWidth(0), 15);
    EXPECT_EQ(log->columnWidth(1), 50);

    auto* history = Form->findChild<QTableView*>("HistoryListView");
    ASSERT_NE(history, nullptr);
    history->setColumnWidth(0, 3);
    history->setColumnWidth(2, 3);
    EXPECT_EQ(history->columnWidth(0), 80);
    EXPECT_EQ(history->columnWidth(2), 50);
}

// The stretched last column fills the view but never gets narrower than its own minimum when the window
// narrows: the view then scrolls, and the column stretches again once there is room.
TEST_F(TViewLookTest, TheStretchedLastColumnKeepsItsMinimumWidth)
{
    Start();
    Form->show();
    QHeaderView* header = View()->horizontalHeader();
    const int minimums[] = {120, 80, 50, 50, 50, 40, 50, 50, 50, 50, 80};
    // The header lays out its stretched column once the event loop runs.
    const auto widen = [this](int width) {
        Form->resize(width, 600);
        TestEnv::Spin(100);
    };
    for (const int last : {10, 9}) {
        SCOPED_TRACE(last);
        for (int column = 0; column <= 10; ++column)
            View()->setColumnHidden(column, column > last || (column > 1 && column < last));
        widen(1400);
        header->resizeSection(0, 300);
        header->resizeSection(1, 150);
        widen(1300);
        ASSERT_TRUE(header->stretchLastSection());
        EXPECT_EQ(header->length(), header->viewport()->width()) << "the last column fills the view";
        widen(470);
        ASSERT_LT(header->viewport()->width(), 450 + minimums[last]);
        EXPECT_EQ(header->sectionSize(last), minimums[last]);
        widen(1300);
        EXPECT_GT(header->sectionSize(last), minimums[last]);
        EXPECT_EQ(header->length(), header->viewport()->width());
    }
}

TEST_F(TViewLookTest, TheGridLinesSwitchReachesTheLogView)
{
    Start();
    auto* log = Form->findChild<QTreeWidget*>("LogListView");
    const bool initially = Form->Options()->UseListViewGridLines;
    EXPECT_EQ(ViewGridLines(log), initially);
    Form->MainActionList()->Execute("UseLVGridLinesAction", TMainActionList::ByUser);
    EXPECT_EQ(View()->showGrid(), !initially);
    EXPECT_EQ(ViewGridLines(log), !initially);
    Form->MainActionList()->Execute("UseLVGridLinesAction", TMainActionList::ByUser);
    EXPECT_EQ(ViewGridLines(log), initially);
    log->resize(400, 200);
    log->addTopLevelItem(new QTreeWidgetItem(QStringList{"1", "12:00:00", "a line"}));
    SetViewGridLines(log, true);
    log->grab().save(ScreenshotPath("LogViewGridLines"));
}

// The help file opens only when it is a bare ".chm" name of the program folder; F1 in the category editor
// asks for its page.
TEST_F(TViewLookTest, HelpOpensOnlyTheProgramsOwnHelpFile)
{
    const QString program = Home.path() + "/program/";
    QDir().mkpath(program);
    const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
    for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
        QFile::link(built + file, program + file);
    Start(program);
    Form->MainActionList()->Execute("ContentsAction", TMainActionList::ByUser);
    EXPECT_TRUE(Launcher.Opened.isEmpty()) << "no help file installed";

    TestEnv::WriteFile(program + "kv_rus.chm", "help");
    TestEnv::WriteFile(Home.path() + "/other.chm", "not ours");
    Form->MainActionList()->Execute("ContentsAction", TMainActionList::ByUser);
    for (const QString& topic :
         {QString("../other.chm::/index.htm"), QString("/etc/passwd::/x"), QString("kv_rus.txt::/index.htm")})
        Form->ShowHelpTopic(topic);
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(Launcher.Opened[0].toLocalFile(), program + "kv_rus.chm");

    TEditNodeForm editor(Form.get());
    QStringList topics;
    editor.ShowHelp = [&topics](const QString& topic) { topics << topic; };
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&editor, &f1);
    EXPECT_EQ(topics, QStringList{"::/tutorial_category.htm"});
}

// The build compiles the help file beside the program, with a page for every topic a window names in the
// sources, and the help contents open it.
TEST_F(TViewLookTest, TheBuiltHelpFileHoldsEveryTopicTheWindowsName)
{
    const QString help = qEnvironmentVariable("KV_BINARY_DIR") + "/kv_rus.chm";
    const QByteArray compiled = TestEnv::ReadFile(help);
    ASSERT_TRUE(compiled.startsWith("ITSF")) << "a compiled help file";
    static const QRegularExpression topic(QStringLiteral("\"::/(\\w+\\.htm)\""));
    QSet<QString> topics;
    for (const char* folder : {"mainwindow", "dialogs", "app"}) {
        QDirIterator sources(TestEnv::SourceDir() + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext())
            for (const QRegularExpressionMatch& match :
                 topic.globalMatch(QString::fromUtf8(TestEnv::ReadFile(sources.next()))))
                topics << match.captured(1);
    }
    EXPECT_GE(topics.size(), 20) << "the settings pages name theirs";
    for (const QString& name : topics)
        EXPECT_TRUE(compiled.contains(("/" + name).toUtf8())) << name.toStdString();

    Start();
    Form->MainActionList()->Execute("ContentsAction", TMainActionList::ByUser);
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_EQ(QFileInfo(Launcher.Opened[0].toLocalFile()), QFileInfo(help));
}

} // namespace
