#pragma once

#include <QString>
#include <QtGlobal>

class TDownloadFileData;

// How the download list writes its figures and cells.
namespace DownloadListFormat {

// With byteSizes the byte count with thousands separators; up to 1048576 bytes "0.0 KB", above "0.00 MB".
QString FormatSize(qint64 bytes, bool byteSizes);
// The program's size text (core/SizeFormat.h).
QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals, bool byteSizes);
// A text longer than `maximum` loses its middle to "...", so that it is exactly `maximum` long.
QString ShortenMiddle(const QString& text, int maximum);
// A number written by a pattern such as "0.00 KB/s": the first run of 0, # and one decimal point is
// replaced by the value with as many decimals as the run has after its point.
QString FormatFloat(const QString& pattern, double value);
// Empty for 0 or less; with byteSizes "1 234 B/s", else "0.00 KB/s".
QString SpeedText(int bytesPerSecond, bool byteSizes);
// Downloaded share in whole percent (cut, not rounded); -1 when the size is unknown or unbounded.
int Percent(qint64 downloaded, qint64 size);
// A date-time kept as days since 30 December 1899, in the system's short date format; empty for 0.
QString DateText(double days);
// The address with its password (user:password@) replaced by "*****", so that no list or hint shows it.
QString MaskedURL(const QString& url);
// The text of one column (0 file name ... 10 description) of a download's row.
QString CellText(TDownloadFileData& record, int key, bool byteSizes);

} // namespace DownloadListFormat
