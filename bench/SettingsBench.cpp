// Loads and saves the settings object against the real store in a temporary home, in registry and in
// portable (INI) mode, and prints the times of a first start, a save and a load.
#include "BenchUtil.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void Measure(const char* mode, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    TProgrammOptions options;
    options.LoadOptions(); // first start: writes the whole store
    const double firstMs = Bench::ElapsedMs(timer);
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        options.MaxNumberSections = 5 + i % 3;
        options.SaveOptions(true);
    }
    const double saveMs = Bench::ElapsedMs(timer) / rounds;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        TProgrammOptions loaded;
        loaded.LoadOptions();
    }
    const double loadMs = Bench::ElapsedMs(timer) / rounds;
    std::printf("%s: first start (empty store) %.3f ms\n", mode, firstMs);
    std::printf("%s: SaveOptions %.3f ms each (%.0f per second)\n", mode, saveMs, 1000.0 / saveMs);
    std::printf("%s: LoadOptions (with construction) %.3f ms each (%.0f per second)\n", mode, loadMs,
                1000.0 / loadMs);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 1000;
    Measure("registry", rounds);
    PortableMode = true;
    IniFileName = home.path() + "/kelvane.ini";
    Measure("ini file", rounds);
    return 0;
}
