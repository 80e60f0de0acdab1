#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/Scrambler.h"
#include "support/TestEnv.h"

namespace {

QString TempFile(const QString& name)
{
    return QDir::homePath() + '/' + name;
}

QByteArray AllBytes(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes;
}

} // namespace

// The program's other random choices draw from the same generator, so its sequence is fixed.
TEST(Scrambler, CongruentialGeneratorFollowsItsRecurrence)
{
    SetRandSeed(0x12345678);
    QList<quint32> draws;
    for (int i = 0; i < 5; ++i)
        draws << Random(255);
    EXPECT_EQ(draws, QList<quint32>({202, 121, 216, 241, 229}));
    EXPECT_EQ(RandSeed(), 0xE60911E5u);
    EXPECT_EQ(Random(0), 0u);
}

// The published check of the generator: seeds 1802 and 9373, outputs 20001 to 20006.
TEST(Scrambler, RanmarMatchesThePublishedTestValues)
{
    const QList<quint32> outputs = RanmarOutputs(1802, 9373, 20006);
    EXPECT_EQ(outputs.mid(20000), QList<quint32>({6533892, 14220222, 7275067, 6172232, 8354498, 10633180}));

    RandomizeRanmar(1802 + 31328); // the first seed is taken modulo 31328
    const QList<quint32> first = RanmarOutputs(1802, 9373, 500);
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(RanmarRandom(16777216), first[i]) << cycle << ' ' << i;
        EXPECT_EQ(RanmarRandom(16777216), 0u); // each cycle of 501 draws closes with a 0
    }
}

TEST(Scrambler, FileIsAsLongAsItsTextAndReadsBack)
{
    const QByteArray text = AllBytes(4) + "Kelvane\r\n";
    for (bool ranmar : {false, true}) {
        const QString path = TempFile(ranmar ? "r.dat" : "c.dat");
        ASSERT_TRUE(WriteScrambledFile(path, text, LanguageFileSeed, ranmar));
        const QByteArray stored = TestEnv::ReadFile(path);
        ASSERT_EQ(stored.size(), text.size());
        EXPECT_NE(stored, text);
        EXPECT_EQ(ReadScrambledFile(path, LanguageFileSeed, ranmar), text);
        const QByteArray otherSeed = ReadScrambledFile(path, LanguageFileSeed + 1, ranmar);
        EXPECT_EQ(otherSeed.size(), text.size());
        EXPECT_NE(otherSeed, text);
        EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Draws of range 255 never reach 255, so no byte 255 is ever stored as 0; with RANMAR every 501st byte
// meets the cycle's 0 and is stored as it is.
TEST(Scrambler, StreamPropertiesShowInTheStoredBytes)
{
    const QString path = TempFile("s.dat");
    ASSERT_TRUE(WriteScrambledFile(path, QByteArray(5000, char(255)), ProxyListSeed, false));
    EXPECT_FALSE(TestEnv::ReadFile(path).contains('\0'));

    const QByteArray text = QByteArray(2000, 'k');
    ASSERT_TRUE(WriteScrambledFile(path, text, ProxyListSeed, true));
    const QByteArray stored = TestEnv::ReadFile(path);
    for (int position = 501; position <= text.size(); position += 501)
        EXPECT_EQ(stored[position - 1], 'k') << position;
}

TEST(Scrambler, EmptyMissingAndUnwritableFiles)
{
    const QString path = TempFile("empty.dat");
    ASSERT_TRUE(WriteScrambledFile(path, QByteArray(), 1));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(ReadScrambledFile(path, 1).isEmpty());
    EXPECT_TRUE(ReadScrambledFile(TempFile("missing.dat"), 1).isEmpty());

    // The writer reports what it could not write, and an existing file stays as it was.
    ASSERT_TRUE(TestEnv::WriteFile(TempFile("plain"), "x"));
    EXPECT_FALSE(WriteScrambledFile(TempFile("plain/below.dat"), "text", 1));
    ASSERT_TRUE(QDir().mkpath(TempFile("folder.dat")));
    EXPECT_FALSE(WriteScrambledFile(TempFile("folder.dat"), "text", 1));
    EXPECT_TRUE(QFileInfo(TempFile("folder.dat")).isDir());
}

TEST(Scrambler, PasswordFormIsBase64OfTheScrambledBytes)
{
    for (const QString& password : {QString("secret"), QString("пароль с пробелом"), QString(300, 'x')}) {
        const QString stored = ScramblePassword(password, DownloadPasswordSeed);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+=*$").match(stored).hasMatch())
            << stored.toStdString();
        EXPECT_NE(stored, QString::fromLatin1(password.toUtf8().toBase64()));
        EXPECT_EQ(UnscramblePassword(stored, DownloadPasswordSeed), password);
        EXPECT_NE(UnscramblePassword(stored, DownloadUserSeed), password);
    }
    EXPECT_EQ(ScramblePassword("", DownloadPasswordSeed), "");
    EXPECT_EQ(UnscramblePassword("", DownloadPasswordSeed), "");
    EXPECT_EQ(UnscramblePassword("not base64!", DownloadPasswordSeed), "");
}

TEST(Scrambler, AlphabetHoldsEveryPrintableCharacterOnce)
{
    QString all;
    for (int i = 0; i < AlphabetSize; ++i) {
        const QChar c = AlphabetChar(i);
        EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127) << i;
        EXPECT_EQ(AlphabetIndex(c), i);
        EXPECT_FALSE(all.contains(c));
        all += c;
    }
    EXPECT_EQ(AlphabetIndex(' '), 0);
    EXPECT_EQ(AlphabetIndex(QChar(0x0416)), 0);
    EXPECT_TRUE(AlphabetChar(AlphabetSize).isNull());
}

// An old list was written by shifting each character's index up by the draw; decoding shifts it back.
// The legacy encoder exists only here, to produce such data.
TEST(Scrambler, LegacyPasswordsDecode)
{
    const QString plain = "OldPass_42!";
    for (QChar c : plain)
        ASSERT_LT(AlphabetIndex(c), 93); // the 94th character has no encoded form
    RandomizeRanmar(0x2A1B3C4D);         // the decoder's own seed
    QString stored;
    for (QChar c : plain)
        stored += AlphabetChar((AlphabetIndex(c) + int(RanmarRandom(93))) % 93);
    EXPECT_EQ(UnscrambleLegacyPassword(stored, 12345), plain);

    // A character outside the alphabet counts as its first one.
    const QString outside = UnscrambleLegacyPassword(QString(QChar(0x0416)) + ' ');
    EXPECT_EQ(outside, UnscrambleLegacyPassword(QString(2, AlphabetChar(0))));
    EXPECT_EQ(outside.size(), 2);
}
