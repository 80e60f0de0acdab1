/*
 * Turns records of the download list into a text of links or into an HTML page. Both exports pick
 * their records through ExportedDownloads, build the whole text in memory and write it with
 * SaveText, so the target is touched only at the end. The HTML form cuts its template into head,
 * row and tail, repeats the row for each record and fills the page-wide placeholders last.
 */
#include "engine/DownloadListExport.h"

#include "core/MyNodes.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <vector>

namespace {

const QString kRowStart = QStringLiteral("<!--{Download Start}-->");
const QString kRowEnd = QStringLiteral("<!--{Download End}-->");

// The two branches differ: without a selection the recycle bin is left out, while a selection may
// name records in it. The pointers stay owned by the list.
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
        // An ID that is no longer in the list gives a negative index and is passed over.
        int index = list.IndexOfID(id);
        TDownloadFileData* record = index >= 0 ? list.At(index) : nullptr;
        if (record && !record->URL.isEmpty())
            records.push_back(record);
    }
    return records;
}

// Fills one occurrence per call; a text without the placeholder stays as it is, so templates may
// omit any of them.
void ReplaceFirst(QString& text, const QString& placeholder, const QString& value)
{
    int at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

// QSaveFile writes to a temporary file and commit() puts it in place, so a failed export leaves an
// existing file untouched. commit() also answers false when an earlier write failed, which is why
// the result of write() is not tested.
bool SaveText(const QString& fileName, const QString& text)
{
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
    // The order matters: escaping after the brace replacement would turn the "&" of "&#123;" into
    // "&amp;". A value "{url}" comes out as "&#123;url}".
    return value.toHtmlEscaped().replace(QLatin1Char('{'), QStringLiteral("&#123;"));
}

QString ShortDateTime(const QDateTime& dateTime)
{
    return QLocale::system().toString(dateTime, QLocale::ShortFormat);
}

} // namespace

int ExportAsText(TDownloadFileList& list, const QString& fileName, const QString& selection)
{
    // The description is added when ".txtd" follows at least one character of the name:
    // "list.txtd" gives index 4, so lines take the form "URL;comment".
    const bool withDescription = fileName.indexOf(QStringLiteral(".txtd"), 1) > 0;
    QString text;
    const auto records = ExportedDownloads(list, selection);
    for (TDownloadFileData* record : records) {
        text += record->URL;
        if (withDescription)
            text += QLatin1Char(';') +
                    record->Comment.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text += QStringLiteral("\r\n");
    }
    if (!selection.isEmpty())
        list.StartNext(false);
    return SaveText(fileName, text) ? int(records.size()) : -1;
}

QString FillHtmlExportRow(QString row, const QString& name, const QString& url, qint64 size,
                          const QString& category, const QString& savePath, const QString& addDate,
                          const QString& description)
{
    // Row values come from servers and users; escaped, they stay text and never become markup.
    const QString escapedURL = Escaped(url);
    ReplaceFirst(row, QStringLiteral("{name}"), Escaped(name));
    ReplaceFirst(row, QStringLiteral("{url}"), escapedURL);
    // The second call fills a second "{url}" of the row, such as link target and link text. It
    // cannot hit the value just inserted, whose braces are escaped.
    ReplaceFirst(row, QStringLiteral("{url}"), escapedURL);
    ReplaceFirst(row, QStringLiteral("{size}"), QString::number(size));
    ReplaceFirst(row, QStringLiteral("{category}"), Escaped(category));
    ReplaceFirst(row, QStringLiteral("{saveto}"), Escaped(savePath));
    ReplaceFirst(row, QStringLiteral("{add date}"), Escaped(addDate));
    ReplaceFirst(row, QStringLiteral("{download date}"), QString());
    ReplaceFirst(row, QStringLiteral("{description}"), Escaped(description));
    return row;
}

int ExportAsHtml(TDownloadFileList& list, const QString& fileName, const QString& selection,
                 const QString& templatePath, const QString& listName)
{
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return 0;
    const QString pageTemplate = QString::fromUtf8(templateFile.readAll());
    const int start = pageTemplate.indexOf(kRowStart);
    // The end marker is looked for only behind the start marker, so an end marker standing earlier
    // is ignored.
    const int end = start >= 0 ? pageTemplate.indexOf(kRowEnd, start) : -1;
    const bool split = start >= 0 && end >= 0;
    // The row keeps both markers. With start 10 and end 50, the 21 characters of the end marker
    // give a row of 61 characters, and the tail begins at 71.
    const QString row = split ? pageTemplate.mid(start, end + kRowEnd.size() - start) : QString();
    QString page = split ? pageTemplate.left(start) : QString();
    int count = 0;
    for (TDownloadFileData* record : ExportedDownloads(list, selection)) {
        page += FillHtmlExportRow(row, record->GetDisplayName(), record->URL, record->Size,
                                  record->Node ? record->Node->Name : QString(), record->GetTargetPath(),
                                  ShortDateTime(DaysToDateTime(record->Date)), record->Comment);
        ++count;
    }
    if (split)
        page += pageTemplate.mid(end + kRowEnd.size());
    // Filled after the rows are in place, because the count is known only then; a download named
    // "{List Name}" is not affected, as its brace is already escaped.
    ReplaceFirst(page, QStringLiteral("{Export Date}"), ShortDateTime(QDateTime::currentDateTime()));
    ReplaceFirst(page, QStringLiteral("{List Name}"), Escaped(listName));
    ReplaceFirst(page, QStringLiteral("{Number Downloads}"), QString::number(count));
    return SaveText(fileName, page) ? count : -1;
}
