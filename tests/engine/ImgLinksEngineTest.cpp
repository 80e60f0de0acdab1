/*
 * Checks how a saved web page is searched for its pictures and style sheets, how their links are
 * made absolute in its text, and which folder its resources go to. Extract writes a page into a
 * temporary folder and runs the extraction on it as if it came from a given address; the links
 * found and the changed text land in the fixture's Links and Text. Each extraction starts the list
 * afresh, so a test can run several in a row. The folder choice and the replacing of quoted values
 * are tested by direct calls.
 */
#include "engine/pages/ImgLinksEngine.h"

#include "engine/pages/TubeFunctions.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ImgLinksEngineTest : public ::testing::Test {
protected:
    // Saves the page and extracts its links as fetched from `url`.
    int Extract(const QByteArray& page, const QString& url = "http://site.test:8080/a/b/page.html")
    {
        EXPECT_TRUE(TestEnv::WriteFile(Page, page));
        return ExtractPageResourceLinks(Page, url, Links, Text);
    }

    QTemporaryDir Dir;
    // Built from Dir, which therefore has to be declared before it.
    QString Page = Dir.path() + "/page.html";
    QStringList Links;
    QString Text;
};

TEST_F(ImgLinksEngineTest, RelativeLinksBecomeAbsoluteWithTheirPort)
{
    // The base is /a/b/, so "../img/x.png" becomes /a/img/x.png and "../../img/y.png" becomes
    // /img/y.png. Nine tags give eight links because x.png appears twice. The link starting with
    // // takes over the scheme but not port 8080.
    const int count = Extract("<IMG alt=x SRC=\"../img/x.png\"><img src=\"../../img/y.png\">\n"
                              "<img src=\"./z.png\"><img src=\"/root.gif\"><img src=\"w.jpg\">"
                              "<img src=\"//cdn.test/c.png\"><img src=\"http://other.test/o.png\">"
                              "<img src=\"../img/x.png\"><link rel=\"stylesheet\" href=\"css/a.css\">");
    EXPECT_EQ(count, 8);
    EXPECT_EQ(Links, QStringList({"http://site.test:8080/a/img/x.png", "http://site.test:8080/img/y.png",
                                  "http://site.test:8080/a/b/z.png", "http://site.test:8080/root.gif",
                                  "http://site.test:8080/a/b/w.jpg", "http://cdn.test/c.png",
                                  "http://other.test/o.png", "http://site.test:8080/a/b/css/a.css"}));
    // Every occurrence of a made-absolute value in the page names the absolute link now.
    EXPECT_EQ(Text.count("\"http://site.test:8080/a/img/x.png\""), 2);
    EXPECT_TRUE(Text.contains("href=\"http://site.test:8080/a/b/css/a.css\""));
    EXPECT_FALSE(Text.contains("\"../img/x.png\""));
    EXPECT_TRUE(Text.contains("\"http://other.test/o.png\""));
}

TEST_F(ImgLinksEngineTest, SkipsInvisibleScriptedAndQueryLinks)
{
    // Of ten pictures one is left. Skipped are addresses with ? or ;, a value in single quotes, an
    // empty one, a folder, a script, pictures of zero width or height, and a local file.
    EXPECT_EQ(Extract("<img src=\"a.png?1\"><img src=\"b.png;x\"><img src='c.png'><img src=\"\">"
                      "<img src=\"folder/\"><img src=\"javascript:x()\">"
                      "<img width=\"0\" src=\"d.png\"><img HEIGHT=\"0\" src=\"e.png\">"
                      "<img src=\"ftp://files.test/f.png\"><img src=\"file:///etc/passwd\">"),
              1);
    EXPECT_EQ(Links, QStringList({"ftp://files.test/f.png"}));
}

TEST_F(ImgLinksEngineTest, StyleSheetsOnlyBesideAPicture)
{
    // The only picture has zero width and is skipped, so the style sheet beside it is dropped too.
    EXPECT_EQ(Extract("<img width=\"0\" src=\"pixel.gif\"><link rel=\"stylesheet\" href=\"s.css\">"), 0);
    EXPECT_TRUE(Links.isEmpty());
    // With a visible picture the sheet counts. The rel value is compared without regard to case
    // and may follow the href; an icon link is not taken.
    EXPECT_EQ(Extract("<img src=\"p.png\"><link rel=\"icon\" href=\"i.ico\"><link href=\"s.css\" "
                      "rel=\"StyleSheet\">"),
              2);
    EXPECT_EQ(Links.last(), "http://site.test:8080/a/b/s.css");
}

TEST_F(ImgLinksEngineTest, MissingFileOrBadAddressAnswersMinusOne)
{
    EXPECT_EQ(ExtractPageResourceLinks(Dir.path() + "/none.html", "http://site.test/", Links, Text), -1);
    EXPECT_EQ(Extract("<img src=\"a.png\">", "not a link"), -1);
    // The same page with a proper address works, so the -1 before came from the address alone.
    EXPECT_EQ(Extract("<img src=\"a.png\">", "http://site.test/"), 1);
    EXPECT_EQ(Links, QStringList({"http://site.test/a.png"}));
    // A page beyond the read cap is not read at all (the file is sparse, so this costs nothing).
    QFile big(Page);
    // One byte above the cap is enough. The answer is then 0 and not -1, as the file does exist.
    ASSERT_TRUE(big.open(QIODevice::ReadWrite) && big.resize(MaxPageReadBytes + 1));
    big.close();
    EXPECT_EQ(ExtractPageResourceLinks(Page, "http://site.test/", Links, Text), 0);
    EXPECT_TRUE(Links.isEmpty());
    // The page on disk must not have been cut or rewritten by the attempt.
    EXPECT_EQ(QFileInfo(Page).size(), MaxPageReadBytes + 1);
}

TEST_F(ImgLinksEngineTest, ResourceFolderFollowsTheHostFolders)
{
    const QString root = Dir.path();
    // The page lies in a host folder already: its resources go there.
    EXPECT_EQ(GetPageResourceFolder(root + "/Site.test/sub/p.html", "www.site.test", root + "/def/"),
              root + "/Site.test/");
    EXPECT_EQ(GetPageResourceFolder(root + "/www.site.test/p.html", "WWW.Site.Test", root),
              root + "/www.site.test/");
    // An existing host folder beside the page, else in the default folder, else a new one beside the page.
    QDir().mkpath(root + "/def/site.test");
    // Only the default folder has a host folder at this point. Creating one beside the page
    // afterwards must change the answer, so the order of these steps is part of the test.
    EXPECT_EQ(GetPageResourceFolder(root + "/pages/p.html", "www.site.test", root + "/def"),
              root + "/def/site.test/");
    QDir().mkpath(root + "/pages/site.test");
    EXPECT_EQ(GetPageResourceFolder(root + "/pages/p.html", "www.site.test", root + "/def"),
              root + "/pages/site.test/");
    EXPECT_EQ(GetPageResourceFolder(root + "/pages/p.html", "other.test", root + "/def"),
              root + "/pages/other.test/");
    // A host is only ever one folder name below the page's folder.
    const QString odd = GetPageResourceFolder(root + "/pages/p.html", "../../x", root + "/def");
    EXPECT_TRUE(odd.startsWith(root + "/pages/"));
    // The offset skips root and the seven characters of "/pages/". The one slash left in the rest
    // is the closing one, so the host added a single folder name.
    EXPECT_EQ(odd.mid(root.size() + 7).count('/'), 1) << odd.toStdString();
}

TEST(ReplaceQuotedValuesTest, ReplacesWholeQuotedValuesOnlyUpToTheLimit)
{
    // The limit counts for each value separately: with 2, the third "a.png" stays while "b.png" is
    // still replaced. A longer value that ends alike, an unquoted one and the lone quote at the
    // end stay untouched.
    const QHash<QString, QString> table{{"a.png", "A"}, {"b.png", "B"}};
    EXPECT_EQ(ReplaceQuotedValues("\"a.png\" \"xa.png\" \"a.png\" \"b.png\" \"a.png\" a.png \"", table, 2),
              "\"A\" \"xa.png\" \"A\" \"B\" \"a.png\" a.png \"");
}

} // namespace
