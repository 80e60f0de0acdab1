#include "core/URL.h"

#include "core/ServiceHost.h"
#include "platform/Registry.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <sys/stat.h>

namespace {

const QString kNoName = QStringLiteral("noname.htm");
const char* const kDownloadUIClassId = "{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}";
// Installer links of this game portal carry their file in the query (".exe?pid=...") and are caught anyway.
const char* const kGamePortalDomains[] = {"gamesportal.example", "games-portal.example"};

class TDefaultKeyboardState : public IKeyboardState {
public:
    bool IsKeyPressed(int virtualKey) override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        // Only the modifiers can be asked of the window system; other keys count as released.
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        switch (virtualKey) {
        case VK_SHIFT:
            return mods & Qt::ShiftModifier;
        case VK_CONTROL:
            return mods & Qt::ControlModifier;
        case VK_MENU:
            return mods & Qt::AltModifier;
        default:
            return false;
        }
    }
};

// The browser helper and the program share these values through the user's registry, also in portable mode.
class TRegistryBrowserValues : public IBrowserValues {
public:
    // The values may change at any time (the settings window, the browser helper), so every decision
    // reads them; a read is answered from memory while the hive file is the very same file as before.
    bool ReadProductValue(const QString& name, QString& value) override
    {
        QMutexLocker lock(&CacheLock);
        const THiveStamp stamp = StampOf(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
        if (!(stamp == CachedStamp)) {
            CachedStamp = stamp;
            CachedValues.clear();
            TRegistry registry(TRootKey::HKEY_CURRENT_USER);
            CachedKeyExists = registry.OpenKeyReadOnly(kProductKey);
        }
        if (!CachedKeyExists)
            return false;
        auto it = CachedValues.find(name);
        if (it == CachedValues.end()) {
            TRegistry registry(TRootKey::HKEY_CURRENT_USER);
            const bool opened = registry.OpenKeyReadOnly(kProductKey);
            it = CachedValues.insert(name, opened ? registry.ReadString(name) : QString());
        }
        value = *it;
        return true;
    }
    void SetDownloadUI(const QString& classId) override
    {
        TRegistry registry(TRootKey::HKEY_CURRENT_USER);
        if (registry.OpenKey(kBrowserKey, true))
            registry.WriteString("DownloadUI", classId);
    }
    void DeleteDownloadUI() override
    {
        TRegistry registry(TRootKey::HKEY_CURRENT_USER);
        if (registry.OpenKey(kBrowserKey, false))
            registry.DeleteValue("DownloadUI");
    }

private:
    struct THiveStamp {
        bool Exists = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        qint64 ModifiedNs = 0;
        bool operator==(const THiveStamp&) const = default;
    };
    // The hive is replaced whole on every write, so a new inode or time tells a changed file.
    static THiveStamp StampOf(const QString& fileName)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
            return {};
        return {true, info.st_dev, info.st_ino, info.st_size,
                qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }

    static constexpr const char* kProductKey = "\\Software\\3rk\\Kelvane";
    static constexpr const char* kBrowserKey = "\\Software\\Microsoft\\Internet Explorer";
    QMutex CacheLock;
    THiveStamp CachedStamp{true, dev_t(-1), ino_t(-1), -1, -1}; // matches no real file
    bool CachedKeyExists = false;
    QHash<QString, QString> CachedValues;
};

bool IsControlText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

int HexValue(QChar c)
{
    if (c >= '0' && c <= '9')
        return c.unicode() - '0';
    if (c >= 'a' && c <= 'f')
        return c.unicode() - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// The value of up to `maxDigits` hexadecimal digits at `pos` (all of them must be digits), else -1.
int ReadHex(const QString& text, qsizetype pos, int maxDigits, int& digits)
{
    digits = int(qMin<qsizetype>(maxDigits, text.size() - pos));
    if (digits <= 0)
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + i]);
        if (v < 0)
            return -1;
        value = value * 16 + v;
    }
    return value;
}

bool IsSeparator(QChar c)
{
    return c == '/' || c == '\\';
}

// Plain names only: a segment that could climb out of or stand for its folder is dropped.
bool IsPlainSegment(const QString& segment)
{
    return !segment.isEmpty() && segment != "." && segment != "..";
}

QString LastSegment(const QString& text)
{
    qsizetype i = text.size();
    while (i > 0 && !IsSeparator(text[i - 1]))
        --i;
    return text.mid(i);
}

QString FileNameOf(const QString& path)
{
    // The last "/" segment of the decoded path, query cut off: a query such as "f=/files/x.rar" names the
    // file.
    QString name = PercentDecode(path);
    name = name.mid(name.lastIndexOf('/') + 1);
    const qsizetype query = name.indexOf('?');
    if (query >= 0)
        name.truncate(query);
    name = LastSegment(name);
    return IsPlainSegment(name) ? name : QString();
}

int DefaultPort(const QString& protocol)
{
    if (protocol == "ftp")
        return 21;
    return protocol == "https" ? 443 : 80;
}

// A text without a scheme is taken for a link only when it looks like "host/..." rather than a local path.
bool LooksLikeSchemelessLink(const QString& text)
{
    const qsizetype slash = text.indexOf('/');
    if (slash < 0 || slash < 3)
        return false;
    const qsizetype backslash = text.indexOf('\\');
    return backslash < 0 || backslash >= 3;
}

} // namespace

IKeyboardState* KeyboardState()
{
    static TDefaultKeyboardState fallback;
    IKeyboardState* state = ServiceHost().Keyboard;
    return state ? state : &fallback;
}

IBrowserValues* BrowserValues()
{
    static TRegistryBrowserValues fallback;
    IBrowserValues* values = ServiceHost().BrowserValues;
    return values ? values : &fallback;
}

TURL::TURL(const QString& text)
{
    Parse(text);
}

void TURL::Parse(const QString& text)
{
    URL = TrimControlChars(text);
    if (URL.size() <= 5 || URL.size() >= 1500 || URL.contains(u"\r\n"))
        return;
    QString rest = URL;
    const qsizetype scheme = rest.indexOf(u"://");
    if (scheme >= 0) {
        const QString protocol = rest.left(scheme).toLower();
        if (scheme < 3 || scheme > 5 || (protocol != "ftp" && protocol != "http" && protocol != "https"))
            return;
        // One of three texts, held once for every link (a list of 100 000 links parses each).
        static const QString known[] = {QStringLiteral("ftp"), QStringLiteral("http"),
                                        QStringLiteral("https")};
        for (const QString& name : known)
            if (name == protocol)
                Protocol = name;
        rest = rest.mid(scheme + 3);
    }
    qsizetype colon = rest.indexOf(':');
    const qsizetype at = rest.indexOf('@');
    qsizetype slash = rest.indexOf('/');
    bool loginInjects = false;
    if (colon >= 0 && at > colon && (slash < 0 || at < slash)) {
        User = PercentDecodeForWire(rest.left(colon));
        Password = PercentDecodeForWire(rest.mid(colon + 1, at - colon - 1));
        loginInjects = IsControlText(User) || IsControlText(Password);
        rest = rest.mid(at + 1);
        UseLogin = true;
    } else if (at >= 0 && slash > at) {
        User = rest.left(at);
        loginInjects = IsControlText(PercentDecode(User));
        rest = rest.mid(at + 1);
        UseLogin = true;
    }
    colon = rest.indexOf(':');
    slash = rest.indexOf('/');
    if (colon > 0 && (slash < 0 || colon < slash)) {
        const qsizetype end = slash < 0 ? rest.size() : slash;
        Port = rest.mid(colon + 1, end - colon - 1).toInt();
        rest.remove(colon, end - colon);
    }
    if (!rest.contains('/'))
        rest += '/';
    slash = rest.indexOf('/');
    Host = rest.left(slash);
    Path = rest.mid(slash);
    RawPath = Path;
    FileName = FileNameOf(Path);
    if (Protocol.isEmpty()) {
        if (Port == 21 || Host.startsWith(u"ftp"))
            Protocol = "ftp";
        else if (!LooksLikeSchemelessLink(URL))
            return;
        else
            Protocol = "http";
    }
    if (!URL.contains(u"://"))
        URL = Protocol + "://" + URL;
    if (Port == 0)
        Port = DefaultPort(Protocol);
    if (FileName.isEmpty())
        FileName = kNoName;
    if (Protocol == "ftp")
        Path = PercentDecodeForWire(Path);
    // A control byte in a login, a host or an FTP path would reach a request or command line verbatim.
    const bool injects =
        loginInjects || IsControlText(PercentDecode(Host)) || (Protocol == "ftp" && IsControlText(Path));
    // A port outside the TCP range would be cut down to some other port by the socket.
    Valid = Port > 0 && Port <= 65535 && !Path.isEmpty() && !Host.isEmpty() && !Host.contains(' ') &&
            !Host.contains('"') && !Host.contains('\'') && !injects;
}

QString TrimControlChars(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

namespace {

// Escapes give bytes; literal characters join as their UTF-8 so that multi-byte escapes decode as text.
QByteArray PercentDecodeBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        int digits = 0;
        const int value = text[i] == '%' ? ReadHex(text, i + 1, 2, digits) : -1;
        if (value < 0) {
            bytes += QString(text[i]).toUtf8();
            continue;
        }
        bytes += char(value);
        i += digits;
    }
    return bytes;
}

// Lone low surrogates U+DC80..U+DCFF stand for single bytes that are not UTF-8, so a path can keep them
// through QString and reach the wire as the very bytes of the link.
constexpr char16_t kEscapedByteBase = 0xDC00;

QString DecodeKeepingBytes(const QByteArray& bytes)
{
    QString result;
    result.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar lead = uchar(bytes[i]);
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        if (length > 0 && i + length <= bytes.size()) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString one = utf8(bytes.mid(i, length));
            if (!utf8.hasError() && !one.contains(QChar::ReplacementCharacter)) {
                result += one;
                i += length;
                continue;
            }
        }
        result += QChar(char16_t(kEscapedByteBase + lead));
        ++i;
    }
    return result;
}

} // namespace

QString PercentDecode(const QString& text)
{
    if (!text.contains('%'))
        return text;
    const QByteArray bytes = PercentDecodeBytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    // Not UTF-8: the escapes are read in the Cyrillic code page that single-byte names use.
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
}

QString PercentDecodeForWire(const QString& text)
{
    if (!text.contains('%'))
        return text;
    return DecodeKeepingBytes(PercentDecodeBytes(text));
}

QByteArray WireBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool escaped = i < text.size() && text[i].unicode() >= kEscapedByteBase + 0x80 &&
                             text[i].unicode() <= kEscapedByteBase + 0xFF;
        if (i < text.size() && !escaped)
            continue;
        bytes += QStringView(text).mid(run, i - run).toUtf8();
        if (escaped)
            bytes += char(text[i].unicode() - kEscapedByteBase);
        run = i + 1;
    }
    return bytes;
}

QString EscapeURLForRequest(const QString& text)
{
    QString result;
    result.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        int digits = 0;
        if (c == '%' && !(ReadHex(text, i + 1, 2, digits) >= 0 && digits == 2))
            result += "%25";
        else if (c == ' ' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            result += QString::asprintf("%%%02X", c.unicode());
        else
            result += c;
    }
    return result;
}

QString PercentEncode(const QString& text)
{
    QString result;
    for (const char byte : text.toUtf8()) {
        const uchar b = uchar(byte);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
            result += QChar(b);
        else
            result += QString::asprintf("%%%02X", b);
    }
    return result;
}

bool IsExtensionInList(const QString& name, const QString& list)
{
    const QString extension = name.mid(name.lastIndexOf('.') + 1);
    if (extension.isEmpty())
        return false;
    const QStringList words = list.split(' ', Qt::SkipEmptyParts);
    return words.contains(extension, Qt::CaseInsensitive);
}

QString URLToFolderPath(const QString& url, bool withHost)
{
    const TURL parsed(url);
    if (!parsed.Valid)
        return QString();
    QString path = parsed.RawPath;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    QStringList segments = path.split('/');
    segments.removeLast(); // the file name
    static const QRegularExpression separators("[/\\\\]");
    QString result = "/";
    for (const QString& segment : segments) {
        // A folder name of 49 characters or more, as written in the link, ends the path.
        if (segment.size() >= 49)
            break;
        // Decoded before it is split, so that escaped separators and ".." segments are seen and dropped.
        for (const QString& part : PercentDecode(segment).split(separators)) {
            const QString name = RemoveInvalidPathChars(part);
            if (IsPlainSegment(name))
                result += name + '/';
        }
    }
    if (!withHost)
        return result;
    // The host is decoded before it is split too: an escaped separator in it must not climb out.
    QString host;
    for (const QString& part : PercentDecode(parsed.Host).split(separators)) {
        const QString name = RemoveInvalidPathChars(part);
        if (IsPlainSegment(name))
            host += (host.isEmpty() ? "" : "/") + name;
    }
    return host + result;
}

bool IsIgnoredSite(const TURL& url, const QString& extraList)
{
    QString entries = extraList;
    QString stored;
    if (BrowserValues()->ReadProductValue("IgnoreURLFromSites", stored))
        entries = (stored.trimmed() + ' ' + extraList).toLower();
    const QString whole = url.URL.toLower();
    const QString host = url.Host.toLower();
    for (const QString& raw : entries.split(' ', Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        if (!entry.isEmpty() && (entry.contains('/') ? whole : host).contains(entry))
            return true;
    }
    return false;
}

namespace {

bool IsGamePortalInstaller(const QString& url)
{
    if (!url.contains(".exe?pid"))
        return false;
    for (const char* domain : kGamePortalDomains)
        if (url.contains(domain, Qt::CaseInsensitive))
            return true;
    return false;
}

enum class TQueryVerdict { Catch, Ignore, Undecided };

TQueryVerdict JudgeParameter(const QString& name, const QString& value, const QString& extensionList,
                             QString* innerURL)
{
    if (name.compare("download", Qt::CaseInsensitive) == 0 &&
        (value.compare("kv", Qt::CaseInsensitive) == 0 || value.compare("ida", Qt::CaseInsensitive) == 0))
        return TQueryVerdict::Catch;
    if (name.compare("ignorecatch", Qt::CaseInsensitive) == 0 && value == "1")
        return TQueryVerdict::Ignore;
    if (value.isEmpty())
        return TQueryVerdict::Undecided;
    const TURL inner(value);
    if (inner.Valid && inner.Host.contains('.') && ShouldCatchURL(value, extensionList, false, QString())) {
        if (innerURL)
            *innerURL = value;
        return TQueryVerdict::Catch;
    }
    return TQueryVerdict::Undecided;
}

// A link with a query is caught only for what its parameters say, never for its extension.
bool JudgeQuery(const QString& url, const QString& extensionList, QString* innerURL)
{
    if (IsGamePortalInstaller(url))
        return true;
    QString params = url.mid(url.lastIndexOf('?') + 1);
    while (!params.isEmpty()) {
        const qsizetype eq = params.indexOf('=');
        const QString name = eq < 0 ? QString() : params.left(eq);
        const QString tail = eq < 0 ? params : params.mid(eq + 1);
        const QString value = tail.left(tail.indexOf('&') < 0 ? tail.size() : tail.indexOf('&'));
        const TQueryVerdict verdict = JudgeParameter(name, value, extensionList, innerURL);
        if (verdict != TQueryVerdict::Undecided)
            return verdict == TQueryVerdict::Catch;
        // The walk goes on in what follows the name and its "=", so "a&download=kv" is one name.
        if (!tail.contains('=') && !tail.contains('&'))
            params.clear();
        else
            params = tail.mid(tail.indexOf('&') + 1);
    }
    return false;
}

} // namespace

bool ShouldCatchURL(const QString& url, const QString& extensionList, bool useKeys,
                    const QString& extraIgnoreList, QString* innerURL)
{
    const TCatchKeys keys = useKeys ? TCatchKeys::Current() : TCatchKeys();
    return ShouldCatchURLWithKeys(url, extensionList, useKeys ? &keys : nullptr, extraIgnoreList, innerURL);
}

TCatchKeys TCatchKeys::Current()
{
    return {IsAltPressed(), IsCtrlPressed(), IsKeyPressed(VK_LEFT) || IsKeyPressed(VK_RIGHT)};
}

bool ShouldCatchURLWithKeys(const QString& url, const QString& extensionList, const TCatchKeys* keys,
                            const QString& extraIgnoreList, QString* innerURL)
{
    const TURL parsed(url);
    if (!parsed.Valid || IsIgnoredSite(parsed, extraIgnoreList))
        return false;
    if (keys) {
        // Alt with an arrow key is the browser's back and forward, not a request to download.
        if (keys->Alt && !keys->Arrow)
            return true;
        if (keys->Ctrl) {
            DisableIEDownloadUI();
            return false;
        }
        EnableIEDownloadUI();
    }
    if (url.contains('?'))
        return JudgeQuery(url, extensionList, innerURL);
    return IsExtensionInList(url, extensionList);
}

namespace {

bool IsDownloadHookWanted()
{
    QString ie, advanced;
    IBrowserValues* values = BrowserValues();
    return values->ReadProductValue("IEInt", ie) && values->ReadProductValue("AdvancedIEInt", advanced) &&
           ie == "1" && advanced == "1";
}

} // namespace

void EnableIEDownloadUI()
{
    if (IsDownloadHookWanted())
        BrowserValues()->SetDownloadUI(kDownloadUIClassId);
}

void DisableIEDownloadUI()
{
    if (IsDownloadHookWanted())
        BrowserValues()->DeleteDownloadUI();
}

bool IsAltPressed()
{
    return IsKeyPressed(VK_MENU);
}
bool IsCtrlPressed()
{
    return IsKeyPressed(VK_CONTROL);
}
bool IsShiftPressed()
{
    return IsKeyPressed(VK_SHIFT);
}
bool IsKeyPressed(int virtualKey)
{
    return KeyboardState()->IsKeyPressed(virtualKey);
}

QString RemoveInvalidPathChars(const QString& text)
{
    QString result = text;
    static const QRegularExpression invalid("[:*?\"<>|]");
    result.remove(invalid);
    return result;
}

bool IsGamePortalURL(const QString& url)
{
    for (const char* domain : kGamePortalDomains)
        if (url.contains(domain, Qt::CaseInsensitive))
            return true;
    return false;
}
