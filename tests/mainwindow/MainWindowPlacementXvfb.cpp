// The main window under a real window manager (run by support/with-wm.sh): the program keeps its place
// across starts and its title is its own, the splash is drawn, a stored window state comes back, and the
// default window shows every column's text of the download list and the history whole.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <iostream>
#include <signal.h>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/HistoryFileList.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/SplashF.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

QString Setting(const QString& name)
{
    return T3RKRegistry("Kelvane").ReadSetting(name);
}

// The texts of the `columns` that do not fit: "column: text" for each. Names, addresses and folders are
// the user's own and may be longer than any column; their captions must fit all the same.
std::string CutTexts(QTableView& view, const QList<int>& columns)
{
    QStringList cut;
    const QFontMetrics metrics(view.font());
    const QHeaderView& header = *view.horizontalHeader();
    QAbstractItemModel& model = *view.model();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        // Room for the cell's margins, the sort mark of the header and the row's picture.
        const int room = header.sectionSize(column) - 12;
        QStringList texts = {model.headerData(column, Qt::Horizontal).toString()};
        for (int row = 0; row < model.rowCount() && columns.contains(column); ++row)
            texts << model.index(row, column).data().toString();
        const int picture = model.index(0, column).data(Qt::DecorationRole).isNull() ? 0 : 20;
        for (const QString& text : texts)
            if (metrics.horizontalAdvance(text) + picture > room)
                cut << QString::number(column) + ": " + text;
    }
    return cut.join(" | ").toStdString();
}

class TPlacementTest : public TActionsFixture {
protected:
    // A start that asks nothing: the settings of a first run are stored (with the connection type
    // chosen) and this version has run before.
    void SetUpQuietStart()
    {
        Start();
        Form.reset();
        T3RKRegistry("Kelvane").WriteSettings({{"ConnectionType", "1"},
                                               {"ai", "1"},
                                               {"Version", TMainForm::VersionText},
                                               {"IShowSplash", "0"},
                                               {"ShowBasket", "0"}});
    }
    void ShowDefault()
    {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        TestEnv::Spin(200);
    }
};

TEST_F(TPlacementTest, TheProgramStartsWhereItEndedEveryTime)
{
    SetUpQuietStart();
    T3RKRegistry("Kelvane").WriteSettings({{"MainFormTop", "165"},
                                           {"MainFormLeft", "120"},
                                           {"MainFormWidth", "800"},
                                           {"MainFormHeight", "600"}});
    const QString program = qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";
    QStringList tops;
    for (int run = 0; run < 3; ++run) {
        QProcess kelvane;
        kelvane.setProcessChannelMode(QProcess::ForwardedChannels);
        kelvane.start(program, {});
        ASSERT_TRUE(kelvane.waitForStarted(10000));
        const bool up =
            TestEnv::WaitUntil([] { return Setting("ApplicationHandle").toLongLong() > 0; }, 30000);
        if (!up) {
            QProcess tree;
            tree.start("xwininfo", {"-root", "-tree"});
            tree.waitForFinished();
            std::cerr << tree.readAllStandardOutput().toStdString();
        }
        ASSERT_TRUE(up);
        // Framed and placed by the manager, then ended as the session's end does.
        TestEnv::Spin(1500);
        if (run == 0) {
            QProcess names;
            names.start("xdotool", {"search", "--onlyvisible", "--class", "kelvane", "getwindowname", "%@"});
            names.waitForFinished(10000);
            const QStringList titles =
                QString::fromUtf8(names.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            EXPECT_TRUE(titles.contains(QString("Kelvane ") + TMainForm::VersionText))
                << titles.join('|').toStdString();
            for (const QString& title : titles)
                EXPECT_FALSE(title.endsWith(QString::fromUtf8(" \u2014 Kelvane"))) << title.toStdString();
        }
        ::kill(kelvane.processId(), SIGTERM);
        ASSERT_TRUE(kelvane.waitForFinished(20000));
        tops << Setting("MainFormTop") + "," + Setting("MainFormLeft") + " " + Setting("MainFormWidth") +
                    "x" + Setting("MainFormHeight");
    }
    EXPECT_EQ(tops, QStringList(3, "165,120 800x600"));
}

TEST_F(TPlacementTest, TheSplashIsOnTheScreenBeforeTheWindowIsMade)
{
    TSplashForm splash;
    splash.ShowDrawn();
    ASSERT_TRUE(splash.windowHandle() && splash.windowHandle()->isExposed());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, splash.x(), splash.y(), splash.width(), splash.height())
                             .toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); y += 4)
        for (int x = 0; x < shown.width(); x += 4)
            colours << shown.pixel(x, y);
    EXPECT_GT(colours.size(), 3) << "the picture, not an empty window";
    shown.save(ScreenshotPath("SplashOnScreen"));
}

TEST_F(TPlacementTest, AStoredStateComesBack)
{
    T3RKRegistry("Kelvane").WriteSetting("MainFormWindowState", "1");
    Start();
    TestEnv::Spin(500);
    EXPECT_TRUE(Form->isMinimized());
    Form.reset();
    T3RKRegistry("Kelvane").WriteSetting("MainFormWindowState", "2");
    Start();
    ShowDefault();
    EXPECT_TRUE(Form->isMaximized());
    Form.reset();
    EXPECT_EQ(Setting("MainFormWindowState"), "2");
}

TEST_F(TPlacementTest, TheDefaultWindowShowsEveryColumnWhole)
{
    Start();
    TDownloadFileData* running = Add("ubuntu-24.04-desktop-amd64.iso", dsPaused);
    running->State = dsDownloading;
    running->Size = 6114656256;
    running->DownloadedSize = 2140129689;
    running->Speed = 3010355;
    running->TimeLeft = 1320.0 / 86400;
    Add("archive.zip", dsComplete);
    Add("waiting.bin", dsWaiting);
    Form->FillDownloadListView();
    ShowDefault();
    QTableView* list = View();
    EXPECT_EQ(CutTexts(*list, {1, 2, 3, 4, 5, 6, 7}), "") << "state, sizes, times, speed, date";
    QStringList widths;
    for (int column = 0; column < list->model()->columnCount(); ++column)
        if (!list->isColumnHidden(column))
            widths << QString::number(list->horizontalHeader()->sectionSize(column));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0)
        << "every shown column fits the window: " << widths.join(' ').toStdString() << " of "
        << list->viewport()->width();
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("DefaultMainWindow")));

    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 0.5;
    ASSERT_TRUE(HistoryInterface()->AddRecord(FilesFolder() + "ubuntu-24.04-desktop-amd64.iso",
                                              "http://127.0.0.1:1/ubuntu-24.04-desktop-amd64.iso", today,
                                              6114656256, "the desktop image"));
    Form->CategoryTree()->SelectCategoryNode(100000);
    TestEnv::Spin(200);
    auto* history = Form->findChild<QTableView*>("HistoryListView");
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->isVisible());
    EXPECT_GE(history->model()->rowCount(), 1);
    EXPECT_EQ(CutTexts(*history, {2, 3, 4}), "") << "dates and size";
    // The stretched last column may reach a pixel past the view.
    EXPECT_LE(history->horizontalScrollBar()->maximum(), 1) << "every column fits the window";
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("DefaultHistoryView")));
    // Stored widths stay as stored: the next start takes them as they are.
    Form->CategoryTree()->SelectCategoryNode(1);
    Form.reset();
    const QStringList stored = Stored("ListViewCWidth").split('#');
    Start();
    EXPECT_EQ(View()->horizontalHeader()->sectionSize(1), stored.value(1).toInt());
    Form.reset();
    EXPECT_EQ(Stored("ListViewCWidth").split('#'), stored);
}

} // namespace
