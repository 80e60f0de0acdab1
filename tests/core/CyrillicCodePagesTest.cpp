#include "core/CyrillicCodePages.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

const char* const PageNames[] = {"IBM866", "ISO-8859-5", "KOI8-R", "x-mac-cyrillic", "windows-1251"};

// The 64 letters А..Я, а..я in the given page, encoded by the system's own converter.
QByteArray LettersIn(int page)
{
    QString letters;
    for (char16_t c = u'А'; c <= u'я'; ++c)
        letters += QChar(c);
    QStringEncoder encoder(PageNames[page]);
    return encoder(letters);
}

} // namespace

TEST(CyrillicCodePages, EveryPairConvertsEveryLetterBothWays)
{
    for (int from = 0; from < 5; ++from) {
        const QByteArray source = LettersIn(from);
        ASSERT_EQ(source.size(), 64) << PageNames[from];
        for (int to = 0; to < 5; ++to) {
            if (from == to)
                continue;
            const int there = CyrillicConversionNumber(from, to);
            const int back = CyrillicConversionNumber(to, from);
            const QByteArray converted = ConvertCyrillicText(source, there);
            EXPECT_EQ(converted, LettersIn(to)) << PageNames[from] << " -> " << PageNames[to];
            EXPECT_EQ(ConvertCyrillicText(converted, back), source)
                << PageNames[to] << " -> " << PageNames[from];
        }
    }
}

TEST(CyrillicCodePages, ConversionNumbersFollowThePageOrder)
{
    EXPECT_EQ(CyrillicConversionNumber(cpCp866, cpIso88595), 1);
    EXPECT_EQ(CyrillicConversionNumber(cpCp866, cpWin1251), 4);
    EXPECT_EQ(CyrillicConversionNumber(cpKoi8r, cpWin1251), 12);
    EXPECT_EQ(CyrillicConversionNumber(cpWin1251, cpKoi8r), 19);
    EXPECT_EQ(CyrillicConversionNumber(cpWin1251, cpMacCyrillic), 20);
    EXPECT_EQ(CyrillicConversionNumber(cpKoi8r, cpKoi8r), 0);
    // The named converters are the same conversions.
    EXPECT_EQ(Koi8rToWin1251Char(0xE1), 0xC0);     // А
    EXPECT_EQ(Win1251ToKoi8rChar(0xFF), 0xD1);     // я
    EXPECT_EQ(MacCyrillicToCp866Char(0xDF), 0xEF); // я
}

TEST(CyrillicCodePages, OtherBytesPassEveryConversionUnchanged)
{
    for (int page = 0; page < 5; ++page) {
        QStringEncoder encoder(PageNames[page]);
        const QByteArray others = encoder(QStringLiteral("Ёё 09 AZaz .,;!?"));
        for (int conversion = 4 * page + 1; conversion <= 4 * page + 4; ++conversion)
            EXPECT_EQ(ConvertCyrillicText(others, conversion), others) << conversion;
    }
    const QByteArray text = "\xC0\xE1";
    EXPECT_EQ(ConvertCyrillicText(text, 0), text);
    EXPECT_EQ(ConvertCyrillicText(text, 21), text);
    EXPECT_EQ(ConvertCyrillicText(QByteArray(), 12), QByteArray());
}

TEST(CyrillicCodePages, KoiToWindowsAndBackRestoresALongText)
{
    QStringEncoder encoder("KOI8-R");
    const QByteArray word = encoder(QStringLiteral("Съешь же еще этих мягких булок. "));
    QByteArray koi;
    while (koi.size() <= 70000)
        koi += word;
    const QByteArray windows = ConvertCyrillicText(koi, 12);
    QStringDecoder fromWindows("windows-1251");
    QStringDecoder fromKoi("KOI8-R");
    const QString expected = fromKoi(koi);
    EXPECT_EQ(QString(fromWindows(windows)), expected);
    EXPECT_EQ(ConvertCyrillicText(windows, 19), koi);
}
