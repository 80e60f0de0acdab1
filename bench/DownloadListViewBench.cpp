// The main window's download list: a refill of 10 000 downloads, one row's refresh, select-all, and the
// event loop's lateness while ten downloads run at full speed from a local nginx. Offscreen, in a
// temporary home; run as bench_DownloadListViewBench [SECONDS_OF_DOWNLOADING].

#include "BenchUtil.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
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
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/ListColors.h"
#include "peers/NginxPeer.h"

namespace {

constexpr int Downloads = 10000;
constexpr int Running = 10;
constexpr qint64 FileSize = 64LL << 20;

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: of 20 samples, index 10, the eleventh smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void FillList(TDownloadFileList& list, TProgrammOptions& options)
{
    static const TDownloadState states[] = {dsPaused, dsComplete, dsComplete, dsError, dsPaused, dsWaiting};
    for (int n = 0; n < Downloads; ++n) {
        auto r = std::make_unique<TDownloadFileData>(n, TLogCallback(), false, &options, &list);
        r->ID = list.NextID++;
        r->SetURL(QString("http://mirror%1.example.test/pub/v%2/package-%2.tar.gz").arg(n % 97).arg(n));
        r->SaveDir = QDir::homePath() + "/files/";
        r->Size = 10000000 + n;
        // Every third record is only partly loaded. These are the ones with n % 6 of 0 or 3,
        // paused or failed, so a complete record always has its full size: n = 3 holds 3 bytes, n
        // = 4 all 10000004.
        r->DownloadedSize = n % 3 ? r->Size : n;
        r->State = states[n % 6];
        // Every 50th record goes to node 4, which makes 200 of the 10000; the others go to node 1.
        r->NodeID = n % 50 == 0 ? 4 : 1;
        list.Append(std::move(r));
    }
}

// Refill, one row's refresh and select-all on the bare view over a list of 10 000.
void MeasureView()
{
    TProgrammOptions options;
    TDownloadFileList list(&options);
    FillList(list, options);
    TListColors colors;
    TDownloadListModel model;
    model.SetOptions(&options, &colors);
    TDownloadListView view(&model);
    view.SetOptions(&options);
    view.resize(1000, 600);
    view.show();
    model.SetList(&list);
    // The work that showing the view and setting the list have queued is done here, so the first
    // timed refill doesn't pay for it.
    QCoreApplication::processEvents();

    std::vector<double> refills;
    for (int n = 0; n < 20; ++n) {
        TCategoryFilter filter;
        filter.ShowingID = n % 2 ? 1 : 3; // a different set of rows every time: a full reset
        model.SetFilter(filter);
        // The events are handled inside the timing, so layout and painting queued by the refill
        // count too.
        refills.push_back(Bench::Milliseconds([&] {
            model.Refill();
            QCoreApplication::processEvents();
        }));
    }
    // The filter stays as the last pass above left it (n = 19, ShowingID 1), so the rows don't
    // change. Only Refill itself is timed here, without the event loop.
    std::vector<double> sameRows;
    for (int n = 0; n < 20; ++n)
        sameRows.push_back(Bench::Milliseconds([&] { model.Refill(); }));

    TDownloadFileData* record = model.RecordAt(3);
    // Each cell of the row is read once and the text dropped, which keeps the cost of a first read
    // out of the timing below.
    for (int column = 0; column < model.columnCount(); ++column)
        model.data(model.index(3, column), Qt::DisplayRole);
    constexpr int Updates = 20000;
    const double updateMs = Bench::Milliseconds([&] {
        for (int n = 0; n < Updates; ++n) {
            // Both values differ on every pass, so each refresh has a real change to show.
            record->DownloadedSize = 1000 + n;
            record->Speed = 5000 + n;
            model.DownloadChanged(record->ID);
            // Flushed after each mark: left to the end, the 20000 marks on one record could be
            // served together and the cost of a single refresh would be lost.
            model.Flush();
        }
    });
    QCoreApplication::processEvents();

    std::vector<double> selectAll;
    int selected = 0;
    for (int n = 0; n < 10; ++n) {
        // Cleared outside the timing, so each select-all starts from an empty selection.
        view.clearSelection();
        selectAll.push_back(Bench::Milliseconds([&] {
            view.selectAll();
            selected = int(view.SelectedDownloadIDs().size());
        }));
    }
    std::printf("view over %d downloads (%d rows shown)\n", Downloads, model.rowCount());
    std::printf("  refill with changed rows: median %.1f ms, max %.1f ms (aim < 150 ms)\n", Median(refills),
                *std::max_element(refills.begin(), refills.end()));
    std::printf("  refill with the same rows: median %.2f ms\n", Median(sameRows));
    std::printf("  one row's refresh (mark + flush, 3 cells changed): %.2f us (aim < 50 us)\n",
                updateMs * 1000.0 / Updates);
    std::printf("  select-all and reading the %d selected IDs: median %.1f ms\n", selected,
                Median(selectAll));
}

// The real main window and engines: ten downloads from a local nginx while a 10 ms timer notes how late
// the event loop serves it.
void MeasureLateness(int seconds)
{
    // Declared before the server object, so the folder outlives it.
    QTemporaryDir serverDir;
    Peers::TNginx nginx;
    if (!nginx.Start(serverDir.path())) {
        std::printf("nginx did not start: lateness not measured\n");
        return;
    }
    for (int n = 0; n < Running; ++n)
        Peers::WritePayloadFile(nginx.Root + QString("/file%1.bin").arg(n), FileSize);

    TNoWindowConnectionTypeChooser keepDefault;
    // In place before the program object is made, and destroyed after it, since locals go in
    // reverse order.
    TServiceScope services({.ConnectionTypeChooser = &keepDefault});
    TMainFormParameters parameters;
    parameters.ProgramFolder = QCoreApplication::applicationDirPath() + "/..";
    // Any question on the way (there should be none) is answered with its first button.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            if (auto* first = box->findChild<QPushButton*>("BitBtn1")) {
                std::printf("answering \"%s\"\n", qPrintable(box->windowTitle()));
                first->click();
            }
    });
    // Started before the main window is made: a modal question runs its own event loop, in which
    // this timer still fires, so a question during the start-up can't hold the bench up.
    answer.start();
    TKelvaneApp program(parameters);
    TMainForm& form = program.CreateMainForm();
    // Raised before the downloads are added, so that all ten may run together.
    form.Options()->MaxNumberSimultaneouslyDownloads = Running;
    form.resize(1000, 600);
    for (int n = 0; n < Running; ++n) {
        TAddDownloadParameters add;
        add.URL = nginx.Url(QString("file%1.bin").arg(n));
        add.SaveDir = QDir::homePath() + "/files/";
        form.DownloadList()->AddDownload(add);
    }
    std::vector<double> lateness;
    double worstAt = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The lateness is what the gap between two ticks has beyond 10 ms: a gap of 37 ms gives
        // 27, one of 9.6 ms gives 0. The time is taken on entry, so this handler's own work falls
        // into the next gap.
        lateness.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
        // The new sample is already in the list, so the comparison holds when it equals or beats
        // all earlier ones; among equals the latest moment is kept.
        if (lateness.back() >= *std::max_element(lateness.begin(), lateness.end()))
            worstAt = now / 1e9;
        last = now;
    });
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    // The rate printed below is spread over the whole run, even if the files finish early: ten
    // complete files are 640 MiB, so a run of 8 s shows 80 MiB/s at most.
    qint64 bytes = 0;
    int complete = 0;
    for (int n = 0; n < form.DownloadList()->Count(); ++n) {
        bytes += form.DownloadList()->At(n)->DownloadedSize;
        complete += form.DownloadList()->At(n)->State == dsComplete;
    }
    std::printf("ten downloads from nginx for %d s: %.0f MiB/s together, %d of %d complete\n", seconds,
                Bench::MiBPerSecond(bytes, seconds), complete, Running);
    std::printf("  event-loop lateness of a 10 ms timer over %zu samples: median %.2f ms, 99th %.2f ms, max %.2f ms "
                "(aim <= 50 ms)\n",
                lateness.size(), Median(lateness),
                lateness.empty() ? 0 : [&] {
                    std::vector<double> sorted = lateness;
                    std::sort(sorted.begin(), sorted.end());
                    // Stays within the list for any size above zero: 800 samples give index 792,
                    // and up to 100 samples give the last one, the maximum.
                    return sorted[sorted.size() * 99 / 100];
                }(),
                lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()));
    std::printf("  the worst at %.2f s; %d samples later than 50 ms\n", worstAt,
                int(std::count_if(lateness.begin(), lateness.end(), [](double late) { return late > 50; })));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // The home and the platform must be set before the application object exists, as it reads the
    // environment when it is made.
    Bench::UseTemporaryHome(home.path());
    QDir().mkpath(home.path() + "/files");
    // A platform the caller has chosen is kept, so the bench can also run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Unbuffered, so the results printed so far are seen even if a later step hangs or crashes.
    setvbuf(stdout, nullptr, _IONBF, 0);
    MeasureView();
    // An argument that is no number reads as 0 and is raised to 1 second; without an argument the
    // downloads run for 8.
    MeasureLateness(argc > 1 ? std::max(1, atoi(argv[1])) : 8);
    return 0;
}
