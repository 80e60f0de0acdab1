// The media preview of unfinished downloads: whether a download can be played from what has arrived, and
// the copy of that data in the preview folder which the desktop's player opens.
#include <QFile>
#include <QFileInfo>

#include "core/Language.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"

namespace {

// Captions of the open command for a sound and for a video.
constexpr int kPlayAudioText = 11036;
constexpr int kPlayVideoText = 11037;

// The copy's name inside the preview folder. The name may come from the server or the address: only its
// last part is taken, so the copy never lands outside that folder.
QString PreviewFileName(const QString& displayName)
{
    const QString name = QFileInfo(displayName).fileName();
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
               ? QStringLiteral("preview")
               : name;
}

} // namespace

bool TMainForm::PreviewMediaDownload(int downloadID, QString& caption, bool checkOnly)
{
    caption.clear();
    TDownloadFileData* record = List ? List->FindByID(downloadID) : nullptr;
    if (!record)
        return false;
    int kind = 0;
    const bool possible = record->GetPreviewKind(AviPlayerMissing, kind) > 0;
    if (checkOnly) {
        if (kind == 1 || kind == 2)
            caption = InterfaceText(lsMainMenu, kind == 1 ? kPlayAudioText : kPlayVideoText);
        return possible;
    }
    if (!possible)
        return false;
    OpenPreviewCopy(*record);
    return true;
}

// A copy left from an earlier preview (of this download or another of the same name) is removed first,
// so that a copy that fails opens nothing rather than other data.
void TMainForm::OpenPreviewCopy(TDownloadFileData& record)
{
    const QString path = FolderPaths.Preview + PreviewFileName(record.GetDisplayName());
    QFile::remove(path);
    if (!record.WritePreviewCopy(path))
        return;
    OpenDownloadedFile(path, record.URL);
}
