#pragma once

// Export of the download list as a text file of links or as an HTML page built from a template.

#include <QString>

class TDownloadFileList;

// `selection` is empty (every download outside the recycle bin) or a text of download IDs, each followed
// by one blank; downloads without a URL are never exported. Answers the number of lines written, -1 when
// the file could not be written.
int ExportAsText(TDownloadFileList& list, const QString& fileName, const QString& selection);

// The page is made from the template file (the program folder's "html.htm"); `listName` fills
// "{List Name}". Answers the number of rows written; 0 without a template (nothing is written then), -1
// when the file could not be written.
int ExportAsHtml(TDownloadFileList& list, const QString& fileName, const QString& selection,
                 const QString& templatePath, const QString& listName);

// Fills one row of the template; every value is escaped for HTML.
QString FillHtmlExportRow(QString row, const QString& name, const QString& url, qint64 size,
                          const QString& category, const QString& savePath, const QString& addDate,
                          const QString& description);
