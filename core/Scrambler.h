#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <cstdint>

// Seeds of the scrambled data. Writer and reader of each kind of data must use the same seed.
constexpr quint32 LanguageFileSeed = 0x4B560A11;  // "kelvane.dat"
constexpr quint32 LanguageFile1Seed = 0x4B561B22; // "kelvane1.dat"
constexpr quint32 LanguageFile2Seed = 0x4B562C33; // "kelvane2.dat"
constexpr quint32 LanguageFile3Seed = 0x4B563D44; // "kelvane3.dat"
constexpr quint32 ProxyListSeed = 0x50524F58;
constexpr quint32 DownloadUserSeed = 0x55534552;
constexpr quint32 DownloadPasswordSeed = 0x50415353;
constexpr quint32 FtpFavouriteUserSeed = 0x46545055;
constexpr quint32 FtpFavouritePasswordSeed = 0x46545050;

// The program's process-wide congruential generator (state S = S * 134775813 + 1). The scrambler seeds
// it, and the few random choices of the program draw from it, so a scrambling operation between two
// choices changes what they draw.
void SetRandSeed(quint32 seed);
quint32 RandSeed();
// Seeds the generator from the clock.
void Randomize();
// A number from 0 to range - 1 (0 for range 0).
quint32 Random(quint32 range);

// RANMAR, the lagged-Fibonacci generator of Marsaglia and Zaman. Seeding fills a buffer of 500 outputs
// scaled to 24 bits; the draws then cycle through those 500 values and one 0, never refilling.
void RandomizeRanmar(quint32 seed);
// The published generator itself: its first `count` outputs for the seed pair ij (0 to 31328) and
// kl (0 to 30081), each scaled to 24 bits (output * 16777216, truncated).
QList<quint32> RanmarOutputs(int ij, int kl, int count);
quint32 RanmarRandom(quint32 range);

// Whole-file scrambling: each byte XOR one draw of range 255 from the chosen generator seeded with
// `seed`, so the file is exactly as long as the text. The file is written whole and owner-only (it may
// hold logins); false when it cannot be written, and the old file is then intact.
bool WriteScrambledFile(const QString& fileName, const QByteArray& text, quint32 seed,
                        bool useRanmar = false);
// The unscrambled contents; empty when the file is missing or unreadable.
QByteArray ReadScrambledFile(const QString& fileName, quint32 seed, bool useRanmar = false);

// The stored form of a login field: its UTF-8 bytes XOR the congruential stream, in Base64.
QString ScramblePassword(const QString& text, quint32 seed);
// Back from the stored form; empty for a text that is not Base64.
QString UnscramblePassword(const QString& text, quint32 seed);
// Reads the older password form (shifts within the private alphabet, driven by RANMAR with the
// decoder's own seed; `seed` is not used). There is no encoder for it.
QString UnscrambleLegacyPassword(const QString& text, quint32 seed = 0);

// The private alphabet of the older form: 94 printable characters in the program's own order.
constexpr int AlphabetSize = 94;
QChar AlphabetChar(int index);
// The index of a character, 0 for one outside the alphabet.
int AlphabetIndex(QChar character);
