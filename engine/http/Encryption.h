#pragma once

// Base64, MD4 and single-block DES for the NTLM messages (and the FTP worker's use of Base64).
// MD4 and single DES are kept here because OpenSSL 3 offers them only through its legacy provider,
// which a stock installation does not load.

#include <QByteArray>
#include <QtGlobal>
#include <array>

// The caller owns the context between MD4Init and MD4Final.
struct TMD4Context {
    quint32 State[4] = {};  // A, B, C, D
    quint32 Count[2] = {};  // message length in bits, low word first
    quint8 Buffer[64] = {}; // bytes of the block not yet processed
};

class IEncryption {
public:
    static constexpr const char* InterfaceId = "{DC02428F-C201-48EC-8E32-E6C0673FF8FE}";

    virtual ~IEncryption() = default;
    virtual void MD4Init(TMD4Context& context) = 0;
    virtual void MD4Update(TMD4Context& context, const char* buffer, qsizetype length) = 0;
    // Pads, finishes and answers the 16-byte digest; the context must be initialised again before reuse.
    virtual QByteArray MD4Final(TMD4Context& context) = 0;
    // Standard alphabet, "=" padding, no line breaks.
    virtual QByteArray Base64Encode(const QByteArray& bytes) = 0;
    // False (and `bytes` empty) when the text holds a character outside the alphabet and "=".
    virtual bool Base64Decode(const QByteArray& text, QByteArray& bytes) = 0;
    // Encrypts one 8-byte block with a 7-byte key (56 key bits, parity positions left 0); empty when
    // the key or the block has the wrong size.
    virtual QByteArray DESEncrypt(const QByteArray& key, const QByteArray& block) = 0;
};

class TEncryption : public IEncryption {
public:
    void MD4Init(TMD4Context& context) override;
    void MD4Update(TMD4Context& context, const char* buffer, qsizetype length) override;
    QByteArray MD4Final(TMD4Context& context) override;
    QByteArray Base64Encode(const QByteArray& bytes) override;
    bool Base64Decode(const QByteArray& text, QByteArray& bytes) override;
    QByteArray DESEncrypt(const QByteArray& key, const QByteArray& block) override;

    // MD4 of a whole buffer in one call.
    QByteArray MD4(const QByteArray& bytes);

private:
    // Bit arrays, one byte per bit, index 0 unused so that the indices match the published tables.
    using TBits64 = std::array<quint8, 65>;
    using TBits48 = std::array<quint8, 49>;

    void SetKey(const quint8* key8);
    void EncryptBlock();

    std::array<TBits48, 16> RoundKeys{};
    TBits64 Block{};
};
