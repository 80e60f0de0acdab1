/*
 * Exercises TProxyList on files in a scratch folder: loading, converting two older
 * semicolon-separated forms, saving, reordering, and looking proxies up by ID or row. A test
 * writes scrambled text through the fixture or fills a list in memory, then compares Lines, NextID
 * and the lookups. Constructing a TProxyList loads its file, so Write has to come before the
 * constructor.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/ProgrammOptions.h"
#include "core/Scrambler.h"
#include "core/XMLFunc.h"
#include "dialogs/settings/ProxyList.h"

namespace {

class ProxyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Folder = QDir::homePath() + "/proxies/";
        // The folder lies under the home path and outlives a single test, so leftovers would
        // otherwise be loaded by the next one.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        File = Folder + "plsh.dat";
    }
    void Write(const QString& name, const QByteArray& text)
    {
        ASSERT_TRUE(WriteScrambledFile(Folder + name, text, ProxyListSeed));
    }
    QString Folder, File;
};

} // namespace

TEST_F(ProxyListTest, MissingFileAndNextIdOnlyGiveEmptyLists)
{
    TProxyList missing(File);
    EXPECT_TRUE(missing.Lines.isEmpty());
    EXPECT_EQ(missing.NextID, 1);
    // An empty first line followed by the counter: no proxies, yet NextID comes from the file.
    Write("plsh.dat", "\r\n<nextid>7</nextid>");
    TProxyList empty(File);
    EXPECT_TRUE(empty.Lines.isEmpty());
    EXPECT_EQ(empty.NextID, 7);
}

TEST_F(ProxyListTest, CurrentFormRoundTripsAndAnswersByID)
{
    TProxyList list(File);
    list.Add(TProxyList::MakeLine(list.NextID, "proxy.lan", 8080, "u", "p", 3, 0, 1));
    // ID 2 is written by hand and still moves the counter on: the next line gets 3 and the
    // reloaded list continues with 4.
    list.Add("<id>2</id><server>127.0.0.1</server>");
    list.Add(TProxyList::MakeLine(list.NextID, "odd", 1, "", "", 9, 1, 0));
    ASSERT_TRUE(list.Save());
    EXPECT_NE(QFile(File).size(), 0);

    TProxyList read(File);
    EXPECT_EQ(read.Lines, list.Lines);
    EXPECT_EQ(read.NextID, 4);
    QString server, user, password;
    int port = 0;
    // 9 matches none of the expected answers, so an output that GetProxy left untouched would
    // show.
    quint8 type = 9, noCache = 9, pasv = 9;
    ASSERT_TRUE(read.GetProxy(1, server, port, user, password, type, noCache, pasv));
    EXPECT_EQ(server, "proxy.lan");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(user + password, "up");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(noCache, 0);
    EXPECT_EQ(pasv, 1);
    // A line without port and flags answers the defaults.
    ASSERT_TRUE(read.GetProxy(2, server, port, user, password, type, noCache, pasv));
    // The variables still hold proxy 1's 8080, 3, 0 and 1, so these checks also show that defaults
    // overwrite old values.
    EXPECT_EQ(port, 3128);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(noCache, 1);
    EXPECT_EQ(pasv, 0);
    TProxySettings proxy;
    EXPECT_FALSE(read.GetProxy(5, proxy));
    EXPECT_TRUE(read.GetProxy(1, proxy));
    EXPECT_EQ(proxy.Host, "proxy.lan");
    EXPECT_EQ(proxy.ProxyType, ptSocks5);

    QStringList display;
    read.FillDisplayList(display);
    EXPECT_EQ(display, QStringList({"proxy.lan:8080 (SOCKS5)", "127.0.0.1:3128 (HTTP <Get>)", "odd:1 (?)"}));
    EXPECT_EQ(read.GetDisplayText(2), "127.0.0.1:3128 (HTTP <Get>)");
    EXPECT_EQ(read.GetDisplayText(8), "");
    EXPECT_EQ(read.GetProxyType(1), 3);
    EXPECT_EQ(read.GetProxyType(8), 0);
    // IDAt takes a zero-based row and answers 0 past the end; IndexOfID takes an ID and answers -1
    // when it is unknown.
    EXPECT_EQ(read.IDAt(1), 2);
    EXPECT_EQ(read.IDAt(3), 0);
    EXPECT_EQ(read.IndexOfID(3), 2);
    EXPECT_EQ(read.IndexOfID(4), -1);
}

TEST_F(ProxyListTest, MovesStopAtTheEnds)
{
    TProxyList list(File);
    list.Lines = {"<id>1</id>", "<id>2</id>", "<id>3</id>"};
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.MoveUp(3));
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_TRUE(list.MoveUp(2));
    // From 1,2,3, moving row 0 down gives 2,1,3, and moving row 2 up gives 2,3,1.
    EXPECT_EQ(list.Lines, QStringList({"<id>2</id>", "<id>3</id>", "<id>1</id>"}));
}

TEST_F(ProxyListTest, SecondFormIsConvertedWithItsNextID)
{
    // The last line is the counter, and the blank after the final field must not spoil its value.
    Write("plsh.dat", "1;proxy;8080;;;1;0;1 \r\n2");
    TProxyList list(File);
    ASSERT_EQ(list.Lines.size(), 1);
    EXPECT_EQ(list.Lines[0],
              "<id>1</id><server>proxy</server><port>8080</port><user></user><password></password>"
              "<type>1</type><nocache>0</nocache><pasv>1</pasv>");
    EXPECT_EQ(list.NextID, 2);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(TProxyList(File).Lines, list.Lines);
}

TEST_F(ProxyListTest, FirstFormTakesTheFtpFileAndSetsTheSettingsIDs)
{
    TProgrammOptions options;
    options.SetDefaults(false);
    options.UseHTTPProxy = true;
    options.UseFTPProxy = true;
    SetProgrammOptions(&options);
    Write("plsh.dat", "h1;3128;;;0\r\nh2;8080;u;p;1");
    // These lines carry no IDs. H1 repeats h1 in another case and is dropped, so f1 becomes the
    // third line with ID 3.
    Write("plsf.dat", "f1;2121;;;4\r\nH1;3128;;;0");
    TProxyList list(File);
    // The options are a local object, so the global pointer is cleared before an ASSERT can leave
    // the test.
    SetProgrammOptions(nullptr);
    ASSERT_EQ(list.Lines.size(), 3);
    EXPECT_EQ(list.IDAt(0), 1);
    EXPECT_EQ(list.IDAt(2), 3);
    EXPECT_EQ(XmlTagValue(list.Lines[2], "server"), "f1");
    EXPECT_EQ(XmlTagValue(list.Lines[1], "nocache"), "1");
    EXPECT_EQ(XmlTagValue(list.Lines[1], "pasv"), "0");
    EXPECT_EQ(list.NextID, 4);
    EXPECT_EQ(options.HTTPProxyServerID, 1);
    EXPECT_EQ(options.FTPProxyServerID, 3);
    EXPECT_FALSE(QFile::exists(Folder + "plsf.dat"));
    // Converted and saved at once: the next load reads the current form.
    TProxyList again(File);
    EXPECT_EQ(again.Lines, list.Lines);
    EXPECT_EQ(again.NextID, 4);
}
