#include "dialogs/download/DownloadWindowTexts.h"

#include "core/SizeFormat.h"

namespace DownloadWindowTexts {

QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals)
{
    return FormatSizeDecimals(bytes, megabyteDecimals, kilobyteDecimals);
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
