/*
 * Builds the texts of the list's rows. CellText picks the builder for a column and leaves size,
 * downloaded and time-left cells empty while their figure is not positive; the state cell puts
 * progress in front of the state's name. Nothing is kept between calls except a pattern and a date
 * format built on first use.
 */
#include "mainwindow/listview/DownloadListFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/SizeFormat.h"
#include "engine/list/DownloadFileData.h"

namespace DownloadListFormat {

namespace {

QString StateText(const TDownloadFileData& record)
{
    if (record.State == dsDownloading && !record.PendingFileName.isEmpty())
        return InterfaceText(lsGeneralMessages, 13044);
    if (record.State == dsDownloading && record.SizeProbe.Probe)
        return InterfaceText(lsGeneralMessages, 13028);
    return StateName(record.State);
}

QString StateCell(const TDownloadFileData& record, bool byteSizes)
{
    const int percent = Percent(record.DownloadedSize, record.Size);
    if (percent >= 0 && record.State != dsComplete)
        return QString::number(percent) + "% " + StateText(record);
    // An unbounded size gives no percentage either but is not 0, so it falls through to the bare
    // state.
    if (record.Size == 0 && record.DownloadedSize > 0)
        return FormatSize(record.DownloadedSize, byteSizes) + ' ' + StateText(record);
    return StateText(record);
}

// The system's decimal separator, without grouping (sizes group their digits only as byte counts).
QString DecimalText(double value, int decimals)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString FormatSize(qint64 bytes, bool byteSizes)
{
    return FormatSize(bytes, 2, 1, byteSizes);
}

QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals, bool byteSizes)
{
    // Without the leading :: this function would call itself without end.
    return ::FormatSize(bytes, megabyteDecimals, kilobyteDecimals, byteSizes);
}

QString ShortenMiddle(const QString& text, int maximum)
{
    if (text.size() <= maximum)
        return text;
    // With maximum 20 and 30 characters, 13 go from position 9, 17 remain and the dots make 20. A
    // maximum below 3 cannot hold the dots.
    const int half = maximum / 2;
    QString shortened = text;
    shortened.remove(half - 1, text.size() - maximum + 3);
    return shortened.insert(half - 1, QStringLiteral("..."));
}

QString FormatFloat(const QString& pattern, double value)
{
    static const QRegularExpression run(QStringLiteral("[0#]+(\\.[0#]*)?"));
    const QRegularExpressionMatch match = run.match(pattern);
    if (!match.hasMatch())
        return pattern;
    // The capture includes the point: "0.00" captures ".00", 3 long, giving 2 decimals; "0"
    // captures nothing and -1 is raised to 0.
    const int decimals = std::max(0, int(match.capturedLength(1)) - 1);
    QString result = pattern;
    return result.replace(match.capturedStart(), match.capturedLength(), DecimalText(value, decimals));
}

QString SpeedText(int bytesPerSecond, bool byteSizes)
{
    if (bytesPerSecond <= 0)
        return {};
    if (byteSizes)
        return FormatWithThousands(bytesPerSecond) + " B/s";
    return QString::number(bytesPerSecond / 1024.0, 'f', 2) + " KB/s";
}

int Percent(qint64 downloaded, qint64 size)
{
    if (size <= 0 || size == std::numeric_limits<qint64>::max())
        return -1;
    // Dividing as doubles keeps large byte counts from overflowing in the multiplication; 999 of
    // 1000 gives 99.
    return int(double(downloaded) / double(size) * 100.0);
}

QString DateText(double days)
{
    if (days == 0)
        return {};
    // The date format as the system has it, not the one the list file's reader sets for itself.
    static const QString format = QLocale::system().dateFormat(QLocale::ShortFormat) + " hh:mm:ss";
    // The format was read on the first call, so a later change of the system's setting shows only
    // after a restart.
    return DaysToDateTime(days).toString(format);
}

QString MaskedURL(const QString& url)
{
    const int scheme = url.indexOf(QLatin1String("://"));
    const int hostStart = scheme < 0 ? 0 : scheme + 3;
    int hostEnd = url.indexOf('/', hostStart);
    if (hostEnd < 0)
        hostEnd = int(url.size());
    // Searching back from the host's end passes over an @ in the path, and taking the last one
    // covers a password that itself contains @.
    const int at = url.lastIndexOf('@', hostEnd - 1);
    if (at < hostStart)
        return url;
    const int colon = url.indexOf(':', hostStart);
    if (colon < 0 || colon > at)
        return url;
    // In "user:pw@host" the colon is at 4 and the @ at 7, which gives "user:*****@host".
    return url.left(colon + 1) + QStringLiteral("*****") + url.mid(at);
}

QString CellText(TDownloadFileData& record, int key, bool byteSizes)
{
    switch (key) {
    case 0:
        return record.GetDisplayName();
    case 1:
        return StateCell(record, byteSizes);
    case 2:
        return record.Size > 0 ? FormatSize(record.Size, byteSizes) : QString();
    case 3:
        return record.DownloadedSize > 0 ? FormatSize(record.DownloadedSize, byteSizes) : QString();
    case 4:
        return record.TimeLeft > 0 ? DurationToText(record.TimeLeft) : QString();
    case 5:
        return SpeedText(record.Speed, byteSizes);
    case 6:
        // DownloadTime is in seconds and DurationToText takes days, so 43200 becomes 0.5; TimeLeft
        // is already in days.
        return DurationToText(record.DownloadTime / 86400.0);
    case 7:
        return DateText(record.Date);
    case 8:
        return MaskedURL(record.URL);
    case 9:
        return record.SaveDir;
    case 10:
        return record.Comment;
    default:
        return {};
    }
}

} // namespace DownloadListFormat
