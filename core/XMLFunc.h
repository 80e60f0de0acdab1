#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <utility>
#include <vector>

// The program's lists are XML-shaped text written line by line and read back by searching for tags.
// Every list file of the program depends on this entity scheme, which is NOT the standard XML one:
//   "&" <-> "&quot;", "@" <-> "&amp;", "<" <-> "&lt;", ">" <-> "&gt;", "'" <-> "&apos;"
// applied in this order; the double quote is never escaped.
QString XmlEscape(const QString& text);
QString XmlUnescape(const QString& text);

// The text between the first "<tag>" and the first "</tag>", unchanged; empty when either is missing or the
// closing tag comes first.
QString XmlTagValue(const QString& text, const QString& tag);

// The places of every "<name>" and "</name>" of one text, found in a single pass, so that reading many
// values of one record costs one walk over it instead of two searches per value. Answers exactly what
// XmlTagValue answers for the same text; the text must outlive the index.
class TXmlTagIndex {
public:
    explicit TXmlTagIndex(const QString& text);
    QString Value(QStringView tag) const;
    // The same without a copy: valid while the text lives.
    QStringView View(QStringView tag) const;
    bool HasOpenTag(QStringView tag) const { return Find(Open, tag) >= 0; }

private:
    // A record has a few dozen tags: a flat list searched in order beats a hash built for each record, and
    // one on the stack costs no allocation for each of a long list's records.
    using TPlaces = QVarLengthArray<std::pair<QStringView, qsizetype>, 48>;
    static qsizetype Find(const TPlaces& places, QStringView tag);

    const QString& Text;
    TPlaces Open;  // the first "<name>" of each name: position of its "<"
    TPlaces Close; // the first "</name>" of each name: position of its "<"
};

// Reads the first element with the tag in one of the forms "<tag>...</tag>", "<tag/>" and
// "<tag attr=value ...>...</tag>" (tried in this order) and answers its inner text. `attributeName` names
// the attribute wanted; when it is absent from the element it becomes the first attribute's name (emptied
// when the element has none) and `attributeValue` that attribute's value. With `remove` the element is cut
// out of `text`. Empty inner text on any failure.
QString XmlGetElement(QString& text, const QString& tag, QString& attributeName, QString& attributeValue,
                      bool remove);

// A forward reader over one text: each call finds the next element at or after `Offset` and moves `Offset`
// past it, so reading every element of a long file costs time linear in its length (removing elements
// from the front of the text would copy the rest each time).
class TXmlReader {
public:
    explicit TXmlReader(const QString& text) : Text(text) {}

    // The inner text of the next "<tag>...</tag>" block, unchanged; false when none follows.
    bool NextBlock(const QString& tag, QString& block);
    // The next element of the tag in any of the three forms above, in text order; false when none follows.
    bool NextElement(const QString& tag, QString& attributeName, QString& attributeValue, QString& innerText);

    QString Text;
    qsizetype Offset = 0;

private:
    struct Cache {
        QString Marker;     // empty: not searched yet
        qsizetype From = 0; // the offset the search started at
        qsizetype At = -1;  // the marker's position, -1 when there is none after From
    };
    qsizetype NextMarker(int form, const QString& marker);
    Cache Markers[3];
};

// The default target folder, ending in "/": the user's download folder, or in portable mode "Downloads/"
// beside the program folder (or under the portable root). Created when missing; always answers a path.
QString DefaultDownloadFolder(const QString& programFolder);
// The same with the start-up values given explicitly.
QString DefaultDownloadFolder(const QString& programFolder, bool portableMode, const QString& portableRoot);

// In portable mode, moves a stored path from the previous portable root to the current one (a plain,
// case-blind prefix test, so E:/Apps2/x follows E:/Apps as well).
void RebasePortablePath(QString& path);
void RebasePortablePath(QString& path, bool portableMode, const QString& previousRoot,
                        const QString& portableRoot);

// Removes a trailing ".download" (exact case) of a browser-side partial file; when the name then holds
// "?<", `rest` gets the text from the "<" on and the name is cut before the "?".
bool StripDownloadExtension(QString& name, QString& rest);

// One proxy choice handed to a download engine.
enum TProxyType : unsigned char { ptHTTP = 0, ptHTTPConnect = 1, ptSocks4 = 2, ptSocks5 = 3, ptFTP = 4 };

struct TProxySettings {
    QString Host; // "127.1" is kept as "127.0.0.1"
    int Port = 0;
    QString User;
    QString Password;
    unsigned char OwnCopy = 0; // the receiving engine copies and frees these settings (a 305 reply's proxy)
    unsigned char ProxyType = ptHTTP;
    unsigned char NoCache = 0;
    unsigned char Pasv = 0;

    void SetValues(const QString& host, int port, const QString& user, const QString& password,
                   unsigned char ownCopy, unsigned char proxyType, unsigned char noCache, unsigned char pasv);
    void CopyTo(TProxySettings& other) const;
};
