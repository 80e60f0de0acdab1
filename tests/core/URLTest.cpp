#include "core/URL.h"

#include "core/ServiceHost.h"
#include "platform/Registry.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct TParseCase {
    const char* text;
    bool valid;
    const char* protocol;
    const char* host;
    int port;
    const char* path;
    const char* fileName;
};

const TParseCase kParseCases[] = {
    {"ftp://me:p%40ss@ftp.example.org:2121/dir/a%20b.zip", true, "ftp", "ftp.example.org", 2121,
     "/dir/a b.zip", "a b.zip"},
    {"host.example/file.zip", true, "http", "host.example", 80, "/file.zip", "file.zip"},
    {"example.com", false, "", "example.com", 0, "/", ""},
    {"ftp.example.org/pub/x.tgz", true, "ftp", "ftp.example.org", 21, "/pub/x.tgz", "x.tgz"},
    {"https://Host.Example/", true, "https", "Host.Example", 443, "/", "noname.htm"},
    {"http://h.example/get.php?f=/files/x.rar", true, "http", "h.example", 80, "/get.php?f=/files/x.rar",
     "x.rar"},
    {"http://h.example/dl/file.zip?x=1", true, "http", "h.example", 80, "/dl/file.zip?x=1", "file.zip"},
    {"http://h.example:8080", true, "http", "h.example", 8080, "/", "noname.htm"},
    {"http://h.example:abc/x", true, "http", "h.example", 80, "/x", "x"},
    {"  http://h.example/a%20b.zip \t", true, "http", "h.example", 80, "/a%20b.zip", "a b.zip"},
    {"gopher://h.example/x", false, "", "", 0, "", ""},
    {"xhttp://h.example/x", false, "", "", 0, "", ""},
    {"/a/b.zip", false, "", "", 0, "", ""},
    {"c:\\dir/x.zip", false, "", "", 0, "", ""},
    {"http://bad host/x", false, "http", "bad host", 80, "/x", "x"},
    {"http://bad\"host/x", false, "http", "bad\"host", 80, "/x", "x"},
    {"http://h.ex", true, "http", "h.ex", 80, "/", "noname.htm"},
    // Names made from a URL never climb out of or name their folder.
    {"http://h.example/a/..", true, "http", "h.example", 80, "/a/..", "noname.htm"},
    {"http://h.example/a/.", true, "http", "h.example", 80, "/a/.", "noname.htm"},
    {"http://h.example/a%2F..%2F..%2Fevil.sh", true, "http", "h.example", 80, "/a%2F..%2F..%2Fevil.sh",
     "evil.sh"},
    {"http://h.example/x/..%5C..%5Cevil.exe", true, "http", "h.example", 80, "/x/..%5C..%5Cevil.exe",
     "evil.exe"},
    {"http://h.example/get?f=..%5C", true, "http", "h.example", 80, "/get?f=..%5C", "get"},
    {"http://h.example/get/..?f=1", true, "http", "h.example", 80, "/get/..?f=1", "noname.htm"},
    // Control bytes in a login, host or FTP path would inject commands.
    {"ftp://h.example/a%0D%0ADELE%20x", false, "ftp", "h.example", 21, "/a\r\nDELE x", "a\r\nDELE x"},
    {"ftp://us%0Aer:pw@h.example/x", false, "ftp", "h.example", 21, "/x", "x"},
    {"ftp://user:p%0D%0APASS@h.example/x", false, "ftp", "h.example", 21, "/x", "x"},
    {"ftp://us%0Aer@h.example/x", false, "ftp", "h.example", 21, "/x", "x"},
    {"http://h%0D%0A.example/x", false, "http", "h%0D%0A.example", 80, "/x", "x"},
    {"http://h.example/a%0Ab", true, "http", "h.example", 80, "/a%0Ab", "a\nb"},
    // A port outside the TCP range would be cut to another port by the socket.
    {"http://h.example:70000/x", false, "http", "h.example", 70000, "/x", "x"},
    {"http://h.example:-5/x", false, "http", "h.example", -5, "/x", "x"},
    {"ftp://h.example:65535/x", true, "ftp", "h.example", 65535, "/x", "x"},
};

TEST(URLTest, ParsesTableOfLinks)
{
    for (const TParseCase& c : kParseCases) {
        SCOPED_TRACE(c.text);
        const TURL url(QString::fromUtf8(c.text));
        EXPECT_EQ(url.Valid, c.valid);
        if (!*c.host) // rejected before the host was read
            continue;
        EXPECT_EQ(url.Protocol, c.protocol);
        EXPECT_EQ(url.Host, c.host);
        EXPECT_EQ(url.Port, c.port);
        EXPECT_EQ(url.Path, c.path);
        if (c.valid) {
            EXPECT_EQ(url.FileName, c.fileName);
        }
    }
}

TEST(URLTest, LoginAndWholeURL)
{
    const TURL ftp("ftp://me:p%40ss@ftp.example.org:2121/dir/a%20b.zip");
    EXPECT_TRUE(ftp.UseLogin);
    EXPECT_EQ(ftp.User, "me");
    EXPECT_EQ(ftp.Password, "p@ss");
    const TURL bare("host.example/file.zip");
    EXPECT_EQ(bare.URL, "http://host.example/file.zip");
    EXPECT_FALSE(bare.UseLogin);
    // A user without a password is kept as written.
    const TURL user("http://a%20b@h.example/x");
    EXPECT_TRUE(user.UseLogin);
    EXPECT_EQ(user.User, "a%20b");
    EXPECT_EQ(user.Password, "");
    const TURL nul("ftp://h.example/a%00b");
    EXPECT_EQ(nul.Path, QString("/a") + QChar(0) + "b");
    EXPECT_FALSE(nul.Valid);
}

TEST(URLTest, RejectsOverlongAndMultiLineTexts)
{
    const QString head = "http://h.example/";
    EXPECT_TRUE(TURL(head + QString(1499 - head.size(), 'a')).Valid);
    EXPECT_FALSE(TURL(head + QString(1500 - head.size(), 'a')).Valid);
    EXPECT_FALSE(TURL("http://h.example/a\r\nb").Valid);
    EXPECT_FALSE(TURL("http:").Valid);
}

TEST(URLTest, PercentCoding)
{
    const QMap<QString, QString> decode = {
        {"%zz", "%zz"},
        {"%41%42", "AB"},
        {"x%4", QString("x") + QChar(4)},
        {"100%", "100%"},
        {"a%20b", "a b"},
        {"%D0%96", QString::fromUtf8("\xD0\x96")},
        {"%E0%E1.zip", QString::fromUtf8("\xD0\xB0\xD0\xB1.zip")},
        {"%E9t%E9", QString::fromUtf8("\xD0\xB9t\xD0\xB9")},
        {"no escape", "no escape"},
    };
    for (auto it = decode.begin(); it != decode.end(); ++it)
        EXPECT_EQ(PercentDecode(it.key()), it.value()) << it.key().toStdString();

    const QMap<QString, QString> escape = {
        {"a%zz b", "a%25zz%20b"}, {"a%20b", "a%20b"}, {"/x?y=%4", "/x?y=%254"},
        {"a\r\nb", "a%0D%0Ab"},   {"a\tb", "a%09b"},  {"a b", "a%20b"},
    };
    for (auto it = escape.begin(); it != escape.end(); ++it)
        EXPECT_EQ(EscapeURLForRequest(it.key()), it.value()) << it.key().toStdString();

    // What goes back onto the wire keeps the link's own bytes, UTF-8 or not.
    for (const char* wire : {"/d/%E0%E1.zip", "/d/%D0%96%FF", "/a%20b", "/%C3"})
        EXPECT_EQ(WireBytes(PercentDecodeForWire(wire)), QByteArray::fromPercentEncoding(wire)) << wire;
    const TURL ftp("ftp://u%E9:p@h.example/d/%E0%E1.zip");
    EXPECT_EQ(WireBytes(ftp.Path), QByteArray("/d/\xE0\xE1.zip"));
    EXPECT_EQ(WireBytes(ftp.User), QByteArray("u\xE9"));
    EXPECT_EQ(ftp.FileName, QString::fromUtf8("\xD0\xB0\xD0\xB1.zip"));

    EXPECT_EQ(PercentEncode("a-b c"), "a%2Db%20c");
    EXPECT_EQ(PercentEncode(QString::fromUtf8("\xD0\x96")), "%D0%96");
    EXPECT_EQ(PercentDecode(PercentEncode(QString::fromUtf8("x/\xD0\x96 ?&"))),
              QString::fromUtf8("x/\xD0\x96 ?&"));
}

TEST(URLTest, ExtensionsAndPathChars)
{
    EXPECT_TRUE(IsExtensionInList("f.ZIP", "zip exe"));
    EXPECT_TRUE(IsExtensionInList("exe", "ZIP EXE"));
    EXPECT_FALSE(IsExtensionInList("f.", "ZIP EXE"));
    EXPECT_FALSE(IsExtensionInList("f.zi", "ZIP EXE"));
    EXPECT_EQ(RemoveInvalidPathChars("a:b*c?d\"e<f>g|h\\i"), "abcdefgh\\i");
}

TEST(URLTest, FolderPathsStayInsideTheirFolder)
{
    const struct {
        const char* url;
        bool withHost;
        const char* folder;
    } cases[] = {
        {"http://h.example/a/b/c.zip", false, "/a/b/"},
        {"http://h.example/a/b/c.zip", true, "h.example/a/b/"},
        {"http://h.example/c.zip?d=/e/f", false, "/"},
        {"http://h.example/a%20x//b/c.zip", false, "/a x/b/"},
        {"http://h.example/../../etc/c.zip", false, "/etc/"},
        {"http://h.example/a%2F..%2F..%2F..%2Fetc/c", false, "/a/etc/"},
        {"http://h.example/a/..%5C..%5Cx/c", false, "/a/x/"},
        {"http://h.example/.:./x/c", false, "/x/"},
        {"http://h.example/a:b/c", false, "/ab/"},
        {"http://h.example/short/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/c.zip", false,
         "/short/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
        {"http://h.example/short/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/b/c.zip", false,
         "/short/"},
        {"http://h.example/short/%20aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/b/c.zip", false,
         "/short/"},
        {"http://h.example/%E0%E1/c.zip", false, "/\xD0\xB0\xD0\xB1/"},
        {"http://../a/c", true, "/a/"},
        {"http://a%2F..%2F..%2Fetc/x/c", true, "a/etc/x/"},
        {"http://..%5C..%5C..%2Fetc/x/c", true, "etc/x/"},
        {"example.com", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLToFolderPath(c.url, c.withHost), c.folder) << c.url;
}

class TFakeKeyboard : public IKeyboardState {
public:
    QSet<int> Held;
    bool IsKeyPressed(int virtualKey) override { return Held.contains(virtualKey); }
};

class TFakeBrowserValues : public IBrowserValues {
public:
    bool KeyExists = true;
    QMap<QString, QString> Values;
    QStringList Calls;
    bool ReadProductValue(const QString& name, QString& value) override
    {
        value = Values.value(name);
        return KeyExists;
    }
    void SetDownloadUI(const QString& classId) override { Calls << "set " + classId; }
    void DeleteDownloadUI() override { Calls << "delete"; }
};

class URLCatchTest : public ::testing::Test {
protected:
    TFakeKeyboard Keys;
    TFakeBrowserValues Browser;
    TServiceScope Services{{.Keyboard = &Keys, .BrowserValues = &Browser}};
};

TEST_F(URLCatchTest, DecidesByExtensionAndQuery)
{
    const struct {
        const char* url;
        bool caught;
        const char* inner;
    } cases[] = {
        {"http://h.example/f.zip", true, ""},
        {"http://h.example/f.ZIP", true, ""},
        {"http://h.example/f.html", false, ""},
        {"http://h.example/f.zip?x=1", false, ""},
        {"http://h.example/go?to=http://files.example/setup.exe&y=2", true, "http://files.example/setup.exe"},
        {"http://h.example/go?to=http://files/setup.exe", false, ""},
        {"http://h.example/f.exe?ignorecatch=1", false, ""},
        {"http://h.example/f.exe?IgnoreCatch=1&download=kv", false, ""},
        {"http://h.example/page?download=KV", true, ""},
        {"http://h.example/page?a=1&download=ida", true, ""},
        {"http://h.example/page?download", false, ""},
        {"http://h.example/page?a&download=kv", false, ""},
        {"http://h.example/page?a=v=w&download=kv", true, ""},
        {"http://cdn.gamesportal.example/setup.exe?pid=7", true, ""},
        {"not a link", false, ""},
    };
    for (const auto& c : cases) {
        QString inner;
        EXPECT_EQ(ShouldCatchURL(c.url, "ZIP EXE", false, QString(), &inner), c.caught) << c.url;
        EXPECT_EQ(inner, c.inner) << c.url;
    }
}

TEST_F(URLCatchTest, IgnoredSites)
{
    Browser.Values["IgnoreURLFromSites"] = " Mirror.Example  h.example/private ";
    EXPECT_FALSE(ShouldCatchURL("http://dl.mirror.example/f.zip", "ZIP", false, QString()));
    EXPECT_FALSE(ShouldCatchURL("http://h.example/private/f.zip", "ZIP", false, QString()));
    EXPECT_TRUE(ShouldCatchURL("http://h.example/public/f.zip", "ZIP", false, QString()));
    EXPECT_FALSE(ShouldCatchURL("http://h.example/public/f.zip", "ZIP", false, "/public/"));
    EXPECT_FALSE(ShouldCatchURL("http://other.example/f.zip", "ZIP", false, "OTHER"));

    // Without the product key only the extra list counts, as given.
    Browser.KeyExists = false;
    EXPECT_TRUE(ShouldCatchURL("http://dl.mirror.example/f.zip", "ZIP", false, QString()));
    EXPECT_TRUE(IsIgnoredSite(TURL("http://other.example/f.zip"), "other"));
    EXPECT_FALSE(IsIgnoredSite(TURL("http://other.example/f.zip"), "OTHER"));
}

TEST_F(URLCatchTest, KeysOverrideTheDecision)
{
    Browser.Values["IEInt"] = "1";
    Browser.Values["AdvancedIEInt"] = "1";
    const QString page = "http://h.example/page.html";

    Keys.Held = {VK_MENU};
    EXPECT_TRUE(ShouldCatchURL(page, "ZIP", true, QString()));
    EXPECT_FALSE(ShouldCatchURL(page, "ZIP", false, QString()));
    Keys.Held = {VK_MENU, VK_LEFT};
    EXPECT_FALSE(ShouldCatchURL(page, "ZIP", true, QString()));
    EXPECT_EQ(Browser.Calls, QStringList{"set {B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}"});

    Browser.Calls.clear();
    Keys.Held = {VK_CONTROL};
    EXPECT_FALSE(ShouldCatchURL("http://h.example/f.zip", "ZIP", true, QString()));
    EXPECT_EQ(Browser.Calls, QStringList{"delete"});

    // The hook is touched only when both switches are exactly "1".
    Browser.Calls.clear();
    Browser.Values["AdvancedIEInt"] = "2";
    Keys.Held = {};
    EXPECT_TRUE(ShouldCatchURL("http://h.example/f.zip", "ZIP", true, QString()));
    EXPECT_TRUE(Browser.Calls.isEmpty());
    EXPECT_TRUE(IsShiftPressed() == false && IsCtrlPressed() == false && IsAltPressed() == false);
}

} // namespace

namespace {

// The default values come from the user's registry hive, which the test harness keeps in a temp folder.
TEST(URLRegistryTest, HookSwitchesThroughTheRegistry)
{
    TRegistry product;
    ASSERT_TRUE(product.OpenKey("\\Software\\3RK\\Kelvane", true));
    ASSERT_TRUE(product.WriteString("IEInt", "1"));
    ASSERT_TRUE(product.WriteString("AdvancedIEInt", "1"));
    ASSERT_TRUE(product.WriteString("IgnoreURLFromSites", "skip.example"));

    EnableIEDownloadUI();
    TRegistry browser;
    ASSERT_TRUE(browser.OpenKeyReadOnly("\\Software\\Microsoft\\Internet Explorer"));
    EXPECT_EQ(browser.ReadString("DownloadUI"), "{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}");
    DisableIEDownloadUI();
    EXPECT_FALSE(browser.ValueExists("DownloadUI"));

    EXPECT_TRUE(IsIgnoredSite(TURL("http://www.skip.example/f.zip"), QString()));
    EXPECT_TRUE(product.DeleteKey("\\Software\\3RK\\Kelvane"));
    EXPECT_FALSE(IsIgnoredSite(TURL("http://www.skip.example/f.zip"), QString()));
}

} // namespace
