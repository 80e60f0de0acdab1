#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/ServiceHost.h"

// Dates of the history are day numbers: whole days since 1899-12-30 plus the time as a fraction of a day
// (local time); 0 means no date.
double DateTimeToValue(const QDateTime& dateTime);
QDateTime ValueToDateTime(double value);
// "mm/dd/yyyy hh:mm:ss", or the date alone at exactly midnight; and back (false for another text).
QString HistoryDateText(double value);
bool ParseHistoryDate(QStringView text, double& value);

// One completed download as the history stores it.
class THistoryFileData {
public:
    THistoryFileData() = default;
    THistoryFileData(const QString& fileName, double downloadDate, double addDate, qint64 size,
                     const QString& url, const QString& description);

    // The record's text, "<hitem>" through "</hitem>", each line but the last followed by CR LF.
    QString ToXML() const;
    // The same with the texts escaped and marked as such (as ToXML writes them, when escaping changes
    // anything) or as they are (as older files hold them).
    QString RecordText(bool escaped) const;
    // False when the URL or the file name is missing (the other values are then left alone). A date or
    // size that cannot be read stops the reading there; what was read before stays.
    bool FromXML(const QString& text);
    // Whether the record text was written with its texts escaped (it then opens with the escape mark).
    static bool IsEscapedRecord(const QString& text);

    QString FileName;
    double DownloadDate = 0;
    double AddDate = 0;
    qint64 Size = 0;
    QString URL;
    QString Description;
};

using THistoryRecordList = std::vector<std::unique_ptr<THistoryFileData>>;

// The download history, "history.xml". The file is the only store: every query reads it again; memory
// holds only the index of URLs and file names used to find earlier downloads.
class THistoryInterface {
public:
    THistoryInterface(const QString& fileName, int maxRecords);
    // Trims the file to the newest MaxRecords records when it holds more than MaxRecords + 100.
    ~THistoryInterface();
    THistoryInterface(const THistoryInterface&) = delete;
    THistoryInterface& operator=(const THistoryInterface&) = delete;

    // A file cut off before its closing line is first copied aside (as "<name>.damaged-<time>") and rewritten
    // from its readable records, so that the history is recorded again.
    bool AddRecord(const QString& fileName, const QString& url, double addDate, qint64 size,
                   const QString& description);
    // AddRecord's write handed to the file-write queue, for callers on the event loop; every read of the
    // history waits for it. False only for a record without file name or URL.
    bool QueueRecord(const QString& fileName, const QString& url, double addDate, qint64 size,
                     const QString& description);
    // With to = 0 every record; otherwise the records whose date lies from `from` to the end of the day
    // of `to`. A missing date counts as 0.
    bool GetRecordsByDate(THistoryRecordList& records, bool byDownloadDate, double from, double to);
    // field: "ur", "fn", "de", another element name, or "all" (URL, file name and description).
    bool SearchRecords(const QString& text, THistoryRecordList& records, double from, double to,
                       bool byDownloadDate, const QString& field);
    // "yyyy/mm" of every month that has a record, in file order.
    bool GetMonthList(QStringList& months, bool byDownloadDate);
    // True when at least one record remains.
    bool DeleteRecordsByDate(bool byDownloadDate, double from, double to);
    bool DeleteRecords(const THistoryRecordList& records, bool deleteFiles);
    bool BuildIndex();
    QString FindDownloadedFile(const QString& url, qint64 size);
    static std::unique_ptr<THistoryFileData> CreateFromXML(const QString& text);

    QString FileName;
    std::unique_ptr<QStringList> URLIndex;
    std::unique_ptr<QStringList> FileIndex;
    int MaxRecords;

private:
    static THistoryFileData MakeRecord(const QString& fileName, const QString& url, double addDate,
                                       qint64 size, const QString& description);
    static void MarkMonthNodesStale();
    bool AppendRecord(const THistoryFileData& record) const;
    bool ReadText(QString& text) const;
    bool WriteText(const QString& text) const;
    bool SetDamagedFileAside(QString& text) const;
    void Trim();
};

// The program's history from the service host (the application object's or a test's); null before.
THistoryInterface* HistoryInterface();
