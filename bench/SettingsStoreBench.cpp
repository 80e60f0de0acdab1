// Time of a full settings save and load (300 values) through the settings store in registry and INI
// mode, and of a language load with lookups. Runs in a temporary home; prints milliseconds.
#include "BenchUtil.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/Language.h"
#include "core/Reg3rk.h"
#include "core/Scrambler.h"

namespace {

constexpr int ValueCount = 300;

double SaveAndLoad(T3RKRegistry& store, double& loadMs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ValueCount; ++i)
        store.WriteSetting(QString("Setting%1").arg(i), QString("value of setting %1").arg(i));
    const double saveMs = Bench::ElapsedMs(timer);
    timer.restart();
    for (int i = 0; i < ValueCount; ++i)
        store.ReadSetting(QString("Setting%1").arg(i));
    loadMs = Bench::ElapsedMs(timer);
    return saveMs;
}

void LanguageLoad(const QString& folder)
{
    QString text;
    for (int s = 0; s < TLanguage::SectionCount; ++s) {
        text += '<' + TLanguage::SectionName(s) + ">\n";
        for (int id = 0; id < 500; ++id)
            text += QString("%1=Text number %2 // comment\n").arg(10000 + s * 1000 + id).arg(id);
        text += "</" + TLanguage::SectionName(s) + ">\n";
    }
    WriteScrambledFile(folder + "kelvane.dat", text.toLatin1(), TLanguage::FileSeed("kelvane.dat"));
    TLanguage language(folder);
    QElapsedTimer timer;
    timer.start();
    language.LoadLanguage("Russian");
    const double loadMs = Bench::ElapsedMs(timer);
    timer.restart();
    int found = 0;
    for (int s = 0; s < TLanguage::SectionCount; ++s)
        for (int id = 0; id < 500; ++id)
            found += language.GetText(s, 10000 + s * 1000 + id).isEmpty() ? 0 : 1;
    std::printf("language: load of %lld bytes %.2f ms, %d lookups %.2f ms\n", qint64(text.size()), loadMs,
                found, Bench::ElapsedMs(timer));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QCoreApplication app(argc, argv);
    double loadMs = 0;
    T3RKRegistry registry("Kelvane");
    double saveMs = SaveAndLoad(registry, loadMs);
    std::printf("registry: %d writes %.1f ms, %d reads %.1f ms\n", ValueCount, saveMs, ValueCount, loadMs);
    T3RKRegistry ini("Kelvane", home.path() + "/kelvane.ini", true);
    saveMs = SaveAndLoad(ini, loadMs);
    std::printf("ini file: %d writes %.1f ms, %d reads %.1f ms\n", ValueCount, saveMs, ValueCount, loadMs);
    LanguageLoad(home.path() + '/');
    return 0;
}
