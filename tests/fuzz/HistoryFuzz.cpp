// The history file reader on any "history.xml": every query, then a new record on top of it.
#include "FuzzSupport.h"
#include "core/HistoryFileList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Comes first because it points HOME at the scratch folder and creates the application object
    // before the history code runs.
    Fuzz::Scratch();
    const QByteArray bytes = Fuzz::Bytes(data, size);
    // AddRecord below may leave changes behind, so the folder is cleared to make each run depend
    // on its own input alone.
    QDir(Fuzz::Scratch().filePath("history")).removeRecursively();
    // The same bytes are tried both as a file and as text.
    const QString path = Fuzz::WriteFile("history/history.xml", bytes);
    (void)THistoryInterface::CreateFromXML(QString::fromUtf8(bytes));
    THistoryInterface history(path, 5);
    THistoryRecordList records;
    (void)history.GetRecordsByDate(records, false, 0, 0);
    (void)history.SearchRecords(QStringLiteral("a"), records, 0, 0, true, QStringLiteral("all"));
    QStringList months;
    (void)history.GetMonthList(months, true);
    (void)history.BuildIndex();
    (void)history.FindDownloadedFile(QStringLiteral("http://127.0.0.1/a"), 10);
    (void)history.AddRecord(QStringLiteral("/tmp/x"), QStringLiteral("http://127.0.0.1/x"), 46000.5, 10,
                            QStringLiteral("d"));
    return 0;
}
