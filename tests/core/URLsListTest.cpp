#include "core/URLsList.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

QString Body(const QString& inner)
{
    return "<?xml version=\"1.0\"?>\r\n<URLsList>\r\n" + inner + "</URLsList>\r\n";
}

QString Record(const QString& href, const QString& comment = {})
{
    return " <URL>\r\n   <HREF>" + href + "</HREF>\r\n   <COMMENT>" + comment + "</COMMENT>\r\n </URL>\r\n";
}

QStringList Hrefs(const TURLsList& list)
{
    QStringList hrefs;
    for (const TCaughtLink& link : list.Links)
        hrefs << link.Href;
    return hrefs;
}

} // namespace

TEST(URLsList, WritesTheElementLinesByteForByte)
{
    TURLsList list;
    list.Links = {{"http://a.example/x.zip", "Name \xd0\x96"}, {"ftp://b.example/y", ""}};
    list.Referer = "http://a.example/";
    EXPECT_EQ(URLsListBytes(list), QByteArray("<?xml version=\"1.0\"?>\r\n"
                                              "<URLsList>\r\n"
                                              " <URL>\r\n"
                                              "   <HREF>http://a.example/x.zip</HREF>\r\n"
                                              "   <COMMENT>Name \xc6</COMMENT>\r\n" // Windows-1251
                                              " </URL>\r\n"
                                              " <URL>\r\n"
                                              "   <HREF>ftp://b.example/y</HREF>\r\n"
                                              "   <COMMENT></COMMENT>\r\n"
                                              " </URL>\r\n"
                                              " <URLREFERER>http://a.example/</URLREFERER>\r\n"
                                              "</URLsList>\r\n"));

    list.Links.clear();
    list.Referer.clear();
    list.SaveToFolder = "/home/u/dl/";
    list.FromText = true;
    EXPECT_EQ(URLsListBytes(list), QByteArray("<?xml version=\"1.0\"?>\r\n<URLsList>\r\n"
                                              " <URLREFERER></URLREFERER>\r\n"
                                              " <SAVETOFOLDER>/home/u/dl/</SAVETOFOLDER>\r\n"
                                              " <FROMTEXT>1</FROMTEXT>\r\n"
                                              "</URLsList>\r\n"));
}

TEST(URLsList, HostileValuesCannotForgeARecord)
{
    TURLsList list;
    list.Links = {{"http://a.example/1", "x</COMMENT>\r\n </URL>\r\n <URL><HREF>http://evil.example/</HREF>"},
                  {"http://a.example/2\t", "tab\tand\x01"}};
    list.Referer = "r</URLREFERER><SAVETOFOLDER>/etc</SAVETOFOLDER>";
    const TURLsList back = ParseURLsList(QString::fromLatin1(URLsListBytes(list)));
    ASSERT_EQ(back.Links.size(), 2u);
    EXPECT_EQ(back.Links[0].Comment, "x/COMMENT /URL URLHREFhttp://evil.example//HREF");
    EXPECT_EQ(back.Links[1].Href, "http://a.example/2");
    EXPECT_EQ(back.Links[1].Comment, "taband");
    EXPECT_EQ(back.SaveToFolder, "");
    EXPECT_EQ(back.Referer, "r/URLREFERERSAVETOFOLDER/etc/SAVETOFOLDER");
}

TEST(URLsList, ReaderTakesRecordsDropsDuplicatesAndInvalidOnes)
{
    struct Case {
        const char* Name;
        QString Text;
        QStringList Hrefs;
        QString Referer;
    };
    const Case cases[] = {
        {"list values before the first record are lost",
         Body(" <URLREFERER>lost</URLREFERER>\r\n" + Record("http://a.example/1")),
         {"http://a.example/1"},
         ""},
        {"list values after the last record are read",
         Body(Record("http://a.example/1") + " <URLREFERER>kept</URLREFERER>\r\n"),
         {"http://a.example/1"},
         "kept"},
        {"identical text twice gives one row",
         Body(Record("http://a.example/1") + Record("http://a.example/1")),
         {"http://a.example/1"},
         ""},
        {"another letter case gives a second row",
         Body(Record("http://a.example/A") + Record("http://a.example/a")),
         {"http://a.example/A", "http://a.example/a"},
         ""},
        {"blanks are trimmed for the test but shown as written",
         Body(Record("http://a.example/1") + Record(" http://a.example/1 ") + Record(" http://b.example/ ")),
         {"http://a.example/1", " http://b.example/ "},
         ""},
        {"an invalid address is dropped alone",
         Body(Record("mailto:x@y") + Record("http://a.example/2")),
         {"http://a.example/2"},
         ""},
        {"no closing list tag reads to the end",
         "<URLsList>\r\n" + Record("http://a.example/1"),
         {"http://a.example/1"},
         ""},
        {"no records: empty", Body(" <URLREFERER>r</URLREFERER>\r\n"), {}, "r"},
        {"not a list", "hello", {}, ""},
    };
    for (const Case& c : cases) {
        const TURLsList list = ParseURLsList(c.Text);
        EXPECT_EQ(Hrefs(list), c.Hrefs) << c.Name;
        EXPECT_EQ(list.Referer, c.Referer) << c.Name;
    }
}

TEST(URLsList, ALinkTextHoldingTheClosingTagIsCutThere)
{
    const TURLsList list = ParseURLsList(Body(Record("http://a.example/1", "before</COMMENT>after")));
    ASSERT_EQ(list.Links.size(), 1u);
    EXPECT_EQ(list.Links[0].Comment, "before");
}

TEST(URLsList, FileIsOwnerOnlyReadBackAndDeletedAfterReading)
{
    QTemporaryDir home;
    TestEnv::UseHome(home.path());
    const QString path = URLsListPath();
    EXPECT_EQ(QFileInfo(LinkExchangeFolder()).permissions() & QFileDevice::Permissions(0x0077),
              QFileDevice::Permissions());

    TURLsList list;
    list.Links = {{"http://a.example/\xd0\xa4.zip", "\xd0\x96"}};
    list.SaveToFolder = "/tmp/x/";
    list.FromText = true;
    ASSERT_TRUE(WriteURLsList(path, list));
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    EXPECT_EQ(QDir(LinkExchangeFolder()).entryList(QDir::Files), QStringList{"urls.xml"});

    TURLsList back;
    ASSERT_TRUE(ReadURLsList(path, back));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(back.Links.size(), 1u);
    EXPECT_EQ(back.Links[0].Href, QString::fromUtf8("http://a.example/\xd0\xa4.zip"));
    EXPECT_EQ(back.Links[0].Comment, QString::fromUtf8("\xd0\x96"));
    EXPECT_EQ(back.SaveToFolder, "/tmp/x/");
    EXPECT_TRUE(back.FromText);
    EXPECT_FALSE(ReadURLsList(path, back));
}

TEST(URLsList, ProgressIsToldTheTextLeftAtTheFifthRecordOfEachHundredAndCanStop)
{
    QString inner;
    for (int i = 0; i < 210; ++i)
        inner += Record("http://a.example/" + QString::number(i));
    const QString text = Body(inner);
    QList<qsizetype> left;
    qsizetype whole = 0;
    const TURLsList list = ParseURLsList(text, [&](qsizetype rest, qsizetype total) {
        left << rest;
        whole = total;
        return true;
    });
    EXPECT_EQ(list.Links.size(), 210u);
    const qsizetype record = Record("http://a.example/100").size();
    ASSERT_EQ(left.size(), 4); // before the first record, then at records 5, 105 and 205
    EXPECT_EQ(left[0], whole);
    EXPECT_GT(left[1], left[2]);
    EXPECT_NEAR(double(left[1] - left[2]), double(100 * record), double(100 * 3));
    EXPECT_LE(left[3], 6 * record); // records 205 to 210 are left

    int calls = 0;
    const TURLsList stopped = ParseURLsList(text, [&](qsizetype, qsizetype) { return ++calls < 2; });
    EXPECT_EQ(stopped.Links.size(), 4u); // stopped before the fifth record
}
