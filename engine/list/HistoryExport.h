#pragma once

// Export of history records as a text file of links or as an HTML page built from a template.

#include <QList>
#include <QString>

class THistoryFileData;

// One line a record: the URL, or with a name holding ".txtd" the URL, ";" and the description as stored.
// Answers the number of lines written, -1 when the file could not be written.
int ExportHistoryAsText(const QList<const THistoryFileData*>& records, const QString& fileName);

// The page from the template (the program folder's "html.htm"): name and folder of each record's file,
// its URL, description, both dates and size; `listName` fills "{List Name}". Answers the number of rows;
// 0 without a template (nothing is written then), -1 when the file could not be written.
int ExportHistoryAsHtml(const QList<const THistoryFileData*>& records, const QString& fileName,
                        const QString& templatePath, const QString& listName);
