#pragma once

#include <QString>
#include <QtGlobal>

// Texts and figures shared by the windows of a running download.
namespace DownloadWindowTexts {

// A duration of whole seconds as "hh:mm:ss", hours counted past 24.
QString FormatDuration(qint64 seconds);

} // namespace DownloadWindowTexts
