#pragma once

// FTP servers for the tests, each on a free 127.0.0.1 port with a temporary root, stopped by its process
// when the object goes (see ServerProcess.h): vsftpd (plain, explicit or implicit TLS; anonymous, read-only)
// and pyftpdlib (plain, anonymous). Both write a protocol log whose commands Commands() returns in order. The
// TLS certificate comes from a test authority made with openssl in the temporary folder; TrustTestAuthority()
// makes the program's default TLS configuration trust it.

#include "peers/ServerProcess.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace Peers {

// The test authority and server certificate for 127.0.0.1 in `folder`: ca.pem, cert.pem, key.pem.
inline bool MakeTestCertificates(const QString& folder)
{
    TTestCA ca;
    return ca.Make(folder);
}

class TFtpPeer {
public:
    enum TKind { Vsftpd, Pyftpdlib };
    enum TTls { NoTls, ExplicitTls, ImplicitTls };

    TFtpPeer() { QDir().mkpath(Root()); }
    ~TFtpPeer() { Stop(); }
    TFtpPeer(const TFtpPeer&) = delete;
    TFtpPeer& operator=(const TFtpPeer&) = delete;

    // vsftpd: bytes per second of one anonymous session (0: no limit).
    int AnonMaxRate = 0;
    // vsftpd with TLS: every TLS client must show a certificate signed by the test authority (ca.pem).
    bool RequireClientCertificate = false;
    // pyftpdlib: the one user that may log in (no anonymous login then).
    QString User, Password;

    QString Folder() const { return Dir.path(); }
    QString Root() const { return Dir.path() + "/ftproot"; }
    quint16 Port() const { return ServerPort; }
    QString BaseURL() const { return "ftp://127.0.0.1:" + QString::number(ServerPort); }

    // Puts a file (mode 644) under the root; folders on its way are made with mode 755.
    bool AddFile(const QString& relativePath, const QByteArray& data) const
    {
        const QString path = Root() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        for (QString folder = QFileInfo(path).path(); folder.startsWith(Root());
             folder = QFileInfo(folder).path())
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther);
        return TestEnv::WriteFile(path, data) &&
               QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
    }

    // A free port may be taken by a test running beside this one before the server binds it: a server
    // that did not start is tried again on another port.
    bool Start(TKind kind, TTls tls = NoTls)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartOnce(kind, tls))
                return true;
            Server.Stop();
        }
        return false;
    }

    void Stop() { Server.Stop(); }

private:
    bool StartOnce(TKind kind, TTls tls)
    {
        Kind = kind;
        ServerPort = FreePort();
        QDir().mkpath(Folder() + "/empty");
        QFile::setPermissions(Root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
        if (kind == Vsftpd && !WriteVsftpdConfig(tls))
            return false;
        if (kind == Pyftpdlib)
            WritePyftpdlibScript();
        if (kind == Vsftpd)
            return Server.Start("vsftpd", {Folder() + "/vsftpd.conf"}, ServerPort, 15000);
        return Server.Start("/usr/bin/python3", {Folder() + "/server.py"}, ServerPort, 15000);
    }

public:

    QString ProtocolLog() const { return QString::fromUtf8(TestEnv::ReadFile(Folder() + "/protocol.log")); }
    QByteArray Output() { return Server.Output(); }

    // The commands the server received, in order, per client connection in the order the connections
    // first spoke ("PASS" with its argument replaced by the server's own mask).
    QStringList Commands() const
    {
        QStringList commands;
        const QRegularExpression vsftpd(R"re(FTP command: Client "[^"]*", "(.*)"\s*$)re");
        const QRegularExpression pyftpd(R"re(\] <- (.*)$)re");
        for (const QString& line : ProtocolLog().split('\n')) {
            const QRegularExpressionMatch match = (Kind == Vsftpd ? vsftpd : pyftpd).match(line);
            if (match.hasMatch())
                commands << match.captured(1).trimmed();
        }
        return commands;
    }

private:
    bool WriteVsftpdConfig(TTls tls)
    {
        if (tls != NoTls && !MakeTestCertificates(Folder()))
            return false;
        const int pasvBase = 20000 + int(QRandomGenerator::global()->bounded(400)) * 100;
        QString config = "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + QString::number(ServerPort) +
                         "\nanonymous_enable=YES\nanon_root=" + Root() +
                         "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                         "pasv_min_port=" +
                         QString::number(pasvBase) + "\npasv_max_port=" + QString::number(pasvBase + 99) +
                         "\nsecure_chroot_dir=" + Folder() +
                         "/empty\nlog_ftp_protocol=YES\nxferlog_enable=YES\nvsftpd_log_file=" + Folder() +
                         "/protocol.log\ndual_log_enable=YES\nxferlog_file=" + Folder() +
                         "/xfer.log\nbackground=NO\nmax_per_ip=0\nmax_clients=0\nanon_max_rate=" +
                         QString::number(AnonMaxRate) + "\n";
        if (tls != NoTls)
            config +=
                "ssl_enable=YES\nallow_anon_ssl=YES\nforce_local_data_ssl=NO\nforce_local_logins_ssl=NO\n"
                "force_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\nssl_ciphers=HIGH\nrsa_cert_file=" +
                Folder() + "/cert.pem\nrsa_private_key_file=" + Folder() +
                "/key.pem\nrequire_ssl_reuse=NO\n" + (tls == ImplicitTls ? "implicit_ssl=YES\n" : "");
        if (tls != NoTls && RequireClientCertificate)
            config += "require_cert=YES\nvalidate_cert=YES\nca_certs_file=" + Folder() + "/ca.pem\n";
        return TestEnv::WriteFile(Folder() + "/vsftpd.conf", config.toUtf8());
    }

    void WritePyftpdlibScript()
    {
        const QString script = "import logging\n"
                               "from pyftpdlib.authorizers import DummyAuthorizer\n"
                               "from pyftpdlib.handlers import FTPHandler\n"
                               "from pyftpdlib.servers import FTPServer\n"
                               "logging.basicConfig(filename=" +
                               Quote(Folder() + "/protocol.log") +
                               ", level=logging.DEBUG)\n"
                               "a = DummyAuthorizer()\n" +
                               (User.isEmpty() ? "a.add_anonymous(" + Quote(Root()) + ")\n"
                                               : "a.add_user(" + Quote(User) + ", " + Quote(Password) + ", " +
                                                     Quote(Root()) + ", perm='elr')\n") +
                               "h = FTPHandler\n"
                               "h.authorizer = a\n"
                               "h.permit_foreign_addresses = False\n"
                               "s = FTPServer(('127.0.0.1', " +
                               QString::number(ServerPort) +
                               "), h)\n"
                               "s.max_cons_per_ip = 0\n"
                               "s.serve_forever()\n";
        TestEnv::WriteFile(Folder() + "/server.py", script.toUtf8());
    }

    static QString Quote(const QString& text) { return "'" + QString(text).replace("'", "\\'") + "'"; }

    QTemporaryDir Dir;
    TServerProcess Server;
    TKind Kind = Vsftpd;
    quint16 ServerPort = 0;
};

} // namespace Peers
