// The clipboard monitor on the program's own clipboard: its first notice, one notice per change however
// often it is switched on, a notice when the clipboard is emptied, none while off.
#include "mainwindow/intake/ClipMon.h"

#include "support/TestEnv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(TClipboardMonitorTest, ItNoticesChangesOnlyWhileOnAndOnceEach)
{
    QGuiApplication::clipboard()->setText("http://127.0.0.1/already.zip");
    TestEnv::Spin(20);
    int notices = 0;
    TClipboardMonitor monitor;
    monitor.OnChange = [&](TClipboardMonitor& sender) {
        EXPECT_EQ(&sender, &monitor);
        ++notices;
    };
    EXPECT_TRUE(monitor.Enabled());
    TestEnv::Spin(20);
    EXPECT_EQ(notices, 1); // switched on while the clipboard holds something

    monitor.SetEnabled(true);
    TestEnv::Spin(20);
    EXPECT_EQ(notices, 1);
    QGuiApplication::clipboard()->setText("second");
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return notices == 2; }, 2000));
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return notices == 3; }, 2000));

    monitor.SetEnabled(false);
    QGuiApplication::clipboard()->setText("unseen");
    TestEnv::Spin(50);
    EXPECT_EQ(notices, 3);
    monitor.SetEnabled(true);
    TestEnv::Spin(20);
    EXPECT_EQ(notices, 4);
}
