// Merges a 100 000-entry listing into a site-explorer folder: first into an empty folder, then again in
// reverse order into the filled one (every entry found by name and moved), then a sort by size. Prints
// the time of each step.
#include "BenchUtil.h"
#include "dialogs/download/MainHost.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int kEntries = 100000;

void Merge(TFileFolder& folder, bool reverse)
{
    folder.BeginRefresh();
    for (int n = 0; n < kEntries; ++n) {
        const int i = reverse ? kEntries - 1 - n : n;
        const QString name = QStringLiteral("file number %1.bin").arg(i);
        folder.AddOrUpdateChild(
            std::make_unique<TFileFolder>("/pub/" + name, QDateTime(), 1000 + i % 977, false, fkFile, name));
    }
    folder.EndRefresh();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TMainHost host(nullptr);
    host.SetURL("ftp://bench.invalid/");
    TFileFolder* folder = host.FindOrAddPath("/pub/");
    const double first = Bench::Milliseconds([&] { Merge(*folder, false); });
    const double again = Bench::Milliseconds([&] { Merge(*folder, true); });
    const double sorted = Bench::Milliseconds([&] { TMainHost::Sort(folder, -3); });
    std::printf("merge into an empty folder: %d entries, %.1f ms\n", kEntries, first);
    std::printf("merge again, reversed order: %zu entries, %.1f ms\n", folder->Children.size(), again);
    std::printf("sort by size, descending: %.1f ms\n", sorted);
    return folder->Children.size() == size_t(kEntries) ? 0 : 1;
}
