#include "engine/sections/ClientCertificate.h"

#include <QFile>

namespace {

bool ReadAll(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// Reads the tag and length of the DER element at `at`; false when they run past the end. `at` moves to
// the element's contents.
bool DerHeader(const QByteArray& der, qsizetype& at, quint8& tag, qsizetype& length)
{
    if (at + 2 > der.size())
        return false;
    tag = quint8(der[at++]);
    const quint8 first = quint8(der[at++]);
    if (first < 0x80) {
        length = first;
    } else {
        const int bytes = first & 0x7f;
        if (bytes == 0 || bytes > 4 || at + bytes > der.size())
            return false;
        length = 0;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | quint8(der[at++]);
    }
    return length <= der.size() - at;
}

// A DER PKCS#8 EncryptedPrivateKeyInfo: SEQUENCE { SEQUENCE { OID of a password-based scheme, ... },
// OCTET STRING }. A plain key starts its SEQUENCE with a version INTEGER instead.
bool IsEncryptedDer(const QByteArray& der)
{
    // The password-based schemes of PKCS#5 (1.2.840.113549.1.5) and PKCS#12 (1.2.840.113549.1.12.1).
    static const QByteArray pkcs5 = QByteArray::fromHex("2a864886f70d0105");
    static const QByteArray pkcs12 = QByteArray::fromHex("2a864886f70d010c01");
    qsizetype at = 0, length = 0;
    quint8 tag = 0;
    if (!DerHeader(der, at, tag, length) || tag != 0x30 || !DerHeader(der, at, tag, length) || tag != 0x30 ||
        !DerHeader(der, at, tag, length) || tag != 0x06)
        return false;
    const QByteArray oid = der.mid(at, length);
    return oid.startsWith(pkcs5) || oid.startsWith(pkcs12);
}

// Both PEM forms of an encrypted key, PKCS#8 ("BEGIN ENCRYPTED PRIVATE KEY") and the older one with a
// "Proc-Type: 4,ENCRYPTED" header, and the DER form of PKCS#8.
bool IsEncryptedKey(const QByteArray& bytes)
{
    return bytes.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") ||
           bytes.contains("Proc-Type: 4,ENCRYPTED") || IsEncryptedDer(bytes);
}

QSslKey ParseKey(const QByteArray& bytes, const QString& passphrase)
{
    const QByteArray secret = passphrase.toUtf8();
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec})
        for (const QSsl::EncodingFormat format : {QSsl::Pem, QSsl::Der}) {
            QSslKey key(bytes, algorithm, format, QSsl::PrivateKey, secret);
            if (!key.isNull())
                return key;
        }
    return {};
}

} // namespace

TClientCertificate TClientCertificate::Load(const QString& certificateFile, const QString& keyFile,
                                            const QString& passphrase)
{
    TClientCertificate loaded;
    if (certificateFile.isEmpty() || !QFile::exists(certificateFile))
        return loaded;
    loaded.Result = ccUnreadable;
    QByteArray certificateBytes, keyBytes;
    if (!ReadAll(certificateFile, certificateBytes) || !ReadAll(keyFile, keyBytes))
        return loaded;
    loaded.Certificate = QSslCertificate(certificateBytes, QSsl::Pem);
    if (loaded.Certificate.isNull())
        loaded.Certificate = QSslCertificate(certificateBytes, QSsl::Der);
    loaded.Key = ParseKey(keyBytes, passphrase);
    if (loaded.Certificate.isNull())
        return loaded;
    if (loaded.Key.isNull()) {
        if (IsEncryptedKey(keyBytes))
            loaded.Result = ccLocked;
        return loaded;
    }
    loaded.Result = ccLoaded;
    return loaded;
}
