#pragma once

#include "core/MainWindowServices.h"

#include <QString>
#include <QtGlobal>

// Texts and figures shared by the windows of a running download.
namespace DownloadWindowTexts {

// A duration of whole seconds as "hh:mm:ss", hours counted past 24.
QString FormatDuration(qint64 seconds);

// Message-box options for a box owned by a window.
inline TMessageDialogOptions OwnedBy(QObject* owner)
{
    TMessageDialogOptions options;
    options.Owner = owner;
    return options;
}

} // namespace DownloadWindowTexts
