#include "engine/pages/PageLinks.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/Mirrors.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/list/CompleteDownload.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/pages/ImgLinksEngine.h"
#include "engine/pages/TubeFunctions.h"
#include "engine/sections/DownloadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

constexpr int MaxReplacements = 1000;

// The path of a saved resource as the rewritten page refers to it: escaped where it is not plain ASCII.
QString PageReference(const QString& path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// Asks whether the page's resources are fetched, when the settings say to ask; false for any other answer.
bool ResourcesWanted(TDownloadFileData& record, int count)
{
    TProgrammOptions* options = record.Options ? record.Options : ProgrammOptions();
    if (!options || !options->UseAskGetImgSrcForTextHtmlFiles)
        return true;
    const QString text =
        FormatMessageText(InterfaceTextOrNumber(4, 14270), record.URL, QString::number(count));
    return CompletionServices()->AskWithDontAsk({.Kind = mkQuestion,
                                                 .Title = InterfaceTextOrNumber(3, 13054),
                                                 .Text = text,
                                                 .Seconds = 60,
                                                 .Buttons = "YES NO",
                                                 .DefaultButton = "YES",
                                                 .CheckBoxCaption = InterfaceTextOrNumber(4, 14271),
                                                 .DontAsk = &options->UseGetImgSrcForTextHtmlFiles}) == 6;
}

void AddResourceDownloads(TDownloadFileData& page, const QStringList& links, const QStringList& folders)
{
    for (qsizetype i = 0; i < links.size(); ++i) {
        TAddDownloadParameters p;
        p.URL = links[i];
        p.SaveDir = folders[i];
        p.Referer = page.URL;
        p.UseLogin = page.UseLogin >= 1;
        p.User = page.User;
        p.Password = page.Password;
        p.MaxSections = page.MaxSections;
        p.CategoryID = page.NodeID;
        p.ProxyID = page.ProxyID;
        p.FTPSSLType = page.FTPSSLType;
        p.ImgSrcForID = page.ID;
        p.EndOfBatch = i == links.size() - 1;
        page.List->AddDownload(p);
    }
}

bool SavePage(const QString& path, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toLatin1());
    return file.commit();
}

} // namespace

QString ResourceFolderOfLink(const QString& base, const QString& link, const QString& pageHost)
{
    const QString folderPath = URLToFolderPath(link, false);
    return link.contains(pageHost) ? base + folderPath : base + QStringLiteral("/Other") + folderPath;
}

int TDownloadFileData::AddMirrors(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (!Mirrors)
        Mirrors = std::make_unique<TMirrors>();
    return Mirrors->AddLines(text);
}

bool TDownloadFileData::ResolvePageLink()
{
    if ((ContentType != "text/html" && ContentType != "application/metalink+xml") || IsInternal)
        return false;
    const TURL url(URL);
    if (!IsVideoSiteOrMetalink(url.Host, URL))
        return false;
    auto* engine = dynamic_cast<TDownloadFile*>(Engine.get());
    QFile file(engine ? engine->PartFilePath() : TargetPath + ".KVF");
    if (!file.exists())
        return false;
    if (engine)
        engine->ClosePartFileHandle();
    if (file.size() > MaxPageReadBytes || !file.open(QIODevice::ReadOnly)) {
        AddLogLine(0, lkError,
                   QStringLiteral("The page is too large or cannot be read; no media address taken from it"));
        return false;
    }
    const int quality = Options             ? Options->VideoQuality
                        : ProgrammOptions() ? ProgrammOptions()->VideoQuality
                                            : 0;
    QString title, mirrors, media;
    ResolveVideoPage(URL, QString::fromLatin1(file.readAll()), quality, title, mirrors, media);
    if (media.isEmpty()) {
        AddLogLine(0, lkError, QStringLiteral("No http, https or ftp media address found in the page"));
        return false;
    }
    Attach().ResolvedURL = media;
    Attach().ResolvedTitle = title;
    AddMirrors(mirrors);
    SetSize(0);
    AddLogLine(0, lkInfo, QStringLiteral("Media address found in the page: ") + media);
    return true;
}

bool TDownloadFileData::AddPageResources()
{
    QStringList links;
    QString text;
    const int count = ExtractPageResourceLinks(TargetPath, URL, links, text);
    if (count < 1 || !List)
        return false;
    const TRecordWatch watch(*this);
    if (!ResourcesWanted(*this, count) || !watch.Get())
        return false;
    const TURL page(URL);
    const TProgrammOptions* options = Options ? Options : ProgrammOptions();
    QString base =
        GetPageResourceFolder(TargetPath, page.Host, options ? options->DefaultSaveFolder : QString());
    base.chop(1);
    QStringList folders;
    for (const QString& link : links)
        folders.append(ResourceFolderOfLink(base, link, page.Host));
    const QString pageFolder = URLToFolderPath(URL, false);
    // One step up for every folder the page copy lies below the resource folder.
    const QString up = pageFolder.count('/') > 1 ? QStringLiteral("../").repeated(pageFolder.count('/') - 1)
                                                 : QStringLiteral("./");
    QHash<QString, QString> local;
    for (qsizetype i = 0; i < links.size(); ++i)
        local.insert(links[i], PageReference(up + folders[i].mid(base.size() + 1) + TURL(links[i]).FileName));
    const QString name = QFileInfo(TargetPath).suffix().compare("htm", Qt::CaseInsensitive) == 0
                             ? QFileInfo(TargetPath).fileName()
                             : QFileInfo(TargetPath).completeBaseName() + QStringLiteral(".html");
    const QString copy = base + pageFolder + CleanFileName(name);
    if (!SavePage(copy, ReplaceQuotedValues(text, local, MaxReplacements))) {
        AddLogLine(0, lkError, QStringLiteral("Can't write the page copy ") + copy);
        return false;
    }
    AddResourceDownloads(*this, links, folders);
    if (!watch.Get())
        return false;
    TargetPath = copy;
    AddLogLine(0, lkInfo,
               QStringLiteral("Page saved with its %1 pictures and style sheets: ").arg(count) + copy);
    return true;
}
