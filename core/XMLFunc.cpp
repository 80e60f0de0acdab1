/*
 * Escapes, searches and cuts the XML-shaped text of the lists, and works out download folders,
 * portable paths and proxy values. XmlGetElement and TXmlReader first find where an element starts
 * by its form's marker; ParseElement then finds its end, inner text and attribute. Tags are
 * matched in exact case and nesting is not tracked, so an element ends at the first closing tag of
 * its name. TXmlReader keeps its place in Offset between calls, while XmlGetElement and
 * XmlTagValue search from the beginning each time.
 */
#include "core/XMLFunc.h"

#include "core/Reg3rk.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

struct TEntityPair {
    const char* Plain;
    const char* Escaped;
};

// The order matters: "&" goes first on writing and "&quot;" first on reading, so the "&" of the later
// entities is never escaped twice.
constexpr TEntityPair EntityPairs[] = {
    {"&", "&quot;"}, {"@", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"'", "&apos;"},
};

QString OpenTag(const QString& tag)
{
    return QLatin1Char('<') + tag + QLatin1Char('>');
}

QString CloseTag(const QString& tag)
{
    return QStringLiteral("</") + tag + QLatin1Char('>');
}

// The values index TXmlReader's Markers, so they must start at 0 and stay within that array. A new
// form needs a place there, a marker in FormMarker and an entry in Forms.
enum TElementForm { efPlain, efEmpty, efAttributes };

// The text an element of this form starts with; ParseElement also uses its length to find where
// the contents or attributes begin. For the tag "a" the markers are "<a>", "<a/>" and "<a ", and
// the final blank keeps "<ab x=1>" from matching.
QString FormMarker(TElementForm form, const QString& tag)
{
    switch (form) {
    case efPlain:
        return OpenTag(tag);
    case efEmpty:
        return QLatin1Char('<') + tag + QStringLiteral("/>");
    case efAttributes:
        break;
    }
    return QLatin1Char('<') + tag + QLatin1Char(' ');
}

// One element found in a text: [Start, End) is the whole element.
struct TElement {
    qsizetype Start = -1;
    qsizetype End = -1;
    QString Inner;
};

// The position just after "name=" in the attribute text, -1 when that attribute is absent. The name must
// start the text or follow a blank, so "name" is not found inside "filename".
qsizetype AttributeValueStart(const QString& attributes, const QString& name)
{
    const QString marker = name + QLatin1Char('=');
    // In "filename=a name=b" the hit at 4 follows an "e" and is passed over; the next, at 11,
    // follows a blank and gives 16, the place of "b".
    for (qsizetype at = attributes.indexOf(marker); at >= 0; at = attributes.indexOf(marker, at + 1)) {
        if (at == 0 || attributes.at(at - 1).isSpace())
            return at + marker.size();
    }
    return -1;
}

// A value starting at `from`: a quoted one up to its closing quote, else up to the first blank, trimmed.
QString AttributeValueAt(const QString& attributes, qsizetype from)
{
    // In the text size=12 name="a b" the value at 5 runs to the blank and gives 12, while the one
    // at 13 starts with a quote and gives a b, blank included. A quote that is never closed takes
    // the rest of the text.
    if (from < attributes.size() && attributes.at(from) == QLatin1Char('"')) {
        const qsizetype close = attributes.indexOf(QLatin1Char('"'), from + 1);
        return close < 0 ? attributes.mid(from + 1) : attributes.mid(from + 1, close - from - 1);
    }
    const qsizetype blank = attributes.indexOf(QLatin1Char(' '), from);
    return (blank < 0 ? attributes.mid(from) : attributes.mid(from, blank - from)).trimmed();
}

// The wanted attribute's value or, when it is absent, the first attribute's name and value.
void ReadAttribute(const QString& attributes, QString& attributeName, QString& attributeValue)
{
    // attributeName is both question and answer: when the wanted attribute is absent, the first
    // one's name replaces it. A caller that reads several elements must therefore set it again
    // before each call.
    const qsizetype wanted = attributeName.isEmpty() ? -1 : AttributeValueStart(attributes, attributeName);
    if (wanted >= 0) {
        attributeValue = AttributeValueAt(attributes, wanted);
        return;
    }
    const qsizetype equals = attributes.indexOf(QLatin1Char('='));
    // attributeValue is not touched here, so the callers clear it before parsing.
    if (equals < 0) {
        attributeName.clear();
        return;
    }
    attributeName = attributes.left(equals).trimmed();
    attributeValue = AttributeValueAt(attributes, equals + 1);
}

// Reads the element of the given form that starts at `start`; false when it is not closed.
bool ParseElement(const QString& text, qsizetype start, TElementForm form, const QString& tag,
                  QString& attributeName, QString& attributeValue, TElement& element)
{
    element.Start = start;
    const QString closeTag = CloseTag(tag);
    qsizetype innerStart = start + FormMarker(form, tag).size();
    if (form == efEmpty) {
        element.End = innerStart;
        return true;
    }
    if (form == efAttributes) {
        // The first ">" ends the tag, even between quotes, so a ">" within an attribute value has
        // to be written as its entity.
        const qsizetype gt = text.indexOf(QLatin1Char('>'), innerStart);
        if (gt < 0)
            return false;
        QString attributes = text.mid(innerStart, gt - innerStart);
        // The "/" is cut off before the attributes are read; otherwise "<a x=1/>" would give the
        // value "1/".
        const bool selfClosing = attributes.endsWith(QLatin1Char('/'));
        if (selfClosing)
            attributes.chop(1);
        // This runs before the closing tag is looked for, so the name and value may already be
        // changed when the method answers false.
        ReadAttribute(attributes, attributeName, attributeValue);
        if (selfClosing) {
            element.End = gt + 1;
            return true;
        }
        innerStart = gt + 1;
    }
    // For the tag "a", "<a>1<a>2</a></a>" gives "1<a>2": the inner element's closing tag ends the
    // outer one.
    const qsizetype close = text.indexOf(closeTag, innerStart);
    if (close < 0)
        return false;
    element.Inner = text.mid(innerStart, close - innerStart);
    // Blanks and line breaks around the contents are dropped for this form only; a plain element
    // keeps them.
    if (form == efAttributes)
        element.Inner = element.Inner.trimmed();
    element.End = close + closeTag.size();
    return true;
}

// XmlGetElement takes the first form that occurs anywhere, so this order decides its result.
// NextElement compares the positions and is not affected by the order.
constexpr TElementForm Forms[] = {efPlain, efEmpty, efAttributes};

} // namespace

// Turns "a&b<c" into "a&quot;b&lt;c". Text without any of the five characters is returned at once,
// without running the replacements; a character added to EntityPairs must be added to the test
// below too, or it would slip through unescaped.
QString XmlEscape(const QString& text)
{
    const auto plain = [](QChar c) {
        return c != QLatin1Char('&') && c != QLatin1Char('@') && c != QLatin1Char('<') &&
               c != QLatin1Char('>') && c != QLatin1Char('\'');
    };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString result(text);
    for (const TEntityPair& pair : EntityPairs)
        result.replace(QLatin1String(pair.Plain), QLatin1String(pair.Escaped));
    return result;
}

// Entity names are matched in any letter case, so "&LT;" gives "<" as well. Every entity starts
// with "&", so text without one needs no work.
QString XmlUnescape(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result(text);
    for (const TEntityPair& pair : EntityPairs)
        result.replace(QLatin1String(pair.Escaped), QLatin1String(pair.Plain), Qt::CaseInsensitive);
    return result;
}

QString XmlTagValue(const QString& text, const QString& tag)
{
    const QString openTag = OpenTag(tag);
    const qsizetype open = text.indexOf(openTag);
    // This search also starts at the beginning of the text, not behind the opening tag.
    // TXmlTagIndex relies on the same rule, so the two must be changed together.
    const qsizetype close = text.indexOf(CloseTag(tag));
    if (open < 0 || close < 0 || close < open + openTag.size())
        return {};
    return text.mid(open + openTag.size(), close - open - openTag.size());
}

// Whatever stands between the brackets is taken whole as the name: "<a x=1>" is kept as "a x=1"
// and "<a/>" as "a/", so neither is found under "a". The names are views into the text and copy
// nothing.
TXmlTagIndex::TXmlTagIndex(const QString& text) : Text(text)
{
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0;) {
        // A tag is everything up to the next ">" when no other "<" comes first.
        qsizetype end = at + 1;
        while (end < size && text[end] != QLatin1Char('>') && text[end] != QLatin1Char('<'))
            ++end;
        if (end < size && text[end] == QLatin1Char('>')) {
            const bool closing = end > at + 1 && text[at + 1] == QLatin1Char('/');
            const QStringView name = QStringView(text).mid(at + 1 + closing, end - at - 1 - closing);
            TPlaces& places = closing ? Close : Open;
            // Later places of a name are ignored, because XmlTagValue's searches also stop at the
            // first match.
            if (Find(places, name) < 0)
                places.emplace_back(name, at);
        }
        // A "<" that stopped the scan may itself begin a tag: in "<a<b>" the walk goes on at 2 and
        // still finds "b".
        at = end < size && text[end] == QLatin1Char('<') ? end : text.indexOf(QLatin1Char('<'), end);
    }
}

qsizetype TXmlTagIndex::Find(const TPlaces& places, QStringView tag)
{
    for (const auto& [name, at] : places)
        if (name == tag)
            return at;
    return -1;
}

// The answer is a copy of its own and stays valid after the text is gone, unlike that of View.
QString TXmlTagIndex::Value(QStringView tag) const
{
    const QStringView value = View(tag);
    return value.isNull() ? QString() : value.toString();
}

QStringView TXmlTagIndex::View(QStringView tag) const
{
    const qsizetype open = Find(Open, tag);
    const qsizetype close = Find(Close, tag);
    if (open < 0 || close < 0)
        return {};
    // The 2 stands for the brackets around the name. In "<id>5</id>" the opening tag is at 0, so
    // the value starts at 4 and ends before the closing tag at 5.
    const qsizetype start = open + tag.size() + 2;
    if (close < start)
        return {};
    return QStringView(Text).mid(start, close - start);
}

QString XmlGetElement(QString& text, const QString& tag, QString& attributeName, QString& attributeValue,
                      bool remove)
{
    attributeValue.clear();
    for (TElementForm form : Forms) {
        const qsizetype start = text.indexOf(FormMarker(form, tag));
        if (start < 0)
            continue;
        TElement element;
        // An element that is not closed ends the search: the remaining forms are not tried and the
        // text stays uncut, even with `remove`.
        if (!ParseElement(text, start, form, tag, attributeName, attributeValue, element))
            return {};
        // Inner was copied out before, so cutting the whole element, tags included, does not harm
        // the answer.
        if (remove)
            text.remove(element.Start, element.End - element.Start);
        return element.Inner;
    }
    return {};
}

// On false both `block` and Offset keep their values, so a loop can simply stop there and the
// reader still stands behind the last whole block.
bool TXmlReader::NextBlock(const QString& tag, QString& block)
{
    QString unusedName;
    QString unusedValue;
    const qsizetype start = Text.indexOf(OpenTag(tag), Offset);
    TElement element;
    if (start < 0 || !ParseElement(Text, start, efPlain, tag, unusedName, unusedValue, element))
        return false;
    block = element.Inner;
    Offset = element.End;
    return true;
}

qsizetype TXmlReader::NextMarker(int form, const QString& marker)
{
    // The text never changes, so a marker's next position stays valid until the offset passes it and a
    // missing marker stays missing: each form is searched through the text once in all.
    Cache& cache = Markers[form];
    // A stored place serves as long as Offset lies from From up to At: a marker found at 50 by a
    // search from 0 is good for offsets 0 to 50, and 51 searches again. Offset is public, so a
    // move back before From must search again too.
    if (cache.Marker != marker || Offset < cache.From || (cache.At >= 0 && cache.At < Offset)) {
        cache.Marker = marker;
        cache.From = Offset;
        cache.At = Text.indexOf(marker, Offset);
    }
    return cache.At;
}

bool TXmlReader::NextElement(const QString& tag, QString& attributeName, QString& attributeValue,
                             QString& innerText)
{
    qsizetype start = -1;
    TElementForm first = efPlain;
    // The nearest of the three markers wins, which keeps elements of mixed forms in text order.
    for (TElementForm form : Forms) {
        const qsizetype at = NextMarker(form, FormMarker(form, tag));
        if (at >= 0 && (start < 0 || at < start)) {
            start = at;
            first = form;
        }
    }
    attributeValue.clear();
    innerText.clear();
    TElement element;
    if (start < 0 || !ParseElement(Text, start, first, tag, attributeName, attributeValue, element))
        return false;
    innerText = element.Inner;
    // Offset moves only after a successful parse; an unclosed element leaves it in place, and the
    // next call for the tag fails in the same way.
    Offset = element.End;
    return true;
}

QString DefaultDownloadFolder(const QString& programFolder)
{
    return DefaultDownloadFolder(programFolder, PortableMode, PortableRoot);
}

namespace {

QString PortableDownloadFolder(const QString& programFolder, const QString& portableRoot)
{
    // The last character is dropped as the folder's closing "/". "E:/Apps/Prog/" becomes
    // "E:/Apps/Prog", is cut after its last "/" and gives "E:/Apps/Downloads/".
    const QString withoutLast = programFolder.left(programFolder.size() - 1);
    const qsizetype slash = withoutLast.lastIndexOf(QLatin1Char('/'));
    // A folder with no parent part, such as "Prog/", falls back to the portable root.
    if (slash < 0)
        return portableRoot + QStringLiteral("/Downloads/");
    return withoutLast.left(slash + 1) + QStringLiteral("Downloads/");
}

bool FolderExists(const QString& folder)
{
    return QFileInfo(folder).isDir();
}

} // namespace

// Existing folders are preferred to creating one: the first choice, then, outside portable mode
// only, "Downloads/" in the home folder. After that the first choice is created, then "My
// Downloads/" under the documents, and the desktop path is the last resort.
QString DefaultDownloadFolder(const QString& programFolder, bool portableMode, const QString& portableRoot)
{
    const bool portable = portableMode && !portableRoot.isEmpty();
    const QString folder =
        portable ? PortableDownloadFolder(programFolder, portableRoot) : ShellDownloadFolder();
    if (FolderExists(folder))
        return folder;
    const QString profileDownloads = QDir::homePath() + QStringLiteral("/Downloads/");
    if (!portable && FolderExists(profileDownloads))
        return profileDownloads;
    if (QDir().mkpath(folder))
        return folder;
    const QString documents = ShellSpecialFolder(sfPersonal) + QStringLiteral("My Downloads/");
    // An answer of a single character, such as "/", does not count as a documents folder.
    if (ShellSpecialFolder(sfPersonal).size() > 1 && QDir().mkpath(documents))
        return documents;
    // This last path is returned without being created or tested.
    return ShellSpecialFolder(sfDesktopDirectory) + QStringLiteral("My Downloads/");
}

void RebasePortablePath(QString& path)
{
    RebasePortablePath(path, PortableMode, KVDLast, PortableRoot);
}

void RebasePortablePath(QString& path, bool portableMode, const QString& previousRoot,
                        const QString& portableRoot)
{
    // An empty previous root must stop here: every path starts with the empty string, so the
    // current root would be put in front of all of them.
    if (!portableMode || previousRoot.isEmpty() ||
        previousRoot.compare(portableRoot, Qt::CaseInsensitive) == 0)
        return;
    // With the roots "E:/Apps" and "F:/Tools", "e:/apps/x" becomes "F:/Tools/x"; only the prefix
    // is exchanged.
    if (path.startsWith(previousRoot, Qt::CaseInsensitive))
        path.replace(0, previousRoot.size(), portableRoot);
}

bool StripDownloadExtension(QString& name, QString& rest)
{
    static const QString suffix = QStringLiteral(".download");
    if (!name.endsWith(suffix, Qt::CaseSensitive))
        return false;
    name.chop(suffix.size());
    // "a.zip?<b>.download" leaves the name "a.zip" and the rest "<b>"; the "?" is dropped. Without
    // the mark `rest` is not touched, so a caller should pass it in empty.
    const qsizetype mark = name.indexOf(QStringLiteral("?<"));
    if (mark >= 0) {
        rest = name.mid(mark + 1);
        name.truncate(mark);
    }
    return true;
}

void TProxySettings::SetValues(const QString& host, int port, const QString& user, const QString& password,
                               unsigned char ownCopy, unsigned char proxyType, unsigned char noCache,
                               unsigned char pasv)
{
    // The short loopback form is not understood by every resolver the engines use.
    Host = host == QLatin1String("127.1") ? QStringLiteral("127.0.0.1") : host;
    Port = port;
    User = user;
    Password = password;
    OwnCopy = ownCopy;
    ProxyType = proxyType;
    NoCache = noCache;
    Pasv = pasv;
}

// Every field goes along, the OwnCopy flag included.
void TProxySettings::CopyTo(TProxySettings& other) const
{
    other = *this;
}
