/*
 * Checks how a list of program parameters is read as a link with its page and options, as pairs of
 * settings, or as option words. A table of parameter lists drives the link part, comparing the six
 * values of the result field by field. The settings part first checks how pairs are recognised and
 * read, then applies them and looks at the stored values and at how often the reload callback ran.
 * Its steps share one store and one counter, so later expectations rest on what earlier calls
 * wrote.
 */
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "mainwindow/intake/CommandLineHandOver.h"

namespace {

struct THandOffCase {
    const char* Name;
    QStringList Params;
    // Filled by position in the rows below: HasURL, URL, HasREF, REF, HasOptions, Options. A field
    // inserted in the middle of TLinkHandOff would shift the values of the rows.
    TLinkHandOff Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// THandOffCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const THandOffCase& c, std::ostream* os)
{
    *os << c.Name;
}

class LinkHandOffTest : public ::testing::TestWithParam<THandOffCase> {};

const TLinkHandOff Nothing{};

} // namespace

TEST_P(LinkHandOffTest, GivesTheValuesOfEachCommandLineForm)
{
    const TLinkHandOff got = LinkHandOffFromParams(GetParam().Params);
    const TLinkHandOff& want = GetParam().Expected;
    // The flags are compared as well as the texts, since an empty text alone would not tell an
    // absent value from one that was given empty.
    EXPECT_EQ(got.HasURL, want.HasURL);
    EXPECT_EQ(got.URL, want.URL);
    EXPECT_EQ(got.HasREF, want.HasREF);
    EXPECT_EQ(got.REF, want.REF);
    EXPECT_EQ(got.HasOptions, want.HasOptions);
    EXPECT_EQ(got.Options, want.Options);
}

// With ALL as a parameter of its own, the second is the page and the rest are joined by spaces:
// "my" and "page.htm" give "ALL my page.htm". With ALL| the bars split the first parameter
// instead. Words of the form name=value become elements, each followed by a space, and "junk" is
// dropped. Angle brackets are taken out of such values, so "x</filename><savepath>/etc" ends as
// "x/filenamesavepath/etc" and cannot open an element, while text that arrives already tagged
// passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Forms, LinkHandOffTest,
    ::testing::Values(
        THandOffCase{
            "link", {"http://127.0.0.1/a.zip"}, {true, "http://127.0.0.1/a.zip", false, "", false, ""}},
        THandOffCase{"link and page",
                     {"http://127.0.0.1/a.zip", "http://127.0.0.1/page"},
                     {true, "http://127.0.0.1/a.zip", true, "http://127.0.0.1/page", false, ""}},
        THandOffCase{"link, referer= and category=",
                     {"http://127.0.0.1/a.zip", "referer=http://127.0.0.1/p", "category=Music"},
                     {true, "http://127.0.0.1/a.zip", false, "", true,
                      "<referer>http://127.0.0.1/p</referer> <category>Music</category> "}},
        THandOffCase{"link, page and options",
                     {"http://127.0.0.1/a.zip", "http://127.0.0.1/p", "category=2", "junk", "filename=b.zip"},
                     {true, "http://127.0.0.1/a.zip", true, "http://127.0.0.1/p", true,
                      "<category>2</category> <filename>b.zip</filename> "}},
        THandOffCase{"-addurl and a tagged text",
                     {"-addurl", "<url>http://127.0.0.1/a</url><referer>r</referer>"},
                     {true, "-addurl", false, "", true, "<url>http://127.0.0.1/a</url><referer>r</referer>"}},
        THandOffCase{"values cannot plant elements",
                     {"http://127.0.0.1/a", "filename=x</filename><savepath>/etc", "description=<b>"},
                     {true, "http://127.0.0.1/a", false, "", true,
                      "<filename>x/filenamesavepath/etc</filename> <description>b</description> "}},
        THandOffCase{"ALL with a split file name",
                     {"ALL", "http://127.0.0.1/p", "my", "page.htm"},
                     {true, "ALL my page.htm", true, "http://127.0.0.1/p", false, ""}},
        THandOffCase{"ALL| with two parameters ignores the second",
                     {"ALL|http://127.0.0.1/p|my", "page.htm"},
                     {true, "ALL my", true, "http://127.0.0.1/p", false, ""}},
        THandOffCase{"ALL| with a split file name",
                     {"ALL|http://127.0.0.1/p|my", "page", "x.htm"},
                     {true, "ALL my page x.htm", true, "http://127.0.0.1/p", false, ""}},
        THandOffCase{"ALL| without a referer", {"ALL||page.htm"}, Nothing},
        THandOffCase{"link|referer",
                     {"http://127.0.0.1/a|http://127.0.0.1/p"},
                     {true, "http://127.0.0.1/a", true, "http://127.0.0.1/p", false, ""}},
        THandOffCase{"a leading bar is part of the link", {"|x"}, {true, "|x", false, "", false, ""}},
        THandOffCase{"empty first parameter", {"", "http://127.0.0.1/p"}, Nothing}));

TEST(CommandLineHandOverTest, OnlyParametersThatBeginWithTheMarksAreSettingsPairs)
{
    EXPECT_TRUE(HasSettingsPairs({"p=SpeedMode", "v=2"}));
    EXPECT_TRUE(HasSettingsPairs({"P=speedmode", "V=2"}));
    // A name without a value is not enough; both marks must be present.
    EXPECT_FALSE(HasSettingsPairs({"p=SpeedMode"}));
    EXPECT_FALSE(HasSettingsPairs({"http://127.0.0.1/?p=1", "http://127.0.0.1/?v=2"}))
        << "links that contain the marks stay links";
    EXPECT_TRUE(LinkHandOffFromParams({"http://127.0.0.1/?p=1", "http://127.0.0.1/?v=2"}).HasURL);

    const QList<QPair<QString, QString>> want = {{"SpeedMode", "2"}, {"IEInt", "on"}};
    // Names come back in the program's spelling and values in lower case, so IEINT and On give
    // IEInt and on. MaxSections yields no pair, the v=1 after it has no name before it, and
    // neither p=x nor the last p= is followed by a value.
    EXPECT_EQ(CommandLineSettings({"p=SpeedMode", "v=2", "P=IEINT", "V=On", "p=MaxSections", "v=9", "v=1",
                                   "p=x", "p=useftpproxy"}),
              want);
}

TEST(CommandLineHandOverTest, SettingsPairsAreWrittenAndTheSettingsReloaded)
{
    int reloads = 0;
    EXPECT_TRUE(
        ApplyCommandLineSettings({"p=SpeedMode", "v=3", "p=UseHTTPProxy", "v=1"}, [&] { ++reloads; }));
    // Two pairs were written but the callback ran once: the reload belongs to the call, not to the
    // pair.
    EXPECT_EQ(reloads, 1);
    T3RKRegistry store("Kelvane");
    EXPECT_EQ(store.ReadSetting("SpeedMode"), "3");
    EXPECT_EQ(store.ReadSetting("UseHTTPProxy"), "1");

    // When nothing is applied the result is false and the callback is left alone, so the count
    // stays at 1.
    EXPECT_FALSE(ApplyCommandLineSettings({"p=Unknown", "v=3"}, [&] { ++reloads; }));
    EXPECT_EQ(reloads, 1);

    // A value the setting cannot take is refused; the other pairs still apply.
    EXPECT_TRUE(ApplyCommandLineSettings({"p=SpeedMode", "v=abc", "p=UseHTTPProxy", "v=0"}));
    EXPECT_EQ(store.ReadSetting("SpeedMode"), "3");
    EXPECT_EQ(store.ReadSetting("UseHTTPProxy"), "0");
    // Reading a pair and accepting its value are separate steps: IEInt with "on" is read as a pair
    // above, yet refused here. The 5 lies just past the range of 0 to 4, and an empty value is
    // refused too.
    for (const QStringList& refused : {QStringList{"p=speedmode", "v=5"}, QStringList{"p=ieint", "v=on"},
                                       QStringList{"p=useftpproxy", "v="}})
        EXPECT_FALSE(ApplyCommandLineSettings(refused, [&] { ++reloads; }))
            << refused.join(' ').toStdString();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(SettingsPairRefusal("SpeedMode", "abc"),
              "the setting \"speedmode\" takes a whole number from 0 to 4, not \"abc\"; it keeps its value");
    // An empty text means the value is accepted; 4 is the upper end of the range and belongs to
    // it.
    EXPECT_EQ(SettingsPairRefusal("SpeedMode", "4"), "");
}

TEST(CommandLineHandOverTest, OptionWordsAreLookedForInTheSecondOrThirdParameter)
{
    EXPECT_FALSE(HasOptionWords({"http://127.0.0.1/a"}, true));
    EXPECT_TRUE(HasOptionWords({"u", "Referer=x"}, false)) << "looked for without case";
    EXPECT_TRUE(HasOptionWords({"u", "<URL>a</url>"}, false));
    EXPECT_FALSE(HasOptionWords({"u", "referer=x", "page"}, false)) << "the third is examined";
    // Same parameters as the line before, but with the flag set the option in second place is
    // found although a third parameter follows.
    EXPECT_TRUE(HasOptionWords({"u", "referer=x", "page"}, true));
    // The numbered mirror words end before 11; mirror10 is still accepted below.
    EXPECT_FALSE(HasOptionWords({"u", "mirror11=x"}, true));
    EXPECT_EQ(BuildOptionWords({"u", "Referer=x", "mirror10=m"}, 2), "<mirror10>m</mirror10> ")
        << "built with case";
    EXPECT_EQ(BuildOptionWords({"u"}, 2), "");
}
