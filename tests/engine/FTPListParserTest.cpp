/*
 * Feeds literal FTP directory listings to the parser and checks what comes out of Unix and DOS
 * layouts, numeric and year-less dates, empty or refused listings and a long one. Parse sets the
 * parser's clock before parsing, so dates without a year give the same result on any day, and Find
 * picks an entry of the result by its name. Tests that need only the yes or no answer, or the
 * short text form of the entries, call ParseListing with a string list instead.
 */
#include "engine/ftp/FTPListParser.h"

#include <gtest/gtest.h>

namespace {

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// The default clock is noon of 1 June 2024, which is why "Feb  1 09:05" without a year is expected
// as 2024. A new parser for each call keeps what one listing taught it out of the next.
TFTPListing Parse(const QString& text, const QDateTime& now = At(2024, 6, 1, 12, 0))
{
    TFTPListParser parser;
    parser.Now = now;
    return parser.Parse(text);
}

// The result points into the listing, so it is good only while that listing lives unchanged. The
// first entry of the name wins, and an unknown name gives nullptr.
const TFTPListEntry* Find(const TFTPListing& listing, const QString& name)
{
    for (const TFTPListEntry& e : listing.Entries)
        if (e.Name == name)
            return &e;
    return nullptr;
}

} // namespace

TEST(FTPListParserTest, UnixListingWithDotLinesReadsSizesDatesAndNamesWithBlanks)
{
    const QString text = "drwxr-xr-x   2 user group     4096 Jan 15 10:30 .\r\n"
                         "drwxr-xr-x   2 user group     4096 Jan 15 10:30 ..\r\n"
                         "-rw-r--r--   1 user group  1234567 Mar  3  2008 my file.txt\r\n"
                         "drwxr-xr-x   2 user group     4096 Feb  1 09:05 sub dir\r\n";
    const TFTPListing listing = Parse(text);
    // Columns count from 1 over the fields between blanks: mode, links, user, group, size, month,
    // day, time or year, name. Blanks inside "my file.txt" start no new column.
    EXPECT_EQ(listing.NameColumn, 9);
    // The dot lines leave only this flag behind; of the four lines two become entries.
    EXPECT_TRUE(listing.HasParentEntry);
    ASSERT_EQ(listing.Entries.size(), 2);
    const TFTPListEntry* file = Find(listing, "my file.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsFolder);
    EXPECT_EQ(file->Size, 1234567);
    // A line with a year in place of the time is dated at midnight.
    EXPECT_EQ(file->Date, At(2008, 3, 3));
    const TFTPListEntry* folder = Find(listing, "sub dir");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->IsFolder);
    // The 4096 listed for a folder is dropped; folders have size 0.
    EXPECT_EQ(folder->Size, 0);
    EXPECT_EQ(folder->Date, At(2024, 2, 1, 9, 5));
}

TEST(FTPListParserTest, UnixListingWithTotalLineAndLinks)
{
    const QString text = "total 12\n"
                         "-rw-r--r-- 1 ftp ftp 10 Jan 05 2020 a.bin\n"
                         "lrwxrwxrwx 1 ftp ftp 7 Jan 05 2020 docs -> /srv/docs\n"
                         "lrwxrwxrwx 1 ftp ftp 7 Jan 05 2020 latest.tgz -> pkg-1.2.tgz\n";
    TFTPListParser parser;
    QStringList list;
    EXPECT_TRUE(parser.ParseListing(text, list));
    // The total line gives nothing, and the arrow with its target is cut from the names. Both
    // links have the same mode letters, so what tells folder from file here is the names: "docs ->
    // /srv/docs" is a folder, "latest.tgz -> pkg-1.2.tgz" a file.
    EXPECT_EQ(list, QStringList({"fil a.bin", "dir docs", "fil latest.tgz"}));
}

TEST(FTPListParserTest, DosListingFoldersByDirAndPmTimes)
{
    const QString text = "01-15-08  10:30AM       <DIR>          Folder\r\n"
                         "01-15-08  10:31PM                 1234 file.zip\r\n"
                         "01-16-08  12:00PM                    5 noon.txt\r\n";
    const TFTPListing listing = Parse(text);
    // Date, time, size or <DIR>, name: the name is the fourth column.
    EXPECT_EQ(listing.NameColumn, 4);
    ASSERT_EQ(listing.Entries.size(), 3);
    EXPECT_TRUE(listing.Entries[0].IsFolder);
    EXPECT_EQ(listing.Entries[0].Name, "Folder");
    EXPECT_EQ(listing.Entries[0].Date, At(2008, 1, 15, 10, 30));
    EXPECT_FALSE(listing.Entries[1].IsFolder);
    EXPECT_EQ(listing.Entries[1].Size, 1234);
    EXPECT_EQ(listing.Entries[1].Date, At(2008, 1, 15, 22, 31));
    // 12 with "pm" is midnight of the next day.
    EXPECT_EQ(listing.Entries[2].Date, At(2008, 1, 17, 0, 0));
}

TEST(FTPListParserTest, NumericDateOrderSwitchesToDayFirstAndStays)
{
    struct Case {
        QString text;
        QList<QDateTime> dates;
    };
    // A date is read month first until a number above 12 in front makes that impossible. 12/11 is
    // 11 December, 25/12 forces day first, and 03/04 after it is 3 April; the date already read is
    // not revised. A year in front, as in 2008-12-25, is recognised too, and 08 means 2008.
    const QList<Case> cases = {
        {"12/11/2008 10:00 100 a\n25/12/2008 10:00 100 b\n03/04/2008 10:00 100 c\n",
         {At(2008, 12, 11, 10), At(2008, 12, 25, 10), At(2008, 4, 3, 10)}},
        {"25/12/08 10:00 100 a\n03/04/08 10:00 100 b\n", {At(2008, 12, 25, 10), At(2008, 4, 3, 10)}},
        {"2008-12-25 10:00 100 a\n", {At(2008, 12, 25, 10)}},
    };
    for (const Case& c : cases) {
        const TFTPListing listing = Parse(c.text);
        // The count must stop the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(listing.Entries.size(), c.dates.size()) << c.text.toStdString();
        for (int i = 0; i < c.dates.size(); ++i)
            EXPECT_EQ(listing.Entries[i].Date, c.dates[i]) << c.text.toStdString() << " line " << i;
    }
}

TEST(FTPListParserTest, DateWithoutYearInTheFutureMovesToLastYear)
{
    const QString text =
        "-rw-r--r-- 1 u g 10 Dec 31 23:59 late.txt\n-rw-r--r-- 1 u g 10 Jan 01 00:00 now.txt\n";
    // The clock stands five minutes into 2025. 31 December 23:59 would lie ahead of it in 2025 and
    // so becomes 2024, while 1 January 00:00 is already past and keeps the year.
    const TFTPListing listing = Parse(text, At(2025, 1, 1, 0, 5));
    ASSERT_EQ(listing.Entries.size(), 2);
    EXPECT_EQ(listing.Entries[0].Date, At(2024, 12, 31, 23, 59));
    EXPECT_EQ(listing.Entries[1].Date, At(2025, 1, 1, 0, 0));
}

TEST(FTPListParserTest, NeverYieldsDotEntriesAndHandlesEmptyOrMissing)
{
    TFTPListParser parser;
    QStringList list;
    EXPECT_FALSE(parser.ParseListing("", list));
    EXPECT_FALSE(parser.ParseListing("550 /x: No such file or directory\n", list));
    // Lines that parse but hold only dot entries answer false just like no text at all.
    EXPECT_FALSE(parser.ParseListing("drwxr-xr-x 2 u g 4096 Jan 15 10:30 .\n"
                                     "drwxr-xr-x 2 u g 4096 Jan 15 10:30 ..\n",
                                     list));
    EXPECT_TRUE(list.isEmpty());
}

TEST(FTPListParserTest, LongListingReportsProgressAndIsCappedAtWholeLines)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("-rw-r--r-- 1 u g %1 Jan 05 2020 f%1.bin\n").arg(i);
    TFTPListParser parser;
    int calls = 0;
    // A thousand lines must give exactly ten calls, and none of them may come with nothing left to
    // parse.
    parser.Progress = [&](qsizetype remaining) {
        EXPECT_GT(remaining, 0);
        ++calls;
    };
    const TFTPListing listing = parser.Parse(text);
    EXPECT_EQ(listing.Entries.size(), 1000);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(listing.Entries[999].Size, 999);
}
