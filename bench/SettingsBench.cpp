// Loads and saves the settings object against the real store in a temporary home, and prints the rates.
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 1000;

    TProgrammOptions options;
    options.LoadOptions(); // first start: writes the whole store

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        options.MaxNumberSections = 5 + i % 3;
        options.SaveOptions(true);
    }
    const double saveMs = timer.nsecsElapsed() / 1e6 / rounds;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        TProgrammOptions loaded;
        loaded.LoadOptions();
    }
    const double loadMs = timer.nsecsElapsed() / 1e6 / rounds;
    std::printf("SaveOptions: %.3f ms each (%.0f per second)\n", saveMs, 1000.0 / saveMs);
    std::printf("LoadOptions (with construction): %.3f ms each (%.0f per second)\n", loadMs, 1000.0 / loadMs);
    return 0;
}
