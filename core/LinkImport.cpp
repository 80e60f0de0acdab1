/*
 * Collects addresses from a file or a handed-over text into a list, and writes links out as text.
 * ImportLinks picks the reader from the file name and the text's leading digit, and the readers
 * keep only addresses that TURL finds valid. The two Extract functions walk a text link by link
 * while the caller holds the position; an empty result means the end, so they never return an
 * empty link.
 */
#include "core/LinkImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/TextLines.h"
#include "core/URL.h"

namespace {

bool WithDescriptions(const QString& name)
{
    return name.indexOf(".txtd") >= 1;
}

// The first occurrence at or after `from` of what `find` looks for, from a walk's remembered answer:
// `at` was found from a place no later than `from`, so while it is not behind `from` it is still the
// first; a walk that only moves forward thus reads each stretch of the text once.
template <typename Find> qsizetype NextFrom(qsizetype& at, qsizetype from, Find find)
{
    // An answer of -1 is final, since a later start cannot find more. With `at` 20, a start of 12
    // returns 20 without a search and a start of 21 searches again.
    if (at == -2 || (at >= 0 && at < from))
        at = find(from);
    return at;
}

// A blank or comma inside an address is kept while what follows still looks like the rest of it: a
// double quote still to come, or a "." followed by a three-letter extension that ends the text or a word.
bool BlankAllowed(const QString& text, qsizetype from, TURLScan& scan)
{
    if (scan.LastQuote >= from)
        return true;
    const qsizetype n = text.size() - from;
    const qsizetype dot = NextFrom(scan.DotAt, from, [&](qsizetype at) { return text.indexOf(u'.', at); });
    // `p` is the dot's place counted from 1. For the rest " b.zip", `n` is 6 and `p` is 3, so
    // exactly three characters follow the dot and the blank is kept.
    const qsizetype p = dot < 0 ? 0 : dot - from + 1;
    if (p == n - 3)
        return true;
    if (p <= 0 || p + 4 > n)
        return false;
    const QChar after = text[from + p + 3];
    return after == u'"' || after == u' ' || after == u'\r' || after == u'>';
}

QString DecodeFile(const QByteArray& bytes, const char* fallback)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // The conversion runs on assignment to `text`, so the error is known only now. Stateless makes
    // a sequence cut off at the end of the file an error too.
    if (!utf8.hasError())
        return text;
    QStringDecoder other(fallback);
    return other.decode(bytes);
}

QStringList ReadLines(const QString& path, const char* fallback)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SplitTextLines(DecodeFile(file.readAll(), fallback), TLineBreaks::Any);
}

void Add(TURLsList& list, const QString& url, const QString& description = {})
{
    if (TURL(url).Valid)
        list.Links.push_back({url, description});
}

// "<first field> <description> [<URL>]" lines; the first field ends at a TAB, else at a blank.
void ReadDescriptionFile(const QStringList& lines, TURLsList& list)
{
    for (const QString& line : lines) {
        const qsizetype close = line.indexOf(u']');
        if (close < 0)
            continue;
        qsizetype field = line.indexOf(u'\t');
        if (field < 0)
            field = line.indexOf(u' ');
        const QString rest = line.mid(field + 1);
        const qsizetype open = rest.indexOf(u'[');
        const qsizetype end = rest.indexOf(u']');
        if (open < 0 || end < open)
            continue;
        Add(list, rest.mid(open + 1, end - open - 1).trimmed(), rest.left(open).trimmed());
    }
}

// Scheme and authority of an address, and its folder ending in "/".
struct TPageBase {
    QString Root;
    QString Base;
};

TPageBase PageBase(const QString& address)
{
    const TURL url(address);
    if (!url.Valid)
        return {};
    const qsizetype authority = address.indexOf("://") + 3;
    qsizetype slash = address.indexOf(u'/', authority);
    TPageBase page{slash < 0 ? address : address.left(slash), {}};
    const QString path = address.left(address.indexOf(u'?') < 0 ? address.size() : address.indexOf(u'?'));
    const qsizetype name = path.lastIndexOf(url.FileName);
    page.Base = name > authority && name == path.size() - url.FileName.size() ? path.left(name) : path;
    if (!page.Base.endsWith(u'/'))
        page.Base += u'/';
    return page;
}

QString Absolute(QString link, const TPageBase& page)
{
    if (link.contains("://") || link.toLower().contains("www."))
        return link;
    if (link.startsWith(u'/'))
        return page.Root + link;
    QString base = page.Base;
    while (link.startsWith("../")) {
        link.remove(0, 3);
        base.chop(1);
        if (base.size() > page.Root.size())
            base = base.left(base.lastIndexOf(u'/'));
        base += u'/';
    }
    return base + link;
}

void ReadPage(const QString& text, TURLsList& list)
{
    const qsizetype marker = text.indexOf("SourceURL:");
    if (marker >= 0) {
        const qsizetype end = text.indexOf(u'\n', marker);
        list.Referer = text.mid(marker + 10, end < 0 ? -1 : end - marker - 10).trimmed();
    }
    const TPageBase page = PageBase(list.Referer);
    qsizetype offset = 0;
    // Without a valid SourceURL there is no base, and relative links are skipped.
    for (QString link; !(link = ExtractNextHref(text, offset)).isEmpty();)
        if (!page.Base.isEmpty() || link.contains("://") || link.toLower().contains("www."))
            Add(list, Absolute(link, page));
}

void ReadClipboardList(const QStringList& lines, TURLsList& list)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const TURL url(line);
        if (url.Valid && line.toLower().contains(url.Protocol)) {
            list.Links.push_back({line, {}});
        } else if (i >= 2) {
            // The first two lines may be something else, such as a heading; a later line that is
            // no address voids the whole list. Blank lines are skipped but counted.
            list.Links.clear();
            return;
        }
    }
    if (list.Links.size() == 1)
        list.Links.clear();
}

} // namespace

QString ExtractNextURL(const QString& text, TURLScan& scan)
{
    static const QLatin1String schemes[] = {QLatin1String("http://"), QLatin1String("ftp://"),
                                            QLatin1String("https://")};
    qsizetype start = -1;
    for (int k = 0; k < 3; ++k) {
        const qsizetype at = NextFrom(scan.SchemeAt[k], scan.Offset, [&](qsizetype from) {
            return text.indexOf(schemes[k], from, Qt::CaseInsensitive);
        });
        if (at >= 0 && (start < 0 || at < start))
            start = at;
    }
    if (start < 0)
        return {};
    if (scan.LastQuote == -2)
        scan.LastQuote = text.lastIndexOf(u'"');
    qsizetype i = start;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // A line feed does not end a link here; ImportLinks passes single lines.
        if (c == u'\r' || c == u'"' || c == u'>' || c == u'<')
            break;
        if (c == u'\'' && i + 1 < text.size() && (text[i + 1] == u' ' || text[i + 1] == u'>'))
            break;
        if ((c == u' ' || c == u',') && !BlankAllowed(text, i, scan))
            break;
    }
    // No character of a scheme ends a link, so the offset moves on with each link found and a
    // caller's loop comes to an end.
    scan.Offset = i;
    return text.mid(start, i - start);
}

QString ExtractNextHref(const QString& text, qsizetype& offset)
{
    for (;;) {
        const qsizetype open = text.indexOf("<a ", offset, Qt::CaseInsensitive);
        if (open < 0)
            return {};
        const qsizetype close = text.indexOf(u'>', open);
        if (close < 0)
            return {};
        // Moved before the tag is judged, so that `continue` goes on to the next tag.
        offset = close + 1;
        const QString tag = text.mid(open, close - open);
        const qsizetype href = tag.indexOf("href=", 0, Qt::CaseInsensitive);
        if (href < 0 || tag.toLower().contains("mailto:"))
            continue;
        qsizetype from = href + 5;
        qsizetype to = tag.size();
        if (from < tag.size() && (tag[from] == u'"' || tag[from] == u'\'')) {
            const qsizetype quote = tag.indexOf(tag[from], from + 1);
            ++from;
            if (quote >= 0)
                to = quote;
        }
        QString link = tag.mid(from, to - from).replace("&amp;", "&");
        // An empty href must not be returned: callers would take it for the end of the text.
        if (!link.isEmpty())
            return link;
    }
}

TLinkImport ImportLinks(const QString& fileOrReferer, const QString& text, const QString& saveFolder)
{
    TLinkImport result;
    TURLsList& list = result.List;
    const bool withDescriptions = WithDescriptions(fileOrReferer);
    QStringList lines;
    if (!text.isEmpty()) {
        // A first character that is no digit gives 0, which is read like 1.
        result.Kind = text.left(1).toInt();
        lines = SplitTextLines(text.mid(1), TLineBreaks::LineFeed);
    } else {
        result.FromFile = true;
        list.Referer = fileOrReferer;
        if (fileOrReferer.toLower().endsWith(".ion")) {
            ReadDescriptionFile(ReadLines(fileOrReferer, "IBM866"), list);
        } else {
            lines = ReadLines(fileOrReferer, "windows-1251");
        }
    }
    if (withDescriptions) {
        for (const QString& line : lines) {
            const qsizetype semicolon = line.indexOf(u';');
            if (semicolon >= 0)
                Add(list, line.left(semicolon).trimmed(), line.mid(semicolon + 1));
        }
    } else if (result.Kind == 2) {
        // The page is read whole because a tag may run over a line break.
        ReadPage(text.mid(1), list);
    } else if (result.Kind == 3) {
        ReadClipboardList(lines, list);
    } else {
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            // The remembered places belong to one text, so each line needs a new scan.
            TURLScan scan;
            for (QString url; !(url = ExtractNextURL(trimmed, scan)).isEmpty();)
                Add(list, url);
        }
    }
    list.SaveToFolder = saveFolder;
    list.FromText = true;
    return result;
}

QByteArray ExportLinksText(const QString& fileName, const std::vector<TCaughtLink>& links)
{
    // The same test as on import, so a list exported under a ".txtd" name is read back as
    // addresses with descriptions.
    const bool withDescriptions = WithDescriptions(fileName);
    QString text;
    for (const TCaughtLink& link : links)
        text += link.Href + (withDescriptions ? ";" + link.Comment : QString()) + "\r\n";
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}
