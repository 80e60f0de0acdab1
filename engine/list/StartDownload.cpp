/*
 * Starts a download: StartEngine checks the link, chooses a proxy, gets an engine of the right
 * kind, settles the target path and hands all of it over before the engine runs. The proxy comes
 * from the first rule that yields one: the record's own, the site entry's, then the system's or
 * the program settings', and a bypass may still discard it. Explorer items take the same road
 * unless the present engine can go on with them over its busy connection.
 */
#include "engine/list/StartDownload.h"

#include "core/ExtFunc.h"
#include "core/LogList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/ftp/DownloadFTPFile.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/http/DownloadHTTPSection.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace {
// One of the two proxy choices of a start: for HTTP(S) URLs and for FTP URLs.
struct TProxySlot {
    // The values count only while Found is set; a bypass clears Found and leaves them in place.
    TProxySettings Proxy;
    bool Found = false;

    void Fill(const TProxySettings& from)
    {
        Proxy = from;
        Found = true;
    }
};

bool FillFromList(int id, TProxySlot& http, TProxySlot& ftp)
{
    TProxySettings proxy;
    // An unknown ID leaves both slots untouched, so the caller can fall through to its next rule.
    if (id <= 0 || !ProxyList() || !ProxyList()->GetProxy(id, proxy))
        return false;
    http.Fill(proxy);
    ftp.Fill(proxy);
    return true;
}

QString HostAndPort(const TURL& url)
{
    return url.Host + QLatin1Char(':') + QString::number(url.Port);
}

void ChooseSystemProxy(const TURL& url, TProxySlot& http, TProxySlot& ftp)
{
    QString host, user, password, bypass;
    int port = 0;
    if (!GetIEProxySettings(QStringLiteral("http"), host, port, user, password, bypass))
        return;
    // The word for local hosts is removed and added back with two private address prefixes, so
    // these are bypassed whatever the system's list says.
    bypass.remove(QStringLiteral("<local>"));
    bypass += QStringLiteral(" <local> 10.0.0. 192.168.");
    // The answer reads the other way round from the name: true means that the proxy is to be used.
    if (!TestProxyBypass(HostAndPort(url), bypass))
        return;
    TProxySettings proxy;
    proxy.SetValues(host, port, user, password, 0, ptHTTP, 0, 0);
    http.Fill(proxy);
    ftp.Fill(proxy);
}

void ChooseSettingsProxies(const TProgrammOptions& options, TProxySlot& http, TProxySlot& ftp)
{
    if (!http.Found && options.UseHTTPProxy && options.HTTPProxyServerID > 0) {
        // FillFromList fills two slots, so the unwanted one goes to a throwaway; otherwise the
        // HTTP proxy would also be taken for FTP, and the reverse below.
        TProxySlot other;
        FillFromList(options.HTTPProxyServerID, http, other);
    }
    if (!ftp.Found && options.UseFTPProxy && options.FTPProxyServerID > 0) {
        TProxySlot other;
        FillFromList(options.FTPProxyServerID, other, ftp);
    }
}

// A URL addressed to the proxy itself, or to a bypassed address, goes direct.
void ApplyLocalBypass(const TProgrammOptions& options, const TURL& url, TProxySlot& slot)
{
    // The proxy's address passes through TURL like the target's, so that both are compared in the
    // same host and port form.
    const QString bypass = HostAndPort(TURL(QStringLiteral("http://") + slot.Proxy.Host + ':' +
                                            QString::number(slot.Proxy.Port))) +
                           QLatin1Char(' ') + options.ProxyBypassAddresses;
    if (!TestProxyBypass(HostAndPort(url), bypass))
        slot.Found = false;
}

void ChooseProxies(const TDownloadFileData& record, const TURL& url, TProxySlot& http, TProxySlot& ftp)
{
    // ProxyID -1 means a direct connection and skips every later rule. 0 asks the site entry and
    // then the general settings, as does a positive ID the proxy list does not know.
    if (record.ProxyID == -1 || !record.HasLink())
        return;
    if (record.ProxyID > 0)
        FillFromList(record.ProxyID, http, ftp);
    if (!http.Found && !ftp.Found && SitePasswordList()) {
        if (const TSitePassword* site = SitePasswordList()->FindForURL(url.URL); site && site->ProxyID > 0)
            FillFromList(site->ProxyID, http, ftp);
    }
    const TProgrammOptions* options = record.Options;
    if (!options)
        return;
    if (!http.Found || !ftp.Found) {
        if (options->UseIEProxySettings)
            ChooseSystemProxy(url, http, ftp);
        else
            ChooseSettingsProxies(*options, http, ftp);
    }
    // The bypass holds for whichever rule filled the slot: a download's own proxy or the site manager's
    // must not see a local address either.
    if (!options->UseProxyLocalAddressBypass)
        return;
    if (url.Protocol == "http" && http.Found)
        ApplyLocalBypass(*options, url, http);
    if (url.Protocol == "ftp" && ftp.Found)
        ApplyLocalBypass(*options, url, ftp);
}

bool IsHTTPEngine(const IDownloadEngine* engine)
{
    return dynamic_cast<const TDownloadHTTPFile*>(engine) != nullptr;
}

std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData& record, bool needFTP)
{
    // A factory set by the program or a test decides for every download.
    if (DownloadEngineFactory())
        return DownloadEngineFactory()->CreateEngine(record);
    // An FTP link behind an HTTP proxy also arrives with needFTP false and is fetched by the HTTP
    // engine.
    if (!needFTP)
        return std::make_unique<TDownloadHTTPFile>(&record);
    return std::make_unique<TDownloadFTPFile>(&record);
}

// A start that cannot run ends at once with its reason in the log, instead of retrying a link that can
// never work.
void RefuseStart(TDownloadFileData& record, const QString& reason)
{
    record.AddLogLine(0, lkError, reason + QStringLiteral(": ") + StripURLLogin(record.URL));
    record.SetState(dsError);
}

bool InAutoUpdateCategory(const TDownloadFileData& record)
{
    return MyNodeList() && MyNodeList()->IsAutoUpdateNode(record.NodeID);
}
} // namespace

IProxyList* ProxyList()
{
    return ServiceHost().Proxies;
}

bool TestProxyBypass(const QString& hostWithPort, const QString& bypassList)
{
    QString list = bypassList;
    // Dots are escaped before stars are replaced; the other order would also escape the dot inside
    // the inserted pattern.
    list.replace(QLatin1Char('.'), QStringLiteral("\\."));
    list.replace(QLatin1Char('*'), QStringLiteral(".{0,}"));
    for (const QString& item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = item.trimmed();
        if (word == "<local>") {
            // The local word covers hosts without a dot: "nas:80" is bypassed, "nas.lan:80" goes
            // on to the next item.
            if (!hostWithPort.contains(QLatin1Char('.')))
                return false;
            continue;
        }
        // The pattern is tied to the start only, so an item works as a prefix and needs no port:
        // "*.lan" matches "nas.lan:80". An item that is no valid pattern is skipped.
        const QRegularExpression mask(QStringLiteral("^") + word, QRegularExpression::CaseInsensitiveOption);
        if (mask.isValid() && mask.match(hostWithPort).hasMatch())
            return false;
    }
    return true;
}

void TDownloadFileData::Start()
{
    StartEngine();
}

void TDownloadFileData::StartEngine()
{
    // Figures of an earlier run are reset first, so a refused start does not keep showing a speed.
    Speed = LimiterSpeed = 0;
    TimeLeft = 0;
    const TURL link = HasLink() ? Link() : TURL();
    if (!link.Valid) {
        RefuseStart(*this, QStringLiteral("Not a valid link"));
        return;
    }
    TProxySlot http, ftp;
    ChooseProxies(*this, link, http, ftp);
    const QString scheme = link.Protocol;
    // For an FTP link, an HTTP proxy gives false, while another proxy type or none gives true.
    const bool needFTP = scheme == "ftp" && !(ftp.Found && ftp.Proxy.ProxyType == ptHTTP);
    // Equality means the wrong kind: an HTTP engine where FTP is needed, or another engine where
    // HTTP is. That happens when the proxy choice changed between two starts. With a factory the
    // check is skipped, since its engines need not be of either type.
    if (Engine && scheme == "ftp" && !DownloadEngineFactory() && IsHTTPEngine(Engine.get()) == needFTP)
        RetireEngine();
    if (!Engine) {
        Engine = CreateEngine(*this, needFTP);
        if (Engine && List)
            List->NoteEngineOrWindow();
    }
    if (!Engine) {
        RefuseStart(*this, QStringLiteral("No download engine for this link"));
        return;
    }
    // The proxy of the last run is dropped first; without this a start that should now go direct
    // would still pass the old one to the engine.
    if (Attachments)
        Attachments->RunProxy.reset();
    const TProxySlot* chosen = (scheme == "http" || scheme == "https") ? &http
                               : scheme == "ftp"                       ? &ftp
                                                                       : nullptr;
    if (chosen && chosen->Found) {
        Attach().RunProxy = std::make_unique<TProxySettings>(chosen->Proxy);
        Attached().RunProxy->OwnCopy = 0;
    }
    // The site's section count is looked up only when the download sets none of its own.
    if (MaxSections == 0 && SitePasswordList()) {
        const TSitePassword* site = SitePasswordList()->FindForURL(link.URL);
        if (site)
            SiteMaxSections = site->MaxSections;
    }
    QString target = TargetPath;
    // A stored path is kept only while its part file exists, so that a resumed download continues
    // in the same file. Otherwise the path is cleared and worked out anew.
    if (target.isEmpty() || !QFile::exists(target + ".KVF")) {
        if (!TargetPath.isEmpty()) {
            TargetPath.clear();
            if (List)
                List->SetModified();
        }
        target = GetTargetPath();
    }
    Engine->SetURLAndTarget(link, Attached().RunProxy.get(), target, Size, LastModified, PostData,
                            AllFromFolder);
    // The item must be set after the target and before Start, which begins the run.
    if (StartedFromExplorer && Attached().ExplorerJob)
        Engine->SetExplorerItem(Attached().ExplorerJob.get());
    Engine->Start();
    if (InAutoUpdateCategory(*this))
        LastCheckOnUpdateDate = int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    // The window is kept back for internal downloads, those with a name or URL still pending, and
    // size checks.
    if (Options && Options->IShowProgressWindowOnBegin && !IsInternal && ImgSrcForID < 0 &&
        PendingFileName.isEmpty() && Attached().PendingURL.isEmpty() && !SizeProbe.Probe)
        ShowProgressForm(false);
}

void TDownloadFileData::StartExplorerItem(const TExplorerJob& job)
{
    TFileFolder* entry = job.Folder;
    const QString url = entry ? entry->GetURL() : QString();
    // Without a URL nothing has been changed yet, so the record and the entry stay as they were.
    if (url.isEmpty())
        return;
    StartedFromExplorer = true;
    // The site's login is the hidden download's own, since SetURL puts the record's login into the URL.
    if (User.isEmpty() && entry->Host && !entry->Host->User.isEmpty()) {
        User = entry->Host->User;
        Password = entry->Host->Password;
        UseLogin = 999999; // a login of the download's own, as SetLogin gives it
    }
    SetURL(url);
    entry->State = flBeingListed;
    // The job object is created once and then overwritten in place, so a pointer the engine got
    // earlier stays valid and the comparison below can recognise it.
    if (!Attached().ExplorerJob)
        Attach().ExplorerJob = std::make_unique<TExplorerJob>();
    *Attached().ExplorerJob = job;
    // An engine still busy with this same job object takes the next item over its open connection;
    // in other cases a full start follows.
    if (Engine && Engine->IsSingleConnectionBusy() &&
        Engine->ExplorerItemServed() == Attached().ExplorerJob.get()) {
        Engine->ContinueWithItem(Attached().ExplorerJob.get());
        return;
    }
    StartEngine();
}
