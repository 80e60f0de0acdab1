#include "platform/Shell.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/RecordingShellLauncher.h"

TEST(Shell, DocumentsAndAddressesOpenAsUrlsNeverThroughAShell)
{
    TRecordingShellLauncher launcher;
    EXPECT_TRUE(ShellOpenDocument("/tmp/x $(id).txt"));
    EXPECT_TRUE(ShellOpenDocument("ftp://127.0.0.1/pub/"));
    EXPECT_FALSE(ShellOpenDocument(""));
    ASSERT_EQ(launcher.Opened.size(), 2);
    EXPECT_EQ(launcher.Opened[0], QUrl::fromLocalFile("/tmp/x $(id).txt"));
    EXPECT_EQ(launcher.Opened[1].scheme(), "ftp");

    EXPECT_TRUE(ShellPowerAction(paSuspend));
    EXPECT_EQ(launcher.Started.last(), QStringList({"systemctl", "suspend"}));
    EXPECT_FALSE(ShellStartProgram("", {}));
}

TEST(Shell, FoldersAndPrograms)
{
    // HOME points into the test's own temporary folder.
    EXPECT_EQ(ShellDownloadFolder(), QDir::homePath() + "/Downloads/");
    const QString documents = ShellSpecialFolder(sfPersonal);
    EXPECT_EQ(documents, QDir::homePath() + "/Documents/");
    EXPECT_TRUE(QDir(documents).exists());
    EXPECT_FALSE(FindProgramOnPath({"no-such-program-kv", "sh"}).isEmpty());
    EXPECT_TRUE(FindProgramOnPath({"no-such-program-kv"}).isEmpty());
    EXPECT_FALSE(ShellUserName().isEmpty());
}
