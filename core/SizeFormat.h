#pragma once

#include <QString>
#include <QtGlobal>

// A byte count in megabytes or kilobytes with the given decimals ("1.50 MB", "12.3 KB"), bytes below 1 KB.
QString FormatSizeDecimals(qint64 bytes, int megabyteDecimals, int kilobyteDecimals);
