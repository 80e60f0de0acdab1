// The real program idling with a big list: starts `kelvane` on the offscreen platform in a temporary home
// with a list of N downloads (default 100 000, none running), waits until it has settled, then measures
//   - its CPU use over S seconds (default 20) with nothing asking anything of it,
//   - how long its main thread keeps a message waiting: a message sent every 5 ms to its window for S / 2
//     seconds, each answered only when the event loop gets to it (the longest wait is the longest stretch
//     in which the program does not react, a timer tick's work included),
//   - its resident memory.
//   bench_IdleProgramBench [--count N] [--seconds S] [--program PATH] [--wrap "COMMAND ARGS"]
// --wrap starts the program under a profiler (e.g. "heaptrack -o FILE"); the program is
// killed at the end, so that what it held at the end shows as never freed.

#include "BenchUtil.h"
#include "SampleList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "platform/WindowMessages.h"

namespace {

// User and system CPU time of the process in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/PID/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(qint64 pid, const QByteArray& name)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// CPU use in percent of one core over `ms`.
double CpuPercent(qint64 pid, int ms)
{
    QElapsedTimer clock;
    const double before = CpuSeconds(pid);
    clock.start();
    QThread::msleep(ms);
    return (CpuSeconds(pid) - before) / (clock.elapsed() / 1000.0) * 100.0;
}

qint64 ParentOf(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// The window of the process or of one it started (a profiler starts the program as its child); `pid`
// becomes that of the window's process.
TWindowHandle ProgramWindow(qint64& pid)
{
    for (const TWindowInfo& window : EnumWindows())
        for (qint64 process = window.ProcessId; process > 1; process = ParentOf(process))
            if (process == pid) {
                pid = window.ProcessId;
                return window.Handle;
            }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    int seconds = 20;
    QString program;
    QStringList wrap;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--count")
            count = atoi(argv[i + 1]);
        else if (a == "--seconds")
            seconds = atoi(argv[i + 1]);
        else if (a == "--program")
            program = QString::fromLocal8Bit(argv[i + 1]);
        else if (a == "--wrap")
            wrap = QString::fromLocal8Bit(argv[i + 1]).split(' ', Qt::SkipEmptyParts);
    }
    QTemporaryDir home;
    const QString lists = Bench::UseTemporaryHome(home.path());
    QCoreApplication application(argc, argv);
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + "/../kelvane";

    const QString listFile = lists + "default.xml";
    Bench::WriteSampleList(listFile, count);

    QProcess kelvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    kelvane.setProcessEnvironment(environment);
    kelvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kelvane.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    if (wrap.isEmpty())
        kelvane.start(program, {});
    else
        kelvane.start(wrap.first(), wrap.mid(1) << program);
    if (!kelvane.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    qint64 pid = kelvane.processId();
    TWindowHandle window = 0;
    while (!window && clock.elapsed() < 60000 && kelvane.state() == QProcess::Running) {
        QThread::msleep(20);
        window = ProgramWindow(pid);
    }
    const quint32 ping = RegisterWindowMessage("KelvaneBenchPing");
    // Started once it answers; settled once a second passes at under 5% after the first ten.
    bool delivered = false;
    while (!delivered && clock.elapsed() < 60000)
        SendMessage(window, ping, 0, 0, 1000, &delivered);
    const double answeredMs = clock.elapsed();
    QThread::msleep(10000);
    while (CpuPercent(pid, 1000) > 5 && clock.elapsed() < 120000) {
    }
    const double settledMs = clock.elapsed();

    const double cpu = CpuPercent(pid, seconds * 1000);

    std::vector<double> waits;
    QElapsedTimer probe;
    probe.start();
    while (probe.elapsed() < seconds * 500) {
        QElapsedTimer one;
        one.start();
        SendMessage(window, ping, 0, 0, 5000, &delivered);
        waits.push_back(one.nsecsElapsed() / 1e6);
        QThread::msleep(5);
    }
    std::sort(waits.begin(), waits.end());
    const double rss = StatusMiB(pid, "VmRSS"), hwm = StatusMiB(pid, "VmHWM");
    if (wrap.isEmpty())
        kelvane.terminate();
    else
        ::kill(pid_t(pid), SIGKILL);
    if (!kelvane.waitForFinished(wrap.isEmpty() ? 20000 : 300000))
        kelvane.kill();

    std::printf("%d downloads: window answers after %.2f s, settled after %.1f s\n", count, answeredMs / 1000,
                settledMs / 1000);
    std::printf("idle CPU over %d s: %.2f%%\n", seconds, cpu);
    if (!waits.empty())
        std::printf("message waits (%zu): median %.2f ms, 99th %.2f ms, max %.2f ms\n", waits.size(),
                    waits[waits.size() / 2], waits[waits.size() * 99 / 100], waits.back());
    std::printf("resident %.1f MiB, high-water %.1f MiB\n", rss, hwm);
    return 0;
}
