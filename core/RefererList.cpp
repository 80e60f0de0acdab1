/*
 * Loads referer rules from a text file and uses them to work out the Referer for a link. The
 * constructor passes each trimmed line to ParseLine, which stores accepted rules in two parallel
 * lists. GetReferer scans these in file order and fills in the template of the first match. A file
 * that can't be opened leaves no rules, so referers then stay unchanged.
 */
#include "core/RefererList.h"

#include "core/URL.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Rules shorter than this would match nearly every link.
constexpr int kMinURLPartLength = 6;

QString BaseName(const QString& fileName)
{
    // Only the last dot counts: "a.tar.gz" gives "a.tar" here and "gz" in Extension.
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QString Extension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// The referer becomes a request header: a decoded line break from the link must not start a new header.
QString WithoutControlChars(QString text)
{
    static const QRegularExpression control("[\\x00-\\x1f\\x7f]");
    return text.remove(control);
}

} // namespace

TRefererList::TRefererList(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    for (const QString& line : text.split(lineBreak))
        ParseLine(line.trimmed());
}

void TRefererList::ParseLine(const QString& line)
{
    if (line.isEmpty() || line.startsWith("//"))
        return;
    // The first blank ends the URL part, so only the template may contain blanks.
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return;
    const QString urlPart = line.left(blank);
    const QString templ = line.mid(blank + 1).trimmed();
    if (urlPart.size() < kMinURLPartLength || templ.isEmpty())
        return;
    // Both lists must grow together, since GetReferer uses one index for both.
    URLParts << urlPart;
    Templates << templ;
}

void TRefererList::GetReferer(const QString& url, QString& referer) const
{
    qsizetype rule = 0;
    while (rule < URLParts.size() && !url.contains(URLParts[rule], Qt::CaseInsensitive))
        ++rule;
    if (rule == URLParts.size())
        return;
    const QString& templ = Templates[rule];
    // "none" in any case empties the referer, whereas no match keeps the caller's value.
    if (templ.toLower() == "none") {
        referer.clear();
        return;
    }
    const TURL parsed(url);
    // "/pub/x/a.zip" gives "pub/x". Without a slash, the clamp to 0 yields an empty folder, as
    // left(-1) would return the whole path.
    const QString folder = parsed.Path.left(qMax<qsizetype>(parsed.Path.lastIndexOf('/'), 0)).mid(1);
    const std::pair<const char*, QString> values[] = {
        {"$SERVER$", parsed.Host},
        {"$FOLDER$", folder},
        {"$FILENAME$", BaseName(parsed.FileName)},
        {"$EXT$", Extension(parsed.FileName)},
        {"$URL$", url},
    };
    QString result = templ;
    for (const auto& [placeholder, value] : values)
        result.replace(placeholder, WithoutControlChars(value));
    referer = result;
}
