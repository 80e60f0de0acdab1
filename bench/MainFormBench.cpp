// The main window with a list of 10 000 downloads, 10 of them running: start-up (every service, the list
// loaded, the question to resume answered, the queue resumed) up to the end of the first timer tick, then
// single timer ticks. Runs on the offscreen platform in a temporary home; run as bench_MainFormBench.

#include "BenchUtil.h"
#include "RunningEngine.h"
#include "SampleList.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/KelvaneApp.h"
#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "mainwindow/MainF.h"

namespace {

constexpr int Downloads = 10000;
constexpr int Running = 10;
constexpr int Ticks = 300;

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QString lists = Bench::UseTemporaryHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    Bench::WriteSampleList(lists + "default.xml", Downloads, Running);

    Bench::TRunningFactory factory;
    TNoWindowConnectionTypeChooser keepDefault;
    TServiceScope services({.ConnectionTypeChooser = &keepDefault, .EngineFactory = &factory});
    TMainFormParameters parameters;
    parameters.ProgramFolder = QCoreApplication::applicationDirPath() + "/..";
    parameters.StartTimer = false;

    // The question whether to resume the ten is answered YES as soon as it shows.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            if (auto* yes = box->findChild<QPushButton*>("BitBtn1"))
                yes->click();
    });
    answer.start();
    QElapsedTimer timer;
    timer.start();
    TKelvaneApp program(parameters);
    TMainForm& form = program.CreateMainForm();
    form.TimerTimer();
    const double startMs = Bench::ElapsedMs(timer);
    answer.stop();
    int active = 0;
    for (int n = 0; n < form.DownloadList()->Count(); ++n)
        active += form.DownloadList()->At(n)->Engine != nullptr;

    std::vector<double> ticks;
    int slowest = 0;
    for (int n = 0; n < Ticks; ++n) {
        timer.restart();
        form.TimerTimer();
        ticks.push_back(Bench::ElapsedMs(timer));
        if (ticks.back() > ticks[slowest])
            slowest = n;
    }
    const int slowestSecond = slowest + 2; // the first tick was second 1
    std::sort(ticks.begin(), ticks.end());
    double sum = 0;
    for (double t : ticks)
        sum += t;
    std::printf("%d downloads (%d running): start-up to the end of the first tick %.1f ms\n",
                form.DownloadList()->Count(), active, startMs);
    std::printf(
        "timer tick over %d ticks: median %.3f ms, mean %.3f ms, 99th %.3f ms, max %.3f ms (second %d)\n",
        Ticks, ticks[ticks.size() / 2], sum / ticks.size(), ticks[ticks.size() * 99 / 100], ticks.back(),
        slowestSecond);
    std::printf("peak memory %.1f MiB\n", Bench::PeakMemoryMiB());
    return 0;
}
