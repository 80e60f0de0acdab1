#include "engine/ClientCertificate.h"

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

// Both PEM forms of an encrypted key: PKCS#8 ("BEGIN ENCRYPTED PRIVATE KEY") and the older one with a
// "Proc-Type: 4,ENCRYPTED" header.
bool IsEncryptedPem(const QByteArray& bytes)
{
    return bytes.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") ||
           bytes.contains("Proc-Type: 4,ENCRYPTED");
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
        if (IsEncryptedPem(keyBytes))
            loaded.Result = ccLocked;
        return loaded;
    }
    loaded.Result = ccLoaded;
    return loaded;
}
