/*
 * Runs THistoryInterface against a real history.xml in a temporary folder, mostly comparing the
 * file byte for byte and the records read back from it. Tests either write the XML by hand with
 * Head, Record and Tail or let the class create it, then add, queue, search, delete or trim.
 * Because Record reproduces the stored layout exactly, CRLF and leading spaces included, it serves
 * both as input and as expected output. Dates travel as doubles, with 0 standing for no date or an
 * open period.
 */
#include "core/HistoryFileList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

double Day(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return DateTimeToValue(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// Builds one stored record whose file name is "/d/" plus the URL. An empty date leaves its whole
// line out, which is how a record without that date looks in the file.
QByteArray Record(const char* url, const char* added, const char* done)
{
    QByteArray text = QByteArray("<hitem>\r\n <ur>") + url + "</ur>\r\n <fn>/d/" + url + "</fn>\r\n";
    if (*added)
        text += QByteArray(" <da>") + added + "</da>\r\n";
    if (*done)
        text += QByteArray(" <dd>") + done + "</dd>\r\n";
    return text + "</hitem>\r\n";
}

const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
const QByteArray Tail = "</DownloadHistoryList>\r\n";

class HistoryTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString File() const { return Dir.path() + "/history.xml"; }

    // Records around a midnight and a month end, with one that has no add date.
    void WritePeriodFixture()
    {
        ASSERT_TRUE(
            TestEnv::WriteFile(File(), Head + Record("a", "01/31/2024 10:00:00", "01/31/2024 23:59:59") +
                                           Record("b", "01/31/2024 11:00:00", "02/01/2024") +
                                           Record("c", "", "02/01/2024 00:00:01") +
                                           Record("d", "02/28/2023 12:00:00", "02/29/2024 08:00:00") +
                                           Record("e", "03/01/2024 00:30:00", "03/01/2024 00:30:00") + Tail));
    }
    // Joins the URLs in list order, so with one-letter URLs a single string such as "bcd" checks
    // membership, order and duplicates at once.
    static QString Urls(const THistoryRecordList& records)
    {
        QString urls;
        for (const auto& record : records)
            urls += record->URL;
        return urls;
    }
};

} // namespace

TEST(HistoryDates, TextRoundTrip)
{
    struct Case {
        double value;
        QString text;
    };
    // A time of exactly midnight is written as the date alone, and such a text reads back as
    // midnight.
    const Case cases[] = {
        {Day(2024, 1, 31, 23, 59, 59), "01/31/2024 23:59:59"},
        {Day(2024, 2, 1), "02/01/2024"},
        {Day(1999, 12, 9, 0, 0, 1), "12/09/1999 00:00:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryDateText(c.value), c.text);
        double back = 0;
        ASSERT_TRUE(ParseHistoryDate(c.text, back));
        EXPECT_EQ(HistoryDateText(back), c.text);
        EXPECT_NEAR(back, c.value, 1e-9);
    }
    // The start value 7 shows that a failed parse leaves the output untouched. The bad texts cover
    // an empty string, month 13, short fields, hour 25 and trailing characters.
    double value = 7;
    for (const char* bad : {"", "13/01/2024", "1/2/24", "01/01/2024 25:00:00", "01/01/2024x"})
        EXPECT_FALSE(ParseHistoryDate(QString(bad), value)) << bad;
    EXPECT_EQ(value, 7);
}

TEST_F(HistoryTest, FirstRecordCreatesTheFile)
{
    THistoryInterface history(File(), 3000);
    // Stored times have whole seconds, so a record added at 12:00:00.950 reads back as 12:00:00.
    // Without the second subtracted here, a start time of 12:00:00.900 would seem later than the
    // record.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(history.AddRecord("/d/a.zip", "http://h/a.zip", Day(2024, 5, 6, 7, 8, 9), 1234, "desc"));
    const QByteArray text = TestEnv::ReadFile(File());
    // The comparison stops at the opening of the download date, because that is the current time
    // and differs on each run. The rest of the record is checked from its end.
    ASSERT_TRUE(text.startsWith(Head + "<hitem>\r\n <ur>http://h/a.zip</ur>\r\n <fn>/d/a.zip</fn>\r\n"
                                       " <da>05/06/2024 07:08:09</da>\r\n <dd>"));
    EXPECT_TRUE(text.endsWith("</dd>\r\n <sz>1234</sz>\r\n <de>desc</de>\r\n</hitem>\r\n" + Tail));

    // An add date of 0 means unknown: no date line is written, and it reads back as 0.
    ASSERT_TRUE(history.AddRecord("/d/b", "http://h/b", 0, 0, ""));
    THistoryRecordList records;
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->URL, "http://h/b");
    EXPECT_EQ(records[1]->AddDate, 0);
    EXPECT_GE(ValueToDateTime(records[1]->DownloadDate), before);
    EXPECT_FALSE(
        TestEnv::ReadFile(File()).contains("<hitem>\r\n <ur>http://h/b</ur>\r\n <fn>/d/b</fn>\r\n <da>"));
    // A record needs both a file name and a URL; either one empty is refused.
    EXPECT_FALSE(history.AddRecord("", "http://h/c", 0, 0, ""));
    EXPECT_FALSE(history.AddRecord("/d/c", "", 0, 0, ""));
}

// Records queued from the event loop are written in order off it; every read waits for them.
TEST_F(HistoryTest, QueuedRecordsAreInEveryLaterRead)
{
    THistoryInterface history(File(), 3000);
    ASSERT_TRUE(history.AddRecord("/d/first", "http://h/first", 0, 0, ""));
    for (int n = 0; n < 30; ++n)
        ASSERT_TRUE(history.QueueRecord(QString("/d/%1").arg(n), QString("http://h/%1").arg(n), 0, n, ""));
    EXPECT_FALSE(history.QueueRecord("", "http://h/c", 0, 0, ""));
    // This direct write must land behind the 30 queued ones, so it has to wait for the queue as a
    // read does. The total is 1 + 30 + 1 = 32, which also proves that the refused record was not
    // queued.
    ASSERT_TRUE(history.AddRecord("/d/last", "http://h/last", 0, 0, ""));
    THistoryRecordList records;
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    ASSERT_EQ(records.size(), 32u);
    EXPECT_EQ(records[0]->URL, "http://h/first");
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ(records[n + 1]->URL, QString("http://h/%1").arg(n));
    EXPECT_EQ(records[31]->URL, "http://h/last");
}

TEST_F(HistoryTest, AFileCutOffBeforeItsClosingLineIsKeptAsideAndRecordsAreAddedAgain)
{
    // Cut off inside the third record: the first two stay readable.
    const QByteArray damaged = Head + Record("a", "01/31/2024 10:00:00", "") + Record("b", "", "") +
                               "<hitem>\r\n <ur>http://h/c</ur>\r\n <fn>/d/";
    ASSERT_TRUE(TestEnv::WriteFile(File(), damaged));
    THistoryInterface history(File(), 3000);
    // The first add drops the unfinished third record, writes its own in that place and restores
    // the closing line. The second then finds an intact file and simply appends, which is why just
    // one file is kept aside below.
    ASSERT_TRUE(history.AddRecord("/d/new", "http://h/new", 0, 0, ""));
    ASSERT_TRUE(history.AddRecord("/d/next", "http://h/next", 0, 0, ""));

    const QByteArray text = TestEnv::ReadFile(File());
    EXPECT_TRUE(text.startsWith(Head + Record("a", "01/31/2024 10:00:00", "") + Record("b", "", "") +
                                "<hitem>\r\n <ur>http://h/new</ur>"));
    EXPECT_TRUE(text.endsWith("</hitem>\r\n" + Tail));
    THistoryRecordList records;
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    EXPECT_EQ(Urls(records), "abhttp://h/newhttp://h/next");

    const QStringList aside = QDir(Dir.path()).entryList({"history.xml.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    // The copy kept aside holds the damaged bytes unchanged, including the partial record that the
    // repaired file no longer has.
    EXPECT_EQ(TestEnv::ReadFile(Dir.path() + "/" + aside.first()), damaged);
}

TEST_F(HistoryTest, PeriodsAroundMidnightAndMonthEnds)
{
    WritePeriodFixture();
    THistoryInterface history(File(), 3000);
    struct Case {
        bool byDownload;
        double from, to;
        QString expected;
    };
    // Record "b" was downloaded at midnight on 1 February, so it belongs to that day and not to 31
    // January, while "a" at 23:59:59 still counts as January. In the third case the period ends at
    // 05:00 on the 29th, yet "d" at 08:00 is included because only the day of the end date
    // matters.
    const Case cases[] = {
        {true, Day(2024, 1, 31), Day(2024, 1, 31), "a"},     // the whole day, not the next midnight
        {true, Day(2024, 2, 1), Day(2024, 2, 1), "bc"},      // from midnight on
        {true, Day(2024, 2, 1), Day(2024, 2, 29, 5), "bcd"}, // "to" counts to its day's end
        {true, Day(2024, 2, 29), Day(2024, 2, 29), "d"},     // leap day
        {true, Day(2024, 3, 1), Day(2024, 3, 31), "e"},      // a month
        {false, Day(2024, 1, 31), Day(2024, 1, 31), "ab"},   // by add date
        {false, 0, Day(2023, 12, 31), "cd"},                 // a missing add date counts as 0
        {false, Day(2023, 2, 1), Day(2023, 2, 28), "d"},     //
        {true, 0, 0, "abcde"},                               // everything
    };
    for (const Case& c : cases) {
        THistoryRecordList records;
        history.GetRecordsByDate(records, c.byDownload, c.from, c.to);
        EXPECT_EQ(Urls(records), c.expected)
            << HistoryDateText(c.from).toStdString() << " " << HistoryDateText(c.to).toStdString();
    }
    QStringList months;
    ASSERT_TRUE(history.GetMonthList(months, true));
    // Each month appears once, in the order its first record has in the file and not sorted: by
    // add date, 2023/02 follows 2024/01 because "d" comes after "a" and "b". Record "c" has no add
    // date and contributes no month there.
    EXPECT_EQ(months, QStringList({"2024/01", "2024/02", "2024/03"}));
    ASSERT_TRUE(history.GetMonthList(months, false));
    EXPECT_EQ(months, QStringList({"2024/01", "2023/02", "2024/03"}));
}

TEST_F(HistoryTest, SearchByField)
{
    ASSERT_TRUE(TestEnv::WriteFile(File(), Head +
                                               "<hitem>\r\n <es>1</es>\r\n <ur>http://X/Song.mp3</ur>\r\n "
                                               "<fn>/m/one.mp3</fn>\r\n <sz>42</sz>\r\n"
                                               " <de>Live &amp; loud</de>\r\n</hitem>\r\n" +
                                               Record("http://y/two", "", "05/05/2024") + Tail));
    THistoryInterface history(File(), 3000);
    struct Case {
        QString text, field, expected;
    };
    // Matching ignores case and looks for part of the field, and "@ LOUD" finds the stored "Live &
    // loud". The last case shows that a field limits the search: "song" is in the URL of the first
    // record but not in its file name "/m/one.mp3".
    const Case cases[] = {
        {"song", "ur", "http://X/Song.mp3"},   {"ONE", "fn", "http://X/Song.mp3"},
        {"@ LOUD", "de", "http://X/Song.mp3"}, {"two", "all", "http://y/two"},
        {"42", "sz", "http://X/Song.mp3"},     {"song", "fn", ""},
    };
    for (const Case& c : cases) {
        THistoryRecordList records;
        EXPECT_EQ(history.SearchRecords(c.text, records, 0, 0, true, c.field), !c.expected.isEmpty());
        EXPECT_EQ(Urls(records), c.expected) << c.text.toStdString();
    }
    // An empty search text returns false and must leave the caller's list alone, which the
    // placeholder record makes visible.
    THistoryRecordList kept;
    kept.push_back(std::make_unique<THistoryFileData>());
    EXPECT_FALSE(history.SearchRecords("", kept, 0, 0, true, "all"));
    EXPECT_EQ(kept.size(), 1u);
    // The record was downloaded on 5 May, so a period of 6 May alone excludes it although the text
    // matches.
    EXPECT_FALSE(history.SearchRecords("two", kept, Day(2024, 5, 6), Day(2024, 5, 6), true, "all"));
}

TEST_F(HistoryTest, CraftedTextsCannotForgeRecords)
{
    THistoryInterface history(File(), 3000);
    // Both texts contain closing tags followed by a complete record of their own. Written
    // unescaped, they would read back as several records; escaped, they stay one record with its
    // fields unchanged.
    const QString url = "http://h/x</ur></hitem><hitem><ur>http://evil/</ur><fn>/etc/passwd</fn>&x@'";
    const QString description = "a</de>\r\n</hitem>\r\n<hitem>\r\n <ur>u</ur>\r\n <fn>f</fn>";
    ASSERT_TRUE(history.AddRecord("/d/<x>&@.bin", url, 0, 5, description));
    THistoryRecordList records;
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->URL, url);
    EXPECT_EQ(records[0]->FileName, "/d/<x>&@.bin");
    EXPECT_EQ(records[0]->Description, description);
    // The record as read finds itself again for deletion.
    EXPECT_TRUE(history.DeleteRecords(records, false));
    EXPECT_EQ(TestEnv::ReadFile(File()), Head + Tail);
}

TEST_F(HistoryTest, EntityNamesAndOlderUnescapedRecordsReadAndDeleteAsStored)
{
    // A link copied from a page keeps its "&amp;"; a record of an older file holds a bare "&".
    // An older record with an "&amp;" of its own is read, and found, with it.
    const QString kept = Dir.path() + "/k.bin";
    ASSERT_TRUE(TestEnv::WriteFile(kept, "12"));
    // Neither record was written with the current escaping: one has a bare "&", the other an
    // "&amp;" that is part of the link. Both must be read literally, since decoding the second
    // would change its URL and the lookup below would miss it.
    const QByteArray older = "<hitem>\r\n <ur>http://h/old?a=1&b=2</ur>\r\n <fn>/d/o&p</fn>\r\n</hitem>\r\n"
                             "<hitem>\r\n <ur>http://h/k?a=1&amp;b=2</ur>\r\n <fn>" +
                             kept.toUtf8() + "</fn>\r\n <sz>2</sz>\r\n</hitem>\r\n";
    ASSERT_TRUE(TestEnv::WriteFile(File(), Head + older + Tail));
    THistoryInterface history(File(), 3000);
    EXPECT_EQ(history.FindDownloadedFile("http://h/k?a=1&amp;b=2", 2), kept);
    // Entity names already in the text, in either case, must come back as typed and not as the
    // characters they stand for.
    const QString url = "http://h/get?a=1&amp;b=&lt;2&gt;&QUOT;";
    ASSERT_TRUE(history.AddRecord("/d/x&apos;.bin", url, 0, 5, "&quot;quoted&quot;"));
    THistoryRecordList records;
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->URL, "http://h/old?a=1&b=2");
    EXPECT_EQ(records[0]->FileName, "/d/o&p");
    EXPECT_EQ(records[1]->URL, "http://h/k?a=1&amp;b=2");
    EXPECT_EQ(records[2]->URL, url);
    EXPECT_EQ(records[2]->FileName, "/d/x&apos;.bin");
    EXPECT_EQ(records[2]->Description, "&quot;quoted&quot;");
    // Two of the three URLs contain "&amp;b"; the first has a plain "&b" and is left out. The
    // search replaces the list's contents, so all records are read again before they are deleted.
    ASSERT_TRUE(history.SearchRecords("&amp;b", records, 0, 0, true, "ur"));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(history.GetRecordsByDate(records, true, 0, 0));
    EXPECT_TRUE(history.DeleteRecords(records, false));
    EXPECT_EQ(TestEnv::ReadFile(File()), Head + Tail);
}

TEST_F(HistoryTest, DeletingRecords)
{
    WritePeriodFixture();
    THistoryInterface history(File(), 3000);
    // Removes "b" at midnight and "c" one second later. The remaining records must keep their
    // exact bytes, so the whole file is compared.
    EXPECT_TRUE(history.DeleteRecordsByDate(true, Day(2024, 2, 1), Day(2024, 2, 1)));
    THistoryRecordList records;
    history.GetRecordsByDate(records, true, 0, 0);
    EXPECT_EQ(Urls(records), "ade");
    EXPECT_EQ(TestEnv::ReadFile(File()), Head + Record("a", "01/31/2024 10:00:00", "01/31/2024 23:59:59") +
                                             Record("d", "02/28/2023 12:00:00", "02/29/2024 08:00:00") +
                                             Record("e", "03/01/2024 00:30:00", "03/01/2024 00:30:00") +
                                             Tail);

    // Deleting with files removes the file and its ".txt" companion.
    ASSERT_TRUE(TestEnv::WriteFile(Dir.path() + "/e.bin", "x"));
    ASSERT_TRUE(TestEnv::WriteFile(Dir.path() + "/e.bin.txt", "x"));
    THistoryRecordList chosen;
    // Moves ownership of record "e" out of the list, leaving a null entry at index 2; the list
    // must not be walked again until it has been refilled.
    chosen.push_back(std::move(records[2]));
    chosen.back()->FileName = Dir.path() + "/e.bin"; // no longer as stored: not found, the files still go
    // False reports that no stored entry matched the changed file name. Entry "e" therefore stays
    // in the history until the next call, although its files are gone.
    EXPECT_FALSE(history.DeleteRecords(chosen, true));
    EXPECT_FALSE(QFile::exists(Dir.path() + "/e.bin"));
    EXPECT_FALSE(QFile::exists(Dir.path() + "/e.bin.txt"));

    // A period of 0 to 0 covers everything. The call returns false here even though the file is
    // left with just its head and tail, and reading such an empty history returns false too.
    EXPECT_FALSE(history.DeleteRecordsByDate(true, 0, 0));
    EXPECT_EQ(TestEnv::ReadFile(File()), Head + Tail);
    EXPECT_FALSE(history.GetRecordsByDate(records, true, 0, 0));
}

TEST_F(HistoryTest, FindDownloadedFileUsesTheIndexOfTheRunStart)
{
    const QString old = Dir.path() + "/old.bin";
    const QString same = Dir.path() + "/Same.bin";
    ASSERT_TRUE(TestEnv::WriteFile(old, "12345"));
    ASSERT_TRUE(TestEnv::WriteFile(same, "123"));
    THistoryInterface history(File(), 3000);
    // The two URLs differ only in case and count as the same one, so the size decides: 5 gives
    // old.bin, 3 gives Same.bin and 4 gives nothing.
    ASSERT_TRUE(history.AddRecord(same, "http://h/F", 0, 3, ""));
    ASSERT_TRUE(history.AddRecord(old, "http://h/f", 0, 5, ""));
    EXPECT_EQ(history.FindDownloadedFile("HTTP://H/F", 5), old);
    EXPECT_EQ(history.FindDownloadedFile("http://h/f", 3), same); // an older entry of the same URL
    EXPECT_EQ(history.FindDownloadedFile("http://h/f", 4), "");
    // The index was built by the first lookup and is not extended by later adds, so this URL is
    // not found although its file exists with the right size.
    ASSERT_TRUE(history.AddRecord(old, "http://h/later", 0, 5, ""));
    EXPECT_EQ(history.FindDownloadedFile("http://h/later", 5), "");
    // An index entry is not enough; the file must still be on disk when it is looked up.
    QFile::remove(old);
    EXPECT_EQ(history.FindDownloadedFile("http://h/f", 5), "");
}

TEST_F(HistoryTest, TrimKeepsTheNewestRecords)
{
    struct Case {
        int records;
        bool buildIndex;
        int kept;
    };
    // Trimming waits until the limit is exceeded by more than 100: 3100 records stay, while 3101
    // are cut back to 3000. The cases without BuildIndex show that creating and destroying the
    // object is enough to trigger it.
    const Case cases[] = {{3101, true, 3000}, {3100, true, 3100}, {3101, false, 3000}, {50, false, 50}};
    for (const Case& c : cases) {
        QByteArray text = Head;
        for (int i = 0; i < c.records; ++i)
            text += Record(QByteArray::number(i).constData(), "", "01/01/2024");
        ASSERT_TRUE(TestEnv::WriteFile(File(), text + Tail));
        {
            THistoryInterface history(File(), 3000);
            if (c.buildIndex) {
                ASSERT_TRUE(history.BuildIndex());
            }
        }
        // Reopens the file with a limit far above the record count, so that this reader cannot
        // trim anything itself.
        THistoryInterface history(File(), 1000000);
        THistoryRecordList records;
        history.GetRecordsByDate(records, true, 0, 0);
        ASSERT_EQ(int(records.size()), c.kept);
        // URLs are the numbers from 0 up, so after cutting 3101 to 3000 the first one left is 101
        // and the last is 3100.
        EXPECT_EQ(records.front()->URL, QString::number(c.records - c.kept));
        EXPECT_EQ(records.back()->URL, QString::number(c.records - 1));
        // The cut must fall on a record boundary, with the XML head kept in front.
        EXPECT_TRUE(TestEnv::ReadFile(File()).startsWith(Head + "<hitem>"));
    }
}
