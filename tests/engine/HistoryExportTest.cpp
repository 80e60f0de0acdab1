// History records written as a link list and as a page of the HTML template.
#include "core/HistoryFileList.h"
#include "engine/list/DownloadListExport.h"
#include "engine/list/HistoryExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The marker text keeps an absent file apart from an empty one, which matters where a test expects
// an empty page.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class HistoryExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Added = DateTimeToValue(QDateTime(QDate(2026, 1, 7), QTime(9, 30)));
        Done = DateTimeToValue(QDateTime(QDate(2026, 1, 8), QTime(10, 0)));
    }
    QString Out(const QString& name) const { return Dir.path() + "/" + name; }
    // The same file name is used each time, so a second template in a test replaces the first. The
    // file is closed on return, before the caller can read it.
    QString Template(const QByteArray& text) const
    {
        QFile file(Out("html.htm"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    QTemporaryDir Dir;
    double Added = 0, Done = 0;
};

TEST_F(HistoryExportTest, TextLinesCarryTheStoredDescriptionOnlyInTxtdFiles)
{
    // The finish time comes before the time of adding. Both are plain doubles, so a swap would
    // compile and only show in the exported dates.
    const THistoryFileData first("/files/a.zip", Done, Added, 10, "http://a.test/a.zip", "first; part");
    const THistoryFileData second("/files/b.zip", Done, Added, 20, "http://a.test/b.zip", "");
    const QList<const THistoryFileData*> records{&first, &second};
    // The answer is the number of records written; the file's extension alone picks the format.
    EXPECT_EQ(ExportHistoryAsText(records, Out("h.txt")), 2);
    EXPECT_EQ(ReadAll(Out("h.txt")), "http://a.test/a.zip\r\nhttp://a.test/b.zip\r\n");
    EXPECT_EQ(ExportHistoryAsText(records, Out("h.txtd")), 2);
    // The semicolon is written even for an empty description, and one inside the description stays
    // as it is.
    EXPECT_EQ(ReadAll(Out("h.txtd")), "http://a.test/a.zip;first; part\r\nhttp://a.test/b.zip;\r\n");
    // A file that cannot be created, here for want of its folder, answers -1 and not 0.
    EXPECT_EQ(ExportHistoryAsText(records, Out("missing/h.txt")), -1);
}

TEST_F(HistoryExportTest, PageRowsHoldNameFolderDatesAndEscapedTexts)
{
    // The size lies above the 32-bit range, and the name, address and description each hold
    // characters that HTML must escape.
    const THistoryFileData record("/files/sub/<b>.zip", Done, Added, 5000000000LL, "http://a.test/x?a=1&b=2",
                                  "<i>{name}</i>");
    const QString page = Template("<h1>{List Name}</h1>{Number Downloads}<!--{Download Start}-->"
                                  "{name}|{url}|{url}|{size}|{category}|{saveto}|{add date}|{download date}|"
                                  "{description}<!--{Download End}--><end>");
    EXPECT_EQ(ExportHistoryAsHtml({&record}, Out("h.htm"), page, "History & more"), 1);
    // The markers stay in the page and the unset category gives an empty field. The opening brace
    // of the description becomes &#123;, so "{name}" inside a user's text is not taken for a
    // placeholder and filled in.
    const QString expected =
        "<h1>History &amp; more</h1>1<!--{Download Start}-->&lt;b&gt;.zip|http://a.test/x?a=1&amp;b=2|http://a.test/x?a=1&amp;b=2|"
        "5000000000||/files/sub/|" +
        ExportDateText(ValueToDateTime(Added)) + "|" + ExportDateText(ValueToDateTime(Done)) +
        "|&lt;i&gt;&#123;name}&lt;/i&gt;<!--{Download End}--><end>";
    EXPECT_EQ(QString::fromUtf8(ReadAll(Out("h.htm"))), expected);
}

TEST_F(HistoryExportTest, ATemplateWithoutMarkersGivesAnEmptyPageAndNoTemplateNothing)
{
    const THistoryFileData record("/files/a.zip", Done, Added, 1, "http://a.test/a.zip", "");
    // Without the row markers the page is written but empty, and the record still counts. A
    // template that cannot be read gives 0 and creates no file.
    EXPECT_EQ(ExportHistoryAsHtml({&record}, Out("empty.htm"), Template("<html>{url}</html>"), "L"), 1);
    EXPECT_EQ(ReadAll(Out("empty.htm")), "");
    EXPECT_EQ(ExportHistoryAsHtml({&record}, Out("none.htm"), Out("absent.htm"), "L"), 0);
    EXPECT_FALSE(QFile::exists(Out("none.htm")));
}

} // namespace
