#include "core/SizeFormat.h"

QString FormatSizeDecimals(qint64 bytes, int megabyteDecimals, int kilobyteDecimals)
{
    constexpr qint64 kKilobyte = 1024;
    constexpr qint64 kMegabyte = 1024 * 1024;
    if (bytes >= kMegabyte)
        return QStringLiteral("%1 MB").arg(double(bytes) / kMegabyte, 0, 'f', megabyteDecimals);
    if (bytes >= kKilobyte)
        return QStringLiteral("%1 KB").arg(double(bytes) / kKilobyte, 0, 'f', kilobyteDecimals);
    return QStringLiteral("%1 B").arg(bytes);
}
