#include "core/SitePasswordList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "FakeMainWindow.h"
#include "core/Language.h"
#include "core/ManagementDialogServices.h"
#include "core/Reg3rk.h"
#include "core/Scrambler.h"
#include "support/TestEnv.h"

namespace {

class TRecordingDialogs : public IManagementDialogServices {
public:
    int Refreshes = 0;
    void RefreshSiteList() override { ++Refreshes; }
};

class SitePasswordListTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TFakeMainWindow Fake;
    TFakeMainWindowScope Scope{Fake};
    QString File() const { return Dir.path() + "/4711.SPL"; }

    void SetUp() override { Fake.Data = Dir.path() + "/"; }
    static int Add(TSitePasswordList& list, const QString& site, const QString& user = "u")
    {
        return list.AddSite(site, user, "p", "", 0, 0, 1, 0);
    }
};

} // namespace

TEST_F(SitePasswordListTest, LoginOnlyForTheSitesHostAndFolder)
{
    TSitePasswordList list(File());
    for (const char* site : {"example.com", "www.files.example.com", "*.cdn.net", "host.org/private",
                             "ftp://ftp.example.com/", "portal.net:8080"})
        Add(list, site);
    struct Case {
        const char* url;
        const char* site; // nullptr: no entry
    };
    const Case cases[] = {
        {"http://example.com/a.zip", "example.com"},
        {"https://www.example.com/a.zip", "example.com"},
        {"http://dl.files.example.com/a", "www.files.example.com"}, // the longer mask wins
        {"http://files.example.com/a", "www.files.example.com"},    // "www." is dropped
        {"http://evil.com/?next=example.com", nullptr},             // the mask text in the query
        {"http://evil.com/example.com/a.zip", nullptr},             // ... in the path
        {"http://example.com.evil.net/a", nullptr},                 // ... as the front of another host
        {"http://notexample.com/a", nullptr},                       // ... as the end of another host
        {"http://user:example.com@evil.net/", nullptr},             // ... in the login part
        {"http://a.cdn.net/x", "*.cdn.net"},
        {"http://cdn.net/x", nullptr}, // "*." means sub-hosts only
        {"http://host.org/private/x.zip", "host.org/private"},
        {"http://host.org/private", "host.org/private"},
        {"http://host.org/privateer/x", nullptr},
        {"http://host.org/public/private/x", nullptr},
        {"http://host.org/private/../admin/x", nullptr},     // dot segments lead out of the folder
        {"http://host.org/private/%2E%2E/admin/x", nullptr}, // ... also when encoded
        {"http://host.org/pub/../private/x", "host.org/private"},
        {"ftp://ftp.example.com/pub/x", "ftp://ftp.example.com/"},
        {"http://ftp.example.com/pub/x", "example.com"}, // another scheme than the mask's
        {"http://portal.net:8080/x", "portal.net:8080"},
        {"http://portal.net/x", nullptr},
        {"not a url", nullptr},
    };
    for (const Case& c : cases) {
        const TSitePassword* entry = list.FindForURL(c.url);
        EXPECT_EQ(entry ? entry->Site.toStdString() : std::string("none"), c.site ? c.site : "none") << c.url;
    }
}

TEST_F(SitePasswordListTest, EqualMasksFirstInListWins)
{
    TSitePasswordList list(File());
    Add(list, "a.example.com", "first");
    Add(list, "b.example.com", "second");
    Add(list, "*.example.com", "star");
    EXPECT_EQ(list.FindForURL("http://x.a.example.com/")->User, "first");
    EXPECT_EQ(list.FindForURL("http://b.example.com/")->User, "second");
    EXPECT_EQ(list.FindForURL("http://c.example.com/")->User, "star");
}

TEST_F(SitePasswordListTest, FileFormatAndRoundTrip)
{
    TSitePasswordList list(File());
    ASSERT_EQ(list.AddSite("plain.com", "", "", "", 0, 0, 1, 0), 1);
    ASSERT_EQ(list.AddSite("full.com", "me", "pw<&>", "/dl/", 4, 2, 22, -1), 1);
    ASSERT_EQ(list.AddSite("proxy.com", "", "", "", 0, 0, 1, 7), 1);
    const QByteArray expected =
        "<?xml version=\"1.0\" ?>\r\n<SitePasswordList\r\n   NextID=\"3\">\r\n"
        " <SitePassword>\r\n         <ID>0</ID>\r\n         <Site>plain.com</Site>\r\n"
        " </SitePassword>\r\n"
        " <SitePassword>\r\n         <ID>1</ID>\r\n         <Site>full.com</Site>\r\n"
        "         <User>me</User>\r\n         <Password>pw&lt;&quot;&gt;</Password>\r\n"
        "         <SaveTo>/dl/</SaveTo>\r\n         <MaxSections>4</MaxSections>\r\n"
        "         <MaxDownloads>2</MaxDownloads>\r\n         <NodeID>22</NodeID>\r\n"
        "         <ProxyID>-1</ProxyID>\r\n </SitePassword>\r\n"
        " <SitePassword>\r\n         <ID>2</ID>\r\n         <Site>proxy.com</Site>\r\n"
        "         <ProxyID>7</ProxyID>\r\n </SitePassword>\r\n</SitePasswordList>\r\n";
    EXPECT_EQ(ReadScrambledFile(File(), list.Seed), expected);
    EXPECT_NE(TestEnv::ReadFile(File()), expected);
    EXPECT_EQ((QFile::permissions(File()) & QFileDevice::Permissions(0x0077)).toInt(),
              0); // nothing for group or others

    TSitePasswordList read(File());
    read.LoadFromFile();
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.NextID, 3);
    const TSitePassword* full = read.GetItem(1);
    EXPECT_EQ(full->Password, "pw<&>");
    EXPECT_EQ(full->ProxyID, -1);
    EXPECT_EQ(full->NodeID, 22);
    EXPECT_EQ(read.GetItem(0)->NodeID, 1);
    EXPECT_EQ(read.GetItem(2)->ProxyID, 7);
    EXPECT_EQ(read.GetItem(3), nullptr);

    // The seed follows the number in the name: a renamed file no longer reads.
    ASSERT_TRUE(QFile::copy(File(), Dir.path() + "/4712.spl"));
    TSitePasswordList renamed(Dir.path() + "/4712.spl");
    renamed.LoadFromFile();
    EXPECT_EQ(renamed.Count(), 0);
    EXPECT_NE(TSitePasswordList::SeedForFileName("4711.SPL"), TSitePasswordList::SeedForFileName("4712.SPL"));
    EXPECT_EQ(TSitePasswordList::SeedForFileName("x.SPL"), TSitePasswordList::SeedForFileName("y.SPL"));
}

TEST_F(SitePasswordListTest, TextsFromOutsideCannotBreakOrForgeRecords)
{
    // A login taken from a link may hold any text; a plain "@" stays as older files hold it.
    const QString forged = "x</Password>\r\n </SitePassword>\r\n <SitePassword>\r\n         <ID>9</ID>\r\n"
                           "         <Site>bank.com</Site>\r\n         <SaveTo>/tmp/</SaveTo>";
    TSitePasswordList list(File());
    ASSERT_EQ(list.AddSite("a.com", "me@home", forged, "/dl/<&amp;>/", 0, 0, 1, 0), 1);
    ASSERT_EQ(list.AddSite("b.com", "u'v", "&quot;", "", 0, 0, 1, 0), 1);
    const QByteArray text = ReadScrambledFile(File(), list.Seed);
    EXPECT_TRUE(text.contains("<User>me@home</User>"));
    EXPECT_EQ(text.count("<SitePassword>"), 2);
    TSitePasswordList read(File());
    read.LoadFromFile();
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.GetItem(0)->User, "me@home");
    EXPECT_EQ(read.GetItem(0)->Password, forged);
    EXPECT_EQ(read.GetItem(0)->SaveTo, "/dl/<&amp;>/");
    EXPECT_EQ(read.GetItem(1)->User, "u'v");
    EXPECT_EQ(read.GetItem(1)->Password, "&quot;");
    EXPECT_EQ(read.FindForURL("http://bank.com/"), nullptr);
}

TEST_F(SitePasswordListTest, BadRecordsAreDropped)
{
    const QByteArray text =
        "<SitePasswordList\r\n   NextID=\"x\">\r\n"
        " <SitePassword><ID>1</ID><Site>ok.com</Site><ProxyID>zz</ProxyID></SitePassword>\r\n"
        " <SitePassword><ID>a</ID><Site>noid.com</Site></SitePassword>\r\n"
        " <SitePassword><ID>3</ID><Site>bad.com</Site><MaxSections>x</MaxSections></SitePassword>\r\n"
        " <SitePassword><ID>4</ID><Site>bad2.com</Site><NodeID></NodeID></SitePassword>\r\n"
        "</SitePasswordList> <SitePassword><ID>5</ID><Site>after.com</Site></SitePassword>";
    TSitePasswordList list(File());
    ASSERT_TRUE(WriteScrambledFile(File(), text, list.Seed));
    list.LoadFromFile();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Site, "ok.com");
    EXPECT_EQ(list.GetItem(0)->ProxyID, 0);
    EXPECT_EQ(list.NextID, 1);
}

TEST_F(SitePasswordListTest, AddUpdateDeleteAndMessages)
{
    TLanguage language;
    language.LoadText(
        "<OptionsForm>\n15520=Add\n15521=Bad site \"%1\"\n15522=Have %1\n15523=Edit\n</OptionsForm>\n");
    SetLanguage(&language);
    TSitePasswordList list(File());
    EXPECT_EQ(list.AddSite("", "u", "p", "", 0, 0, 1, 0), 0);
    ASSERT_EQ(Add(list, "Site.com", "one"), 1);
    ASSERT_EQ(list.AddSite("Site.com", "two", "pw2", "/ignored/", 9, 9, 9, 9), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->User, "two");
    EXPECT_TRUE(list.GetItem(0)->SaveTo.isEmpty());
    ASSERT_EQ(Add(list, "site.com"), 1); // other letter case: a second entry
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->ID, 1);

    EXPECT_EQ(list.FindForURL("http://site.com/"), list.GetItem(0));
    EXPECT_FALSE(list.UpdateSite(list.GetItem(1), "Site.com", "", "", "", 0, 0, 1, 0));
    EXPECT_FALSE(list.UpdateSite(list.GetItem(1), "", "", "", "", 0, 0, 1, 0));
    EXPECT_TRUE(list.UpdateSite(list.GetItem(1), "other.com", "x", "y", "/o/", 3, 1, 5, -1));
    EXPECT_EQ(list.GetItem(1)->SaveTo, "/o/");
    // Lookups follow a changed mask.
    EXPECT_EQ(list.FindForURL("http://other.com/"), list.GetItem(1));
    list.GetItem(0)->Site = "else.com";
    EXPECT_EQ(list.FindForURL("http://site.com/"), nullptr);
    SetLanguage(nullptr);

    ASSERT_EQ(Fake.Messages.size(), 3);
    EXPECT_EQ(Fake.Messages[0].Title, "Add");
    EXPECT_EQ(Fake.Messages[0].Text, "Bad site \"\"");
    EXPECT_EQ(Fake.Messages[0].Seconds, 60);
    EXPECT_EQ(Fake.Messages[0].Buttons, "OK");
    EXPECT_EQ(Fake.Messages[1].Title, "Edit");
    EXPECT_EQ(Fake.Messages[1].Text, "Have Site.com");
    EXPECT_EQ(Fake.Messages[2].Text, "Bad site \"\"");

    list.DeleteItem(5);
    list.DeleteItem(0);
    ASSERT_EQ(list.Count(), 1);
    TSitePasswordList read(File());
    read.LoadFromFile();
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.GetItem(0)->Site, "other.com");
}

TEST_F(SitePasswordListTest, FileHostWithLoginIsCaughtAgain)
{
    TSitePasswordList list(File());
    Add(list, "rapidgator.net", "");
    T3RKRegistry store("Kelvane", IniFileName, PortableMode);
    EXPECT_EQ(store.ReadSetting("IgnoreURLFromSitesIfNoPOST"), "rapidgator.net turbobit.net");
    Add(list, "rapidgator.net", "me");
    EXPECT_EQ(store.ReadSetting("IgnoreURLFromSitesIfNoPOST"), "turbobit.net");
}

TEST_F(SitePasswordListTest, SortingTwiceReversesAndRefreshesTheDialog)
{
    TRecordingDialogs dialogs;
    auto services = std::make_unique<TServiceScope>(TServiceHost{.ManagementDialogs = &dialogs});
    TSitePasswordList list(File());
    list.AddSite("b.com", "", "", "", 2, 0, 1, 0);
    list.AddSite("c.com", "", "", "", 1, 0, 1, 0);
    list.AddSite("a.com", "", "", "", 3, 0, 1, 0);
    auto order = [&] {
        QString sites;
        for (int i = 0; i < list.Count(); ++i)
            sites += list.GetItem(i)->Site.left(1);
        return sites;
    };
    list.SortByColumn(0);
    EXPECT_EQ(order(), "abc");
    EXPECT_EQ(list.SortColumn, 1);
    list.SortByColumn(0);
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(list.SortColumn, -1);
    list.SortByColumn(5); // sections
    EXPECT_EQ(order(), "cba");
    list.SortByColumn(2); // the password column leaves the order
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(dialogs.Refreshes, 4);
    services.reset();
    TSitePasswordList read(File());
    read.LoadFromFile();
    EXPECT_EQ(read.GetItem(0)->Site, "c.com");
}

TEST_F(SitePasswordListTest, BareNameLivesInTheDataFolder)
{
    TSitePasswordList list("777.SPL");
    EXPECT_EQ(list.FileName, Dir.path() + "/777.SPL");
    TSitePasswordList unnamed("");
    EXPECT_EQ(unnamed.FileName, Dir.path() + "/12345.SPL");
    Add(unnamed, "x.com");
    EXPECT_TRUE(QFile::exists(Dir.path() + "/12345.SPL"));
}
