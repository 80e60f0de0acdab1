/*
 * Checks which power control is in force and what the systemd one would start. A
 * TRecordingPowerControl takes over for its lifetime and then gives way to the one before it. The
 * commands of TSystemdPowerControl end up in a TRecordingShellLauncher, so nothing is really
 * switched off.
 */
#include "platform/PowerControl.h"

#include <gtest/gtest.h>

#include "platform/RecordingShellLauncher.h"
#include "support/RecordingPowerControl.h"

TEST(PowerControl, TheTestRunNeverReachesTheSystemdControl)
{
    EXPECT_EQ(dynamic_cast<TSystemdPowerControl*>(PowerControl()), nullptr);
    IPowerControl* outer = PowerControl();
    {
        TRecordingPowerControl inner;
        EXPECT_EQ(PowerControl(), &inner);
    }
    EXPECT_EQ(PowerControl(), outer);
}

TEST(PowerControl, SystemdIsAskedWithArgumentLists)
{
    TRecordingShellLauncher launcher;
    TSystemdPowerControl systemd;
    EXPECT_TRUE(systemd.RunPowerAction(paPowerOff));
    EXPECT_TRUE(systemd.RunPowerAction(paHibernate));
    EXPECT_TRUE(systemd.RunPowerAction(paSuspend));
    EXPECT_TRUE(systemd.KeepAwake(90));
    // A time of zero is refused before anything starts, so the list below has no entry for it.
    EXPECT_FALSE(systemd.KeepAwake(0));
    const QList<QStringList> expected = {
        {"systemctl", "poweroff"},
        {"systemctl", "hibernate"},
        {"systemctl", "suspend"},
        {"systemd-inhibit", "--what=idle", "--who=Kelvane", "--why=Downloads are running", "--mode=block",
         "sleep", "90"},
    };
    EXPECT_EQ(launcher.Started, expected);
}
