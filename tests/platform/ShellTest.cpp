/*
 * Checks what the shell functions hand to the launcher and what they answer about folders,
 * programs and the user. A TRecordingShellLauncher stands in for the desktop, so documents,
 * addresses and the sound player are noted down and not opened or started. Empty input is refused
 * before it gets that far.
 */
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/RecordingShellLauncher.h"

TEST(Shell, DocumentsAndAddressesOpenAsUrlsNeverThroughAShell)
{
    TRecordingShellLauncher launcher;
    // A command line given to a shell would run the part in $(...); as a local file URL it stays a
    // plain name.
    EXPECT_TRUE(ShellOpenDocument("/tmp/x $(id).txt"));
    EXPECT_TRUE(ShellOpenDocument("ftp://127.0.0.1/pub/"));
    EXPECT_FALSE(ShellOpenDocument(""));
    ASSERT_EQ(launcher.Opened.size(), 2);
    EXPECT_EQ(launcher.Opened[0], QUrl::fromLocalFile("/tmp/x $(id).txt"));
    EXPECT_EQ(launcher.Opened[1].scheme(), "ftp");
    EXPECT_FALSE(ShellStartProgram("", {}));
}

TEST(Shell, FoldersAndPrograms)
{
    // HOME points into the test's own temporary folder.
    EXPECT_EQ(ShellDownloadFolder(), QDir::homePath() + "/Downloads/");
    const QString documents = ShellSpecialFolder(sfPersonal);
    EXPECT_EQ(documents, QDir::homePath() + "/Documents/");
    EXPECT_TRUE(QDir(documents).exists());
    // The first name is missing from the PATH, so the search must go on to the next one.
    EXPECT_FALSE(FindProgramOnPath({"no-such-program-kv", "sh"}).isEmpty());
    EXPECT_TRUE(FindProgramOnPath({"no-such-program-kv"}).isEmpty());
    EXPECT_FALSE(ShellUserName().isEmpty());
}

TEST(Shell, ASoundFileNamedLikeAnOptionReachesThePlayerAsAFile)
{
    // A player of our own first on the PATH, so the test does not depend on what is installed.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile player(bin.path() + "/pw-play");
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.write("#!/bin/sh\n");
    player.close();
    // The execute bit lets the script count as a program in the search.
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    TRecordingShellLauncher launcher;
    const bool played = ShellPlaySound("--help.wav");
    const bool playedAbsolute = ShellPlaySound("/tmp/-x.wav");
    // PATH is put back before the first ASSERT, which would leave the test at once and keep the
    // temporary folder in it for later tests.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(played);
    ASSERT_TRUE(playedAbsolute);
    ASSERT_EQ(launcher.Started.size(), 2);
    EXPECT_EQ(launcher.Started[0].first(), bin.path() + "/pw-play");
    for (const QStringList& started : launcher.Started)
        EXPECT_FALSE(started.last().startsWith('-')) << started.join(' ').toStdString();
    // The relative name gets the current folder in front, so it begins with a slash and no longer
    // with dashes; the absolute one is passed on as it is.
    EXPECT_EQ(launcher.Started[0].last(), QDir::currentPath() + "/--help.wav");
    EXPECT_EQ(launcher.Started[1].last(), "/tmp/-x.wav");
}
