/*
 * Loads language files through TLanguage and checks which text comes back for a section and an id.
 * Each test writes scrambled files into Folder, points a TLanguage at it, calls LoadLanguage with
 * a language name and then asks GetText. LoadLanguage reads the file again at each call, so a test
 * can rewrite or remove a file between two loads of the same object. What an earlier load left
 * behind matters: a section that cannot be found keeps its old texts, while a missing file empties
 * them.
 */
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include "core/Language.h"
#include "core/Scrambler.h"
#include "support/TestEnv.h"

namespace {

// A language file in the folder, scrambled and in Windows-1251 as the program ships them.
void WriteLanguageFile(const QString& folder, const QString& file, const QString& text)
{
    QStringEncoder encoder("windows-1251");
    // The seed is taken from the bare file name, so a file has to be written under the very name
    // it will be loaded by. ASSERT_TRUE leaves just this helper when writing fails; the calling
    // test runs on and fails at its own checks.
    ASSERT_TRUE(WriteScrambledFile(folder + file, encoder(text), TLanguage::FileSeed(file)));
}

// Every section with one text, its id built from the section's prefix and `mark` as the text.
QString AllSections(const QString& mark, const QString& charset = "204")
{
    // Indexed by section number, so the order must follow the sections and a new section needs an
    // entry here. Entry 0 is null because <General> is written by hand below and the loop starts
    // at 1. The last entry, 17001, belongs to section 9, so the prefixes do not rise with the
    // index.
    static const char* ids[] = {nullptr, "11001", "12001", "13011", "14001",
                                "15001", "16001", "20001", "30001", "17001"};
    QString text = "<General>\nCHARSET=" + charset + "\n</General>\n";
    for (int s = 1; s < TLanguage::SectionCount; ++s)
        text += '<' + TLanguage::SectionName(s) + ">\r\n" + ids[s] + '=' + mark + "\r\n</" +
                TLanguage::SectionName(s) + ">\r\n";
    return text;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The closing slash is needed: WriteLanguageFile appends the file name to the folder as it
        // is.
        Folder = QDir::homePath() + "/lang/";
        // A kelvane1.dat left by an earlier test would be loaded in place of the default file, so
        // the folder starts empty for each test.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
    }
    QString Folder;
};

} // namespace

TEST_F(LanguageTest, TextsAreFoundBySectionAndIdOnly)
{
    // Line endings are mixed on purpose of the check: "\r\n" and "\n" must both end a text without
    // leaving a trace in it.
    WriteLanguageFile(Folder, "kelvane.dat",
                      "// interface texts\n"
                      "<General>\nCHARSET=204\n</General>\n"
                      "<GeneralMessages>\n"
                      "  13011=Загрузка %1 ; с \"кавычками\" // a comment after a blank\r\n"
                      "20001=see 13012=x\n"
                      "13013=first\n13013=second\n"
                      "13014=\n"
                      "http://127.0.0.1/ is cut at the comment marker\n"
                      "</GeneralMessages>\n");
    TLanguage language(Folder);
    ASSERT_TRUE(language.LoadLanguage("Russian"));
    // Blanks before the id are dropped, but the one before the comment marker stays in the text.
    // Semicolons, quotes and %1 pass through unchanged.
    EXPECT_EQ(language.GetText(3, 13011), "Загрузка %1 ; с \"кавычками\" ");
    EXPECT_EQ(language.GetText(3, 13012), "");            // only inside another line's text
    EXPECT_EQ(language.GetText(3, 20001), "see 13012=x"); // the section, not the id, decides
    EXPECT_EQ(language.GetText(7, 20001), "");
    // With an id written twice in a section, the upper line wins.
    EXPECT_EQ(language.GetText(3, 13013), "first");
    EXPECT_EQ(language.GetText(3, 13014), "");
    // The line is cut at "//", which leaves "http:" without an equals sign, so it is no entry.
    EXPECT_EQ(language.GetText(3, "http:"), "");
    EXPECT_EQ(language.GetText(-1, 13011), "");
    // Sections run from 0 to 9; -1 and 10 lie just outside and must give an empty text.
    EXPECT_EQ(language.GetText(10, 13011), "");
    EXPECT_EQ(language.GetText(0, "CHARSET"), "204");
    EXPECT_EQ(language.Charset, 204);
}

TEST_F(LanguageTest, SectionWithoutItsMarkerKeepsTheOldTexts)
{
    WriteLanguageFile(Folder, "kelvane.dat", AllSections("old"));
    QString broken = AllSections("new");
    // Without its angle brackets the line no longer opens section 5, so the new 15001 must not be
    // taken.
    broken.replace("<OptionsForm>\r\n", "OptionsForm\r\n");
    // The closing marker of the dial-up section comes first: that section keeps its texts too.
    broken.replace("<DialUpForm>\r\n16001=new\r\n</DialUpForm>",
                   "</DialUpForm>\r\n<DialUpForm>\r\n16001=new");
    WriteLanguageFile(Folder, "kelvane1.dat", broken);

    TLanguage language(Folder);
    // Fills every section with "old" first; otherwise there would be nothing for the broken
    // sections to keep.
    language.LoadLanguage("Russian");
    EXPECT_EQ(language.GetText(5, 15001), "old");
    language.LoadLanguage("Ukrainian");
    EXPECT_EQ(language.GetText(5, 15001), "old");
    EXPECT_EQ(language.GetText(6, 16001), "old");
    // The undamaged sections take the new texts, also those that follow a broken one in the file.
    for (auto [section, id] :
         {std::pair{1, 11001}, {2, 12001}, {3, 13011}, {7, 20001}, {8, 30001}, {9, 17001}})
        EXPECT_EQ(language.GetText(section, id), "new") << section;
}

TEST_F(LanguageTest, LanguageNamesChooseTheirFileOrTheDefault)
{
    WriteLanguageFile(Folder, "kelvane.dat", AllSections("default"));
    WriteLanguageFile(Folder, "kelvane1.dat", AllSections("ukrainian"));
    WriteLanguageFile(Folder, "kelvane3.dat", AllSections("belarusian"));
    // Names are compared with their case: "ukrainian" is unknown and gets the default file. One
    // TLanguage serves all the cases, so "default" right after "ukrainian" also shows that the
    // texts were replaced.
    const std::pair<const char*, const char*> cases[] = {
        {"Ukrainian", "ukrainian"},   {"ukrainian", "default"},
        {"Belarusian", "belarusian"}, {"Translit", "default"}, // its file is missing
        {"Russian", "default"},       {"", "default"},
    };
    TLanguage language(Folder);
    for (auto [name, expected] : cases) {
        language.LoadLanguage(name);
        EXPECT_EQ(language.GetText(1, 11001), expected) << name;
    }
}

TEST_F(LanguageTest, CharsetFallsBackToOne)
{
    TLanguage language(Folder);
    // The empty charset has to come last: the file below has no <General>, so that section keeps
    // what this loop left in it.
    for (const QString& charset : {QString("abc"), QString()}) {
        WriteLanguageFile(Folder, "kelvane.dat", AllSections("x", charset));
        language.LoadLanguage("Russian");
        EXPECT_EQ(language.Charset, 1) << charset.toStdString();
    }
    WriteLanguageFile(Folder, "kelvane.dat", "<MainMenu>\n11001=x\n</MainMenu>\n");
    language.LoadLanguage("Russian");
    EXPECT_EQ(language.GetText(0, "CHARSET"), "");
    EXPECT_EQ(language.Charset, 1);
}

TEST_F(LanguageTest, MissingFileEmptiesEverySection)
{
    WriteLanguageFile(Folder, "kelvane.dat", AllSections("x"));
    TLanguage language(Folder);
    language.LoadLanguage("Russian");
    ASSERT_EQ(language.GetText(2, 12001), "x");
    QFile::remove(Folder + "kelvane.dat");
    // The result is true even though the file is gone, so it cannot be used to tell whether any
    // texts were loaded.
    EXPECT_TRUE(language.LoadLanguage("Russian"));
    for (const QStringList& lines : language.Sections)
        EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(language.GetText(2, 12001), "");
}
