/*
 * Turns three kinds of server text into a size and a date, and converts a date to and from its
 * stored text. ParseRemoteSizeAndDate goes by the "213" prefix first, then by fromTransfer, and
 * otherwise takes the text as a listing line: SplitFields cuts it, the size is picked by field
 * position, and UnixDate is tried before DosDate. Unreadable numbers end as 0 and unreadable dates
 * as an invalid QDateTime, so there is no separate error to check.
 */
#include "engine/ftp/FTPRemoteFile.h"

#include "core/ExtFunc.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

qint64 Number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

// The line split at runs of blanks into at most 13 fields; a remainder that begins with the file name is
// taken whole, so that a name with blanks stays one field.
QStringList SplitFields(const QString& line, const QString& fileName)
{
    QStringList fields;
    QString rest = line.trimmed();
    while (!rest.isEmpty() && fields.size() < 12) {
        if (!fileName.isEmpty() && rest.startsWith(fileName))
            break;
        const qsizetype blank = rest.indexOf(' ');
        if (blank < 0)
            break;
        fields << rest.left(blank);
        rest = rest.mid(blank + 1).trimmed();
    }
    if (!rest.isEmpty())
        fields << rest;
    return fields;
}

// Counts from the end, where a Unix line holds month, day, time or year, and name: in "-rw-r--r--
// 1 ftp ftp 1024 Mar 5 12:30 a.txt" these are f[5] to f[8]. The number of owner columns therefore
// does not matter, but the name must have stayed one field.
QDateTime UnixDate(const QStringList& f, const QDateTime& now)
{
    const int n = int(f.size());
    if (n < 4)
        return {};
    const int month = f[n - 4].size() == 3 ? MonthNumber(f[n - 4]) : 0;
    if (month == 0)
        return {};
    const int day = f[n - 3].toInt();
    const QString last = f[n - 2];
    if (last.contains(':')) {
        const QTime time = QTime::fromString(last, "h:mm");
        QDateTime date(QDate(now.date().year(), month, day), time);
        // A listed date cannot lie in the future: with now in January 2024, "Dec 31 10:00" first
        // becomes December 2024 and is then moved back to 2023.
        if (date > now)
            date = date.addYears(-1);
        return date.isValid() ? date : QDateTime();
    }
    const QDate date(last.toInt(), month, day);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QDate NumericDate(const QStringList& fields)
{
    QDate found;
    bool shortFound = false;
    for (const QString& field : fields) {
        const qsizetype first = field.indexOf(QRegularExpression("[-/]"));
        if (first < 1 || first + 3 >= field.size() || (field[first + 3] != '-' && field[first + 3] != '/'))
            continue;
        const int month = field.left(first).toInt();
        const int day = field.mid(first + 1, 2).toInt();
        const QString yearText = field.mid(first + 4);
        int year = yearText.toInt();
        if (field.size() >= 9 && yearText.size() == 4) {
            found = QDate(year, month, day); // later full-year dates replace earlier ones
        } else if (!shortFound && yearText.size() == 2) {
            // Two-digit years turn at 50: "03-05-24" gives 5 March 2024, while a year of 51 gives
            // 1951.
            year += year <= 50 ? 2000 : 1900;
            found = QDate(year, month, day);
            shortFound = true;
        }
    }
    return found;
}

QDateTime DosDate(const QStringList& fields, const QDateTime& now)
{
    const QDate date = NumericDate(fields);
    for (const QString& field : fields) {
        if (!field.contains(':'))
            continue;
        const bool pm = field.contains("pm", Qt::CaseInsensitive);
        QString clock = field;
        clock.remove(QRegularExpression("[AaPp][Mm]"));
        QTime time = QTime::fromString(clock, "h:mm");
        if (!time.isValid())
            return {};
        if (pm)
            time = time.hour() + 12 < 24 ? QTime(time.hour() + 12, time.minute()) : QTime();
        if (!time.isValid())
            return {};
        if (!date.isValid())
            return QDateTime(now.date(), now.time()).addSecs(time.hour() * 3600 + time.minute() * 60);
        return QDateTime(date, time);
    }
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace

qint64 ParseRemoteSizeAndDate(const QString& text, const QString& fileName, QDateTime& date,
                              bool fromTransfer, const QDateTime& now)
{
    date = {};
    if (text.startsWith("213")) {
        QString value = text.mid(4);
        // Searching from 1 keeps a blank at the very start from cutting the value down to nothing.
        const qsizetype blank = value.indexOf(' ', 1);
        if (blank > 0)
            value = value.left(blank);
        return Number(value);
    }
    if (fromTransfer) {
        QString candidate;
        // The last parenthesis wins, because the file name may hold some as well: in "150 Opening
        // a(1).zip (123456 bytes)" the candidate goes from "1).zip" to "123456".
        for (qsizetype at = text.indexOf('('); at >= 0; at = text.indexOf('(', at + 1)) {
            const QString after = text.mid(at + 1);
            candidate = after.left(after.indexOf(' ') < 0 ? after.size() : after.indexOf(' '));
        }
        return Number(candidate);
    }
    if (text.contains(" -> "))
        return 0;
    const QStringList f = SplitFields(text, fileName);
    const int n = int(f.size());
    // With Unix attributes the size is the fifth field. Other long lines count back from the name,
    // past time, day and month. Four fields are the DOS form, "03-05-24 01:05PM 1234 a.txt", where
    // "<DIR>" in the size's place reads as 0.
    qint64 size = 0;
    if (n > 3 && (f[0].contains("r-") || f[0].contains("rw")))
        size = n > 4 ? Number(f[4]) : 0;
    else if (n > 6)
        size = Number(f[n - 5]);
    else if (n == 4)
        size = Number(f[2]);
    const QDateTime present = now.isValid() ? now : QDateTime::currentDateTime();
    date = UnixDate(f, present);
    if (!date.isValid())
        date = DosDate(f, present);
    return size;
}

QString FTPDateText(const QDateTime& date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) : QString();
}

QDateTime ParseFTPDateText(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QLocale::system().toDateTime(text, QLocale::ShortFormat);
    return date;
}
