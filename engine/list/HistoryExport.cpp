/*
 * Turns history records, in the order given, into lines or rows and hands them to the shared
 * export writers; the records themselves are only read.
 */
#include "engine/list/HistoryExport.h"

#include <QFileInfo>

#include "core/HistoryFileList.h"
#include "engine/list/DownloadListExport.h"

namespace {

QString DateText(double value)
{
    // A date of zero or below gives an empty cell instead of a converted date.
    return value > 0 ? ExportDateText(ValueToDateTime(value)) : QString();
}

} // namespace

int ExportHistoryAsText(const QList<const THistoryFileData*>& records, const QString& fileName)
{
    // The search starts at index 1 and is case-sensitive: "links.txtd" adds the descriptions,
    // "links.TXTD" does not.
    const bool withDescription = fileName.indexOf(QStringLiteral(".txtd"), 1) > 0;
    QStringList lines;
    for (const THistoryFileData* record : records)
        lines << (withDescription ? record->URL + u';' + record->Description : record->URL);
    return SaveExportLines(fileName, lines) ? int(lines.size()) : -1;
}

int ExportHistoryAsHtml(const QList<const THistoryFileData*>& records, const QString& fileName,
                        const QString& templatePath, const QString& listName)
{
    std::vector<THtmlExportRow> rows;
    for (const THistoryFileData* record : records) {
        const QFileInfo file(record->FileName);
        rows.push_back({file.fileName(), record->URL, QString(), file.path() + u'/',
                        DateText(record->AddDate), DateText(record->DownloadDate), record->Description,
                        record->Size});
    }
    return ExportRowsAsHtml(fileName, rows, templatePath, listName);
}
