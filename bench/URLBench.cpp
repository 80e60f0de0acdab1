// Parses and judges 100 000 links and prints the rates.
#include "core/URL.h"

#include "core/ServiceHost.h"

#include "platform/Registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kLinks = 100000;

// The catch switches from memory, to time the decision itself apart from the registry reads.
class TMemoryBrowserValues : public IBrowserValues {
public:
    bool ReadProductValue(const QString& name, QString& value) override
    {
        value = name == "IgnoreURLFromSites" ? "ads.example tracker.example/click" : QString();
        return true;
    }
    void SetDownloadUI(const QString&) override {}
    void DeleteDownloadUI() override {}
};

QStringList MakeLinks()
{
    const char* const shapes[] = {
        "http://host%1.example.com/files/dir%2/archive%1.zip",
        "https://user:pa%40ss@cdn%2.example.org:8443/a/b/c/setup%1.exe",
        "ftp://ftp%2.example.net/pub/linux/a%20b%1.tar.gz",
        "http://www.example.com/get.php?id=%1&f=/files/x%2.rar",
        "http://redirect.example.com/go?to=http://files.example.com/f%1.exe&ref=%2",
        "www.example%2.com/page%1.html",
        "http://ads.example/banner%1.gif?s=%2",
        "http://host%2.example/page%1.html?download=kv",
    };
    QStringList links;
    links.reserve(kLinks);
    for (int i = 0; i < kLinks; ++i)
        links << QString(shapes[i % 8]).arg(i).arg(i % 97);
    return links;
}

template <typename F> double Rate(const QStringList& links, F&& step, int& hits)
{
    hits = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& link : links)
        hits += step(link) ? 1 : 0;
    return links.size() / (qMax<qint64>(timer.nsecsElapsed(), 1) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QStringList links = MakeLinks();
    const QString extensions = "ZIP EXE RAR GZ TAR";
    int hits = 0;

    const double parse = Rate(
        links, [](const QString& link) { return TURL(link).Valid; }, hits);
    std::printf("parse:                       %9.0f links/s (%d valid)\n", parse, hits);

    TMemoryBrowserValues memory;
    const auto judge = [&](const QString& link) {
        return ShouldCatchURL(link, extensions, false, QString());
    };
    {
        TServiceScope scope({.BrowserValues = &memory});
        const double judged = Rate(links, judge, hits);
        std::printf("parse and judge (in memory): %9.0f links/s (%d caught)\n", judged, hits);
    }

    // The registry is read on every decision, as the browser helper may change the values at any time.
    TRegistry product;
    product.OpenKey("\\Software\\3RK\\Kelvane", true);
    product.WriteString("IgnoreURLFromSites", "ads.example tracker.example/click");
    const double registry = Rate(links, judge, hits);
    std::printf("parse and judge (registry):  %9.0f links/s (%d caught)\n", registry, hits);
    return 0;
}
