/*
 * Writes, reads and deletes values through TIniFile and compares the bytes of the file on disk
 * with what is expected. The tests share one path in the test's home folder, and the fixture
 * removes that file before each of them. Names of sections and values are matched without regard
 * to case, while the spelling first written stays in the file. The later tests cover files typed
 * by hand, refused names and a path that cannot be written.
 */
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "support/TestEnv.h"

namespace {

QString IniPath()
{
    return QDir::homePath() + "/Kelvane.ini";
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(IniPath()); }
    // This member is built before SetUp runs, when the file of the previous test may still exist,
    // so the tests rely on it looking at the file at each call and not keeping what it found when
    // it was built.
    TIniFile Ini{IniPath()};
};

} // namespace

// What another reader of the file finds right after each write: the section name as given, values as
// given, CR LF.
TEST_F(IniFileTest, WritesReachTheFileAtOnceInPrivateProfileForm)
{
    ASSERT_TRUE(Ini.WriteString("\\Kelvane", "SaveTo", "/home/u/Downloads/"));
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), "[\\Kelvane]\r\nSaveTo=/home/u/Downloads/\r\n");
    ASSERT_TRUE(Ini.WriteString("\\Kelvane", "Mask", "a\"b c\\d;e=f%1"));
    ASSERT_TRUE(Ini.WriteString("\\Kelvane", "Empty", ""));
    ASSERT_TRUE(Ini.WriteString("Other", "x", "1"));
    // Both names differ from the first write only in case, so this replaces the value on the
    // existing SaveTo line and adds neither a section nor a line.
    ASSERT_TRUE(Ini.WriteString("\\KELVANE", "SAVETO", "C:/"));
    EXPECT_EQ(TestEnv::ReadFile(IniPath()),
              "[\\Kelvane]\r\nSaveTo=C:/\r\nMask=a\"b c\\d;e=f%1\r\nEmpty=\r\n\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(TIniFile(IniPath()).ReadString("\\kelvane", "MASK"), "a\"b c\\d;e=f%1");
    // The mask 0x7077 keeps the bits of owner, group and others and drops Qt's separate bits for
    // the current user, which would otherwise spoil the comparison with the owner's bits alone.
    EXPECT_EQ(QFileInfo(IniPath()).permissions() & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(IniFileTest, ReplacingAValueKeepsItsLineAndSpelling)
{
    Ini.WriteString("S", "First", "1");
    Ini.WriteString("S", "Second", "2");
    Ini.WriteString("S", "FIRST", "one");
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), "[S]\r\nFirst=one\r\nSecond=2\r\n");
    EXPECT_EQ(Ini.ReadSection("s"), QStringList({"First", "Second"}));
}

// Many names in one rewrite: the same file as writing them one by one, in the order given.
TEST_F(IniFileTest, WriteStringsGivesTheSameFileAsSingleWrites)
{
    // The list mixes the cases that matter: First exists already and keeps its line, NEW hits the
    // New added just before it and leaves New=2, the blanks around Spaced are trimmed, and an
    // empty value still gets its line.
    const QList<QPair<QString, QString>> values = {
        {"First", "one"}, {"New", "1"}, {" Spaced ", "x"}, {"NEW", "2"}, {"Empty", ""}};
    Ini.WriteString("S", "First", "1");
    Ini.WriteString("S", "Second", "2");
    Ini.WriteString("Other", "x", "1");
    for (const auto& [name, value] : values)
        Ini.WriteString("S", name, value);
    const QByteArray single = TestEnv::ReadFile(IniPath());
    EXPECT_EQ(single,
              "[S]\r\nFirst=one\r\nSecond=2\r\nNew=2\r\nSpaced=x\r\nEmpty=\r\n\r\n[Other]\r\nx=1\r\n");

    // The same starting file is built again, so the batch and the single writes differ in nothing
    // but the call used.
    QFile::remove(IniPath());
    Ini.WriteString("S", "First", "1");
    Ini.WriteString("S", "Second", "2");
    Ini.WriteString("Other", "x", "1");
    ASSERT_TRUE(Ini.WriteStrings("S", values));
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), single);
    ASSERT_TRUE(Ini.WriteStrings("New section", {{"a", "1"}}));
    EXPECT_EQ(Ini.ReadString("new section", "A"), "1");
}

TEST_F(IniFileTest, ReadsHandWrittenFiles)
{
    ASSERT_TRUE(TestEnv::WriteFile(IniPath(),
                                   "\xEF\xBB\xBF; note\n[ \\Kelvane ]\n  Name = \"quoted value\" \n"
                                   "Single='x'\nHalf=\"x\nNoEquals\n[Next]\nName=other\n"));
    // Blanks around the name are dropped, but the value is everything after the equals sign, with
    // its blanks and quotes.
    EXPECT_EQ(Ini.ReadString("\\Kelvane", "name"), " \"quoted value\" ");
    EXPECT_EQ(Ini.ReadString("\\Kelvane", "Single"), "'x'");
    EXPECT_EQ(Ini.ReadString("\\Kelvane", "Half"), "\"x");
    // A line without an equals sign is no value, so the default comes back, yet the line survives
    // the rewrite below.
    EXPECT_EQ(Ini.ReadString("\\Kelvane", "NoEquals", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadString("Next", "Name"), "other");
    EXPECT_EQ(Ini.ReadString("Missing", "Name", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadSections(), QStringList({"\\Kelvane", "Next"}));

    // A new value goes to the end of its own section, and the file takes CR LF throughout.
    ASSERT_TRUE(Ini.WriteString("\\Kelvane", "Added", "1"));
    // The rewrite drops the byte order mark but keeps the comment, the odd spacing and the missing
    // blank line before [Next].
    EXPECT_EQ(TestEnv::ReadFile(IniPath()),
              "; note\r\n[ \\Kelvane ]\r\n  Name = \"quoted value\" \r\nSingle='x'\r\n"
              "Half=\"x\r\nNoEquals\r\nAdded=1\r\n[Next]\r\nName=other\r\n");
}

TEST_F(IniFileTest, DeletingAndErasing)
{
    Ini.WriteString("A", "One", "1");
    Ini.WriteString("A", "Two", "2");
    Ini.WriteString("B", "Three", "3");
    EXPECT_TRUE(Ini.DeleteKey("a", "ONE"));
    EXPECT_FALSE(Ini.DeleteKey("A", "One"));
    EXPECT_FALSE(Ini.ValueExists("A", "One"));
    EXPECT_TRUE(Ini.ValueExists("A", "Two"));
    EXPECT_TRUE(Ini.EraseSection("A"));
    EXPECT_FALSE(Ini.SectionExists("A"));
    // The blank line that stood between the sections goes with the erased one, so the file begins
    // with [B].
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), "[B]\r\nThree=3\r\n");
}

// A name that would break the line structure is refused and changes nothing; a value loses its line
// breaks instead, so a batch never fails for one value and plants no further names.
TEST_F(IniFileTest, WritesThatWouldBreakTheLineStructureAreRefused)
{
    Ini.WriteString("S", "Name", "old");
    const QByteArray before = TestEnv::ReadFile(IniPath());
    EXPECT_FALSE(Ini.WriteString("S", "A=B", "x"));
    EXPECT_FALSE(Ini.WriteString("S]x", "Name", "x"));
    EXPECT_FALSE(Ini.WriteString("S", " ", "x"));
    // The first pair is valid, but the second name holds a line break, so the whole batch is
    // refused and Name stays old.
    EXPECT_FALSE(Ini.WriteStrings("S", {{"Name", "new"}, {"A\nB", "x"}}));
    EXPECT_EQ(TestEnv::ReadFile(IniPath()), before);

    // Only the line breaks are taken out of a value: "x\nInjected=1\r" becomes "xInjected=1" on
    // the line of Other. A blank is allowed as a value, though not as a name.
    EXPECT_TRUE(Ini.WriteStrings("S", {{"Name", "new"}, {"Other", "x\nInjected=1\r"}, {"Blank", " "}}));
    EXPECT_EQ(Ini.ReadString("S", "Other"), "xInjected=1");
    EXPECT_FALSE(Ini.ValueExists("S", "Injected"));
    EXPECT_EQ(Ini.ReadString("S", "Name"), "new");
    EXPECT_EQ(Ini.ReadString("S", "Blank"), " ");
}

TEST_F(IniFileTest, UnwritableFileAnswersFalseAndMissingFileReadsDefaults)
{
    TIniFile nowhere(QDir::homePath() + "/no/such/folder/x.ini");
    EXPECT_FALSE(nowhere.WriteString("S", "Name", "x"));
    EXPECT_EQ(nowhere.ReadString("S", "Name", "d"), "d");
    EXPECT_FALSE(nowhere.SectionExists("S"));
}
