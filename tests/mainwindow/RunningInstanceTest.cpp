/*
 * Checks two duties that work through shared state: choosing portable mode by a marker file beside
 * the program, and deleting the browser plug-in files that the settings name. The first leaves its
 * answer in the globals PortableMode, IniFileName and PortableRoot, the second in the settings
 * store and on the disk. The tests therefore prepare real files, make the call and read that state
 * back.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "mainwindow/intake/RunningInstance.h"
#include "support/TestEnv.h"

TEST(RunningInstanceTest, PortableModeFollowsTheMarkerFileBesideTheProgram)
{
    const QString folder = QDir::tempPath() + "/apps/kv";
    ASSERT_TRUE(QDir().mkpath(folder));
    DecidePortableMode(folder + "/kelvane");
    EXPECT_FALSE(PortableMode);
    EXPECT_EQ(IniFileName, "");

    ASSERT_TRUE(TestEnv::WriteFile(folder + "/portable.txt", ""));
    DecidePortableMode(folder + "/kelvane.bin");
    EXPECT_TRUE(PortableMode);
    // The program's own suffix is dropped before .ini is added, so kelvane.bin gives kelvane.ini.
    EXPECT_EQ(IniFileName, folder + "/kelvane.ini");
    EXPECT_EQ(PortableRoot, QDir::tempPath() + "/apps") << "the folder that holds the program's folder";

    // Deciding again without the marker must also clear what the portable call left in the
    // globals.
    QFile::remove(folder + "/portable.txt");
    DecidePortableMode(folder + "/kelvane");
    EXPECT_FALSE(PortableMode);
    EXPECT_EQ(IniFileName, "");
}

TEST(RunningInstanceTest, UninstallRemovesThePluginFilesTheSettingsNameAndEmptiesTheirValues)
{
    const QString chrome = QDir::tempPath() + "/chrome/npkv.so";
    const QString opera = QDir::tempPath() + "/opera/plugins/npkv.so";
    const QString operaProgram = QDir::tempPath() + "/opera/Program/plugins/npkv.so";
    for (const QString& file : {chrome, opera, operaProgram}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(TestEnv::WriteFile(file, "x"));
    }
    {
        T3RKRegistry store("Kelvane");
        // Two values name the same opera file, so the second one finds it deleted already and must
        // still be emptied.
        store.WriteSettings({{"Chrome_dllPath", chrome},
                             {"Opera_dllPath", opera},
                             {"Opera_dllPathI", opera},
                             {"npdll2", QDir::tempPath() + "/missing.so"},
                             {"chpluginsize", "1234"}});
    }
    UninstallBrowserPlugins();
    for (const QString& file : {chrome, opera, operaProgram})
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    T3RKRegistry store("Kelvane");
    for (const char* value : {"Chrome_dllPath", "Opera_dllPath", "Opera_dllPathI", "chpluginsize"})
        EXPECT_EQ(store.ReadSetting(value), "") << value;
    EXPECT_EQ(store.ReadSetting("npdll2"), QDir::tempPath() + "/missing.so") << "nothing was removed for it";
}
