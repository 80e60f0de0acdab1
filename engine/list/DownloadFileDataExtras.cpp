// What the download record answers besides its state machine: its section count and the commands that
// add or remove a section while it runs, its FTPS mode, the folder and downloads of its linked files, the
// text a plug-in gets about it and whether the portal report may name it.
#include <QDateTime>
#include <QFileInfo>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadFile.h"

namespace {

// The add-section command stops here, although an engine holds up to ten workers.
constexpr int MaxAddableSections = 8;
constexpr qint64 MinReportedSize = 200000;

const TDownloadFile* EngineOf(const TDownloadFileData& record)
{
    return dynamic_cast<const TDownloadFile*>(record.Engine.get());
}

TDownloadFile* EngineOf(TDownloadFileData& record)
{
    return dynamic_cast<TDownloadFile*>(record.Engine.get());
}

int RunningWorkersOf(const TDownloadFileData& record)
{
    const TDownloadFile* engine = EngineOf(record);
    return engine ? engine->RunningWorkerCount() : 0;
}

// The report names a game portal's installer without the build number after the last "_" of its file.
QString WithoutBuildNumber(const QString& url)
{
    const int slash = url.lastIndexOf('/');
    const int underscore = url.lastIndexOf('_');
    if (underscore <= slash)
        return url;
    const int dot = url.indexOf('.', underscore);
    return dot < 0 ? url : url.left(underscore) + url.mid(dot);
}

bool IsPrivateHost(const QString& host)
{
    return host.startsWith("10.") || host.startsWith("169.254.") || host.startsWith("local.") ||
           host.contains("192.168.") || host.endsWith(".local") || host.endsWith(".lan") ||
           !host.contains('.');
}

bool IsUnreportedType(const QString& fileName)
{
    static const QStringList excluded = {".htm",  ".php", ".phtml", ".asp", ".jpg",  ".gif", ".tif",  ".ico",
                                         ".jpeg", ".dll", ".avi",   ".mpg", ".mpeg", ".flv", ".iflv", ".qt",
                                         ".wmv",  ".mov", ".vob",   ".asf", ".mp4",  ".3gp"};
    const int dot = fileName.lastIndexOf('.');
    return dot >= 0 && excluded.contains(fileName.mid(dot).toLower());
}

QString Element(const char* name, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
}

} // namespace

// ---- sections ----

int TDownloadFileData::GetMaxSections(bool plain) const
{
    try {
        const int fromSettings = Options ? Options->CurrentMaxSections(plain) : 1;
        const int own = MaxSections > 0 ? MaxSections : SiteMaxSections > 0 ? SiteMaxSections : fromSettings;
        const bool slowConnection = Options && (Options->ConnectionType == 1 || Options->ConnectionType == 2);
        return fromSettings < own && slowConnection ? fromSettings : own;
    } catch (...) {
        // The log is no part of what the record holds: a reading that fails still reports into it.
        ReportCaughtException(const_cast<TDownloadFileData*>(this)->Log.get(), "the section limit");
        return 1;
    }
}

bool TDownloadFileData::CanAddSection() const
{
    return EngineOf(*this) && State == dsDownloading && GetMaxSections(false) < MaxAddableSections &&
           ResumeMode == 2 && RunningWorkersOf(*this) >= GetMaxSections(true) && SubState == ssReceiving;
}

void TDownloadFileData::AddSection()
{
    TDownloadFile* engine = EngineOf(*this);
    const int sections = GetMaxSections(false);
    if (!engine || sections >= MaxAddableSections || ResumeMode != 2)
        return;
    MaxSections = sections + 1;
    SetModifiedInList();
    engine->ApplyMaxSections(-1);
}

bool TDownloadFileData::CanRemoveSection() const
{
    const int sections = GetMaxSections(true);
    return EngineOf(*this) && State == dsDownloading && sections > 1 && RunningWorkersOf(*this) >= sections;
}

void TDownloadFileData::RemoveSection(int section)
{
    TDownloadFile* engine = EngineOf(*this);
    const int sections = GetMaxSections(true);
    if (!engine || sections <= 1)
        return;
    MaxSections = sections - 1;
    SetModifiedInList();
    engine->ApplyMaxSections(section);
}

// ---- FTPS ----

quint8 TDownloadFileData::GetFTPSSLType() const
{
    if (FTPSSLType >= 2)
        return FTPSSLType - 2;
    return Options ? quint8(Options->FTPSSLType) : 0;
}

// ---- linked downloads ----

QString TDownloadFileData::GetPageFolder()
{
    const QString target = GetTargetPath();
    const QString name = QFileInfo(target).fileName();
    if (name.contains("noname.htm") || name.contains('*'))
        return IncludeBackslash(QFileInfo(target).path());
    return IncludeBackslash(target);
}

void TDownloadFileData::AddLinkedDownloads(const QStringList& urls, bool allFromFolder)
{
    if (!List)
        return;
    TDownloadFileList* list = List;
    TAddDownloadParameters parameters;
    parameters.SaveDir = GetPageFolder();
    parameters.UseLogin = UseLogin > 0;
    parameters.User = User;
    parameters.Password = Password;
    parameters.MaxSections = MaxSections;
    parameters.Referer = URL;
    parameters.AddPaused = SizeProbe.Probe && SizeProbe.StartAsProbe;
    parameters.CategoryID = NodeID;
    parameters.ProxyID = ProxyID;
    parameters.FTPSSLType = FTPSSLType;
    parameters.UpdateExisting = true;
    parameters.AllFromFolder = allFromFolder;
    // Each addition may ask about a duplicate, during which this record may leave the list: the walk goes on
    // from what it took here.
    try {
        for (int index = 0; index < urls.size(); ++index) {
            parameters.URL = urls[index];
            parameters.EndOfBatch = index == urls.size() - 1;
            list->AddDownload(parameters);
        }
    } catch (...) {
        // This record may have left the list meanwhile.
        ReportCaughtException(nullptr, "adding the linked downloads");
    }
}

// ---- plug-in information ----

QString TDownloadFileData::GetPluginInfo()
{
    QString text = Element("state", QString::number(int(State))) + Element("url", GetCurrentURL()) +
                   Element("resumemode", QString::number(ResumeMode)) + Element("saveto", GetTargetPath()) +
                   Element("size", QString::number(Size)) +
                   Element("downloadedsize", QString::number(DownloadedSize)) +
                   Element("speed", QString::number(Speed)) + Element("time", QString::number(DownloadTime)) +
                   Element("timeleft", QString::number(qint64(TimeLeft * 86400))) +
                   Element("description", Comment) + Element("categoryid", QString::number(NodeID));
    if (Date > 0) {
        const QDateTime date = DaysToDateTime(Date);
        const QString format = date.time() == QTime(0, 0) ? "MM/dd/yyyy" : "MM/dd/yyyy HH:mm:ss";
        text += Element("date", date.toString(format));
    }
    return text;
}

// ---- portal report ----

bool TDownloadFileData::CanReportToPortal(bool force)
{
    const QString address = ReportURL.isEmpty() ? URL : ReportURL;
    QString reported;
    if (!IsGamePortalURL(address)) {
        ReportURL.clear();
        reported = URL;
    } else {
        ReportURL = WithoutBuildNumber(address);
        reported = ReportURL;
    }
    if (!HasLink())
        return false;
    if (!force && (stodt != 0 || (Options && Options->dontSendLinks)))
        return false;
    if (!force && Options && Options->UseHTTPProxy)
        return false;
    if (!force && ResumeMode != 2)
        return false;
    if (Size <= MinReportedSize)
        return false;
    const TURL link = Link();
    if (reported.size() >= 256 || link.FileName.size() >= 128 || reported.contains('?'))
        return false;
    if (link.Protocol == "https" || IsPrivateHost(link.Host) || link.UseLogin)
        return false;
    if (IsUnreportedType(link.FileName))
        return false;
    const QString engineURL = Engine ? Engine->CurrentURL() : link.URL;
    if (TURL(engineURL).UseLogin)
        return false;
    return !EngineMainWindowServices()->IsIgnoredForPortalReport(link.Host);
}

void TDownloadFileData::QueuePortalReportIfAllowed()
{
    if (CanReportToPortal(false))
        EngineMainWindowServices()->QueueDownloadReport(ID);
}
