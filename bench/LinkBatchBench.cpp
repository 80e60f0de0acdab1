// Many links added at once through the program's own batch road: "urls.xml" with N links, the main
// window's add-links action, the caught-links window confirmed with OK, and the batch's add-download
// window adding every marked link. Two ways through the batch: the user answers the first link's window
// (Later) and YES to adding the rest at once (silent batch), or the window's countdown confirms the list
// and every link is added unattended (as a browser's list or a command line with a countdown is).
// Prints, per size, the milliseconds from the message to the caught-links window on the screen, and from
// its OK (or the end of its countdown) to the last link in the list. Runs offscreen in a temporary home; run
// as bench_LinkBatchBench [silent|countdown] [samename] [N...] (default both ways, 10000 50000 100000;
// samename: the links are of one script, so their files all have one name).

#include "BenchUtil.h"
#include "RunningEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/KelvaneApp.h"
#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/URLsList.h"
#include "dialogs/download/LinkListWindowsHost.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/MainFLinkLists.h"

namespace {

// Links with names of their own, or (`sameName`) links of one script, whose files all have one name.
TURLsList Links(int count, bool sameName)
{
    TURLsList list;
    for (int i = 0; i < count; ++i) {
        const QString href =
            sameName ? QString("http://h%1.example/get.php?id=%2").arg(i % 89).arg(i)
                     : QString("http://h%1.example/pub/dir%2/file%3.zip").arg(i % 89).arg(i % 7).arg(i);
        list.Links.push_back({href, QString("link %1").arg(i)});
    }
    list.Referer = "http://127.0.0.1:1/page.htm";
    return list;
}

// Clicks the named button of each modal window as it shows; notes when the caught-links window showed.
class TAnswers : public QObject {
public:
    bool Unattended = false;
    qint64 CatchShownAt = 0;
    qint64 CatchClosedAt = 0;
    QElapsedTimer* Clock = nullptr;
    TAnswers()
    {
        Poll.setInterval(1);
        connect(&Poll, &QTimer::timeout, this, [this] { Answer(); });
        Poll.start();
    }

private:
    void Answer()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        const QString name = box->objectName();
        QString button;
        if (name == "CatchURLsForm") {
            if (CatchShownAt)
                return;
            CatchShownAt = Clock->nsecsElapsed();
            connect(static_cast<QDialog*>(box), &QDialog::finished, this,
                    [this] { CatchClosedAt = Clock->nsecsElapsed(); });
            if (Unattended)
                return; // the countdown confirms it
            button = "OkSpeedButton";
        } else if (name == "FileInfoForm") {
            button = "LaterSpeedButton";
        } else {
            button = "BitBtn1"; // YES: the rest at once
        }
        if (auto* b = box->findChild<QAbstractButton*>(button))
            b->click();
    }
    QTimer Poll;
};

bool SameName = false;

void Run(TMainForm& form, int count, bool unattended)
{
    TDownloadFileList& list = *form.DownloadList();
    list.Clear();
    form.FillDownloadListView();
    WriteURLsList(URLsListPath(), Links(count, SameName));
    QElapsedTimer clock;
    TAnswers answers;
    answers.Clock = &clock;
    answers.Unattended = unattended;
    form.LinkLists()->CatchSource = 2; // a generated batch: every row marked
    // The countdown confirms on the tick after the one that showed 1: the window closes by itself.
    form.LinkLists()->CatchCountdownSeconds = unattended ? 1 : 0;
    clock.start();
    form.LinkLists()->AddingURLsAction();
    const double total = Bench::ElapsedMs(clock);
    const double beforeWindow = answers.CatchShownAt / 1e6;
    const double adding = total - answers.CatchClosedAt / 1e6;
    std::printf("%-10s %7d links: %6d in the list; %6.0f ms reading the list file and filling the window, "
                "%6.0f ms adding after OK\n",
                unattended ? "countdown" : "silent", count, list.Count(), beforeWindow, adding);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    Bench::UseTemporaryHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QList<int> sizes;
    QList<bool> ways;
    for (int i = 1; i < argc; ++i) {
        const QString argument = argv[i];
        if (argument == "samename")
            SameName = true;
        else if (argument == "silent" || argument == "countdown")
            ways << (argument == "countdown");
        else
            sizes << argument.toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 50000, 100000};
    if (ways.isEmpty())
        ways = {false, true};

    Bench::TRunningFactory factory;
    TNoWindowConnectionTypeChooser keepDefault;
    TServiceScope services({.ConnectionTypeChooser = &keepDefault, .EngineFactory = &factory});
    TMainFormParameters parameters;
    parameters.ProgramFolder = QCoreApplication::applicationDirPath() + "/..";
    parameters.StartTimer = false;
    TKelvaneApp program(parameters);
    TMainForm& form = program.CreateMainForm();
    TLinkListWindowsHost windows;
    form.LinkLists()->Windows = &windows;
    TProgrammOptions& options = *form.Options();
    options.DefaultSaveFolder = home.path() + "/down/";
    options.IShowAddDialog = true;
    options.IShowProgressWindowOnBegin = false;
    options.UseAutoGetSize = false;
    form.resize(1000, 600);
    form.show();
    for (bool unattended : ways)
        for (int count : sizes)
            Run(form, count, unattended);
    form.DownloadList()->Clear();
    return 0;
}
