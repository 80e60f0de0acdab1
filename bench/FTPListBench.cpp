// Parses a 100 000-line Unix listing and a 100 000-line DOS listing and prints the time of each.
#include "BenchUtil.h"
#include "engine/ftp/FTPListParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void Measure(const char* label, const QString& text)
{
    // A new parser for each call, so the second listing starts without anything left from the
    // first.
    TFTPListParser parser;
    QElapsedTimer timer;
    timer.start();
    const TFTPListing listing = parser.Parse(text);
    std::printf("%s: %lld lines, %lld entries, %.1f ms\n", label, static_cast<long long>(text.count('\n')),
                static_cast<long long>(listing.Entries.size()), Bench::ElapsedMs(timer));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString unixText = QStringLiteral("drwxr-xr-x   2 user group     4096 Jan 15 10:30 ..\n");
    QString dosText;
    // Both texts are complete before the first measurement, so building them is not part of the
    // times.
    for (int i = 0; i < 100000; ++i) {
        // Odd entries carry a year and even ones a time of day, so both date forms alternate: i =
        // 3 gives size 1003 and 2008. The parent folder line above makes this text 100001 lines
        // long.
        unixText += QStringLiteral("-rw-r--r--   1 user group %1 Mar  3 %2 file number %3.bin\n")
                        .arg(1000 + i)
                        .arg(i % 2 ? QStringLiteral("2008") : QStringLiteral("10:30"))
                        .arg(i);
        dosText += QStringLiteral("01-15-08  10:31PM %1 file %2.zip\n").arg(i + 1).arg(i);
    }
    Measure("unix", unixText);
    Measure("dos", dosText);
    return 0;
}
