#include "engine/pages/ImgLinksEngine.h"

#include "core/ExtFunc.h"
#include "core/URL.h"
#include "engine/pages/TubeFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int MaxTagsPerPass = 1000;
constexpr int MaxReplacements = 1000;
// No real tag is longer; an opening without its ">" nearby would make every later tag a copy of the page.
constexpr qsizetype MaxTagBody = 64 * 1024;

// One kind of resource tag: its opening, the attribute holding the link and a word the tag must hold.
struct TResourceTag {
    QString Opening;
    QString Attribute;
    QString RequiredWord;
};

// The page being worked on: its text (rewritten as links are made absolute) and what was collected.
struct TPageScan {
    QString Text;
    QString Scheme;
    QString Origin; // scheme, host and an explicit port
    QString Folder; // the page URL's path without its query, beginning with "/"
    QStringList Links;
    QSet<QString> SeenValues;
};

// The path up to and including its n-th "/" counted from the end, or "/" when it has fewer.
QString UpToSlashFromEnd(const QString& path, int n)
{
    qsizetype at = path.size();
    for (int i = 0; i < n && at > 0; ++i)
        at = path.lastIndexOf('/', at - 1);
    return at < 0 || path.count('/') < n ? QStringLiteral("/") : path.left(at + 1);
}

QString AbsoluteLink(const TPageScan& scan, QString value)
{
    if (value.contains(QStringLiteral("://")))
        return value;
    // "//host/x" names another host over the page's own scheme.
    if (value.startsWith(QStringLiteral("//")))
        return scan.Scheme + ':' + value;
    QString base;
    if (value.startsWith(QStringLiteral("../.."))) {
        base = UpToSlashFromEnd(scan.Folder, 3);
        value.remove(0, 5);
    } else if (value.startsWith(QStringLiteral(".."))) {
        base = UpToSlashFromEnd(scan.Folder, 2);
        value.remove(0, 2);
    } else if (value.startsWith('/')) {
        base = QStringLiteral("/");
    } else {
        base = UpToSlashFromEnd(scan.Folder, 1);
        if (value.startsWith('.'))
            value.remove(0, 1);
    }
    if (value.startsWith('/'))
        value.remove(0, 1);
    return scan.Origin + base + value;
}

// The link value of one tag body; empty when the tag is to be skipped.
QString LinkValue(const QString& body, const TResourceTag& tag)
{
    const QString lower = body.toLower();
    if (body.isEmpty() || lower.contains(QStringLiteral("height=\"0\"")) ||
        lower.contains(QStringLiteral("width=\"0\"")))
        return {};
    const qsizetype at = lower.indexOf(tag.Attribute);
    if (at < 0 || (!tag.RequiredWord.isEmpty() && !lower.contains(tag.RequiredWord)))
        return {};
    const qsizetype start = at + tag.Attribute.size();
    const qsizetype quote = body.indexOf('"', start);
    const QString value = (quote < 0 ? QString() : body.mid(start, quote - start)).trimmed();
    // Links built by scripts or carrying a query are not plain files of the page, and neither are those of
    // another scheme ("javascript:", "data:", "mailto:").
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!//)"));
    for (const QChar c : {QChar('\''), QChar('?'), QChar(';'), QChar('=')})
        if (value.contains(c))
            return {};
    return otherScheme.match(value).hasMatch() ? QString() : value;
}

// One pass over the page for one kind of tag; answers the number of links it collected.
int ScanTags(TPageScan& scan, const TResourceTag& tag)
{
    const QString lower = scan.Text.toLower();
    QHash<QString, QString> madeAbsolute;
    int collected = 0;
    qsizetype offset = 0;
    // The next ">" is looked for only once the walk has passed the last one found, so that openings without
    // their own ">" do not each search the rest of the page.
    qsizetype gt = -1;
    for (int i = 0; i < MaxTagsPerPass; ++i) {
        const qsizetype at = lower.indexOf(tag.Opening, offset);
        if (at < 0)
            break;
        offset = at + tag.Opening.size();
        if (gt < offset)
            gt = lower.indexOf('>', offset);
        if (gt < 0)
            break;
        if (gt - offset > MaxTagBody)
            continue;
        const QString value = LinkValue(scan.Text.mid(offset, gt + 1 - offset).trimmed(), tag);
        if (value.isEmpty() || scan.SeenValues.contains(value))
            continue;
        scan.SeenValues.insert(value);
        const QString link = AbsoluteLink(scan, value);
        if (link != value)
            madeAbsolute.insert(value, link);
        scan.Links.append(link);
        ++collected;
    }
    if (!madeAbsolute.isEmpty())
        scan.Text = ReplaceQuotedValues(scan.Text, madeAbsolute, MaxReplacements);
    return collected;
}

bool NamesAFile(const QString& link)
{
    if (!IsFollowableMediaURL(link))
        return false;
    QString path = TURL(link).RawPath;
    path.truncate(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
    return !path.isEmpty() && !path.endsWith('/');
}

QString OriginOf(const TURL& url)
{
    const int defaultPort = url.Protocol == "https" ? 443 : url.Protocol == "ftp" ? 21 : 80;
    const QString port = url.Port != defaultPort ? ':' + QString::number(url.Port) : QString();
    return url.Protocol + QStringLiteral("://") + url.Host + port;
}

QString PathWithoutQuery(const TURL& url)
{
    QString path = url.RawPath;
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0)
        path.truncate(end);
    return path.startsWith('/') ? path : '/' + path;
}

} // namespace

int ExtractPageResourceLinks(const QString& pageFile, const QString& pageURL, QStringList& links,
                             QString& pageText)
{
    links.clear();
    pageText.clear();
    const TURL url(pageURL);
    QFile file(pageFile);
    if (!url.Valid || !file.exists())
        return -1;
    if (file.size() > MaxPageReadBytes || !file.open(QIODevice::ReadOnly))
        return 0;
    TPageScan scan{
        QString::fromLatin1(file.readAll()), url.Protocol, OriginOf(url), PathWithoutQuery(url), {}, {}};
    pageText = scan.Text;
    static const TResourceTag Pictures{QStringLiteral("<img"), QStringLiteral("src=\""), {}};
    static const TResourceTag StyleSheets{QStringLiteral("<link "), QStringLiteral("href=\""),
                                          QStringLiteral("stylesheet")};
    if (ScanTags(scan, Pictures) > 0)
        ScanTags(scan, StyleSheets);
    QSet<QString> kept;
    for (const QString& link : scan.Links)
        if (NamesAFile(link) && !kept.contains(link)) {
            kept.insert(link);
            links.append(link);
        }
    pageText = scan.Text;
    return int(links.size());
}

QString GetPageResourceFolder(const QString& pagePath, const QString& host, const QString& defaultFolder)
{
    const QString lowerHost = CleanFileName(host.toLower());
    const QString shortHost =
        lowerHost.startsWith(QStringLiteral("www.")) ? CleanFileName(lowerHost.mid(4)) : lowerHost;
    const QString folder = IncludeBackslash(pagePath.left(pagePath.lastIndexOf('/') + 1));
    const QString lowerFolder = folder.toLower();
    for (const QString& name : {lowerHost, shortHost}) {
        const qsizetype at = lowerFolder.indexOf('/' + name + '/');
        if (at >= 0)
            return folder.left(at + name.size() + 2);
    }
    for (const QString& parent : {folder, IncludeBackslash(defaultFolder)})
        for (const QString& name : {lowerHost, shortHost})
            if (!parent.isEmpty() && QFileInfo(parent + name).isDir())
                return parent + name + '/';
    return folder + lowerHost + '/';
}

QString ReplaceQuotedValues(const QString& text, const QHash<QString, QString>& table, int limit)
{
    qsizetype longest = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        longest = std::max(longest, it.key().size());
    QHash<QString, int> used;
    QString result;
    qsizetype copied = 0;
    qsizetype open = text.indexOf('"');
    while (open >= 0) {
        const qsizetype close = text.indexOf('"', open + 1);
        if (close < 0)
            break;
        const qsizetype length = close - open - 1;
        const auto it = length <= longest ? table.constFind(text.mid(open + 1, length)) : table.cend();
        if (it == table.cend() || used[it.key()] >= limit) {
            open = close;
            continue;
        }
        ++used[it.key()];
        result += QStringView(text).mid(copied, open + 1 - copied);
        result += it.value();
        result += '"';
        copied = close + 1;
        open = text.indexOf('"', close + 1);
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}
