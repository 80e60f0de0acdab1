/*
 * Computes MD4 digests, converts Base64 and encrypts single 8-byte blocks with DES under a 7-byte
 * key. An MD4 digest runs through a context the caller holds: set up once, fed in pieces of any
 * length, then finished, with full 64-byte blocks folded into its state on the way. DESEncrypt
 * spreads the key to 8 bytes, has SetKey derive the sixteen round keys, loads the block as single
 * bits and has EncryptBlock transform them in place. Those steps share Block and RoundKeys, which
 * are overwritten by each encryption, so their order matters and two runs on the same state must
 * not overlap.
 */
#include "engine/http/Encryption.h"

#include <cstring>

namespace {

// ---- MD4 ----

constexpr int MD4Order[3][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                 {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                 {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}};
// Row is the round, column is the step modulo 4. The values must stay within 1 to 31 for
// RotateLeft.
constexpr int MD4Shift[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
constexpr quint32 MD4Add[3] = {0, 0x5A827999, 0x6ED9EBA1};

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
quint32 RotateLeft(quint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Round 0 picks each bit from y where x has a 1 and from z where it has a 0, round 1 takes the
// majority of the three bits, and the last round their parity.
quint32 MD4Round(int round, quint32 x, quint32 y, quint32 z)
{
    switch (round) {
    case 0:
        return (x & y) | (~x & z);
    case 1:
        return (x & y) | (x & z) | (y & z);
    default:
        return x ^ y ^ z;
    }
}

void MD4Transform(quint32 state[4], const quint8 block[64])
{
    // The words are put together byte by byte, lowest byte first, so the digest does not depend on
    // the byte order of the machine.
    quint32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = quint32(block[4 * i]) | quint32(block[4 * i + 1]) << 8 | quint32(block[4 * i + 2]) << 16 |
               quint32(block[4 * i + 3]) << 24;
    quint32 v[4] = {state[0], state[1], state[2], state[3]};
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < 16; ++step) {
            // The steps update A, D, C, B in turn, each from the other three in cyclic order.
            const int a = (4 - step % 4) % 4;
            const quint32 f = MD4Round(round, v[(a + 1) % 4], v[(a + 2) % 4], v[(a + 3) % 4]);
            v[a] = RotateLeft(v[a] + f + x[MD4Order[round][step]] + MD4Add[round], MD4Shift[round][step % 4]);
        }
    }
    // Adding the old state to the mixed one chains the blocks: each block's result depends on
    // those before it.
    for (int i = 0; i < 4; ++i)
        state[i] += v[i];
}

// Lowest byte first: 0x67452301 goes out as 01 23 45 67.
void PutLittleEndian(quint32 value, char* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
}

// ---- Base64 ----

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    // strchr also finds the terminating zero of the alphabet, so a zero character must be kept out
    // or it would count as value 64.
    const char* hit = c ? std::strchr(Base64Alphabet, c) : nullptr;
    return hit ? int(hit - Base64Alphabet) : -1;
}

// ---- DES (tables of FIPS 46-3, 1-based bit positions) ----

constexpr quint8 InitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                           62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                           57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                           61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of InitialPermutation: that one moves bit 58 to place 1, and entry 58 here is 1,
// which moves it back.
constexpr quint8 FinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to eight groups of six; each group is four bits plus the nearest bit of the group
// on either side, wrapping round at the ends (32, 1 to 5 for the first).
constexpr quint8 Expansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                  12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                  22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr quint8 Permutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr quint8 PermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                        10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                        63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                        14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr quint8 PermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                        26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                        51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The rotations add up to 28, so after the last round each 28-bit half is back where it began.
constexpr quint8 KeyRotation[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// clang-format off
constexpr quint8 SBoxes[8][64] = {
    {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
      0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
      4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
     15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
      3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
      0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
     13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
     13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
     13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
      1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
     13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
     10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
      3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
     14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
      4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
     11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
     10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
      9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
      4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
     13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
      1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
      6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
      1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
      7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
      2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11}};
// clang-format on

} // namespace

void TEncryption::MD4Init(TMD4Context& context)
{
    context = TMD4Context{};
    context.State[0] = 0x67452301;
    context.State[1] = 0xEFCDAB89;
    context.State[2] = 0x98BADCFE;
    context.State[3] = 0x10325476;
}

// Count holds the message length in bits as two 32-bit halves, low half first. Null or empty input
// leaves the context as it was.
void TEncryption::MD4Update(TMD4Context& context, const char* buffer, qsizetype length)
{
    if (!buffer || length <= 0)
        return;
    const quint64 bits = (quint64(context.Count[1]) << 32 | context.Count[0]) + quint64(length) * 8;
    // Bytes already waiting in Buffer, taken from the old count, so this must come before Count is
    // updated.
    qsizetype index = (context.Count[0] >> 3) & 0x3F;
    context.Count[0] = quint32(bits);
    context.Count[1] = quint32(bits >> 32);
    const auto* in = reinterpret_cast<const quint8*>(buffer);
    while (length > 0) {
        // Fills Buffer up to a block at most. With 60 bytes waiting and 10 new ones, 4 complete
        // the block, it is transformed, and the other 6 start the next one.
        const qsizetype part = qMin<qsizetype>(64 - index, length);
        std::memcpy(context.Buffer + index, in, size_t(part));
        index += part;
        in += part;
        length -= part;
        if (index == 64) {
            MD4Transform(context.State, context.Buffer);
            index = 0;
        }
    }
}

// Changes the context while padding, so it needs MD4Init before it can take another message.
QByteArray TEncryption::MD4Final(TMD4Context& context)
{
    // The length is saved before padding, because MD4Update counts the padding bytes too.
    char bitCount[8];
    PutLittleEndian(context.Count[0], bitCount);
    PutLittleEndian(context.Count[1], bitCount + 4);
    const int index = (context.Count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. A 3-byte message gets 53
    // bytes (3 + 53 + 8 = 64); with 60 bytes waiting the length no longer fits, so 60 are added
    // and a second block is filled (128). At least one byte is always added, for the 0x80 mark.
    const int padLength = index < 56 ? 56 - index : 120 - index;
    QByteArray padding(padLength, '\0');
    padding[0] = char(0x80);
    MD4Update(context, padding.constData(), padding.size());
    MD4Update(context, bitCount, 8);
    QByteArray digest(16, '\0');
    for (int i = 0; i < 4; ++i)
        PutLittleEndian(context.State[i], digest.data() + 4 * i);
    return digest;
}

QByteArray TEncryption::MD4(const QByteArray& bytes)
{
    TMD4Context context;
    MD4Init(context);
    MD4Update(context, bytes.constData(), bytes.size());
    return MD4Final(context);
}

QByteArray TEncryption::Base64Encode(const QByteArray& bytes)
{
    return bytes.toBase64();
}

// "TlRM" has the values 19, 37, 17, 12 and gives the bytes 78, 84, 76, "NTL". Groups after a
// padded one are still decoded: "QQ==Qg==" gives "AB". `text` and `bytes` must be different
// objects, since `bytes` is cleared first.
bool TEncryption::Base64Decode(const QByteArray& text, QByteArray& bytes)
{
    bytes.clear();
    // The whole text is checked before anything is appended, so a refused text leaves `bytes`
    // empty. Spaces and line breaks are refused as well; "=" passes at any position.
    for (char c : text) {
        if (c != '=' && Base64Value(c) < 0)
            return false;
    }
    // Group by group; a "=" ends what a group gives, and a trailing short group gives nothing.
    for (qsizetype at = 0; at + 4 <= text.size(); at += 4) {
        const char* group = text.constData() + at;
        int value[4];
        int count = 0;
        while (count < 4 && group[count] != '=') {
            value[count] = Base64Value(group[count]);
            ++count;
        }
        // Two characters carry 12 bits, enough for one byte; a group with fewer gives nothing.
        if (count >= 2)
            bytes.append(char(value[0] << 2 | value[1] >> 4));
        if (count >= 3)
            bytes.append(char((value[1] & 0x0F) << 4 | value[2] >> 2));
        if (count == 4)
            bytes.append(char((value[2] & 0x03) << 6 | value[3]));
    }
    return true;
}

// Key bits are numbered from 1, the highest bit of the first byte, to match the tables; element 0
// of the bit arrays is unused.
void TEncryption::SetKey(const quint8* key8)
{
    TBits64 keyBits{};
    for (int i = 1; i <= 64; ++i)
        keyBits[i] = (key8[(i - 1) / 8] >> (7 - (i - 1) % 8)) & 1;
    std::array<quint8, 57> cd{}; // C in 1..28, D in 29..56
    for (int i = 1; i <= 56; ++i)
        cd[i] = keyBits[PermutedChoice1[i - 1]];
    // The two halves rotate left separately and keep their position from round to round, so each
    // round key builds on the rotations before it.
    for (int round = 0; round < 16; ++round) {
        for (int shift = 0; shift < KeyRotation[round]; ++shift) {
            const quint8 c1 = cd[1];
            const quint8 d1 = cd[29];
            for (int i = 1; i < 28; ++i) {
                cd[i] = cd[i + 1];
                cd[28 + i] = cd[29 + i];
            }
            cd[28] = c1;
            cd[56] = d1;
        }
        for (int i = 1; i <= 48; ++i)
            RoundKeys[round][i] = cd[PermutedChoice2[i - 1]];
    }
}

// Works on Block in place and needs the round keys from SetKey.
void TEncryption::EncryptBlock()
{
    TBits64 lr{}; // L in 1..32, R in 33..64
    for (int i = 1; i <= 64; ++i)
        lr[i] = Block[InitialPermutation[i - 1]];
    for (int round = 0; round < 16; ++round) {
        TBits48 mixed{};
        for (int i = 1; i <= 48; ++i)
            mixed[i] = lr[32 + Expansion[i - 1]] ^ RoundKeys[round][i];
        std::array<quint8, 33> substituted{};
        for (int box = 0; box < 8; ++box) {
            const quint8* six = &mixed[1 + 6 * box];
            // The outer two bits choose the row, the inner four the column. For the first box,
            // 101101 gives row 3 and column 6, entry 54, which is 1 and becomes the bits 0001.
            const int row = six[0] << 1 | six[5];
            const int column = six[1] << 3 | six[2] << 2 | six[3] << 1 | six[4];
            const int value = SBoxes[box][16 * row + column];
            for (int bit = 0; bit < 4; ++bit)
                substituted[1 + 4 * box + bit] = (value >> (3 - bit)) & 1;
        }
        for (int i = 1; i <= 32; ++i) {
            // The new right half needs the old left bit, so it is computed before that bit is
            // overwritten with the old right one.
            const quint8 newRight = lr[i] ^ substituted[Permutation[i - 1]];
            lr[i] = lr[32 + i];
            lr[32 + i] = newRight;
        }
    }
    // The last round does not swap: the output block is R16 followed by L16.
    TBits64 preOutput{};
    for (int i = 1; i <= 32; ++i) {
        preOutput[i] = lr[32 + i];
        preOutput[32 + i] = lr[i];
    }
    for (int i = 1; i <= 64; ++i)
        Block[i] = preOutput[FinalPermutation[i - 1]];
}

// A key that is not 7 bytes or a block that is not 8 gives an empty result, and nothing is
// changed.
QByteArray TEncryption::DESEncrypt(const QByteArray& key, const QByteArray& block)
{
    if (key.size() != 7 || block.size() != 8)
        return {};
    const auto* k = reinterpret_cast<const quint8*>(key.constData());
    quint8 key8[8];
    key8[0] = k[0];
    // Spreads 56 key bits over eight bytes, seven in the upper bits of each. A key starting FF 00
    // gives FE 80: the eighth 1 bit moves to the top of the second byte.
    for (int i = 1; i <= 6; ++i)
        key8[i] = quint8(k[i - 1] << (8 - i) | k[i] >> i);
    key8[7] = quint8(k[6] << 1);
    // Drops the neighbour's bit left in the lowest place. PermutedChoice1 has no multiple of 8, so
    // that place has no effect on the round keys.
    for (quint8& byte : key8)
        byte &= 0xFE;
    SetKey(key8);
    for (int i = 1; i <= 64; ++i)
        Block[i] = (quint8(block[(i - 1) / 8]) >> (7 - (i - 1) % 8)) & 1;
    EncryptBlock();
    // Must start as zeros, since the bits are ORed in one at a time.
    QByteArray out(8, '\0');
    for (int i = 1; i <= 64; ++i)
        out[(i - 1) / 8] = char(quint8(out[(i - 1) / 8]) | Block[i] << (7 - (i - 1) % 8));
    return out;
}
