/*
 * Keeps the download history as one XML text file that is read whole, changed as a string and
 * written back whole. A record goes in through AppendRecord, called directly or from the
 * file-write queue; ReadText waits for that queue, so what it returns includes the records queued
 * before. Queries and deletions by date walk the text with ForEachRecord and let FromXML turn each
 * piece into a THistoryFileData. Deleting given records works the other way: RecordText has to
 * rebuild the very characters in the file. The URL and file name lists are a snapshot taken by
 * BuildIndex for FindDownloadedFile.
 */
#include "core/HistoryFileList.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cmath>

#include "core/ListFileText.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "core/XMLFunc.h"
#include "platform/FileWriteQueue.h"

namespace {

// These texts are searched for literally, so a change here would leave the records of existing
// files unfound.
const QString CrLf = QStringLiteral("\r\n");
const QString RecordOpen = QStringLiteral("<hitem>");
const QString RecordClose = QStringLiteral("</hitem>");
const QString ListClose = QStringLiteral("</DownloadHistoryList>");
// First line of a record whose texts are entity-escaped. Older files hold their texts as they are, "&amp;"
// included, and files keep growing by appended records, so the form is told record by record; a record
// that escaping leaves unchanged is written in the older form.
const QString EscapedMark = QStringLiteral(" <es>1</es>");
// Trimming waits until this many records above the limit have gathered, so it does not run every exit.
constexpr int TrimSlack = 100;

// Day 0 of the stored dates; 2.5 is noon on 1900-01-01.
const QDate DayZero(1899, 12, 30);

// The closing line has to be in here, as AppendRecord and SetDamagedFileAside insert their records
// before it.
QString EmptyListText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DownloadHistoryList>\r\n") +
           ListClose + CrLf;
}

// Calls visit(recordText, start, end) for every record in file order; each record runs from the end of
// the previous one through the next "</hitem>", as long as a "<hitem>" follows.
template <typename Visit> void ForEachRecord(const QString& text, Visit&& visit)
{
    // The offsets handed to visit count in `text`, so a visitor must not change that string during
    // the walk; DeleteRecordsByDate builds a second one instead. The first piece also holds the
    // XML header, later ones the line break before their "<hitem>".
    qsizetype offset = 0;
    while (text.indexOf(RecordOpen, offset) >= 0) {
        const qsizetype close = text.indexOf(RecordClose, offset);
        // A last record that was cut off has no end and is not visited.
        if (close < 0)
            return;
        const qsizetype end = close + RecordClose.size();
        visit(text.mid(offset, end - offset), offset, end);
        offset = end;
    }
}

bool InPeriod(double date, double from, double to)
{
    // With to = 0, `from` is not looked at either. Otherwise the limit is the midnight after `to`:
    // from = 2 and to = 2.25 take the dates from 2 up to, but not including, 3.
    return to == 0 || (date >= from && date < std::floor(to) + 1);
}

double RecordDate(const THistoryFileData& record, bool byDownloadDate)
{
    return byDownloadDate ? record.DownloadDate : record.AddDate;
}

// Every line ends in CR LF; a lone CR or LF ends a line too.
QString NormalizeLines(QString text)
{
    // CR LF shrinks to LF first, since replacing its CR alone would leave two line breaks.
    // "a\r\nb\rc" becomes "a\nb\nc", gets its final LF and ends as three CR LF lines.
    text.replace(CrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text.replace(QLatin1Char('\n'), CrLf);
}

void AddLine(QString& text, const char* tag, const QString& value)
{
    // arg() sees the tag alone and the value is joined on afterwards, because a URL such as
    // "a%20b" holds what arg() could take for a place marker.
    text += QStringLiteral(" <%1>").arg(QLatin1String(tag)) + value +
            QStringLiteral("</%1>").arg(QLatin1String(tag)) + CrLf;
}

// Takes exactly `digits` digits. On failure `pos` stays where it was, though `value` may hold the
// digits read so far.
bool ParseNumber(QStringView text, qsizetype& pos, int digits, int& value)
{
    if (pos + digits > text.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const QChar c = text[pos + i];
        if (!c.isDigit())
            return false;
        value = value * 10 + c.digitValue();
    }
    pos += digits;
    return true;
}

bool Expect(QStringView text, qsizetype& pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// A field holding digits (one or two) up to the separator.
bool ParseField(QStringView text, qsizetype& pos, int& value)
{
    const qsizetype start = pos;
    value = 0;
    // Stopping at four digits keeps the number far from overflow; a fifth one stays at `pos`,
    // where the caller's next check fails.
    while (pos < text.size() && text[pos].isDigit() && pos - start < 4)
        value = value * 10 + text[pos++].digitValue();
    return pos > start;
}

} // namespace

THistoryInterface* HistoryInterface()
{
    return ServiceHost().History;
}

double DateTimeToValue(const QDateTime& dateTime)
{
    // An unset date thus becomes "no date", and RecordText leaves its line out.
    if (!dateTime.isValid())
        return 0;
    return double(DayZero.daysTo(dateTime.date())) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime ValueToDateTime(double value)
{
    const double days = std::floor(value);
    // Taking the floor keeps the time part positive before day zero: -0.25 is day -1 plus 0.75,
    // 18:00 on 1899-12-29. Rounding can give a full 86400000 ms, which a QTime cannot hold but
    // addMSecs carries into the next day.
    const qint64 msecs = std::llround((value - days) * 86400000.0);
    return QDateTime(DayZero.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

QString HistoryDateText(double value)
{
    qint64 days = qint64(std::floor(value));
    qint64 seconds = std::llround((value - double(days)) * 86400.0);
    // Rounding to whole seconds can reach the next midnight: 2.999999 gives 86400 seconds, so the
    // text is "01/02/1900" and not a time of 24:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QDate date = DayZero.addDays(days);
    QString text = QStringLiteral("%1/%2/%3")
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(date.year(), 4, 10, QLatin1Char('0'));
    // ParseHistoryDate reads a missing time as 00:00:00, so nothing is lost by leaving it out.
    if (seconds > 0)
        text += QStringLiteral(" %1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return text;
}

// `value` is written on success only, which lets FromXML keep what a field held before. The time
// may be absent, and so may its seconds: "01/01/1900 12:00" gives 2 + 43200 / 86400 = 2.5.
bool ParseHistoryDate(QStringView text, double& value)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ParseField(text, pos, month) || !Expect(text, pos, QLatin1Char('/')) ||
        !ParseField(text, pos, day) || !Expect(text, pos, QLatin1Char('/')) ||
        !ParseNumber(text, pos, 4, year) || !QDate::isValid(year, month, day))
        return false;
    if (pos < text.size()) {
        if (!Expect(text, pos, QLatin1Char(' ')) || !ParseField(text, pos, hour) ||
            !Expect(text, pos, QLatin1Char(':')) || !ParseField(text, pos, minute))
            return false;
        if (pos < text.size() && (!Expect(text, pos, QLatin1Char(':')) || !ParseField(text, pos, second)))
            return false;
        // Text left over after the time makes the whole date invalid.
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59)
            return false;
    }
    value = double(DayZero.daysTo(QDate(year, month, day))) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// ------------------------------------------------------------------------------------ THistoryFileData

THistoryFileData::THistoryFileData(const QString& fileName, double downloadDate, double addDate, qint64 size,
                                   const QString& url, const QString& description)
    : FileName(fileName), DownloadDate(downloadDate), AddDate(addDate), Size(size), URL(url),
      Description(description)
{
}

// Texts are entity-escaped, so a URL or description holding "</hitem>" cannot end its record early.
QString THistoryFileData::ToXML() const
{
    return RecordText(true);
}

// Older files hold the texts as they are.
QString THistoryFileData::RecordText(bool escaped) const
{
    // One text that needs escaping is enough to escape all three and write the mark. When none
    // does, both values of `escaped` give the same text.
    escaped = escaped && (XmlEscape(URL) != URL || XmlEscape(FileName) != FileName ||
                          XmlEscape(Description) != Description);
    auto textOf = [escaped](const QString& value) { return escaped ? XmlEscape(value) : value; };
    QString text = RecordOpen + CrLf;
    if (escaped)
        text += EscapedMark + CrLf;
    // DeleteRecords finds a record by these exact characters. Changing the order of the lines, the
    // indent or the date format would stop it from finding records already in the file.
    AddLine(text, "ur", textOf(URL));
    AddLine(text, "fn", textOf(FileName));
    // Values of 0 or less get no line; FromXML then leaves the field of a new record at 0.
    if (AddDate > 0)
        AddLine(text, "da", HistoryDateText(AddDate));
    if (DownloadDate > 0)
        AddLine(text, "dd", HistoryDateText(DownloadDate));
    if (Size > 0)
        AddLine(text, "sz", QString::number(Size));
    if (!Description.isEmpty())
        AddLine(text, "de", textOf(Description));
    return text + RecordClose;
}

bool THistoryFileData::FromXML(const QString& text)
{
    const bool escaped = IsEscapedRecord(text);
    auto textOf = [escaped](const QString& value) { return escaped ? UnescapeListText(value) : value; };
    const QString url = textOf(XmlTagValue(text, QStringLiteral("ur")));
    QString fileName = textOf(XmlTagValue(text, QStringLiteral("fn")));
    // Checked before any member is set, so a refused record leaves the object as it was.
    if (url.isEmpty() || fileName.isEmpty())
        return false;
    RebasePortablePath(fileName);
    URL = url;
    FileName = fileName;
    // A missing date counts as read and keeps the old value; a text that is no date does not.
    auto readDate = [&](const char* tag, double& value) {
        const QString dateText = XmlTagValue(text, QLatin1String(tag));
        return dateText.isEmpty() || ParseHistoryDate(dateText, value);
    };
    // The URL and file name are enough for a valid record, hence true. With an unreadable "da" a
    // new record has 0 for both dates, and GetMonthList passes over it.
    if (!readDate("da", AddDate) || !readDate("dd", DownloadDate))
        return true;
    const QString sizeText = XmlTagValue(text, QStringLiteral("sz"));
    if (!sizeText.isEmpty()) {
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok);
        if (!ok)
            return true;
        Size = size;
    }
    Description = textOf(XmlTagValue(text, QStringLiteral("de")));
    return true;
}

bool THistoryFileData::IsEscapedRecord(const QString& text)
{
    const qsizetype open = text.indexOf(RecordOpen);
    // The mark counts only right after the opening line, so the same characters inside a URL or
    // description of an older record do not switch on unescaping.
    return open >= 0 && QStringView(text).mid(open + RecordOpen.size()).startsWith(CrLf + EscapedMark + CrLf);
}

// ----------------------------------------------------------------------------------- THistoryInterface

THistoryInterface::THistoryInterface(const QString& fileName, int maxRecords)
    : FileName(fileName), MaxRecords(maxRecords)
{
}

THistoryInterface::~THistoryInterface()
{
    // Queued records refer to this object.
    FileWriteQueue().WaitForIdle();
    Trim();
}

// The result of FromXML is dropped: a text without URL or file name gives an empty record, not
// null.
std::unique_ptr<THistoryFileData> THistoryInterface::CreateFromXML(const QString& text)
{
    auto record = std::make_unique<THistoryFileData>();
    record->FromXML(text);
    return record;
}

bool THistoryInterface::ReadText(QString& text) const
{
    // A record still queued belongs in what is read.
    FileWriteQueue().WaitForIdle();
    QFile file(FileName);
    // A file that does not exist fails here too and leaves `text` alone; AppendRecord therefore
    // tests for the file first.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return file.error() == QFileDevice::NoError;
}

bool THistoryInterface::WriteText(const QString& text) const
{
    // QSaveFile collects the data in a temporary file and puts it in place at commit(), so a
    // failed or partial write leaves the old history intact.
    QSaveFile file(FileName);
    const QByteArray data = NormalizeLines(text).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A file without its closing line (cut off by a crash or a full disk) is kept aside under a new name and
// replaced by its readable records, so that the history is recorded again and nothing readable is lost.
bool THistoryInterface::SetDamagedFileAside(QString& text) const
{
    QString rebuilt = EmptyListText();
    const qsizetype insertAt = rebuilt.lastIndexOf(ListClose);
    QString records;
    // Pieces that FromXML refuses are not carried over and stay in the copy alone. mid() drops the
    // header or line break before the record.
    ForEachRecord(text, [&](const QString& recordText, qsizetype, qsizetype) {
        THistoryFileData record;
        if (record.FromXML(recordText))
            records += recordText.mid(recordText.indexOf(RecordOpen)) + CrLf;
    });
    rebuilt.insert(insertAt, records);
    const QString aside =
        FileName + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz");
    // The copy has to succeed before `text` is replaced: the caller writes `text` over the file
    // next, and without a copy the unreadable rest would be lost. An empty file takes this path
    // too and becomes an empty list.
    if (!QFile::copy(FileName, aside)) {
        qWarning("The history file %s is damaged and could not be kept aside; it is left as it is",
                 qPrintable(FileName));
        return false;
    }
    qWarning("The history file %s is damaged (its closing line is missing); it was kept as %s and rewritten "
             "from its readable records",
             qPrintable(FileName), qPrintable(aside));
    text = rebuilt;
    return true;
}

bool THistoryInterface::AddRecord(const QString& fileName, const QString& url, double addDate, qint64 size,
                                  const QString& description)
{
    // FromXML would refuse such a record when reading it back.
    if (fileName.isEmpty() || url.isEmpty())
        return false;
    MarkMonthNodesStale();
    return AppendRecord(MakeRecord(fileName, url, addDate, size, description));
}

// The record is built in the lambda's capture, during the call, so its download date is the time
// of queuing, not of writing. The result tells that the record was queued, not that it reached the
// file.
bool THistoryInterface::QueueRecord(const QString& fileName, const QString& url, double addDate, qint64 size,
                                    const QString& description)
{
    if (fileName.isEmpty() || url.isEmpty())
        return false;
    MarkMonthNodesStale();
    // Reading and rewriting the file with its sync waits for the disk; the readers wait for the queue.
    FileWriteQueue().Run([this, record = MakeRecord(fileName, url, addDate, size, description)] {
        return AppendRecord(record);
    });
    return true;
}

THistoryFileData THistoryInterface::MakeRecord(const QString& fileName, const QString& url, double addDate,
                                               qint64 size, const QString& description)
{
    return THistoryFileData(fileName, DateTimeToValue(QDateTime::currentDateTime()), addDate, size, url,
                            description);
}

void THistoryInterface::MarkMonthNodesStale()
{
    // An empty value makes the main window rebuild its year and month nodes at the next start; once
    // empty it stays so, and writing it again would only sync the store for nothing.
    T3RKRegistry store(QStringLiteral("Kelvane"), IniFileName, PortableMode);
    const QString month = QString::number(QDate::currentDate().month());
    const QString stored = store.ReadSetting(QStringLiteral("NotNeedRecreateHistory"));
    // A value equal to the current month, such as "5" in May, is left as it is too.
    if (stored != month && !stored.isEmpty())
        store.WriteSetting(QStringLiteral("NotNeedRecreateHistory"), QString());
}

bool THistoryInterface::AppendRecord(const THistoryFileData& record) const
{
    FileWriteQueue().WaitForIdle();
    QString text;
    // Only a file that does not exist starts an empty list. One that exists but cannot be read
    // ends the call, so its records are not overwritten.
    if (!QFile::exists(FileName))
        text = EmptyListText();
    else if (!ReadText(text))
        return false;
    // The last match counts, since the unescaped texts of an older record could hold the same
    // characters.
    qsizetype close = text.lastIndexOf(ListClose);
    if (close < 0) {
        if (!SetDamagedFileAside(text))
            return false;
        close = text.lastIndexOf(ListClose);
    }
    // Steps back over the line break before the closing line, so that this break ends up behind
    // the new record. Where there was none (at == close) the insert brings its own, and the
    // closing line keeps a line to itself either way.
    qsizetype at = close;
    if (at > 0 && text[at - 1] == QLatin1Char('\n'))
        --at;
    if (at > 0 && text[at - 1] == QLatin1Char('\r'))
        --at;
    text.insert(at, CrLf + record.ToXML() + (at == close ? CrLf : QString()));
    return WriteText(text);
}

// False stands for a failed read as well as for no match; `records` is emptied only once the file
// has been read.
bool THistoryInterface::GetRecordsByDate(THistoryRecordList& records, bool byDownloadDate, double from,
                                         double to)
{
    QString text;
    if (!ReadText(text))
        return false;
    records.clear();
    ForEachRecord(text, [&](const QString& recordText, qsizetype, qsizetype) {
        auto record = std::make_unique<THistoryFileData>();
        if (record->FromXML(recordText) && InPeriod(RecordDate(*record, byDownloadDate), from, to))
            records.push_back(std::move(record));
    });
    return !records.empty();
}

bool THistoryInterface::SearchRecords(const QString& text, THistoryRecordList& records, double from,
                                      double to, bool byDownloadDate, const QString& field)
{
    QString fileText;
    if (text.isEmpty() || !ReadText(fileText))
        return false;
    records.clear();
    auto has = [&](const QString& value) { return value.contains(text, Qt::CaseInsensitive); };
    ForEachRecord(fileText, [&](const QString& recordText, qsizetype, qsizetype) {
        auto record = std::make_unique<THistoryFileData>();
        if (!record->FromXML(recordText) || !InPeriod(RecordDate(*record, byDownloadDate), from, to))
            return;
        // The three known fields are compared as FromXML gave them. Another element is searched in
        // its stored text, so "dd" matches a date as written, such as "05/"; an escaped record
        // needs its own unescaping here.
        bool found;
        if (field == QLatin1String("all"))
            found = has(record->URL) || has(record->FileName) || has(record->Description);
        else if (field == QLatin1String("ur"))
            found = has(record->URL);
        else if (field == QLatin1String("fn"))
            found = has(record->FileName);
        else if (field == QLatin1String("de"))
            found = has(record->Description);
        else if (THistoryFileData::IsEscapedRecord(recordText))
            found = has(UnescapeListText(XmlTagValue(recordText, field)));
        else
            found = has(XmlTagValue(recordText, field));
        if (found)
            records.push_back(std::move(record));
    });
    return !records.empty();
}

bool THistoryInterface::GetMonthList(QStringList& months, bool byDownloadDate)
{
    QString text;
    if (!ReadText(text))
        return false;
    months.clear();
    QSet<QString> seen;
    ForEachRecord(text, [&](const QString& recordText, qsizetype, qsizetype) {
        THistoryFileData record;
        // Unreadable and undated records share the value 0 and are skipped. A date of 2.5 falls on
        // day 2 and gives "1900/01".
        const double date = record.FromXML(recordText) ? RecordDate(record, byDownloadDate) : 0;
        if (date <= 0)
            return;
        const QDate day = DayZero.addDays(qint64(std::floor(date)));
        const QString month = QStringLiteral("%1/%2")
                                  .arg(day.year(), 4, 10, QLatin1Char('0'))
                                  .arg(day.month(), 2, 10, QLatin1Char('0'));
        if (!seen.contains(month)) {
            seen.insert(month);
            months << month;
        }
    });
    return !months.isEmpty();
}

// With to = 0 every readable record goes. An unreadable one stays in the file but does not count
// towards the result, and false can also mean that the file could not be read.
bool THistoryInterface::DeleteRecordsByDate(bool byDownloadDate, double from, double to)
{
    QString text;
    if (!ReadText(text))
        return false;
    // The kept text: everything but the deleted records, each of which takes its line break along.
    QString kept;
    // Text before `copied` is dealt with. With records A, B and C and only B deleted, B's visit
    // copies from 0 up to its "<hitem>" and moves `copied` behind its line break; C comes along
    // with the final copy.
    qsizetype copied = 0;
    bool remains = false;
    ForEachRecord(text, [&](const QString& recordText, qsizetype start, qsizetype end) {
        THistoryFileData record;
        const bool valid = record.FromXML(recordText);
        if (valid && !InPeriod(RecordDate(record, byDownloadDate), from, to)) {
            remains = true;
            return;
        }
        if (!valid)
            return;
        // The piece can begin with the XML header or a line break, which have to stay, so the cut
        // starts at "<hitem>".
        const qsizetype open = text.indexOf(RecordOpen, start);
        kept += QStringView(text).mid(copied, open - copied);
        copied = end;
        if (text.mid(copied, 2) == CrLf)
            copied += 2;
    });
    kept += QStringView(text).mid(copied);
    WriteText(kept);
    return remains;
}

bool THistoryInterface::DeleteRecords(const THistoryRecordList& records, bool deleteFiles)
{
    QString text;
    if (!ReadText(text))
        return false;
    bool found = false;
    for (const auto& record : records) {
        // Tries the form written now, then the unescaped one of older files. One match is removed
        // per entry, so an identical second record stays unless it is listed too.
        QString recordText = record->ToXML();
        qsizetype at = text.indexOf(recordText);
        if (at < 0) {
            recordText = record->RecordText(false);
            at = text.indexOf(recordText);
        }
        if (at >= 0) {
            // The 2 covers the CR LF behind "</hitem>".
            text.remove(at, recordText.size() + 2);
            found = true;
        }
        // Runs whether or not the record was found in the history.
        if (deleteFiles) {
            QFile::remove(record->FileName);
            QFile::remove(record->FileName + QStringLiteral(".txt"));
        }
    }
    if (found)
        WriteText(text);
    return found;
}

bool THistoryInterface::BuildIndex()
{
    // Both lists exist even after a failed read, since FindDownloadedFile uses them without
    // looking at the result.
    URLIndex = std::make_unique<QStringList>();
    FileIndex = std::make_unique<QStringList>();
    QString text;
    if (!ReadText(text))
        return false;
    ForEachRecord(text, [&](const QString& recordText, qsizetype, qsizetype) {
        THistoryFileData record;
        // Both lists grow in the same step, so a position means the same record in each.
        // Prepending puts the last record of the file, the newest, first.
        if (record.FromXML(recordText)) {
            URLIndex->prepend(record.URL.toLower());
            // File names keep their case: the file system here tells them apart.
            FileIndex->prepend(record.FileName);
        }
    });
    return !URLIndex->isEmpty();
}

// Walks the entries of the URL, newest first, until one names a file that exists with exactly
// `size` bytes; the size in the record is not consulted. If a URL was fetched twice and the newer
// file is gone, the older one can still be returned. AddRecord and QueueRecord do not update the
// lists, so later records need another BuildIndex.
QString THistoryInterface::FindDownloadedFile(const QString& url, qint64 size)
{
    if (!URLIndex || !FileIndex)
        BuildIndex();
    const QString key = url.toLower();
    for (qsizetype i = URLIndex->indexOf(key); i >= 0 && i < FileIndex->size();
         i = URLIndex->indexOf(key, i + 1)) {
        const QFileInfo file(FileIndex->at(i));
        if (file.exists() && file.size() == size)
            return FileIndex->at(i);
    }
    return QString();
}

// The limit holds whether or not an index was built in this run: the records are counted in the file.
void THistoryInterface::Trim()
{
    QString text;
    if (!ReadText(text))
        return;
    qsizetype count = 0;
    ForEachRecord(text, [&](const QString&, qsizetype, qsizetype) { ++count; });
    // With MaxRecords = 500 nothing happens up to 600 records; at 601 the oldest 101 are removed
    // and 500 stay.
    if (count <= qsizetype(MaxRecords) + TrimSlack)
        return;
    // New records are appended, so the oldest stand first. The cut runs from the line break before
    // the first record through a "</hitem>", which leaves the next record its own line break.
    const qsizetype start = text.indexOf(CrLf + RecordOpen);
    if (start < 0)
        return;
    qsizetype end = start;
    for (qsizetype n = count - std::max(0, MaxRecords); n > 0 && end >= 0; --n) {
        end = text.indexOf(RecordClose, end);
        if (end >= 0)
            end += RecordClose.size();
    }
    if (end < 0)
        return;
    text.remove(start, end - start);
    WriteText(text);
}
