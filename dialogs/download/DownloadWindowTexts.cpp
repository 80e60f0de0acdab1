#include "dialogs/download/DownloadWindowTexts.h"

namespace DownloadWindowTexts {

QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals)
{
    constexpr qint64 kKilobyte = 1024;
    constexpr qint64 kMegabyte = 1024 * 1024;
    if (bytes >= kMegabyte)
        return QStringLiteral("%1 MB").arg(double(bytes) / kMegabyte, 0, 'f', megabyteDecimals);
    if (bytes >= kKilobyte)
        return QStringLiteral("%1 KB").arg(double(bytes) / kKilobyte, 0, 'f', kilobyteDecimals);
    return QStringLiteral("%1 B").arg(bytes);
}

QString FormatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace DownloadWindowTexts
