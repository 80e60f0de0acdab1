/*
 * Exports settings and data files from a prepared data folder to an empty target folder, and
 * imports them back. Both directions take a mask of seven digits that selects the parts to
 * transfer. The registry values travel as REGEDIT4 text in options.kvr, and the data files as
 * copies beside it. The tests compare the target files, the data folder and the registry
 * afterwards, including what must stay unchanged when a part is left out or a step fails.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "core/SettingsTransfer.h"
#include "support/TestEnv.h"

namespace {

const QString Key = "\\Software\\3rk\\Kelvane";

QString Stored(const QString& name, const QString& key = Key)
{
    TRegistry registry;
    // Opening read-only leaves a missing key missing, so looking up a value cannot create the key
    // whose absence a test wants to show.
    registry.OpenKeyReadOnly(key);
    return registry.ReadString(name);
}

// A data folder with every data file, a settings store with ordinary, computer-specific and installation
// values, and an empty export folder.
class SettingsTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the values are written below, since they live in this file and would go
        // with it.
        QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
        Data = DataDir.path() + "/";
        Target = TargetDir.path() + "/";
        // Each file holds its own name, so a copy that ended up under the wrong name would show.
        for (const char* name : {"nodelist.xml", "history.xml", "plsh.dat"})
            TestEnv::WriteFile(Data + name, QByteArray("data of ") + name);
        QDir().mkpath(Data + "lists");
        TestEnv::WriteFile(Data + "lists/mine.xml", "the list");
        TestEnv::WriteFile(Data + "1234567.SPL", "scrambled sites");
        Store.WriteSettings({{"Language", "Deutsch"}, {"DefaultSaveFolder", "/home/me/dl"},
                             {"SLFileName", "1234567.SPL"}, {"ExeFile", "/opt/kv/kelvane"},
                             {"InstallPath", "/opt/kv"}, {"TempDir", "/tmp/kv"}});
        // A number in a subkey checks that the export goes below the main key and keeps value
        // types.
        TRegistry registry;
        registry.OpenKey(Key + "\\Columns", true);
        registry.WriteInteger("Width0", 120);
    }
    TSettingsTransfer Transfer() { return TSettingsTransfer(Store, Data, Data + "lists/mine.xml"); }

    QTemporaryDir DataDir, TargetDir;
    QString Data, Target;
    T3RKRegistry Store{"Kelvane"};
};

TEST_F(SettingsTransferTest, ExportWritesTheFilesAndAFilteredCopyOfTheStore)
{
    // The first digit selects the settings and the second the computer-specific values among them.
    // With 0 in second place DefaultSaveFolder is left out, while Language still goes.
    ASSERT_TRUE(Transfer().ExportSettings("1011111", Target));
    EXPECT_EQ(TestEnv::ReadFile(Target + "nodelist.xml"), "data of nodelist.xml");
    EXPECT_EQ(TestEnv::ReadFile(Target + "default.xml"), "the list");
    // The site list's file name without its extension is appended after the marker FNAME, so that
    // an import can recreate 1234567.SPL from the fixed name sl.dat.
    EXPECT_EQ(TestEnv::ReadFile(Target + "sl.dat"), "scrambled sitesFNAME1234567");
    const QByteArray kvr = TestEnv::ReadFile(Target + "options.kvr");
    EXPECT_TRUE(kvr.startsWith("REGEDIT4"));
    EXPECT_TRUE(kvr.contains("\"Language\"=\"Deutsch\""));
    EXPECT_TRUE(kvr.contains("[HKEY_CURRENT_USER\\Software\\3rk\\Kelvane\\Columns]"));
    // The number is written as eight hexadecimal digits: 120 is 0x78.
    EXPECT_TRUE(kvr.contains("\"Width0\"=dword:00000078"));
    for (const char* left : {"DefaultSaveFolder", "SLFileName", "ExeFile", "InstallPath", "TempDir"})
        EXPECT_FALSE(kvr.contains(left)) << left;
    // The store itself was never touched.
    EXPECT_EQ(Stored("DefaultSaveFolder"), "/home/me/dl");
    EXPECT_EQ(Stored("ExeFile"), "/opt/kv/kelvane");
}

TEST_F(SettingsTransferTest, RoundTripRestoresSettingsAndFilesButNotTheInstallation)
{
    ASSERT_TRUE(Transfer().ExportSettings("1111111", Target));
    // Deleting the store and giving it a different ExeFile and save folder imitates another
    // installation. Values expected later can then only come from the import or from the line
    // below.
    QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
    Store.WriteSettings({{"ExeFile", "/usr/bin/kelvane"}, {"DefaultSaveFolder", "/other"}});
    for (const char* name : {"nodelist.xml", "history.xml", "plsh.dat", "1234567.SPL"})
        QFile::remove(Data + name);

    TSettingsTransfer transfer = Transfer();
    ASSERT_TRUE(transfer.ImportSettings("1111111", Target)) << transfer.LastError.toStdString();
    EXPECT_TRUE(transfer.SettingsImported);
    EXPECT_TRUE(transfer.CategoriesImported);
    EXPECT_EQ(Stored("Language"), "Deutsch");
    // The second digit is 1 this time, so the imported folder replaces "/other". ExeFile keeps its
    // local value even so, and InstallPath stays empty because installation values are not
    // transferred.
    EXPECT_EQ(Stored("DefaultSaveFolder"), "/home/me/dl");
    EXPECT_EQ(Stored("ExeFile"), "/usr/bin/kelvane");
    EXPECT_EQ(Stored("InstallPath"), "");
    TRegistry columns;
    columns.OpenKeyReadOnly(Key + "\\Columns");
    EXPECT_EQ(columns.ReadInteger("Width0"), 120);
    EXPECT_EQ(TestEnv::ReadFile(Data + "history.xml"), "data of history.xml");
    EXPECT_EQ(TestEnv::ReadFile(Data + "1234567.SPL"), "scrambled sites");
    EXPECT_EQ(Stored("SLFileName"), "1234567.SPL");
    // The current list is never overwritten: the imported one is put beside it and chosen for the next start.
    EXPECT_EQ(TestEnv::ReadFile(Data + "lists/mine.xml"), "the list");
    EXPECT_EQ(TestEnv::ReadFile(Data + "lists/default_restored.xml"), "the list");
    EXPECT_EQ(Stored("DefaultDownloadList"), Data + "lists/default_restored.xml");
}

TEST_F(SettingsTransferTest, ImportWithoutComputerSpecificValuesKeepsThisComputersOnes)
{
    // The section spells 3RK in capitals and is still accepted, so key names ignore case. In the
    // Quote value a backslash protects a quote or another backslash, giving a "b" c:\d. The
    // section of a different program is skipped.
    TestEnv::WriteFile(Target + "options.kvr",
                       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\3RK\\Kelvane]\r\n"
                       "\"Language\"=\"English\"\r\n\"DefaultSaveFolder\"=\"/elsewhere\"\r\n"
                       "\"TempDir\"=\"/evil\"\r\n\"Quote\"=\"a \\\"b\\\" c:\\\\d\"\r\n"
                       "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Stolen\"=\"x\"\r\n");
    ASSERT_TRUE(Transfer().ImportSettings("1000000", Target));
    EXPECT_EQ(Stored("Language"), "English");
    EXPECT_EQ(Stored("Quote"), "a \"b\" c:\\d");
    EXPECT_EQ(Stored("DefaultSaveFolder"), "/home/me/dl");
    EXPECT_EQ(Stored("TempDir"), "/tmp/kv");
    EXPECT_EQ(Stored("Stolen", "\\Software\\Other"), "");
}

TEST_F(SettingsTransferTest, FailuresStopTheLaterStepsAndKeepTheEarlierOnes)
{
    struct Case {
        const char* Mask;
        const char* Kvr; // null: no options.kvr
        const char* SiteList; // null: no sl.dat
        bool Imported;
    };
    // The third digit selects the site list and the fourth the tree in nodelist.xml. The first
    // case fails on a settings file without the export header. The others fail on the site list:
    // no FNAME marker, a name containing folder parts, and no file at all.
    const Case cases[] = {
        {"1001000", "not an export", nullptr, false},
        {"0011000", nullptr, "from elsewhere", false},
        {"0011000", nullptr, "xFNAME../../evil", false},
        {"0011000", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        // Files left by the previous case must go, because a null in the table stands for an
        // absent file.
        QFile::remove(Target + "options.kvr");
        QFile::remove(Target + "sl.dat");
        TestEnv::WriteFile(Target + "nodelist.xml", "imported tree");
        // Different texts in the two folders show whether the tree was copied before the import
        // stopped.
        TestEnv::WriteFile(Data + "nodelist.xml", "own tree");
        if (c.Kvr)
            TestEnv::WriteFile(Target + "options.kvr", c.Kvr);
        if (c.SiteList)
            TestEnv::WriteFile(Target + "sl.dat", c.SiteList);
        TSettingsTransfer transfer = Transfer();
        EXPECT_FALSE(transfer.ImportSettings(c.Mask, Target)) << c.Mask;
        EXPECT_FALSE(transfer.LastError.isEmpty());
        // Holds for the broken settings file too: it is refused before a value in the store
        // changes.
        EXPECT_EQ(Stored("Language"), "Deutsch");
        // The tree comes before the site list and stays imported; a bad settings file stops before it.
        EXPECT_EQ(TestEnv::ReadFile(Data + "nodelist.xml"), c.Kvr ? "own tree" : "imported tree") << c.Mask;
    }
    EXPECT_FALSE(QFile::exists(Data + "../../evil.SPL"));
}

TEST_F(SettingsTransferTest, MissingSiteListIsNoExportFailure)
{
    // SLFileName still names the deleted file. The export skips it, succeeds and writes nothing,
    // whereas an import that asks for a missing sl.dat fails.
    QFile::remove(Data + "1234567.SPL");
    EXPECT_TRUE(Transfer().ExportSettings("0010000", Target));
    EXPECT_TRUE(QDir(Target).isEmpty());
}

} // namespace
