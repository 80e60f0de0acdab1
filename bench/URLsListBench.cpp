// Writes a link list of 100 000 links, reads it back and imports the same links as
// plain text, and prints the times; the reader should stay well under 2 s.
#include "core/LinkImport.h"
#include "core/URLsList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("urls.xml");
    TURLsList list;
    QString text = "1";
    for (int i = 0; i < 100000; ++i) {
        const QString href = QString("http://host%1.example/dir/file%2.zip").arg(i % 97).arg(i);
        list.Links.push_back({href, QString("Link number %1").arg(i)});
        text += href + "\r\n";
    }
    QElapsedTimer timer;
    timer.start();
    WriteURLsList(path, list);
    const qint64 written = timer.restart();
    TURLsList back;
    ReadURLsList(path, back);
    const qint64 read = timer.restart();
    const TLinkImport imported = ImportLinks("", text, "");
    const qint64 parsed = timer.elapsed();
    std::printf("write %lld ms, read %lld ms (%zu rows), import %lld ms (%zu links)\n", (long long)written,
                (long long)read, back.Links.size(), (long long)parsed, imported.List.Links.size());
    return 0;
}
