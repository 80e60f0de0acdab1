#include "core/SitePasswordList.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ListFileText.h"
#include "core/MainWindowServices.h"
#include "core/ManagementDialogServices.h"
#include "core/Reg3rk.h"
#include "core/Scrambler.h"
#include "core/ServiceHost.h"
#include "core/XMLFunc.h"

namespace {

const QString DefaultFileName = QStringLiteral("12345.SPL");
constexpr quint32 FallbackSeed = 0x53504C21;
// File-hosting sites whose links the browser add-ins leave to the browser unless the request carries POST
// data; a site the user stored a login for is taken off so that its links are caught again.
const QString IgnoredFileHosts = QStringLiteral(" rapidgator.net turbobit.net ");

// A name without a folder part is resolved in the data folder, never in the current folder.
QString ResolveFileName(const QString& fileName)
{
    const QString name = fileName.isEmpty() ? DefaultFileName : fileName;
    if (QFileInfo(name).isAbsolute())
        return name;
    return IncludeBackslash(MainWindowServices()->DataFolder()) + name;
}

bool ReadNumber(const QString& record, const char* tag, int& value)
{
    if (!record.contains(QStringLiteral("<%1>").arg(QLatin1String(tag))))
        return true;
    bool ok = false;
    const int number = XmlTagValue(record, QLatin1String(tag)).trimmed().toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

std::unique_ptr<TSitePassword> ReadEntry(const QString& record)
{
    auto entry = std::make_unique<TSitePassword>();
    bool ok = false;
    entry->ID = XmlTagValue(record, QStringLiteral("ID")).trimmed().toInt(&ok);
    if (!ok || !ReadNumber(record, "MaxSections", entry->MaxSections) ||
        !ReadNumber(record, "MaxDownloads", entry->MaxDownloads) ||
        !ReadNumber(record, "NodeID", entry->NodeID))
        return nullptr;
    if (!ReadNumber(record, "ProxyID", entry->ProxyID))
        entry->ProxyID = 0;
    auto text = [&](const char* tag) { return UnescapeListText(XmlTagValue(record, QLatin1String(tag))); };
    entry->Site = text("Site");
    entry->User = text("User");
    entry->Password = text("Password");
    entry->SaveTo = text("SaveTo");
    RebasePortablePath(entry->SaveTo);
    return entry;
}

// A login can come from a link ("http://user:pa%3C%2FPassword%3E@host/"), so a text holding "<" or "&" is
// escaped and can neither end its record nor forge another; the numbers need no guard.
void AddEntryLines(QStringList& lines, const TSitePassword& entry)
{
    auto add = [&](const char* tag, const QString& value) {
        lines << ListElementLine(QLatin1String(tag), GuardedListValue(value));
    };
    lines << QStringLiteral(" <SitePassword>");
    add("ID", QString::number(entry.ID));
    add("Site", entry.Site);
    if (!entry.User.isEmpty())
        add("User", entry.User);
    if (!entry.Password.isEmpty())
        add("Password", entry.Password);
    if (!entry.SaveTo.isEmpty())
        add("SaveTo", entry.SaveTo);
    if (entry.MaxSections > 0)
        add("MaxSections", QString::number(entry.MaxSections));
    if (entry.MaxDownloads > 0)
        add("MaxDownloads", QString::number(entry.MaxDownloads));
    if (entry.NodeID > 1)
        add("NodeID", QString::number(entry.NodeID));
    if (entry.ProxyID > 0 || entry.ProxyID == -1)
        add("ProxyID", QString::number(entry.ProxyID));
    lines << QStringLiteral(" </SitePassword>");
}

bool ParseMask(QString mask, TSiteMask& parsed)
{
    parsed = TSiteMask();
    mask = mask.trimmed();
    if (mask.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        mask.remove(0, 4);
    if (mask.startsWith(QLatin1Char('*')))
        mask.remove(0, 1);
    parsed.Weight = mask.size();
    const qsizetype schemeEnd = mask.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        parsed.Scheme = mask.left(schemeEnd).toLower();
        mask.remove(0, schemeEnd + 3);
        if (mask.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            mask.remove(0, 4);
    }
    const qsizetype folderStart = mask.indexOf(QLatin1Char('/'));
    QString host = folderStart < 0 ? mask : mask.left(folderStart);
    parsed.Folder = folderStart < 0 ? QString() : mask.mid(folderStart);
    const qsizetype query = parsed.Folder.indexOf(QLatin1Char('?'));
    if (query >= 0)
        parsed.Folder.truncate(query);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        parsed.Port = host.mid(colon + 1).toInt(&ok);
        if (!ok)
            return false;
        host.truncate(colon);
    }
    parsed.Host = host.toLower();
    parsed.Valid = !parsed.Host.isEmpty() && parsed.Host != QLatin1String(".");
    return parsed.Valid;
}

bool HostMatches(const QString& host, const QString& maskHost)
{
    if (maskHost.startsWith(QLatin1Char('.')))
        return host.size() > maskHost.size() && host.endsWith(maskHost);
    return host == maskHost || (host.size() > maskHost.size() && host.endsWith(maskHost) &&
                                host[host.size() - maskHost.size() - 1] == QLatin1Char('.'));
}

// "/dl" covers "/dl" and "/dl/..." but not "/dl2"; the case is not compared, as masks always matched.
bool PathUnder(const QString& path, QString folder)
{
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        return true;
    return path.startsWith(folder, Qt::CaseInsensitive) &&
           (path.size() == folder.size() || path[folder.size()] == QLatin1Char('/'));
}

int DefaultPort(const QString& scheme)
{
    const QString lower = scheme.toLower();
    if (lower == QLatin1String("https"))
        return 443;
    if (lower == QLatin1String("ftp") || lower == QLatin1String("ftps"))
        return 21;
    return 80;
}

// The parts of a URL that masks are compared with, taken out once per lookup.
struct TUrlParts {
    explicit TUrlParts(const QUrl& url)
        : Scheme(url.scheme().toLower()), Host(url.host().toLower()), Port(url.port(DefaultPort(Scheme))),
          Path(url.path())
    {
    }
    QString Scheme;
    QString Host;
    int Port;
    QString Path;
};

bool MaskCoversUrl(const TSiteMask& mask, const TUrlParts& url)
{
    if (!mask.Scheme.isEmpty() && mask.Scheme != url.Scheme)
        return false;
    if (mask.Port >= 0 && mask.Port != url.Port)
        return false;
    return HostMatches(url.Host, mask.Host) && PathUnder(url.Path, mask.Folder);
}

// Dot segments are resolved first: "/dl/../admin" is not under "/dl", whatever the text says.
QUrl ParseUrl(const QString& text)
{
    QUrl url(text.trimmed());
    if (url.host().isEmpty())
        url = QUrl(QStringLiteral("http://") + text.trimmed());
    return url.adjusted(QUrl::NormalizePathSegments);
}

void Assign(TSitePassword& entry, const QString& site, const QString& user, const QString& password,
            const QString& saveTo, int maxSections, int maxDownloads, int nodeID, int proxyID)
{
    entry.Site = site;
    entry.User = user;
    entry.Password = password;
    entry.SaveTo = saveTo;
    entry.MaxSections = maxSections;
    entry.MaxDownloads = maxDownloads;
    entry.NodeID = nodeID;
    entry.ProxyID = proxyID;
}

// The sort keys of the options dialog's columns; key 3 is the password column and never orders.
int CompareEntries(const TSitePassword& a, const TSitePassword& b, int key)
{
    switch (key) {
    case 1:
        return QString::localeAwareCompare(a.Site, b.Site);
    case 2:
        return QString::localeAwareCompare(a.User, b.User);
    case 4:
        return QString::localeAwareCompare(a.SaveTo, b.SaveTo);
    case 5:
        return (a.NodeID > b.NodeID) - (a.NodeID < b.NodeID);
    case 6:
        return (a.MaxSections > b.MaxSections) - (a.MaxSections < b.MaxSections);
    case 7:
        return (a.MaxDownloads > b.MaxDownloads) - (a.MaxDownloads < b.MaxDownloads);
    case 8:
        return (a.ProxyID > b.ProxyID) - (a.ProxyID < b.ProxyID);
    default:
        return 0;
    }
}

} // namespace

TSitePasswordList* SitePasswordList()
{
    return ServiceHost().Sites;
}

const TSiteMask& TSitePassword::Mask() const
{
    if (!MaskReady || MaskSite != Site) {
        ParseMask(Site, ParsedMask);
        MaskSite = Site;
        MaskReady = true;
    }
    return ParsedMask;
}

TSitePasswordList::TSitePasswordList(const QString& fileName)
    : Seed(SeedForFileName(fileName)), FileName(ResolveFileName(fileName))
{
}

TSitePasswordList::~TSitePasswordList() = default;

// n -> (n * 40503 + round(n / 7)) mod 4294967291: the seed follows the file's number, so a file renamed
// to another number no longer reads.
quint32 TSitePasswordList::SeedForFileName(const QString& fileName)
{
    QString name = QFileInfo(fileName.isEmpty() ? DefaultFileName : fileName).fileName();
    const qsizetype suffix = name.indexOf(QLatin1String(".SPL"), 0, Qt::CaseInsensitive);
    if (suffix >= 0)
        name.truncate(suffix);
    bool ok = false;
    const qint64 n = name.toLongLong(&ok);
    if (!ok || n < 0 || n > 0x7FFFFFFFLL)
        return FallbackSeed;
    const quint64 mixed = quint64(n) * 40503ULL + quint64(std::llround(double(n) / 7.0));
    return quint32(mixed % 4294967291ULL);
}

void TSitePasswordList::LoadFromFile()
{
    Items.clear();
    NextID = 1;
    if (!QFile::exists(FileName))
        return;
    QString text = QString::fromUtf8(ReadScrambledFile(FileName, Seed, false));
    const qsizetype end = text.indexOf(QLatin1String("</SitePasswordList>"));
    if (end >= 0)
        text.truncate(end);
    NextID = ReadNextIDAttribute(text, 1);
    TXmlReader reader(text);
    QString record;
    while (reader.NextBlock(QStringLiteral("SitePassword"), record)) {
        if (auto entry = ReadEntry(record)) {
            entry->Owner = this;
            Items.push_back(std::move(entry));
        }
    }
}

bool TSitePasswordList::SaveToFile()
{
    if (FileName.isEmpty())
        FileName = ResolveFileName(QString());
    QStringList lines = ListFileHeader(QStringLiteral("<?xml version=\"1.0\" ?>"),
                                       QStringLiteral("SitePasswordList"), NextID);
    QString ignoredHosts = IgnoredFileHosts;
    for (int i = 0; i < Count(); ++i) {
        TSitePassword& entry = *Items[i];
        entry.ListIndex = i;
        AddEntryLines(lines, entry);
        if (!entry.User.isEmpty())
            ignoredHosts.replace(QLatin1Char(' ') + entry.Site + QLatin1Char(' '), QStringLiteral(" "));
    }
    lines << QStringLiteral("</SitePasswordList>");
    if (MainWindowServices()->IsPresent()) {
        T3RKRegistry store(QStringLiteral("Kelvane"), IniFileName, PortableMode);
        store.WriteSetting(QStringLiteral("IgnoreURLFromSitesIfNoPOST"), ignoredHosts.trimmed());
    }
    return WriteScrambledFile(FileName, JoinListLines(lines).toUtf8(), Seed, false);
}

void TSitePasswordList::ShowSiteMessage(int textID, int titleID, const QString& site) const
{
    const QString text = InterfaceText(lsOptionsForm, textID);
    const QString title = InterfaceText(lsOptionsForm, titleID);
    MainWindowServices()->ShowMessageDialog(
        {.Kind = mkWarning, .Title = title, .Text = FormatMessageText(text, site), .Seconds = 60});
}

bool TSitePasswordList::SiteTaken(const QString& site, const TSitePassword* except) const
{
    return std::any_of(Items.begin(), Items.end(), [&](const std::unique_ptr<TSitePassword>& entry) {
        return entry.get() != except && entry->Site == site;
    });
}

int TSitePasswordList::AddSite(const QString& site, const QString& user, const QString& password,
                               const QString& saveTo, int maxSections, int maxDownloads, int nodeID,
                               int proxyID)
{
    if (site.isEmpty()) {
        ShowSiteMessage(15521, 15520, site);
        return 0;
    }
    for (const auto& entry : Items)
        if (entry->Site == site) {
            entry->User = user;
            entry->Password = password;
            SaveToFile();
            return 1;
        }
    auto entry = std::make_unique<TSitePassword>();
    entry->Owner = this;
    entry->ID = NextID++;
    Assign(*entry, site, user, password, saveTo, maxSections, maxDownloads, nodeID, proxyID);
    Items.push_back(std::move(entry));
    SaveToFile();
    return 1;
}

bool TSitePasswordList::UpdateSite(TSitePassword* entry, const QString& site, const QString& user,
                                   const QString& password, const QString& saveTo, int maxSections,
                                   int maxDownloads, int nodeID, int proxyID)
{
    if (!entry)
        return false;
    if (site.isEmpty()) {
        ShowSiteMessage(15521, 15523, site);
        return false;
    }
    if (SiteTaken(site, entry)) {
        ShowSiteMessage(15522, 15523, site);
        return false;
    }
    Assign(*entry, site, user, password, saveTo, maxSections, maxDownloads, nodeID, proxyID);
    SaveToFile();
    return true;
}

TSitePassword* TSitePasswordList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? Items[index].get() : nullptr;
}

void TSitePasswordList::DeleteItem(int index)
{
    if (index < 0 || index >= Count())
        return;
    Items.erase(Items.begin() + index);
    SaveToFile();
}

TSitePassword* TSitePasswordList::FindForURL(const QString& url) const
{
    const QUrl parsed = ParseUrl(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return nullptr;
    const TUrlParts parts(parsed);
    TSitePassword* best = nullptr;
    qsizetype bestWeight = 0;
    for (const auto& entry : Items) {
        const TSiteMask& mask = entry->Mask();
        if (mask.Valid && mask.Weight > bestWeight && MaskCoversUrl(mask, parts)) {
            best = entry.get();
            bestWeight = mask.Weight;
        }
    }
    return best;
}

void TSitePasswordList::SortByColumn(int column)
{
    const int key = column + 1;
    SortColumn = std::abs(SortColumn) == key ? -SortColumn : key;
    const bool descending = SortColumn < 0;
    std::stable_sort(Items.begin(), Items.end(),
                     [&](const std::unique_ptr<TSitePassword>& a, const std::unique_ptr<TSitePassword>& b) {
                         const int order = CompareEntries(*a, *b, key);
                         return descending ? order > 0 : order < 0;
                     });
    SaveToFile();
    ManagementDialogServices()->RefreshSiteList();
}
