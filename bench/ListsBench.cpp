// Load, query and save times of the persistent lists at the sizes users reach: a 3 000- and a 30 000-record
// history, a 500-entry site list and a 200-node category tree. Prints one line per measurement.
#include "BenchUtil.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "core/HistoryFileList.h"
#include "core/MyNodes.h"
#include "core/SitePasswordList.h"

namespace {

using Bench::Milliseconds;

// The second column is the size of the list, not the number of calls timed: the 1000 lookups in
// 500 sites print 500.
void Report(const char* what, int size, double ms)
{
    std::printf("%-34s %6d  %9.2f ms\n", what, size, ms);
}

void WriteHistory(const QString& file, int records)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n";
    // Dates climb by 0.01 a record, oldest first, so 3 000 records span about 30 on the date scale
    // and 30 000 about 300. The one-month query relies on this spread.
    const double start = DateTimeToValue(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    for (int i = 0; i < records; ++i) {
        THistoryFileData record(QStringLiteral("/home/user/Downloads/file%1.zip").arg(i), start + i * 0.01,
                                start + i * 0.01 - 0.001, 1000 + i,
                                QStringLiteral("http://host%1.example/f/file%2.zip").arg(i % 50).arg(i),
                                i % 3 ? QString() : QStringLiteral("description %1").arg(i));
        // Each record writes its own XML, so the sample keeps to the format of the class that
        // reads it back.
        text += record.ToXML().toUtf8() + "\r\n";
    }
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(text + "</DownloadHistoryList>\r\n");
}

void BenchHistory(const QString& folder, int records)
{
    const QString file = folder + QStringLiteral("/history%1.xml").arg(records);
    WriteHistory(file, records);
    // Constructed outside the measurements: work done here is not counted, while any work put off
    // until the first query falls into the "all records" time.
    THistoryInterface history(file, records + 1000);
    THistoryRecordList list;
    Report("history: all records", records,
           Milliseconds([&] { history.GetRecordsByDate(list, true, 0, 0); }));
    // Taken from the middle of the full result, which must not be empty, and copied out before the
    // same list is passed to the next query. With 30 000 records the window of 30 covers about 3
    // 000; with 3 000 it runs past the newest and covers about half.
    const double from = list[list.size() / 2]->DownloadDate;
    Report("history: one month", records,
           Milliseconds([&] { history.GetRecordsByDate(list, true, from, from + 30); }));
    // The text "file1" stands in records 1, 10-19, 100-199 and 1000-1999, which makes 1111 of the
    // 3 000.
    Report("history: search all fields", records,
           Milliseconds([&] { history.SearchRecords("file1", list, 0, 0, true, "all"); }));
    QStringList months;
    Report("history: month list", records, Milliseconds([&] { history.GetMonthList(months, true); }));
    Report("history: build index", records, Milliseconds([&] { history.BuildIndex(); }));
    // Comes last because it changes the history the other measurements query.
    Report("history: add record (rewrite)", records,
           Milliseconds([&] { history.AddRecord("/tmp/new.zip", "http://new/x", 0, 5, ""); }));
}

void BenchSites(const QString& folder, int entries)
{
    TSitePasswordList list(folder + "/4711.SPL");
    Report("sites: add + save each", entries, Milliseconds([&] {
               for (int i = 0; i < entries; ++i)
                   list.AddSite(QStringLiteral("host%1.example.com/dir%2").arg(i).arg(i % 7), "user", "pw",
                                "", 0, 0, 1, 0);
           }));
    // A second object on the same file, so the load has to take its entries from disk and not from
    // the list just filled.
    TSitePasswordList read(folder + "/4711.SPL");
    Report("sites: load", entries, Milliseconds([&] { read.LoadFromFile(); }));
    Report("sites: 1000 lookups", entries, Milliseconds([&] {
               // With 500 entries each host is asked for twice. Lookups 0-499 name the directory
               // stored for the host; from 500 on the directory differs, as for 500, which asks
               // for host0 with dir3 where dir0 was added.
               for (int i = 0; i < 1000; ++i)
                   read.FindForURL(
                       QStringLiteral("http://a.host%1.example.com/dir%2/f.zip").arg(i % entries).arg(i % 7));
           }));
    Report("sites: save", entries, Milliseconds([&] { read.SaveToFile(); }));
}

void BenchTree(const QString& folder, int nodes)
{
    const QString file = folder + "/nodelist.xml";
    {
        TMyNodeList tree(file, "/dl/", folder);
        // Counts the nodes in the tree rather than the additions, so nodes present from the start
        // are included in the total. The loop ends only if AddNode raises the count.
        while (tree.Count() < nodes)
            tree.AddNode(-1, 2, 2, QStringLiteral("Cat %1").arg(tree.Count()), "",
                         QStringLiteral("E%1 X%1 '\\.site%1\\.' 'path%1\\/'").arg(tree.Count()), 0, false);
        tree.SaveToFile();
    }
    // Held by pointer so that construction, which is the load being timed, can happen inside the
    // lambda while the tree stays alive for the measurements below.
    std::unique_ptr<TMyNodeList> tree;
    Report("tree: load", nodes,
           Milliseconds([&] { tree = std::make_unique<TMyNodeList>(file, "/dl/", folder); }));
    QString saveTo;
    Report("tree: 1000 URL lookups", nodes, Milliseconds([&] {
               // These addresses contain none of the site or path patterns added above, so no
               // added node can end a search early.
               for (int i = 0; i < 1000; ++i)
                   tree->FindCategoryByURL(QStringLiteral("http://www.example.org/nothing/%1.bin").arg(i),
                                           saveTo);
           }));
    Report("tree: 1000 extension lookups", nodes, Milliseconds([&] {
               // Numbers run from 0 to 299 but the added nodes stop at 199, so 300 of the 1000
               // lookups ask for an extension that no added node has.
               for (int i = 0; i < 1000; ++i)
                   tree->FindCategoryByExtension(QStringLiteral("x%1").arg(i % 300), saveTo);
           }));
    Report("tree: subtree IDs of node 2", nodes, Milliseconds([&] { tree->GetSubtreeIDs(2); }));
    Report("tree: save", nodes, Milliseconds([&] { tree->SaveToFile(); }));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The history's start-of-month mark goes to the settings store: keep it away from the user's own.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, dir.path().toUtf8());
    QCoreApplication app(argc, argv);
    BenchHistory(dir.path(), 3000);
    BenchHistory(dir.path(), 30000);
    BenchSites(dir.path(), 500);
    BenchTree(dir.path(), 200);
    return 0;
}
