#pragma once

// Export of the download list as a text file of links or as an HTML page built from a template.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class TDownloadFileList;

// The values of one row of an HTML export, as text.
struct THtmlExportRow {
    QString Name, URL, Category, SaveTo, AddDate, DownloadDate, Description;
    qint64 Size = 0;
};

// `selection` is empty (every download outside the recycle bin) or a text of download IDs, each followed
// by one blank; downloads without a URL are never exported. Answers the number of lines written, -1 when
// the file could not be written.
int ExportAsText(TDownloadFileList& list, const QString& fileName, const QString& selection);

// The page is made from the template file (the program folder's "html.htm"); `listName` fills
// "{List Name}". Answers the number of rows written; 0 without a template (nothing is written then), -1
// when the file could not be written.
int ExportAsHtml(TDownloadFileList& list, const QString& fileName, const QString& selection,
                 const QString& templatePath, const QString& listName);

// Writes the page of `rows` from the template, as ExportAsHtml does: a template without both row markers
// gives an empty file. Answers the number of rows; 0 without a template, -1 when the file was not written.
int ExportRowsAsHtml(const QString& fileName, const std::vector<THtmlExportRow>& rows,
                     const QString& templatePath, const QString& listName);

// Writes the lines, each ended by CR LF; false when the file could not be written.
bool SaveExportLines(const QString& fileName, const QStringList& lines);

// The date and time as the exports write them.
QString ExportDateText(const QDateTime& dateTime);

// Fills one row of the template; every value is escaped for HTML.
QString FillHtmlExportRow(QString row, const THtmlExportRow& values);
