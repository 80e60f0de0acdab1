/*
 * Turns the download list into a text file of links or an HTML page. Both list exports take their
 * records from one selection step and write through one save helper, which answers false on
 * failure and makes them answer -1. The HTML path copies the records into plain rows, cuts the
 * repeating block out of a template, fills it once per row and fills the page-wide placeholders
 * last.
 */
#include "engine/list/DownloadListExport.h"

#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <vector>

namespace {

const QString kRowStart = QStringLiteral("<!--{Download Start}-->");
const QString kRowEnd = QStringLiteral("<!--{Download End}-->");

// The pointers are borrowed, as the list keeps owning the records. An explicit selection keeps the
// order of its parsed IDs and may include recycle-bin downloads, which the empty selection leaves
// out.
std::vector<TDownloadFileData*> ExportedDownloads(TDownloadFileList& list, const QString& selection)
{
    std::vector<TDownloadFileData*> records;
    if (selection.isEmpty()) {
        for (int i = 0; i < list.Count(); ++i) {
            TDownloadFileData* record = list.At(i);
            if (record && record->NodeID != kRecycleBinNodeID && !record->URL.isEmpty())
                records.push_back(record);
        }
        return records;
    }
    for (int id : ParseIDList(selection)) {
        int index = list.IndexOfID(id);
        // An ID no longer in the list gives a negative index and is skipped.
        TDownloadFileData* record = index >= 0 ? list.At(index) : nullptr;
        if (record && !record->URL.isEmpty())
            records.push_back(record);
    }
    return records;
}

void ReplaceFirst(QString& text, const QString& placeholder, const QString& value)
{
    int at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

bool SaveText(const QString& fileName, const QString& text)
{
    // QSaveFile writes to a temporary file that replaces the target only on commit, so a failed
    // export leaves an existing file as it was. A failed write also makes commit answer false.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// Escaped for HTML, and with "{" as a character reference so that no value can hold a placeholder that a
// later step would fill.
QString Escaped(const QString& value)
{
    // The brace is replaced after the HTML escaping; the other way round, the "&" of "&#123;"
    // would itself be escaped.
    return value.toHtmlEscaped().replace(QLatin1Char('{'), QStringLiteral("&#123;"));
}

} // namespace

int ExportAsText(TDownloadFileList& list, const QString& fileName, const QString& selection)
{
    // The name alone chooses the format: "list.txtd" has ".txtd" at 4 and gets descriptions,
    // "list.txt" gives -1 and does not. The match is case-sensitive and may lie anywhere after the
    // first character.
    const bool withDescription = fileName.indexOf(QStringLiteral(".txtd"), 1) > 0;
    QStringList lines;
    for (TDownloadFileData* record : ExportedDownloads(list, selection)) {
        QString line = record->URL;
        // CR LF ends a line of the export, so a pair inside the description becomes one blank.
        if (withDescription)
            line += QLatin1Char(';') +
                    record->Comment.Text().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        lines << line;
    }
    if (!selection.isEmpty())
        list.StartNext(false);
    return SaveExportLines(fileName, lines) ? int(lines.size()) : -1;
}

bool SaveExportLines(const QString& fileName, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return SaveText(fileName, text);
}

QString ExportDateText(const QDateTime& dateTime)
{
    // Follows the user's system locale, unlike the fixed format of the list file, so the text is
    // for display.
    return QLocale::system().toString(dateTime, QLocale::ShortFormat);
}

// The row is taken by value, so the caller's template block stays unfilled for the next download.
QString FillHtmlExportRow(QString row, const THtmlExportRow& values)
{
    // Row values come from servers and users; escaped, they stay text and never become markup.
    const QString escapedURL = Escaped(values.URL);
    ReplaceFirst(row, QStringLiteral("{name}"), Escaped(values.Name));
    ReplaceFirst(row, QStringLiteral("{url}"), escapedURL);
    // A second call because each fills one occurrence, and a template row may hold the link twice,
    // as target and as visible text.
    ReplaceFirst(row, QStringLiteral("{url}"), escapedURL);
    ReplaceFirst(row, QStringLiteral("{size}"), QString::number(values.Size));
    ReplaceFirst(row, QStringLiteral("{category}"), Escaped(values.Category));
    ReplaceFirst(row, QStringLiteral("{saveto}"), Escaped(values.SaveTo));
    ReplaceFirst(row, QStringLiteral("{add date}"), Escaped(values.AddDate));
    ReplaceFirst(row, QStringLiteral("{download date}"), Escaped(values.DownloadDate));
    ReplaceFirst(row, QStringLiteral("{description}"), Escaped(values.Description));
    return row;
}

int ExportRowsAsHtml(const QString& fileName, const std::vector<THtmlExportRow>& rows,
                     const QString& templatePath, const QString& listName)
{
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return 0;
    const QString pageTemplate = QString::fromUtf8(templateFile.readAll());
    const int start = pageTemplate.indexOf(kRowStart);
    // Searched from the start marker on, so an end marker before it does not count.
    const int end = start >= 0 ? pageTemplate.indexOf(kRowEnd, start) : -1;
    const bool split = start >= 0 && end >= 0;
    // The block includes both markers: with start 100, end 300 and an end marker of 21 characters,
    // mid(100, 221) is taken. Being HTML comments, they stay invisible in each row.
    const QString row = split ? pageTemplate.mid(start, end + kRowEnd.size() - start) : QString();
    QString page = split ? pageTemplate.left(start) : QString();
    for (const THtmlExportRow& values : rows)
        page += FillHtmlExportRow(row, values);
    if (split)
        page += pageTemplate.mid(end + kRowEnd.size());
    ReplaceFirst(page, QStringLiteral("{Export Date}"), ExportDateText(QDateTime::currentDateTime()));
    ReplaceFirst(page, QStringLiteral("{List Name}"), Escaped(listName));
    ReplaceFirst(page, QStringLiteral("{Number Downloads}"), QString::number(rows.size()));
    return SaveText(fileName, page) ? int(rows.size()) : -1;
}

int ExportAsHtml(TDownloadFileList& list, const QString& fileName, const QString& selection,
                 const QString& templatePath, const QString& listName)
{
    std::vector<THtmlExportRow> rows;
    // The braces fill THtmlExportRow by position, so their order must match its declaration;
    // swapped strings would still compile. A record without a node gets an empty category.
    for (TDownloadFileData* record : ExportedDownloads(list, selection))
        rows.push_back({record->GetDisplayName(), record->URL, record->Node ? record->Node->Name : QString(),
                        record->GetTargetPath(), ExportDateText(DaysToDateTime(record->Date)), QString(),
                        record->Comment, record->Size});
    return ExportRowsAsHtml(fileName, rows, templatePath, listName);
}
