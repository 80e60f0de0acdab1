#pragma once

#include <QString>
#include <QStringList>

class TDownloadFileData;
class TDownloadFileList;

// The list file's date form, "mm/dd/yyyy hh:mm:ss" whatever the user's locale; the time is left out at
// exactly midnight. Dates are day counts from 30 December 1899.
QString FormatListDate(double days);
// 0 when the text is no such date.
double ParseListDate(QStringView text);
inline double ParseListDate(const QString& text)
{
    return ParseListDate(QStringView(text));
}

// The text of the list file (CR LF line ends), built from the list's records in order. A record that
// cannot be written (no URL, negative ID, a state above 10) is left out and named in `skipped`.
QString BuildDownloadListText(TDownloadFileList& list, QStringList* skipped = nullptr);
// Fills a record from one "DownloadFile" block; false when its ID is missing or bad.
bool ReadDownloadFileBlock(TDownloadFileData& record, const QString& block, bool legacyLogins);
// Where a list file lies: an absolute path as it is, a bare name in the data folder's "lists/", any other
// relative path below the data folder.
QString ListFilePath(const QString& name);
// Where the backup of a list file lies: the extension replaced by ".~ml" (appended without one).
QString BackupNameFor(const QString& path);
