// How the download list writes sizes, speeds, percentages, state cells and addresses.
#include "mainwindow/listview/DownloadListFormat.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"

namespace {

using namespace DownloadListFormat;

TEST(DownloadListFormatTest, SizesAndSpeeds)
{
    struct TCase {
        qint64 Bytes;
        bool ByteSizes;
        const char* Size;
    } const cases[] = {{1500, false, "1.5 KB"},      {1048576, false, "1024.0 KB"},
                       {1048577, false, "1.00 MB"},  {4194304, false, "4.00 MB"},
                       {1234567, true, "1 234 567"}, {0, false, "0.0 KB"}};
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSize(c.Bytes, c.ByteSizes), c.Size) << c.Bytes;
    EXPECT_EQ(SpeedText(0, false), "");
    EXPECT_EQ(SpeedText(-5, true), "");
    EXPECT_EQ(SpeedText(2560, false), "2.50 KB/s");
    EXPECT_EQ(SpeedText(12345, true), "12 345 B/s");
}

TEST(DownloadListFormatTest, SizesWithChosenDecimalsShortLinksAndNumberPatterns)
{
    // The system's decimal separator in place of the point.
    const auto d = [](QString text) { return text.replace('.', QLocale::system().decimalPoint()); };
    struct TCase {
        qint64 Bytes;
        int MB, KB;
        QString Size;
    } const cases[] = {{1048576, 3, 2, d("1024.00 KB")},
                       {1048577, 1, 3, d("1.0 MB")},
                       {-2048, 1, 1, d("-2.0 KB")},
                       {5000000, 4, 1, ""},
                       {500, 1, 0, ""}};
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSize(c.Bytes, c.MB, c.KB, false), c.Size) << c.Bytes;
    EXPECT_EQ(FormatSize(1234567, 1, 1, true), "1 234 567");

    const QString link = "http://" + QString(113, 'a');
    const QString shortened = ShortenMiddle(link, 100);
    EXPECT_EQ(shortened.size(), 100);
    EXPECT_EQ(shortened, link.left(49) + "..." + link.right(48));
    EXPECT_EQ(ShortenMiddle("short", 100), "short");

    EXPECT_EQ(FormatFloat("0.00 KB/s", 12.3), d("12.30 KB/s"));
    EXPECT_EQ(FormatFloat("Speed: 0.0", 3), d("Speed: 3.0"));
    EXPECT_EQ(FormatFloat("no digits", 3), "no digits");
}

TEST(DownloadListFormatTest, PercentIsCutAndNeedsABoundedSize)
{
    EXPECT_EQ(Percent(999, 1000), 99);
    EXPECT_EQ(Percent(1000, 1000), 100);
    EXPECT_EQ(Percent(5, 0), -1);
    EXPECT_EQ(Percent(5, std::numeric_limits<qint64>::max()), -1);
}

TEST(DownloadListFormatTest, PasswordsInAddressesAreMasked)
{
    EXPECT_EQ(MaskedURL("ftp://joe:secret@host.test/a@b.zip"), "ftp://joe:*****@host.test/a@b.zip");
    EXPECT_EQ(MaskedURL("http://joe@host.test/f"), "http://joe@host.test/f");
    EXPECT_EQ(MaskedURL("http://host.test/user:pw@x"), "http://host.test/user:pw@x");
    EXPECT_EQ(MaskedURL("http://a:b:c@host.test"), "http://a:*****@host.test");
}

class TDownloadListCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString states[7] = {"Pause", "Pausing",  "Complete", "Downloading",
                                   "Error", "Erroring", "Waiting"};
        const QString subStates[3] = {"a", "b", "c"};
        SetStateNames(states, subStates);
        Record.URL = "http://joe:pw@127.0.0.1:1/file.zip";
        Record.SaveAs = "file.zip";
    }
    TProgrammOptions Options;
    TDownloadFileData Record{0, {}, false, &Options, nullptr};
};

TEST_F(TDownloadListCellTest, StateCellShowsThePercentOrTheBytesOfAnUnknownSize)
{
    struct TCase {
        TDownloadState State;
        qint64 Size, Downloaded;
        const char* Cell;
    } const cases[] = {
        {dsPaused, 0, 1500, "1.5 KB Pause"},  // unknown size: the bytes, no percent
        {dsComplete, 1000, 1000, "Complete"}, // complete: the name alone, even with a size
        {dsDownloading, 1000, 505, "50% Downloading"},
        {dsWaiting, std::numeric_limits<qint64>::max(), 10, "Waiting"},
        {dsError, 0, 0, "Error"},
    };
    for (const TCase& c : cases) {
        Record.State = c.State;
        Record.Size = c.Size;
        Record.DownloadedSize = c.Downloaded;
        EXPECT_EQ(CellText(Record, 1, false), c.Cell) << int(c.State);
    }
}

TEST_F(TDownloadListCellTest, EmptyFiguresLeaveTheirCellsEmpty)
{
    Record.Speed = 0;
    Record.TimeLeft = 0;
    Record.Date = 0;
    EXPECT_EQ(CellText(Record, 2, false), "");
    EXPECT_EQ(CellText(Record, 3, false), "");
    EXPECT_EQ(CellText(Record, 4, false), "");
    EXPECT_EQ(CellText(Record, 5, false), "");
    EXPECT_EQ(CellText(Record, 6, false), "00:00:00") << "the download time is always shown";
    EXPECT_EQ(CellText(Record, 7, false), "");
    Record.DownloadTime = 3 * 86400 + 61;
    Record.TimeLeft = 90 / 86400.0;
    EXPECT_EQ(CellText(Record, 6, false), "72:01:01");
    EXPECT_EQ(CellText(Record, 4, false), "00:01:30");
    EXPECT_EQ(CellText(Record, 8, false), "http://joe:*****@127.0.0.1:1/file.zip");
    EXPECT_EQ(CellText(Record, 0, false), "file.zip");
}

} // namespace
