/*
 * Checks the helpers that escape, search and cut tagged text, and a few small helpers for names,
 * paths and proxy values. Most tests run a table of cases through one loop and pass the input text
 * as the failure message, so a failing row names itself. Several helpers change their string
 * arguments in place, which is why the loops build fresh QString copies for each case. The tests
 * share no state; only the one for the download folder touches the disk.
 */
#include "core/XMLFunc.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(XmlEscape, EntityPairsRoundTripInTheirOrder)
{
    struct Case {
        const char* Plain;
        const char* Escaped;
    };
    // The names are shifted against standard XML: & is written as &quot; and @ as &amp;. The row
    // with all five characters shows that an ampersand produced by one replacement is not escaped
    // again by another.
    const Case cases[] = {
        {"a&b", "a&quot;b"},
        {"me@host", "me&amp;host"},
        {"<x>", "&lt;x&gt;"},
        {"it's", "it&apos;s"},
        {"say \"hi\"", "say \"hi\""}, // the double quote is never escaped
        {"&@<>'", "&quot;&amp;&lt;&gt;&apos;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlEscape(c.Plain), QString(c.Escaped)) << c.Plain;
        // The round trip holds for these rows because none of the plain texts contains an entity
        // name itself.
        EXPECT_EQ(XmlUnescape(XmlEscape(c.Plain)), QString(c.Plain)) << c.Plain;
    }
}

// Escaping "&lt;" gives "&quot;lt;". Reading turns &quot; into & first, which forms a new "&lt;",
// and that is decoded as well, so "<" comes out.
TEST(XmlEscape, TextsHoldingEntityNamesAreNotAPerfectRoundTrip)
{
    // The scheme is the files' own, not standard XML: "&lt;" written and read back becomes "<".
    EXPECT_EQ(XmlUnescape(XmlEscape("&lt;")), "<");
    EXPECT_EQ(XmlUnescape("&QUOT;x&Amp;"), "&x@"); // reading ignores case
    EXPECT_EQ(XmlUnescape("plain text"), "plain text");
}

TEST(XmlTagValue, FindsTheTextBetweenTheFirstTags)
{
    struct Case {
        const char* Text;
        const char* Expected;
    };
    // A closing tag that stands before the first opening tag gives an empty value, even if a
    // complete pair follows it.
    const Case cases[] = {
        {"<a> x </a>", " x "},       // unchanged, not trimmed
        {"<a>&quot;</a>", "&quot;"}, // not unescaped
        {"<a>1</a><a>2</a>", "1"},
        {"</a><a>x</a>", ""}, // closing tag first
        {"x</a>", ""},        // no opening tag
        {"<a>x", ""},         // no closing tag
        {"<A>x</A>", ""},     // tags match with case
        {"<ab>y</ab><a>z</a>", "z"},
        {"<<a>x</a>", "x"},            // a stray "<" right before the tag
        {"<a <a>x</a>", "x"},          // a tag that never closes before the next "<"
        {"<a>x</a </a>", "x</a "},     // a closing tag broken by a blank
        {"<a>x<b>y</a></b>", "x<b>y"}, // the first closing tag, whatever lies between
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlTagValue(c.Text, "a"), QString(c.Expected)) << c.Text;
        // The one-pass index of a record answers the same.
        const QString text(c.Text);
        // The index is built over a named string that stays alive for as long as the index is
        // asked.
        const TXmlTagIndex index(text);
        EXPECT_EQ(index.Value(u"a"), QString(c.Expected)) << c.Text;
        // HasOpenTag tells a missing tag from an empty or unclosed one: for "<a>x" Value is empty,
        // yet the opening tag is there.
        EXPECT_EQ(index.HasOpenTag(u"a"), text.contains("<a>")) << c.Text;
    }
}

TEST(XmlGetElement, RemovesOneElementPerCallInEveryForm)
{
    // The three texts cover plain elements, elements with attributes and self-closing ones. In the
    // last, the "x" between the elements is left over and the loop still ends.
    for (const char* text : {"<f>1</f> <f>2</f> <f>3</f>", "<f n=\"1\">a</f><f n=\"2\">b</f>", "<f/>x<f/>"}) {
        QString rest = text;
        int found = 0;
        while (rest.contains("<f")) {
            const qsizetype before = rest.size();
            // The name is both input and output, so it is set again before every call.
            QString name = "n";
            QString value;
            XmlGetElement(rest, "f", name, value, true);
            // Each call must shorten the text. Without this stop, a call that removes nothing
            // would keep the loop running forever.
            ASSERT_LT(rest.size(), before) << text;
            ++found;
        }
        // "<f" counts opening tags only, since a closing tag has a slash after the bracket.
        EXPECT_EQ(found, QString(text).count("<f")) << text;
    }
    QString text = "<f>1</f><f>2</f>";
    QString name;
    QString value;
    EXPECT_EQ(XmlGetElement(text, "f", name, value, true), "1");
    EXPECT_EQ(XmlGetElement(text, "f", name, value, true), "2");
    EXPECT_EQ(text, "");
}

TEST(XmlGetElement, ReadsTheWantedOrTheFirstAttribute)
{
    struct Case {
        const char* Text;
        const char* Wanted;
        const char* Name;
        const char* Value;
        const char* Inner;
    };
    // With attributes present the inner text comes back trimmed: " url " is read as "url".
    const Case cases[] = {
        {"<file name=\"a b.zip\" size=\"3\"> url </file>", "name", "name", "a b.zip", "url"},
        {"<file size=\"3\" name=\"x\">u</file>", "name", "name", "x", "u"},
        {"<file name=plain size=3>u</file>", "name", "name", "plain", "u"},
        {"<file size=\"3\">u</file>", "name", "size", "3", "u"},                // absent: the first one
        {"<file a=\"1\" b=\"2\">u</file>", "name", "a", "1", "u"},              // ... up to its own quote
        {"<file filename=\"f\" name=\"n\">u</file>", "name", "name", "n", "u"}, // whole names only
        {"<file flag>u</file>", "name", "", "", "u"},                           // no attribute at all
        {"<file name=\"x\"/>", "name", "name", "x", ""},
        {"<file name=\"x\">unclosed", "name", "name", "x", ""},
    };
    for (const Case& c : cases) {
        QString text = c.Text;
        // Goes in as the wanted attribute and comes out as the one actually read: "name" becomes
        // "size" when the element has only a size, and empty when it has no attribute.
        QString name = c.Wanted;
        QString value;
        EXPECT_EQ(XmlGetElement(text, "file", name, value, false), QString(c.Inner)) << c.Text;
        EXPECT_EQ(name, QString(c.Name)) << c.Text;
        EXPECT_EQ(value, QString(c.Value)) << c.Text;
        EXPECT_EQ(text, QString(c.Text)) << "nothing removed without the flag";
    }
}

// The plain <t> is searched for first, so it is returned and removed although the <t a="1">
// element stands before it in the text.
TEST(XmlGetElement, PlainFormIsNotTrimmedAndWinsOverTheOthers)
{
    QString text = "<t a=\"1\">first</t><t> second </t>";
    QString name = "a";
    QString value;
    EXPECT_EQ(XmlGetElement(text, "t", name, value, true), " second ");
    EXPECT_EQ(text, "<t a=\"1\">first</t>");
    EXPECT_EQ(name, "a"); // the plain form leaves the attribute name alone
}

TEST(XmlReader, WalksElementsInTextOrderWithAMovingOffset)
{
    TXmlReader reader("<r><e>1</e><e/><e k=\"v\">3</e><x>no</x><e>4</e></r>");
    QStringList seen;
    QString name = "k";
    QString value;
    QString inner;
    // The value is declared outside the loop, so the final "4|" also proves that the "v" of the
    // element before it is cleared and not carried over.
    while (reader.NextElement("e", name, value, inner))
        seen << inner + "|" + value;
    EXPECT_EQ(seen, QStringList({"1|", "|", "3|v", "4|"}));

    TXmlReader blocks("<b>one</b>junk<b>two</b><b>open");
    QString block;
    QStringList read;
    // Text between blocks is skipped. The last <b> has no closing tag, so NextBlock returns false
    // there and the loop ends.
    while (blocks.NextBlock("b", block))
        read << block;
    EXPECT_EQ(read, QStringList({"one", "two"}));
}

TEST(StripDownloadExtension, RemovesOnlyTheExactSuffix)
{
    struct Case {
        const char* Name;
        bool Result;
        const char* After;
        const char* Rest;
    };
    // In the third row the suffix goes first, then the text is cut at the question mark: the
    // address stays in the name, "<ref>" goes to the rest and the mark itself is dropped. When the
    // result is false the name is unchanged.
    const Case cases[] = {
        {"file.zip.download", true, "file.zip", ""},
        {"file.DOWNLOAD", false, "file.DOWNLOAD", ""},
        {"http://h/a.zip?<ref>.download", true, "http://h/a.zip", "<ref>"},
        {"download", false, "download", ""},
    };
    for (const Case& c : cases) {
        QString name = c.Name;
        QString rest;
        EXPECT_EQ(StripDownloadExtension(name, rest), c.Result) << c.Name;
        EXPECT_EQ(name, QString(c.After)) << c.Name;
        EXPECT_EQ(rest, QString(c.Rest)) << c.Name;
    }
}

TEST(RebasePortablePath, IsAPlainCaseBlindPrefixTest)
{
    struct Case {
        const char* Path;
        const char* Expected;
    };
    // The comparison does not stop at a folder boundary: "E:/Apps2/x" starts with "E:/Apps", so
    // those seven characters are replaced and "2/x" is kept.
    const Case cases[] = {
        {"e:/apps/Downloads/x.zip", "F:/Apps/Downloads/x.zip"},
        {"E:/Apps2/x", "F:/Apps2/x"},
        {"D:/Other/x", "D:/Other/x"},
    };
    for (const Case& c : cases) {
        QString path = c.Path;
        RebasePortablePath(path, true, "E:/Apps", "F:/Apps");
        EXPECT_EQ(path, QString(c.Expected)) << c.Path;
    }
    QString path = "E:/Apps/x";
    // Without the portable flag the path stays as it is, although its prefix matches.
    RebasePortablePath(path, false, "E:/Apps", "F:/Apps");
    EXPECT_EQ(path, "E:/Apps/x");
    // An empty old root has to be treated as no root, since every path starts with an empty
    // string.
    RebasePortablePath(path, true, "", "F:/Apps");
    EXPECT_EQ(path, "E:/Apps/x");
    RebasePortablePath(path, true, "e:/APPS", "E:/Apps");
    EXPECT_EQ(path, "E:/Apps/x"); // same root in another case: nothing moved
}

TEST(DefaultDownloadFolder, UsesTheUserFolderOrThePortableRoot)
{
    const QString normal = DefaultDownloadFolder("/opt/kv/", false, "");
    EXPECT_TRUE(normal.endsWith("/"));
    EXPECT_NE(normal, "C:/Downloads/");
    EXPECT_TRUE(QDir(normal).exists());

    QTemporaryDir stick;
    ASSERT_TRUE(QDir().mkpath(stick.path() + "/Apps/KV"));
    // The program sits one level below the portable root. The expected folder hangs on that root,
    // not on the program folder.
    const QString programFolder = stick.path() + "/Apps/KV/";
    EXPECT_EQ(DefaultDownloadFolder(programFolder, true, stick.path() + "/Apps"),
              stick.path() + "/Apps/Downloads/");
    EXPECT_TRUE(QDir(stick.path() + "/Apps/Downloads").exists()) << "created when missing";
}

TEST(TProxySettings, ShortLoopbackIsStoredInFullAndCopiesKeepAllFields)
{
    TProxySettings proxy;
    proxy.SetValues("127.1", 3128, "u", "p", 1, ptSocks5, 1, 1);
    EXPECT_EQ(proxy.Host, "127.0.0.1");
    TProxySettings copy;
    proxy.CopyTo(copy);
    EXPECT_EQ(copy.Host, "127.0.0.1");
    EXPECT_EQ(copy.Port, 3128);
    EXPECT_EQ(copy.User, "u");
    EXPECT_EQ(copy.Password, "p");
    EXPECT_EQ(copy.OwnCopy, 1);
    EXPECT_EQ(copy.ProxyType, ptSocks5);
    EXPECT_EQ(copy.NoCache, 1);
    EXPECT_EQ(copy.Pasv, 1);
}
