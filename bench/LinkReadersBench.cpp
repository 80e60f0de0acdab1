// The link readers on large inputs of 1, 10 and 50 MB, each size twice the work of the one before when the
// reader is linear: an imported text whose one line holds the links one after the other, a line of
// blanks inside one address (each blank asks whether the address goes on), an imported list of one link
// a line, and the link-list file "urls.xml" with its records. Prints the milliseconds and the
// nanoseconds per byte; linear readers keep the latter flat. Run as bench_LinkReadersBench [MB...].

#include "BenchUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "core/LinkImport.h"
#include "core/URLsList.h"

namespace {

// About `bytes` of links on one line, blank-separated.
QString LinksOnOneLine(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("http://h%1.example/f%2.zip ").arg(i % 89).arg(i);
    return text;
}

// One address whose path goes on after blank after blank, ended by a three-letter extension.
QString BlanksInOneAddress(qsizetype bytes)
{
    QString text = "http://127.0.0.1/a";
    text.reserve(bytes + 8);
    while (text.size() < bytes)
        text += QStringLiteral(" a");
    return text + ".zip";
}

QString LinksOneALine(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("http://h%1.example/dir/file%2.zip\n").arg(i % 89).arg(i);
    return text;
}

QByteArray LinkListFile(qsizetype bytes)
{
    TURLsList list;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        list.Links.push_back({QStringLiteral("http://h%1.example/dir/file%2.zip").arg(i % 89).arg(i),
                              QStringLiteral("link %1").arg(i)});
        size += 80; // a record's lines with their tags
    }
    list.Referer = "http://127.0.0.1/page.htm";
    list.FromText = true;
    return URLsListBytes(list);
}

void Report(const char* reader, int megabytes, qsizetype bytes, size_t links, double ms)
{
    std::printf("%-28s %3d MB  %9.1f ms  %6.1f ns/byte  %8zu links\n", reader, megabytes, ms,
                ms * 1e6 / bytes, links);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes = {1, 10, 50};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes << QString(argv[i]).toInt();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("links.txt");
    for (int megabytes : sizes) {
        const qsizetype bytes = qsizetype(megabytes) << 20;
        {
            const QString text = "1" + LinksOnOneLine(bytes);
            size_t links = 0;
            const double ms =
                Bench::Milliseconds([&] { links = ImportLinks("", text, "").List.Links.size(); });
            Report("links on one line", megabytes, bytes, links, ms);
        }
        {
            const QString text = "1" + BlanksInOneAddress(bytes);
            size_t links = 0;
            const double ms =
                Bench::Milliseconds([&] { links = ImportLinks("", text, "").List.Links.size(); });
            Report("blanks in one address", megabytes, bytes, links, ms);
        }
        {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(LinksOneALine(bytes).toLatin1());
            out.close();
            size_t links = 0;
            const double ms =
                Bench::Milliseconds([&] { links = ImportLinks(file, "", "").List.Links.size(); });
            Report("imported file, one a line", megabytes, bytes, links, ms);
        }
        {
            const QString path = dir.filePath("urls.xml");
            const QByteArray content = LinkListFile(bytes);
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(content);
            out.close();
            TURLsList list;
            const double ms = Bench::Milliseconds([&] { ReadURLsList(path, list); });
            Report("link-list file urls.xml", megabytes, content.size(), list.Links.size(), ms);
        }
    }
    return 0;
}
