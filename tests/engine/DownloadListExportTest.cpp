#include "DownloadListFakes.h"
#include "core/MyNodes.h"
#include "engine/list/DownloadListExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString Fixture(const QString& name)
{
    return qEnvironmentVariable("KV_SOURCE_DIR") + "/tests/fixtures/export/" + name;
}

class DownloadListExportTest : public ::testing::Test, public TDownloadListFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // IDs 1..4: a plain download, one whose texts carry markup, one in the recycle bin, one without URL.
        TDownloadFileData& first = Add("http://a.test/one.zip");
        first.Size = 5000000000LL;
        first.SaveDir = "/downloads/";
        first.Comment = "  first\r\nsecond line  ";
        first.Node = &Music;
        TDownloadFileData& markup = Add("http://a.test/x.zip?a=1&b=<2>");
        markup.SaveAs = "\"q\" & <b>.zip";
        markup.SaveDir = "/d/";
        markup.Comment = "<script>alert(1)</script> {List Name}";
        Add("http://a.test/binned.zip").NodeID = kRecycleBinNodeID;
        Add("http://a.test/empty.zip").URL.clear();
    }
    QString Out(const QString& name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;
    TMyNode Music{7, 1, 1, "Music & more", "/m/", "", 0, false};
};

TEST_F(DownloadListExportTest, TextExportsAllOrTheSelectionInItsOrder)
{
    struct Case {
        QString file, selection;
        int count;
        QByteArray text;
    } cases[] = {
        {"all.txt", "", 2, "http://a.test/one.zip\r\nhttp://a.test/x.zip?a=1&b=<2>\r\n"},
        {"sel.txt", "2 1 3 99 4 ", 3,
         "http://a.test/x.zip?a=1&b=<2>\r\nhttp://a.test/one.zip\r\nhttp://a.test/binned.zip\r\n"},
        {"all.txtd", "", 2,
         "http://a.test/one.zip;first second line\r\n"
         "http://a.test/x.zip?a=1&b=<2>;<script>alert(1)</script> {List Name}\r\n"},
        {"x.txtd.txt", "1 ", 1, "http://a.test/one.zip;first second line\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportAsText(*List, Out(c.file), c.selection), c.count) << c.file.toStdString();
        EXPECT_EQ(ReadAll(Out(c.file)), c.text) << c.file.toStdString();
    }
}

TEST_F(DownloadListExportTest, HtmlMatchesTheGoldenPageWithEveryValueEscaped)
{
    EXPECT_EQ(ExportAsHtml(*List, Out("list.htm"), "", Fixture("html.htm"), "Main <list>"), 2);
    EXPECT_EQ(ReadAll(Out("list.htm")), ReadAll(Fixture("list.golden.htm")));
}

TEST_F(DownloadListExportTest, HtmlWithoutTemplateOrEndMarker)
{
    EXPECT_EQ(ExportAsHtml(*List, Out("none.htm"), "", Out("missing.htm"), "L"), 0);
    EXPECT_FALSE(QFile::exists(Out("none.htm")));

    QFile broken(Out("broken.htm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<html><!--{Download Start}-->{url}</html>");
    broken.close();
    EXPECT_EQ(ExportAsHtml(*List, Out("empty.htm"), "1 ", Out("broken.htm"), "L"), 1);
    EXPECT_EQ(ReadAll(Out("empty.htm")), "");
}

TEST(FillHtmlExportRowTest, FillsFirstOccurrencesAndUrlTwice)
{
    EXPECT_EQ(FillHtmlExportRow("{name}|{name}|{url}|{url}|{url}|{size}|{add date}|{download date}",
                                {"n", "u", "c", "s", "d", "", "x", 5000000000LL}),
              "n|{name}|u|u|{url}|5000000000|d|");
    // A value holding a placeholder stays text.
    EXPECT_EQ(FillHtmlExportRow("{name}{url}", {"{url}", "u", "", "", "", "", "", 0}), "&#123;url}u");
}

} // namespace
