#include "core/SizeFormat.h"

#include <QLocale>

#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"

QString FormatSize(qint64 bytes, int megabyteDecimals, int kilobyteDecimals, bool byteSizes)
{
    if (byteSizes)
        return FormatWithThousands(bytes);
    const bool kilobytes = bytes <= 1048576;
    const int decimals = kilobytes ? kilobyteDecimals : megabyteDecimals;
    if (decimals < 1 || decimals > 3)
        return {};
    // Grouping would make "1 024.00 KB" of what the list shows as "1024.00 KB".
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double value = kilobytes ? bytes / 1024.0 : bytes / 1048576.0;
    return locale.toString(value, 'f', decimals) + (kilobytes ? " KB" : " MB");
}

QString FormatSizeDecimals(qint64 bytes, int megabyteDecimals, int kilobyteDecimals)
{
    const TProgrammOptions* options = ProgrammOptions();
    return FormatSize(bytes, megabyteDecimals, kilobyteDecimals, options && options->IUseByteSizes);
}
