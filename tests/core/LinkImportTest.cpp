/*
 * Checks how links are pulled out of running text, HTML pages and list files, and how they are
 * written back. ExtractNextURL is held against ReferenceUrls, a slow version of the same rule, on
 * thousands of random texts and then on a few readable ones. ImportLinks is checked with text
 * passed in and with files it reads itself, and ExportLinksText by its exact bytes.
 */
#include "core/LinkImport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

QStringList Hrefs(const TURLsList& list)
{
    QStringList hrefs;
    for (const TCaughtLink& link : list.Links)
        hrefs << link.Href;
    return hrefs;
}

QStringList AllUrls(const QString& text)
{
    // TURLScan carries the place reached from one call to the next, so it starts fresh for each
    // text and the text must not change meanwhile. An empty result ends the scan.
    QStringList urls;
    TURLScan scan;
    for (QString url; !(url = ExtractNextURL(text, scan)).isEmpty();)
        urls << url;
    return urls;
}

// The scan as the rule reads, word for word: each link found is cut out of the text, and each blank asks
// the rest of the text again; slow on long lines, and the yardstick of the one-pass scan.
bool ReferenceBlankAllowed(const QString& rest)
{
    // `rest` begins with the blank or comma in question. A double quote anywhere after it lets the
    // link go on, however far away it is.
    if (rest.contains(u'"'))
        return true;
    const qsizetype n = rest.size();
    // The position just after the first dot, or 0 when there is none.
    const qsizetype p = rest.indexOf(u'.') + 1;
    // True when exactly three characters follow the dot to the end: " file.zip" has n = 9 and p =
    // 6. It stands before the test for a missing dot, so a rest of three characters without a dot
    // (" bc", p = 0) is allowed too; swapping the two would change the rule.
    if (p == n - 3)
        return true;
    // Without a dot there is no extension, and without a character at p + 3 there is nothing to
    // look at; this also keeps the index below in range.
    if (p <= 0 || p + 4 > n)
        return false;
    // The character behind a three-letter extension: in " file.zip more" p is 6 and rest[9] is the
    // blank, so the link may run on through the file name.
    const QChar after = rest[p + 3];
    return after == u'"' || after == u' ' || after == u'\r' || after == u'>';
}

QStringList ReferenceUrls(QString text)
{
    QStringList urls;
    for (;;) {
        // Schemes are looked for in lower case, but the link is cut from `text` and so keeps its
        // own spelling.
        const QString lower = text.toLower();
        qsizetype start = -1;
        for (const char* scheme : {"http://", "ftp://", "https://"}) {
            const qsizetype at = lower.indexOf(QLatin1String(scheme));
            if (at >= 0 && (start < 0 || at < start))
                start = at;
        }
        if (start < 0)
            return urls;
        qsizetype i = start;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'"' || c == u'>' || c == u'<')
                break;
            // An apostrophe ends the link just before a blank or ">", so "it's" stays whole.
            if (c == u'\'' && i + 1 < text.size() && (text[i + 1] == u' ' || text[i + 1] == u'>'))
                break;
            if ((c == u' ' || c == u',') && !ReferenceBlankAllowed(text.mid(i)))
                break;
        }
        urls << text.mid(start, i - start);
        // At least the scheme is removed each time, since none of its characters stops the loop
        // above; the text shrinks and the outer loop must end.
        text.remove(start, i - start);
    }
}

} // namespace

TEST(LinkImport, TheOnePassScanFindsWhatTheRuleWordForWordFinds)
{
    // The pieces are chosen to collide: split schemes, extensions of three letters, double dots
    // and every character that can end a link.
    const QStringList pieces = {"http://", "HTTPS://", "ftp://", "a",  "b.zip", ".",  " ",     ",",   "\"",
                                "'",       ">",        "<",      "\r", "x.ab",  "..", "c.d e", "htt", "p://"};
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    QRandomGenerator random(45);
    for (int n = 0; n < 4000; ++n) {
        QString text;
        const int count = random.bounded(1, 30);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        // Percent-encoding makes a carriage return or a blank visible in the failure message.
        ASSERT_EQ(AllUrls(text), ReferenceUrls(text)) << text.toUtf8().toPercentEncoding().constData();
    }
}

TEST(LinkImport, NextURLEndsWhereRunningTextEndsTheLink)
{
    struct Case {
        const char* Text;
        QStringList Urls;
    };
    const Case cases[] = {
        {"see http://a.example/x.zip, and ftp://b.example/y",
         {"http://a.example/x.zip", "ftp://b.example/y"}},
        {"<a href=\"http://a.example/q\">HTTPS://B.example/</a>",
         {"http://a.example/q", "HTTPS://B.example/"}},
        {"'http://a.example/it's' here", {"http://a.example/it's"}},
        {"http://a.example/my file.zip", {"http://a.example/my file.zip"}}, // ".zip" ends the text
        {"http://a.example/my file.zip more",
         {"http://a.example/my file.zip"}}, // a blank after the extension
        {"http://a.example/a b c", {"http://a.example/a"}},
        {"no links at all", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllUrls(c.Text), c.Urls) << c.Text;
}

TEST(LinkImport, NextHrefSkipsMailtoAndTagsWithoutHref)
{
    // Tag and attribute names match in any case and "&amp;" is decoded. An unquoted address runs
    // up to ">", taking " class=c" with it, and the quote left open at the end gives no link.
    const QString page = "<A HREF='one.zip?a=1&amp;b=2'>1</a><a name=x><a href=\"mailto:x@y\">m</a>"
                         "<a href=two.zip class=c>2</a><a href=\"three";
    QStringList links;
    qsizetype offset = 0;
    for (QString link; !(link = ExtractNextHref(page, offset)).isEmpty();)
        links << link;
    EXPECT_EQ(links, (QStringList{"one.zip?a=1&b=2", "two.zip class=c"}));
}

TEST(LinkImport, TextKindsGiveTheirLinks)
{
    struct Case {
        const char* Name;
        QString Referer;
        QString Text;
        QStringList Hrefs;
        QString ListReferer;
    };
    const QString page =
        "2Version:1.0\r\nSourceURL: http://h.example/dir/sub/page.html?q=1\r\n"
        "<a href=\"f.zip\"><a href=\"/root.zip\"><a href=\"../up.zip\"><a href=\"../../top.zip\">"
        "<a href=\"http://o.example/abs.zip\"><a href=\"www.w.example/w.zip\">";
    // ListReferer is the page's SourceURL or empty; the "x.txtd" passed in merely selects the line
    // format and does not come back as the list's referer.
    const Case cases[] = {
        {"plain text",
         "",
         "1get http://a.example/1.zip\r\nand ftp://b.example/2",
         {"http://a.example/1.zip", "ftp://b.example/2"},
         ""},
        {"page made absolute",
         "",
         page,
         {"http://h.example/dir/sub/f.zip", "http://h.example/root.zip", "http://h.example/dir/up.zip",
          "http://h.example/top.zip", "http://o.example/abs.zip", "www.w.example/w.zip"},
         "http://h.example/dir/sub/page.html?q=1"},
        {"page without source keeps only absolute links",
         "",
         "2<a href=\"f.zip\"><a href=\"ftp://x.example/a\">",
         {"ftp://x.example/a"},
         ""},
        {"clipboard list",
         "",
         "3http://a.example/1\r\nhttp://a.example/2\r\n",
         {"http://a.example/1", "http://a.example/2"},
         ""},
        {"clipboard with one link gives none", "", "3http://a.example/1", {}, ""},
        {"clipboard prose after two lines gives none",
         "",
         "3http://a.example/1\r\nhttp://a.example/2\r\nhello",
         {},
         ""},
        {"descriptions from a .txtd referer",
         "x.txtd",
         "1http://a.example/1 ; One\r\nnothing\r\n",
         {"http://a.example/1"},
         ""},
    };
    for (const Case& c : cases) {
        const TLinkImport import = ImportLinks(c.Referer, c.Text, "");
        EXPECT_EQ(Hrefs(import.List), c.Hrefs) << c.Name;
        EXPECT_EQ(import.List.Referer, c.ListReferer) << c.Name;
        EXPECT_TRUE(import.List.FromText);
    }
}

TEST(LinkImport, FilesGiveLinksDescriptionsAndTheirPathAsReferer)
{
    QTemporaryDir dir;
    // The file name decides how the lines are read: ".txtd" means link;description, "descript.ion"
    // means name, description and the link in square brackets.
    const QString txtd = dir.filePath("list.txtd");
    const QString ion = dir.filePath("descript.ion");
    ASSERT_TRUE(TestEnv::WriteFile(txtd, "http://a.example/1.zip;First; with semicolon\r\nbroken line\r\n"));
    // "\x8e" is a Cyrillic letter in the OEM code page.
    ASSERT_TRUE(TestEnv::WriteFile(ion, "a.zip\tArchive \x8e [http://a.example/a.zip]\r\nno bracket\r\n"
                                        "b.zip Second [ftp://b.example/b.zip]\r\n"));

    // With an empty text the first argument is a file to read, and its path becomes the referer.
    // The line is split at its first semicolon, so the second one stays in the comment.
    const TLinkImport fromTxtd = ImportLinks(txtd, "", "/dl/");
    ASSERT_EQ(fromTxtd.List.Links.size(), 1u);
    EXPECT_EQ(fromTxtd.List.Links[0].Comment, "First; with semicolon");
    EXPECT_EQ(fromTxtd.List.Referer, txtd);
    EXPECT_EQ(fromTxtd.List.SaveToFolder, "/dl/");

    const TLinkImport fromIon = ImportLinks(ion, "", "");
    EXPECT_EQ(Hrefs(fromIon.List), (QStringList{"http://a.example/a.zip", "ftp://b.example/b.zip"}));
    // Byte 8E becomes U+041E, written here as its UTF-8 bytes. The file name in front is no part
    // of the comment, whether a tab or a blank follows it.
    EXPECT_EQ(fromIon.List.Links[0].Comment, QString::fromUtf8("Archive \xd0\x9e"));
    EXPECT_EQ(fromIon.List.Links[1].Comment, "Second");

    // A file that cannot be read gives an empty list.
    EXPECT_TRUE(ImportLinks(dir.filePath("missing.txt"), "", "").List.Links.empty());
}

TEST(LinkImport, ExportWritesOneLinePerLinkByteForByte)
{
    // The second link has no description; in the .txtd form its line must still keep the
    // semicolon.
    const std::vector<TCaughtLink> links = {{"http://a.example/1", "One"}, {"ftp://b.example/2", ""}};
    EXPECT_EQ(ExportLinksText("out.txt", links), QByteArray("http://a.example/1\r\nftp://b.example/2\r\n"));
    EXPECT_EQ(ExportLinksText("out.txtd", links),
              QByteArray("http://a.example/1;One\r\nftp://b.example/2;\r\n"));
}
