#pragma once

// openssl's own test server on 127.0.0.1: TLS 1.3 only, serving the files of its folder to "GET /name"
// (HTTP/1.0, no length, closed at the end), and refusing every client that shows no certificate signed by
// the test authority. Header-only, like the other peers.

#include "peers/ServerProcess.h"

namespace Peers {

class TOpenSSLServer : public TPortServer {
public:
    QString Root;

    bool Start(const QString& root, const TTestCA& ca)
    {
        Root = root;
        PickPort();
        Peer.Process.setWorkingDirectory(root);
        return Launch("openssl", {"s_server", "-quiet", "-tls1_3", "-Verify", "1", "-CAfile", ca.CACert,
                                  "-cert", ca.ServerCert, "-key", ca.ServerKey, "-WWW", "-accept",
                                  "127.0.0.1:" + QString::number(Port)});
    }
    QString Url(const QString& name) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(Port).arg(name);
    }
};

} // namespace Peers
