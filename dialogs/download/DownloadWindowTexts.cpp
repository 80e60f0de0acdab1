/*
 * Turns seconds into clock text for the download windows: 3725 gives "01:02:05", and a negative
 * count gives "00:00:00".
 */
#include "dialogs/download/DownloadWindowTexts.h"

namespace DownloadWindowTexts {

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
