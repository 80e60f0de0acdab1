// The tray icon and its menu on a real X server with a tray host (run by support/with-tray.sh): the
// menu's commands, minimising to the tray by the close box, the tray's double click, the task bar coming
// back, and the settings that switch the icon off.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ActionsFixture.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/MainFTray.h"

namespace {

class TTrayTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        TActionsFixture::SetUp();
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
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            names << action->objectName();
            EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        }
    EXPECT_TRUE(names.contains("ShowMinimizeAction"));
    EXPECT_TRUE(names.contains("StartAllAction"));
    EXPECT_EQ(names.last(), "ExitAction");
    EXPECT_TRUE(icon->toolTip().startsWith("KV Downloads running: 0")) << icon->toolTip().toStdString();

    menu->popup(QPoint(400, 300));
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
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
    emit Form->TrayArea()->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(WaitFor([this] { return Form->isVisible() && !Form->isMinimized(); }));

    Form->Options()->UseMinimizeToTrayOnClose = false;
    Form->close();
    EXPECT_EQ(exits, 1) << "without the option the close box ends the program";
}

TEST_F(TTrayTest, TheTaskBarComingBackTwiceReShowsTheIconOnce)
{
    TMainFormTray& tray = *Form->TrayArea();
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

} // namespace
