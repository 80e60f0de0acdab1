#pragma once

#include <QString>
#include <QtGlobal>

// The size text of the main window and its dialogs: with byteSizes the count with thousands separators;
// otherwise up to 1048576 bytes (and any negative count) in kilobytes with 1 to 3 decimals, above in
// megabytes with 1 to 3 decimals, with the system's decimal separator. Other decimal counts give "".
QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals, bool byteSizes);

// The same text as the user chose it: byte counts while the settings ask for byte sizes.
QString FormatSizeDecimals(qint64 bytes, int megabyteDecimals, int kilobyteDecimals);
