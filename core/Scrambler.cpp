/*
 * Turns text into scrambled bytes and back by XOR with a stream of pseudo-random numbers.
 * XorStream reseeds a generator and draws once per byte, so a second pass with the same seed
 * undoes the first; the file and password functions wrap it with disk access or Base64. The older
 * password form is decoded differently, by index shifts in a character table. Each generator has
 * one state for the whole process, so nothing else may draw between the seeding and the last byte.
 */
#include "core/Scrambler.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <array>

namespace {

quint32 CongruentialState = 0;

// RANMAR's buffer of one seeding: positions 1 to 500 hold the buffered outputs, position 0 the 0 that
// closes each cycle of 501 draws.
struct TRanmarBuffer {
    std::array<quint32, 501> Values{};
    int Position = 0;
};
TRanmarBuffer Ranmar;

// The decoder of the older password form seeds RANMAR with this value, whatever its caller passes.
constexpr quint32 LegacyPasswordSeed = 0x2A1B3C4D;

// The private alphabet: every printable ASCII character except the blank, in the program's own order.
constexpr char Alphabet[AlphabetSize + 1] =
    "j@4i_zOsr]EY-IKD(h$t?A.5b1l<|\"uCUcfZW6d/0w{F*\\xmG3o`^8L=kyBJSep&Qn}~!9[2M%T,:7X;a+gP'V>qN#vHR)";
static_assert(sizeof(Alphabet) == AlphabetSize + 1);

// The published RANMAR set-up for the seed pair (ij 0..31328, kl 0..30081): 97 lagged 24-bit fractions,
// then the lag-97/33 subtraction with the published carry constants.
class TRanmar {
public:
    TRanmar(int ij, int kl)
    {
        // Splits the pair into four small seeds: (1802, 9373) gives 12, 34, 56 and 78. The added 2
        // and 1 keep i, j and k from being multiples of the prime 179, so the product below never
        // sticks at 0.
        int i = (ij / 177) % 177 + 2, j = ij % 177 + 2, k = (kl / 169) % 178 + 1, l = kl % 169;
        for (double& value : U) {
            double s = 0.0, t = 0.5;
            for (int bit = 0; bit < 24; ++bit) {
                const int m = (((i * j) % 179) * k) % 179;
                i = j;
                j = k;
                k = m;
                l = (53 * l + 1) % 169;
                // Each round decides one binary digit, from 1/2 down to 2^-24, so every fraction
                // is an exact multiple of 2^-24.
                if ((l * m) % 64 >= 32)
                    s += t;
                t *= 0.5;
            }
            value = s;
        }
    }
    double Next()
    {
        double uni = U[I97] - U[J97];
        if (uni < 0.0)
            uni += 1.0;
        U[I97] = uni;
        I97 = I97 == 0 ? 96 : I97 - 1;
        J97 = J97 == 0 ? 96 : J97 - 1;
        C -= Cd;
        if (C < 0.0)
            C += Cm;
        uni -= C;
        return uni < 0.0 ? uni + 1.0 : uni;
    }

private:
    std::array<double, 97> U{};
    double C = 362436.0 / 16777216.0;
    static constexpr double Cd = 7654321.0 / 16777216.0;
    static constexpr double Cm = 16777213.0 / 16777216.0;
    int I97 = 96;
    int J97 = 32;
};

QByteArray XorStream(QByteArray data, quint32 seed, bool useRanmar)
{
    if (useRanmar)
        RandomizeRanmar(seed);
    else
        SetRandSeed(seed);
    for (char& byte : data)
        byte = char(quint8(byte) ^ (useRanmar ? RanmarRandom(255) : Random(255)));
    return data;
}

} // namespace

void SetRandSeed(quint32 seed)
{
    CongruentialState = seed;
}

quint32 RandSeed()
{
    return CongruentialState;
}

void Randomize()
{
    SetRandSeed(quint32(QDateTime::currentMSecsSinceEpoch()));
}

quint32 Random(quint32 range)
{
    // The unsigned product wraps at 2^32, which is the generator's modulus. The state advances for
    // range 0 too.
    CongruentialState = CongruentialState * 134775813u + 1u;
    // Scales the state into the range by its high bits instead of a remainder: after seed 0,
    // Random(100) gives 0 (state 1) and then 3 (state 134775814).
    return quint32((quint64(CongruentialState) * range) >> 32);
}

QList<quint32> RanmarOutputs(int ij, int kl, int count)
{
    TRanmar generator(ij, kl);
    QList<quint32> outputs(qMax(count, 0));
    for (quint32& output : outputs)
        output = quint32(generator.Next() * 16777216.0);
    return outputs;
}

// The second seed is the first moved by a fixed offset, so that seed 1802 gives the published test pair
// (1802, 9373).
void RandomizeRanmar(quint32 seed)
{
    // Both seeds are kept within the limits of the set-up, 0 to 31327 and 0 to 30080: seed 31330
    // gives 2 and 7573.
    const int first = int(seed % 31328u);
    const QList<quint32> outputs = RanmarOutputs(first, (first + 7571) % 30081, 500);
    Ranmar.Values[0] = 0;
    std::copy(outputs.begin(), outputs.end(), Ranmar.Values.begin() + 1);
    Ranmar.Position = 0;
}

quint32 RanmarRandom(quint32 range)
{
    // Moves before reading, so after seeding the first draw takes position 1, the 500th position
    // 500 and the 501st the 0 at position 0.
    Ranmar.Position = (Ranmar.Position + 1) % 501;
    return range == 0 ? 0 : Ranmar.Values[Ranmar.Position] % range;
}

bool WriteScrambledFile(const QString& fileName, const QByteArray& text, quint32 seed, bool useRanmar)
{
    const QByteArray scrambled = XorStream(text, seed, useRanmar);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(scrambled) != scrambled.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray ReadScrambledFile(const QString& fileName, quint32 seed, bool useRanmar)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray contents = file.readAll();
    // A read that fails midway gives empty contents instead of a cut text.
    if (file.error() != QFileDevice::NoError)
        return QByteArray();
    return XorStream(contents, seed, useRanmar);
}

QString ScramblePassword(const QString& text, quint32 seed)
{
    return QString::fromLatin1(XorStream(text.toUtf8(), seed, false).toBase64());
}

QString UnscramblePassword(const QString& text, quint32 seed)
{
    // Decodes strictly: without the option, invalid characters would be skipped and the remaining
    // bytes unscrambled into a wrong text.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    return QString::fromUtf8(XorStream(*decoded, seed, false));
}

QString UnscrambleLegacyPassword(const QString& text, quint32)
{
    RandomizeRanmar(LegacyPasswordSeed);
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // Undoes a forward shift modulo 93: index 5 with draw 10 gives -5, which becomes 88. A
        // character outside the alphabet counts as index 0 and still uses up its draw.
        int d = AlphabetIndex(c) - int(RanmarRandom(93));
        if (d < 0)
            d += 93;
        result += AlphabetChar(d % 93);
    }
    return result;
}

QChar AlphabetChar(int index)
{
    return index >= 0 && index < AlphabetSize ? QChar(Alphabet[index]) : QChar();
}

int AlphabetIndex(QChar character)
{
    // The range check comes before the cast to char, which would otherwise fold a higher code onto
    // an ASCII one, U+0141 onto A for instance.
    const char* at = character.unicode() < 128 && character.unicode() > 0
                         ? std::char_traits<char>::find(Alphabet, AlphabetSize, char(character.unicode()))
                         : nullptr;
    return at ? int(at - Alphabet) : 0;
}
