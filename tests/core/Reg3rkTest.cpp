/*
 * Checks a settings store that keeps its values under a registry key or in an INI file. SetUp
 * deletes both, so each test starts from nothing. Tests write through one store object and then
 * read back through the store, a second object, the raw file or RegistryValue, which shows where a
 * value really landed. A force flag on reads and writes sends a single call to the registry even
 * in INI mode.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "support/TestEnv.h"

namespace {

QString IniPath()
{
    return QDir::homePath() + "/kelvane.ini";
}

// The product's registry key, read directly.
QString RegistryValue(const QString& name)
{
    TRegistry registry;
    // Passing true creates a missing key, so a name that was never written reads as an empty text.
    registry.OpenKey("\\Software\\3rk\\Kelvane", true);
    return registry.ReadString(name);
}

class Reg3rkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(IniPath());
        QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
    }
};

} // namespace

TEST_F(Reg3rkTest, SubKeyWithOrWithoutLeadingBackslashGivesTheSameKeyAndSection)
{
    const T3RKRegistry plain("Kelvane", IniPath(), true);
    const T3RKRegistry slashed("\\Kelvane", IniPath(), true);
    for (const T3RKRegistry* store : {&plain, &slashed}) {
        EXPECT_EQ(store->SubKey, "\\Kelvane");
        EXPECT_EQ(store->KeyPath, "\\Software\\3rk\\Kelvane");
        EXPECT_EQ(store->Section, "\\Kelvane");
        EXPECT_EQ(store->IniFileName, IniPath());
        EXPECT_TRUE(store->IniFile);
    }
}

TEST_F(Reg3rkTest, RegistryModeRoundTripsAndNeverWrittenNameReadsEmpty)
{
    T3RKRegistry store("Kelvane");
    EXPECT_FALSE(store.KeyExists("\\Software\\3rk\\Kelvane"));
    // Starts false, so the true expected below must have been set by the read: a missing name is
    // an empty success, not a failure.
    bool ok = false;
    EXPECT_EQ(store.ReadSetting("NeverWritten", false, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(store.KeyExists("\\Software\\3rk\\Kelvane")); // the read created the key
    EXPECT_FALSE(store.HasOpenKey());

    EXPECT_TRUE(store.WriteSetting("MaxNumberSections", "8"));
    EXPECT_TRUE(store.WriteSetting("IsManualReset", ""));
    // A second object reads the value under a lower-case name, so the value comes from the
    // registry and names ignore case.
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("maxnumbersections"), "8");
    TRegistry registry; // an empty text is stored as a value of its own
    ASSERT_TRUE(registry.OpenKey(store.KeyPath, false));
    EXPECT_TRUE(registry.ValueExists("IsManualReset"));
    EXPECT_TRUE(store.DeleteSetting("MaxNumberSections"));
    // The first call removed the value, so in registry mode the result tells whether there was
    // something to delete.
    EXPECT_FALSE(store.DeleteSetting("MaxNumberSections"));
    EXPECT_EQ(store.ReadSetting("MaxNumberSections"), "");
    EXPECT_FALSE(QFile::exists(IniPath()));
}

TEST_F(Reg3rkTest, IniModeRoundTripsThroughTheFileOnly)
{
    T3RKRegistry store("Kelvane", IniPath(), true);
    EXPECT_TRUE(store.WriteSetting("SaveTo", "/media/stick/Downloads/"));
    EXPECT_TRUE(store.WriteSetting("IsManualReset", ""));
    // The exact bytes matter: the section keeps its leading backslash, lines end in CRLF, and an
    // empty value still gets its own line.
    EXPECT_EQ(TestEnv::ReadFile(IniPath()),
              "[\\Kelvane]\r\nSaveTo=/media/stick/Downloads/\r\nIsManualReset=\r\n");
    EXPECT_EQ(T3RKRegistry("Kelvane", IniPath(), true).ReadSetting("SAVETO"), "/media/stick/Downloads/");
    EXPECT_EQ(store.ReadSetting("NeverWritten"), "");
    EXPECT_EQ(RegistryValue("SaveTo"), "");
}

// The browser add-ins read only the registry, so the hand-off values bypass the file.
TEST_F(Reg3rkTest, ForceRegistryReadsAndWritesTheRegistryInIniMode)
{
    T3RKRegistry store("Kelvane", IniPath(), true);
    store.WriteSetting("ExeFile", "/opt/stick/kelvane");
    EXPECT_TRUE(store.WriteSetting("AddingURL", "http://127.0.0.1/x", true));
    EXPECT_EQ(RegistryValue("AddingURL"), "http://127.0.0.1/x");
    // There is no fallback from the file to the registry: a value written with force stays
    // invisible to a plain read, and ExeFile below shows the same in the other direction.
    EXPECT_EQ(store.ReadSetting("AddingURL"), "");
    EXPECT_EQ(store.ReadSetting("AddingURL", true), "http://127.0.0.1/x");
    EXPECT_EQ(store.ReadSetting("ExeFile", true), "");
    EXPECT_EQ(store.ReadSetting("ExeFile"), "/opt/stick/kelvane");
}

// A whole save goes out in one write, to the file or, when forced, to the registry.
TEST_F(Reg3rkTest, WriteSettingsWritesManyValuesInEitherMode)
{
    const QList<QPair<QString, QString>> values = {{"MaxNumberSections", "8"}, {"IsManualReset", ""}};
    T3RKRegistry registry("Kelvane");
    ASSERT_TRUE(registry.WriteSettings(values));
    EXPECT_EQ(RegistryValue("MaxNumberSections"), "8");
    EXPECT_FALSE(registry.HasOpenKey());

    T3RKRegistry ini("Kelvane", IniPath(), true);
    // The file gets 3 while the registry still holds the 8 written above, so the last checks can
    // tell the two places apart.
    ASSERT_TRUE(ini.WriteSettings({{"MaxNumberSections", "3"}, {"IsManualReset", ""}}));
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), "[\\Kelvane]\r\nMaxNumberSections=3\r\nIsManualReset=\r\n");
    ASSERT_TRUE(ini.WriteSettings({{"AddingURL", "http://127.0.0.1/y"}}, true));
    EXPECT_EQ(RegistryValue("AddingURL"), "http://127.0.0.1/y");
    EXPECT_EQ(RegistryValue("MaxNumberSections"), "8");
    EXPECT_EQ(ini.ReadSetting("AddingURL"), "");
}

TEST_F(Reg3rkTest, DeleteSettingInIniModeWorksOnTheFileAndAnswersFalse)
{
    T3RKRegistry store("Kelvane", IniPath(), true);
    store.WriteSetting("Name", "file");
    store.WriteSetting("Name", "registry", true);
    // The value does leave the file, as the next read shows, yet the answer is false. In INI mode
    // the result therefore cannot tell a caller whether anything was deleted.
    EXPECT_FALSE(store.DeleteSetting("Name"));
    EXPECT_EQ(store.ReadSetting("Name"), "");
    EXPECT_EQ(store.ReadSetting("Name", true), "registry");
    EXPECT_FALSE(store.DeleteSetting("Name"));
}

TEST_F(Reg3rkTest, IniModeWithoutAFileFallsBackToTheRegistry)
{
    // With an empty file name UseIni stays true but IniFile is unset, and reads of the registry
    // confirm where the value goes. DeleteSetting then answers true, as in registry mode.
    T3RKRegistry store("Kelvane", QString(), true);
    EXPECT_TRUE(store.UseIni);
    EXPECT_FALSE(store.IniFile);
    EXPECT_TRUE(store.WriteSetting("Name", "x"));
    EXPECT_EQ(RegistryValue("Name"), "x");
    EXPECT_TRUE(store.DeleteSetting("Name"));
}

TEST_F(Reg3rkTest, ValueOfAnotherTypeReportsAReadFailure)
{
    TRegistry registry;
    registry.OpenKey("\\Software\\3rk\\Kelvane", true);
    registry.WriteInteger("MaxNumberSections", 8);
    // Starts true so that the failure must be reported. The returned text is empty for a missing
    // name as well, so only this flag separates a value of the wrong type from no value.
    bool ok = true;
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("MaxNumberSections", false, &ok), "");
    EXPECT_FALSE(ok);
}
