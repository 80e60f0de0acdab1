#pragma once

// What every real server of the tests and benchmarks needs: a free 127.0.0.1 port, its configuration
// written into its own folder, the program started in the foreground and waited for until its port
// answers, and stopped by its own process id (terminate, then kill) when the object goes; plus a test
// certificate authority made with openssl. Header-only and free of the test support library, so that the
// benchmarks use it too.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

namespace Peers {

// Ports of the kernel's ephemeral range (32768 and up here) also go to outgoing connections and to every
// other test's "any free port" request, so under a parallel test run a port found free there is often taken
// again before the server binds it. Test servers therefore take theirs at random below that range.
inline quint16 FreePort()
{
    static std::mt19937 random(std::random_device{}() ^ quint32(::getpid()));
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, quint16(pick(random))))
            return server.serverPort();
    }
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

inline bool PortOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

inline bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Runs a tool to its end in `folder` (the current one when empty); true when it exited with 0.
inline bool RunTool(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A server program in the foreground. A test that crashes takes its server with it.
class TServerProcess {
public:
    TServerProcess() = default;
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;
    ~TServerProcess() { Stop(); }

    // Starts the program and waits until `port` takes connections; false when it ended or never did.
    // Events keep being handled meanwhile, so servers inside the test go on answering.
    bool Start(const QString& program, const QStringList& arguments, quint16 port, int timeoutMs = 20000)
    {
        Process.setProcessChannelMode(QProcess::MergedChannels);
        Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        Process.start(program, arguments);
        if (!Process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (Process.state() != QProcess::Running)
                return false;
            // Someone else's listener may answer on a port this server then fails to bind: only a
            // server still running a moment after its port answered is ours.
            if (PortOpen(port))
                return StillRunningAfter(150);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(30);
        }
        return false;
    }
    void Stop()
    {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.terminate();
        if (!Process.waitForFinished(15000)) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
    bool Running() const { return Process.state() == QProcess::Running; }
    bool StillRunningAfter(int ms)
    {
        const QDeadlineTimer settle(ms);
        while (!settle.hasExpired() && Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Running();
    }
    QByteArray Output() { return Process.readAll(); }

    QProcess Process;
};

// A server program of the tests on its own port of 127.0.0.1.
struct TPortServer {
    quint16 Port = 0;
    TServerProcess Peer;

    // Picks the free port the configuration written next listens on.
    quint16 PickPort() { return Port = FreePort(); }
    bool Launch(const QString& program, const QStringList& arguments, int timeoutMs = 20000)
    {
        return Peer.Start(program, arguments, Port, timeoutMs);
    }
};

// A certificate authority of the test and a server certificate it signed for 127.0.0.1 and localhost, in
// `dir`: ca.pem, cert.pem and key.pem.
struct TTestCA {
    QString CACert, ServerCert, ServerKey;

    bool Make(const QString& dir)
    {
        CACert = dir + "/ca.pem";
        ServerCert = dir + "/cert.pem";
        ServerKey = dir + "/key.pem";
        if (QFile::exists(ServerCert))
            return true;
        const QString caKey = dir + "/ca.key", csr = dir + "/server.csr", ext = dir + "/server.ext";
        return WriteText(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n") &&
               RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out",
                                   CACert, "-days", "2", "-subj", "/CN=Kelvane Test CA"}) &&
               RunTool("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", ServerKey, "-out", csr,
                                   "-subj", "/CN=127.0.0.1"}) &&
               RunTool("openssl", {"x509", "-req", "-in", csr, "-CA", CACert, "-CAkey", caKey,
                                   "-CAcreateserial", "-out", ServerCert, "-days", "2", "-extfile", ext});
    }
    // A client certificate signed by the authority (after Make): client.pem and client.key in `dir`.
    bool MakeClient(const QString& dir, QString& certificate, QString& key) const
    {
        certificate = dir + "/client.pem";
        key = dir + "/client.key";
        const QString caKey = QFileInfo(CACert).path() + "/ca.key", csr = dir + "/client.csr";
        return RunTool("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                                   "-subj", "/CN=Kelvane Test Client"}) &&
               RunTool("openssl", {"x509", "-req", "-in", csr, "-CA", CACert, "-CAkey", caKey,
                                   "-CAcreateserial", "-out", certificate, "-days", "2"});
    }
};

// Makes the program's default TLS configuration trust the authority in `caFile`.
inline void TrustTestAuthority(const QString& caFile)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace Peers
