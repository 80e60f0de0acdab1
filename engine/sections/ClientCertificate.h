#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A client certificate and its private key read from the files a download names, for a TLS socket to show
// a server that asks for one. The key may be protected by a passphrase, which is used only to open it.
struct TClientCertificate {
    enum TResult {
        ccNone,      // no certificate file named, or it does not exist: nothing to show
        ccLoaded,    // both read
        ccLocked,    // the key is encrypted and the passphrase (if any) does not open it
        ccUnreadable // a file cannot be read or holds no certificate or key
    };
    TResult Result = ccNone;
    QSslCertificate Certificate;
    QSslKey Key;

    static TClientCertificate Load(const QString& certificateFile, const QString& keyFile,
                                   const QString& passphrase);
};
