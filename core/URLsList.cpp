/*
 * Turns a list of links into the text of the exchange file and back. Writing cleans each value,
 * sets it between fixed tags, encodes the whole text and then replaces the file in one step.
 * Reading decodes the file, deletes it, evens out its line breaks and walks the records by
 * searching for tags. Both directions rely on the same tag names, code page and order of parts, so
 * a change on one side needs its match on the other.
 */
#include "core/URLsList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/TextLines.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "platform/StoreFile.h"

namespace {

const char* const AnsiCodePage = "windows-1251";

QString Element(const QString& tag, const QString& value)
{
    return "<" + tag + ">" + CleanLinkValue(value) + "</" + tag + ">";
}

// The index of `needle` at or after `from`, -1 when there is none. `at` holds the answer of an earlier
// search from no later than `from` and is searched again only once `from` has passed it, so that stray
// closing tags ahead of the next record do not make each step read on to that record again.
qsizetype Find(const QString& text, QLatin1String needle, qsizetype from, qsizetype& at)
{
    // An answer of -1 is final, since the text does not change and `from` only grows.
    if (at != -1 && at < from)
        at = text.indexOf(needle, from);
    return at;
}

} // namespace

QString LinkExchangeFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/3RK/Kelvane/links/";
    // Runs on each call, so asking for the file's path also creates the folder.
    StoreFile::MakeFolder(folder, true);
    return folder;
}

QString URLsListPath()
{
    return LinkExchangeFolder() + "urls.xml";
}

QString CleanLinkValue(const QString& value)
{
    QString clean;
    clean.reserve(value.size());
    // Line breaks and tabs are control characters too, so a cleaned value stays on one line.
    for (const QChar c : value)
        if (c != u'<' && c != u'>' && c.category() != QChar::Other_Control)
            clean += c;
    return clean;
}

QByteArray URLsListBytes(const TURLsList& list)
{
    QString text = "<?xml version=\"1.0\"?>\r\n<URLsList>\r\n";
    for (const TCaughtLink& link : list.Links)
        text += " <URL>\r\n   " + Element("HREF", link.Href) + "\r\n   " + Element("COMMENT", link.Comment) +
                "\r\n </URL>\r\n";
    // The list-level values must follow the records, because the parser looks for them only behind
    // the last one.
    text += " " + Element("URLREFERER", list.Referer) + "\r\n";
    if (!list.SaveToFolder.isEmpty())
        text += " " + Element("SAVETOFOLDER", list.SaveToFolder) + "\r\n";
    if (list.FromText)
        text += " <FROMTEXT>1</FROMTEXT>\r\n";
    text += "</URLsList>\r\n";
    QStringEncoder encoder(AnsiCodePage);
    return encoder.encode(text);
}

bool WriteURLsList(const QString& path, const TURLsList& list)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the first byte is written, so the links are not readable by other users while the
    // file is being filled. A return before the commit leaves an earlier file at `path` as it was.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(URLsListBytes(list)) < 0 || !file.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TURLsList ParseURLsList(const QString& text, const TURLsListProgress& progress)
{
    TURLsList list;
    const QString open = "<URLsList>";
    qsizetype begin = text.indexOf(open);
    if (begin < 0)
        return list;
    begin += open.size() + 1; // the line break's CR goes with the tag
    qsizetype end = text.indexOf("</URLsList>", begin);
    if (end < 0)
        end = text.size();
    const QString body = begin < end ? text.mid(begin, end - begin).trimmed() : QString();

    // The first stored form of each address, by its trimmed lower-case text.
    QHash<QString, QString> taken;
    qsizetype offset = 0;
    if (progress && !progress(body.size(), body.size()))
        return list;
    qsizetype count = 0;
    // -2 lies below every offset and so forces the first search; -1 would already mean "none".
    qsizetype nextOpen = -2, nextClose = -2;
    for (qsizetype at; (at = Find(body, QLatin1String("<URL>"), offset, nextOpen)) >= 0;) {
        if (progress && ++count % 100 == 5 && !progress(body.size() - offset, body.size()))
            return list;
        const qsizetype close = Find(body, QLatin1String("</URL>"), offset, nextClose);
        const bool whole = close >= at;
        const QString record = whole ? body.mid(at + 5, close - at - 5) : QString();
        // A closing tag ahead of the next record is only stepped over: in "</URL><URL>" the close
        // is at 0 and the open at 6, so the offset becomes 6 and the found open is used again.
        // With no closing tag left the offset jumps to the end, which ends the loop and leaves the
        // list-level values empty.
        offset = close < 0 ? body.size() : close + 6;
        if (!whole)
            continue;
        const TXmlTagIndex tags(record);
        TCaughtLink link{tags.Value(u"HREF"), tags.Value(u"COMMENT")};
        if (!TURL(link.Href).Valid)
            continue;
        const QString trimmed = link.Href.trimmed();
        const auto first = taken.constFind(trimmed.toLower());
        // An address that differs from the first stored form only in case is kept.
        if (first != taken.constEnd() && *first == trimmed)
            continue;
        if (first == taken.constEnd())
            taken.insert(trimmed.toLower(), trimmed);
        list.Links.push_back(std::move(link));
    }
    const QString rest = body.mid(offset);
    list.Referer = XmlTagValue(rest, "URLREFERER");
    list.SaveToFolder = XmlTagValue(rest, "SAVETOFOLDER");
    // Any non-empty value sets the flag, not just "1".
    list.FromText = !XmlTagValue(rest, "FROMTEXT").isEmpty();
    return list;
}

bool ReadURLsList(const QString& path, TURLsList& list, const TURLsListProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder(AnsiCodePage);
    const QString text = decoder.decode(file.readAll());
    file.close();
    // Deleted before parsing, so a reading stopped by `progress` cannot be resumed from the file.
    QFile::remove(path);
    // Read as lines: whatever ends them, the reader sees CR LF.
    list = ParseURLsList(WithCrLfLineBreaks(text), progress);
    return true;
}
