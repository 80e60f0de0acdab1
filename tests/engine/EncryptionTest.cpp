/*
 * Checks the MD4, DES and Base64 methods of TEncryption against published test vectors and fixes
 * how they treat odd input: wrong key or block sizes, broken padding, characters outside the
 * alphabet. Most tests run a table through a single object, so a case must not leave state behind
 * that changes the next one. Two helpers turn the DES vectors from hex into the raw blocks and
 * short keys that DESEncrypt takes.
 */
#include "engine/http/Encryption.h"

#include <gtest/gtest.h>

namespace {

// Hex text can carry zero bytes, at which a plain C string would end.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Drops the parity bit of each of the 8 key bytes, giving the 7-byte form DESEncrypt takes.
QByteArray SevenByteKey(const QByteArray& key8)
{
    quint64 bits = 0;
    // Eight bytes give their upper 7 bits each, 56 in all: 13 34 57 79 9B BC DF F1 becomes 12 69
    // 5B C9 B7 B7 F8. Without the quint8 cast a signed char such as BC would shift in its sign
    // bits.
    for (char byte : key8)
        bits = bits << 7 | (quint8(byte) >> 1);
    QByteArray key7(7, '\0');
    // The lowest 8 bits are the last key byte, so the key is filled from its end.
    for (int i = 6; i >= 0; --i, bits >>= 8)
        key7[i] = char(bits & 0xFF);
    return key7;
}

TEST(EncryptionTest, MD4MatchesRfc1320Suite)
{
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    TEncryption encryption;
    for (const auto& c : cases)
        EXPECT_EQ(encryption.MD4(c.input).toHex(), QByteArray(c.digest)) << c.input;
}

TEST(EncryptionTest, MD4UpdateInPiecesEqualsOneCall)
{
    TEncryption encryption;
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(char(i * 7));
    TMD4Context context;
    encryption.MD4Init(context);
    // Pieces of 1, 63, 64 and 65 bytes cross the block boundary in every way.
    const int pieces[] = {1, 63, 64, 65, 807};
    // Before the five pieces the block buffer holds 0, 1, 0, 0 and 1 bytes. The lengths must add
    // up to the 1000 bytes of data, or the two digests cover different input.
    qsizetype at = 0;
    for (int piece : pieces) {
        encryption.MD4Update(context, data.constData() + at, piece);
        at += piece;
    }
    EXPECT_EQ(encryption.MD4Final(context), encryption.MD4(data));
}

TEST(EncryptionTest, DESKnownAnswers)
{
    const struct {
        const char* key8;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        // Variable-plaintext and variable-key known-answer tests of the DES validation suite.
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    };
    TEncryption encryption;
    for (const auto& c : cases) {
        EXPECT_EQ(encryption.DESEncrypt(SevenByteKey(Hex(c.key8)), Hex(c.plain)).toHex().toUpper(),
                  QByteArray(c.cipher))
            << c.key8;
    }
}

TEST(EncryptionTest, DESGivesThePublishedLMHashHalves)
{
    // "SECRET01" padded to 14 bytes, each half a key for the LM constant.
    TEncryption encryption;
    // The explicit length keeps the zero padding: the halves are SECRET0 and 1 with six zero
    // bytes. They are 7 bytes already, so they skip SevenByteKey.
    const QByteArray password("SECRET01\0\0\0\0\0\0", 14);
    EXPECT_EQ(encryption.DESEncrypt(password.left(7), "KGS!@#$%").toHex(), QByteArray("ffebcd62e63d8a42"));
    EXPECT_EQ(encryption.DESEncrypt(password.mid(7), "KGS!@#$%").toHex(), QByteArray("c22efbda5865ec94"));
}

// A refusal shows as an empty result: first a 6-byte key with a full block, then a full key with a
// 7-byte block.
TEST(EncryptionTest, DESRefusesWrongSizes)
{
    TEncryption encryption;
    EXPECT_TRUE(encryption.DESEncrypt("123456", "12345678").isEmpty());
    EXPECT_TRUE(encryption.DESEncrypt("1234567", "1234567").isEmpty());
}

TEST(EncryptionTest, Base64MatchesRfc4648)
{
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    TEncryption encryption;
    for (const auto& c : cases) {
        EXPECT_EQ(encryption.Base64Encode(c.bytes), QByteArray(c.text));
        // Filled beforehand, so that the comparison fails if decoding appends to the output
        // instead of replacing it.
        QByteArray decoded("left over");
        EXPECT_TRUE(encryption.Base64Decode(c.text, decoded));
        EXPECT_EQ(decoded, QByteArray(c.bytes));
    }
    // Encodes to AP/+gH8=, which takes in both signs of the alphabet and padding. The length is
    // given because the first byte is zero.
    const QByteArray binary("\x00\xff\xfe\x80\x7f", 5);
    QByteArray decoded;
    ASSERT_TRUE(encryption.Base64Decode(encryption.Base64Encode(binary), decoded));
    EXPECT_EQ(decoded, binary);
}

// Bad grouping is not an error: the call still returns true and only the faulty group is lost.
TEST(EncryptionTest, Base64DecodeGroupRules)
{
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"Zm9vYmE", "foo"},  // a trailing group of fewer than 4 characters gives nothing
        {"Zm9v=mFy", "foo"}, // "=" first in a group: nothing of that group
        {"Zm9vY=Fy", "foo"}, // "=" second: nothing either
        {"Zg==Zm8=", "ffo"}, // groups after padding are still decoded
    };
    TEncryption encryption;
    for (const auto& c : cases) {
        QByteArray decoded;
        EXPECT_TRUE(encryption.Base64Decode(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, QByteArray(c.bytes)) << c.text;
    }
}

// One foreign character fails the whole text and empties the output, although the leading Zm9v
// would decode to foo. Line breaks, spaces and the URL-safe signs - and _ count as foreign too.
TEST(EncryptionTest, Base64RejectsCharactersOutsideTheAlphabet)
{
    TEncryption encryption;
    for (const char* text : {"Zm9v\r\n", "Zm 9v", "Zm9v-_==", "Zm9v!"}) {
        QByteArray decoded("kept?");
        EXPECT_FALSE(encryption.Base64Decode(text, decoded)) << text;
        EXPECT_TRUE(decoded.isEmpty());
    }
    QByteArray decoded;
    // The given length carries the zero byte to the decoder; as a C string the text would end
    // after Zm.
    EXPECT_FALSE(encryption.Base64Decode(QByteArray("Zm\0v", 4), decoded));
}

} // namespace
