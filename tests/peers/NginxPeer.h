#pragma once

// Real servers for the engine tests and benchmarks, each started on 127.0.0.1 on a free port with its
// files in a folder of the caller (see ServerProcess.h): nginx (HTTP, HTTPS with a test CA, ranges),
// tinyproxy, squid with NTLM proxy authentication, microsocks and dante. Header-only and free of the test
// support library, so that the benchmarks use it too.

#include "peers/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace Peers {

// Deterministic bytes that no shift or cut leaves equal, written in blocks so that big files cost no memory.
inline bool WritePayloadFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, '\0');
    quint64 x = 88172645463325252ULL;
    for (qint64 done = 0; done < size;) {
        for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            memcpy(block.data() + i, &x, 8);
        }
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (file.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

// nginx serving Root (Dir + "/www"); `serverExtra` goes into the server block (locations, limits).
class TNginx : public TPortServer {
public:
    QString Dir, Root;

    bool Start(const QString& dir, const QByteArray& serverExtra = {}, const TTestCA* tls = nullptr,
               const QByteArray& httpExtra = {})
    {
        Dir = dir;
        Root = dir + "/www";
        QDir().mkpath(Root);
        PickPort();
        QByteArray listen = "listen 127.0.0.1:" + QByteArray::number(Port);
        if (tls)
            listen += " ssl; ssl_certificate " + tls->ServerCert.toUtf8() + "; ssl_certificate_key " +
                      tls->ServerKey.toUtf8();
        const QByteArray d = dir.toUtf8();
        const QByteArray conf = QByteArray(geteuid() == 0 ? "user root;\n" : "") +
                                "worker_processes 2; daemon off; error_log " + d + "/error.log; pid " + d +
                                "/nginx.pid;\nevents { worker_connections 256; }\nhttp { access_log " + d +
                                "/access.log; sendfile on; client_body_temp_path " + d +
                                "/tmp1; proxy_temp_path " + d + "/tmp2; fastcgi_temp_path " + d +
                                "/tmp3; uwsgi_temp_path " + d + "/tmp4; scgi_temp_path " + d + "/tmp5;\n" +
                                httpExtra + "\n  server { " + listen + "; root " + Root.toUtf8() + ";\n" +
                                serverExtra + "\n  } }\n";
        return WriteText(dir + "/nginx.conf", conf) &&
               Launch("nginx", {"-c", dir + "/nginx.conf", "-p", dir});
    }
    QString Url(const QString& path, bool https = false) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(https ? "https" : "http").arg(Port).arg(path);
    }
    QByteArray AccessLog() const
    {
        QFile file(Dir + "/access.log");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// tinyproxy; with a user it asks for Basic proxy authorization. A connect port of 0 lets "CONNECT" reach
// every port (FTP data connections use many).
class TTinyproxy : public TPortServer {
public:
    bool Start(const QString& dir, quint16 connectPort, const QByteArray& user = {},
               const QByteArray& password = {})
    {
        PickPort();
        QByteArray conf = "Port " + QByteArray::number(Port) + "\nListen 127.0.0.1\nLogFile \"" +
                          dir.toUtf8() + "/tinyproxy.log\"\nPidFile \"" + dir.toUtf8() +
                          "/tinyproxy.pid\"\nAllow 127.0.0.1\nLogLevel Info\n";
        if (connectPort != 0)
            conf += "ConnectPort 443\nConnectPort " + QByteArray::number(connectPort) + "\n";
        if (geteuid() == 0)
            conf += "User root\nGroup root\n";
        if (!user.isEmpty())
            conf += "BasicAuth " + user + " " + password + "\n";
        return WriteText(dir + "/tinyproxy.conf", conf) &&
               Launch("tinyproxy", {"-d", "-c", dir + "/tinyproxy.conf"});
    }
};

// squid asking for NTLM proxy authentication, checked by its fake helper (the exchange, not the password).
class TSquid : public TPortServer {
public:
    bool Start(const QString& dir)
    {
        PickPort();
        const QByteArray d = dir.toUtf8();
        const QByteArray conf =
            "http_port 127.0.0.1:" + QByteArray::number(Port) + "\npid_filename " + d +
            "/squid.pid\ncache deny all\ncache_dir null /tmp\naccess_log " + d + "/access.log\ncache_log " +
            d +
            "/cache.log\ncache_effective_user proxy\nauth_param ntlm program "
            "/usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 2\nacl authed "
            "proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\ncoredump_dir " +
            d + "\nshutdown_lifetime 0 seconds\n";
        if (!WriteText(dir + "/squid.conf", conf))
            return false;
        RunTool("chown", {"-R", "proxy", dir});
        return Launch("squid", {"-f", dir + "/squid.conf", "-N"}, 30000);
    }
};

class TMicrosocks : public TPortServer {
public:
    bool Start(const QString& user, const QString& password)
    {
        PickPort();
        return Launch("microsocks",
                      {"-i", "127.0.0.1", "-p", QString::number(Port), "-u", user, "-P", password});
    }
};

class TDante : public TPortServer {
public:
    bool Start(const QString& dir)
    {
        PickPort();
        const QByteArray conf =
            "logoutput: " + dir.toUtf8() +
            "/danted.log\ninternal: 127.0.0.1 port = " + QByteArray::number(Port) +
            "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\nuser.privileged: "
            "root\nuser.unprivileged: nobody\nclient pass { from: 127.0.0.0/8 to: 0.0.0.0/0 "
            "}\nsocks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
        return WriteText(dir + "/danted.conf", conf) && Launch("danted", {"-f", dir + "/danted.conf"});
    }
};

} // namespace Peers
