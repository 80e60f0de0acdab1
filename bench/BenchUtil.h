#pragma once

// What the benchmark programs share: timing a piece of work, the throughput of a run, the process's peak
// memory, and the data folder a driver keeps its files and settings store in. Header-only: every
// bench/*.cpp is a program of its own.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <sys/resource.h>
#include <time.h>

namespace Bench {

inline double ElapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds `work` took.
template <typename F> double Milliseconds(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return ElapsedMs(timer);
}

// CPU time the calling thread has used, in milliseconds: on a shared machine a step's own cost, where its
// wall time also counts the turns other processes took.
inline double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline double MiBPerSecond(qint64 bytes, double seconds)
{
    return seconds > 0 ? bytes / seconds / 1048576.0 : 0.0;
}

// The largest resident size the process has had so far.
inline long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double PeakMemoryMiB()
{
    return PeakRssKiB() / 1024.0;
}

// Points HOME and the XDG folders into `home`, so that a bench never reads or writes the user's own files:
// each XDG folder is a sub-folder of that name, the runtime one private, the program's list folder made.
// Answers that list folder ("/" at the end). Call it before the application object exists.
inline QString UseTemporaryHome(const QString& home)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        QDir().mkpath(home + "/" + name);
        qputenv(name, (home + "/" + name).toLocal8Bit());
    }
    QFile::setPermissions(home + "/XDG_RUNTIME_DIR", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lists = home + "/XDG_DATA_HOME/Kelvane/lists/";
    QDir().mkpath(lists);
    return lists;
}

// Makes the driver's data folder (files/ for the downloads, config/ for the settings store) and points the
// settings store there, never at the user's own; answers the folder's absolute path. Call it before the
// application object exists.
inline QString PrepareDataFolder(const QString& folder)
{
    const QString data = QDir(folder).absolutePath();
    QDir().mkpath(data + "/files");
    QDir().mkpath(data + "/config");
    qputenv("XDG_CONFIG_HOME", (data + "/config").toLocal8Bit());
    return data;
}

// Lets TLS connections trust the certificate authorities in a PEM file besides the system's (a local test
// server's own authority); false when the file holds none.
inline bool TrustCAFile(const QString& path)
{
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(path);
    if (authorities.isEmpty())
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(tls);
    return true;
}

} // namespace Bench
