/*
 * Gives tests a private environment, waits that keep the Qt event loop turning, control over child
 * processes, and whole-file access. UseHome changes this process's own environment, so children
 * started later inherit it, StartSelf's among them. KillWhen is built on WaitUntil, so events are
 * still handled here while the child runs towards the awaited state.
 */
#include "support/TestEnv.h"

#include "peers/ServerProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>

namespace TestEnv {

void UseHome(const QString& home)
{
    const QStringList subdirs = {"config", "runtime", "data", "cache", "tmp"};
    for (const QString& sub : subdirs)
        QDir().mkpath(home + "/" + sub);
    // Leaves access to the owner alone, as the XDG rules demand of a runtime folder.
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    qputenv("TMPDIR", (home + "/tmp").toUtf8());
    // Nothing a test does reaches the user's desktop session; a test that needs a bus starts its own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                              "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        qunsetenv(proxy);
}

// The condition is tested before the first wait, so one that already holds succeeds even with a
// timeout of 0. It is tested once more after the deadline, to catch a change made by the last
// round of events.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void Spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

quint16 FreePort()
{
    return Peers::FreePort();
}

// Each try uses a new socket, and a successful connection is dropped at once, so the server sees a
// client come and go. Event processing is not run between tries.
bool WaitForPort(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Entries in `environment` replace inherited ones of the same name. The names UseHome sets are set
// anew when the child's main calls it, so values passed for them do not last.
bool StartSelf(QProcess& child, const QString& filter, const QList<QPair<QString, QString>>& environment,
               QProcess::ProcessChannelMode channels)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(channels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    return child.waitForStarted(5000);
}

// The child is killed on a timeout too, so it does not outlive a failed wait.
bool KillWhen(QProcess& child, const std::function<bool()>& condition, int timeoutMs)
{
    const bool met = WaitUntil(condition, timeoutMs);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);
    return met;
}

QString SourceDir()
{
    const QByteArray dir = qgetenv("KV_SOURCE_DIR");
    return dir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(dir);
}

QString FixturePath(const QString& name)
{
    return SourceDir() + "/tests/fixtures/" + name;
}

// An empty result can mean an empty file as well as one that could not be opened.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An empty file still gives a 32-byte digest, so an empty result means failure only.
QByteArray FileHash(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

} // namespace TestEnv
