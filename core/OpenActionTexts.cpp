/*
 * Picks a pair of text ids by the last suffix of the file name, ignoring case: "SETUP.EXE" gives
 * {30018, 30019}, while "a.tar.gz" counts as "gz" and gets the default pair.
 */
#include "core/OpenActionTexts.h"

#include <QFileInfo>
#include <QStringList>

std::pair<int, int> OpenActionTexts(const QString& fileName)
{
    static const QStringList programs{"exe", "com", "bat", "msi", "sh", "run", "appimage"};
    static const QStringList media{"mp3",  "wav", "ogg", "flac", "wma", "avi", "mpg",
                                   "mpeg", "mp4", "mkv", "wmv",  "mov", "webm"};
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (programs.contains(extension))
        return {30018, 30019};
    if (media.contains(extension))
        return {30020, 0};
    return {30014, 30015};
}
