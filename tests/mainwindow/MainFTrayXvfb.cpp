// The tray icon and its menu on a real X server with a tray host (run by support/with-tray.sh): the
// menu's commands, minimising to the tray by the close box, the tray's double click, the task bar coming
// back, the settings that switch the icon off, the balloon's click, the icon's animation and its tip.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/tray/MainFTray.h"

namespace {

// Drives the tray icon of a shown main window, partly by emitting the icon's own Qt signals, and
// checks how window, icon and tip respond. SetUp() waits for the tray host, starts the window and
// shows it, so each test begins with a visible window. Tests set options directly on the form and
// then call the tray object, close the window or let the timer act. Window and animation changes
// may need the event loop, which is why they are mostly awaited with WaitFor().
class TTrayTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        TActionsFixture::SetUp();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a tray.
        ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "the tray host did not come up";
        Start();
        Form->show();
        ASSERT_TRUE(WaitFor([this] { return Form->isVisible(); }));
    }
};

TEST_F(TTrayTest, TheTrayMenuOffersTheWindowsCommands)
{
    QSystemTrayIcon* icon = Form->TrayArea()->Icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(Form->TrayUsable());
    QMenu* menu = icon->contextMenu();
    ASSERT_EQ(menu, Form->TrayArea()->PopupMenu());
    QStringList names;
    // Separators carry no command and are left out, so names.last() is the last real command.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            names << action->objectName();
            EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        }
    EXPECT_TRUE(names.contains("ShowMinimizeAction"));
    EXPECT_TRUE(names.contains("StartAllAction"));
    EXPECT_EQ(names.last(), "ExitAction");
    EXPECT_TRUE(icon->toolTip().startsWith("KV  Downloads running: 0")) << icon->toolTip().toStdString();

    // popup() returns at once, unlike exec(), so the test can go on to wait for the open menu and
    // grab it.
    menu->popup(QPoint(400, 300));
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(menu->grab().save(dir + "/TrayIconPopupMenu.png"));
    menu->hide();
}

TEST_F(TTrayTest, TheCloseBoxHidesIntoTheTrayAndADoubleClickBringsTheWindowBack)
{
    int exits = 0;
    QObject::connect(Form.get(), &TMainForm::ProgramExit, [&exits] { ++exits; });
    Form->Options()->UseMinimizeToTrayOnClose = true;
    Form->close();
    ASSERT_TRUE(WaitFor([this] { return !Form->isVisible(); }));
    EXPECT_EQ(exits, 0);
    // Emitting the signal by hand takes the place of a mouse double click on the icon.
    emit Form->TrayArea()->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(WaitFor([this] { return Form->isVisible() && !Form->isMinimized(); }));

    // Same close() call, other option value. The exit count is read without waiting, so
    // ProgramExit must be emitted before close() returns.
    Form->Options()->UseMinimizeToTrayOnClose = false;
    Form->close();
    EXPECT_EQ(exits, 1) << "without the option the close box ends the program";
}

TEST_F(TTrayTest, TheTaskBarComingBackTwiceReShowsTheIconOnce)
{
    TMainFormTray& tray = *Form->TrayArea();
    // TimerTag marks the period. The first notice in period 1 is acted on and the second refused;
    // once the tag is 2 and Tick() has run, a notice is accepted again.
    Form->TimerTag = 1;
    EXPECT_TRUE(tray.TaskbarCreated());
    EXPECT_FALSE(tray.TaskbarCreated()) << "the second notice in the same period";
    EXPECT_TRUE(tray.Icon()->isVisible());
    Form->TimerTag = 2;
    tray.Tick();
    EXPECT_TRUE(tray.TaskbarCreated());
}

TEST_F(TTrayTest, SwitchingTheIconOffLeavesTheWindowToMinimise)
{
    Form->Options()->ShowTrayIcon = false;
    // Applying the option removes the icon, so Icon() is null until it is switched on and applied
    // again. A pointer fetched earlier must not be kept across this call.
    Form->TrayArea()->ApplyShowTrayIcon();
    EXPECT_EQ(Form->TrayArea()->Icon(), nullptr);
    EXPECT_FALSE(Form->TrayUsable());
    Form->Options()->UseMinimizeToTrayOnClose = true;
    Form->close();
    EXPECT_TRUE(WaitFor([this] { return Form->isMinimized(); }));
    EXPECT_TRUE(Form->isVisible()) << "not hidden where no icon can bring it back";
    Form->Options()->ShowTrayIcon = true;
    Form->TrayArea()->ApplyShowTrayIcon();
    ASSERT_NE(Form->TrayArea()->Icon(), nullptr);
    EXPECT_TRUE(Form->TrayUsable());
}

TEST_F(TTrayTest, AClickOnTheBalloonShowsWhatItToldOf)
{
    TDownloadFileData* done = Add("finished.iso", dsComplete);
    // A second record makes the selection check meaningful: the click has to pick the remembered
    // one out of two.
    Add("other.iso", dsPaused);
    // The engine's completion names the download the balloon refers to.
    Form->RememberLastCompleted(done->ID);
    // Hidden first, so that a visible window afterwards can be credited to the click.
    Form->hide();
    Form->ShowTrayBalloon(TMainForm::ApplicationTitle, "finished.iso", 1, 5);
    emit Form->TrayArea()->Icon()->messageClicked();
    EXPECT_TRUE(WaitFor([this] { return Form->isVisible(); }));
    EXPECT_EQ(Form->SelectedDownloadIDs(), QList<int>{done->ID});

    // The remembered download is unchanged here; only the balloon's title and text differ, and the
    // click now leads to category 70006.
    Form->ShowTrayBalloon(Form->InterfaceText(lsUserMessages, 14320), "2 new", 1, 5);
    emit Form->TrayArea()->Icon()->messageClicked();
    EXPECT_EQ(Form->ShowingCategoryID, 70006) << "the news";
}

TEST_F(TTrayTest, TheIconRunsWhileDataArrivesAtTheSpeedModesPace)
{
    QSystemTrayIcon* icon = Form->TrayArea()->Icon();
    Form->Options()->ShowTrayIconAnimation = true;
    Form->Options()->SpeedMode = 2;
    Form->MainTimer()->start();
    // The animation needs a speed figure above zero. Speed mode 2 then gives an interval of 330
    // and mode 0 one of 90.
    Form->SetTotalSpeedFigure(40000);
    ASSERT_TRUE(WaitFor([this] { return Form->TrayArea()->AnimationInterval() > 0; }, 5000));
    EXPECT_EQ(Form->TrayArea()->AnimationInterval(), 330);
    QList<QImage> frames;
    // Collects distinct pictures by comparing pixels and stops at three or after five seconds. The
    // result is ignored because the size check below reports a failure.
    WaitFor(
        [&] {
            const QImage shown = icon->icon().pixmap(22, 22).toImage();
            if (!frames.contains(shown))
                frames << shown;
            return frames.size() >= 3;
        },
        5000);
    EXPECT_GE(frames.size(), 3) << "frames follow each other";
    Form->Options()->SpeedMode = 0;
    EXPECT_TRUE(WaitFor([this] { return Form->TrayArea()->AnimationInterval() == 90; }, 5000));
    Form->ResetSpeedFigures();
    EXPECT_TRUE(WaitFor([this] { return Form->TrayArea()->AnimationInterval() == 0; }, 5000));
    Form->Options()->ShowTrayIconAnimation = false;
    Form->SetTotalSpeedFigure(40000);
    // Waiting for 0 would succeed at once, as the interval is already 0. Spinning for a fixed time
    // gives a wrong restart the chance to show.
    TestEnv::Spin(1500);
    EXPECT_EQ(Form->TrayArea()->AnimationInterval(), 0) << "switched off";
}

TEST_F(TTrayTest, ALongTipIsShortenedAndAnIdleOneHasTwoBlanks)
{
    QSystemTrayIcon* icon = Form->TrayArea()->Icon();
    Form->TrayArea()->RefreshToolTip();
    EXPECT_EQ(icon->toolTip(), "KV  Downloads running: 0\n0.00 KB/s");
    TDownloadFileData* running = Add("huge.img", dsPaused);
    running->StartNow();
    ASSERT_EQ(running->State, dsDownloading);
    // 13250000 / 1024 gives the 12939.45 KB/s of the tip. The remaining 4.9 million million bytes
    // take over four days at that speed, and this long tip gets the short wording "Downl.".
    running->Size = 5000000000000;
    running->DownloadedSize = 100000000000;
    running->Speed = 13250000;
    // The fields were written directly on the record, so the list's counters are invalidated
    // before the tip is built from them.
    List().InvalidateCounters();
    Form->TrayArea()->RefreshToolTip();
    const QString tip = icon->toolTip();
    EXPECT_TRUE(tip.startsWith("KV Downl.: 1\n12939.45 KB/s\nTime left: ")) << tip.toStdString();
    EXPECT_LT(tip.size(), 64);
    // Now 1000000000 bytes remain, about 75 seconds, and the full wording fits again, with one
    // blank after "KV" where the idle tip has two.
    running->Size = 2000000000;
    running->DownloadedSize = 1000000000;
    List().InvalidateCounters();
    Form->TrayArea()->RefreshToolTip();
    EXPECT_TRUE(icon->toolTip().startsWith("KV Downloads running: 1\n")) << icon->toolTip().toStdString();
}

} // namespace
