/*
 * Routes links and part files from outside to whatever can take them: an open add-download window,
 * a download already in the list, or a new window. The window calls go through the interface from
 * AddDownloadWindows(), which may be null, so each user checks it first. A drop on the tree tries
 * the mirror route before it opens a link, and a part file is looked up in the list before its
 * stored URL is read.
 */
#include "engine/list/LinkParameters.h"

#include "core/AddDownloadOptions.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LinkDropTarget.h"
#include "core/Mirrors.h"
#include "core/ServiceHost.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPoint>

namespace {

} // namespace

IAddDownloadWindows* AddDownloadWindows()
{
    return ServiceHost().AddDownloadWindows;
}

bool AddMirrorsFromParams(const QString& url, const QString& params)
{
    TAddDownloadOptions options;
    options.URL = url;
    ParseAddDownloadOptions(params, options);
    if (options.Mirrors.isEmpty())
        return false;
    IAddDownloadWindows* windows = AddDownloadWindows();
    // A count below zero means that no window took the mirrors, so the list is tried next. Zero
    // means they were taken but added nothing new: no balloon is shown, yet the answer is still
    // true and the caller must not open the link again.
    int count = windows ? windows->AddMirrorsToShownURL(url, options.Mirrors) : -1;
    QString name = url;
    if (count < 0) {
        TDownloadFileData* download =
            options.DID > 0 && DownloadFileList() ? DownloadFileList()->FindByID(options.DID) : nullptr;
        if (!download)
            return false;
        if (!download->Mirrors)
            download->Mirrors = std::make_unique<TMirrors>();
        count = download->Mirrors->AddLines(options.Mirrors);
        // The list is marked as modified only when a mirror was really added.
        if (count > 0)
            DownloadFileList()->SetModified();
        name = download->GetDisplayName();
    }
    if (windows && count > 0)
        windows->ShowTrayBalloon(InterfaceText(4, 14310),
                                 FormatMessageText(InterfaceText(4, 14311), name, QString::number(count)), 10,
                                 1);
    else if (windows && count < 0)
        windows->ShowTrayBalloon(InterfaceText(4, 14310), FormatMessageText(InterfaceText(4, 14312), name),
                                 10, 1);
    return true;
}

bool TreeLinkAcceptsNode(int nodeID)
{
    return nodeID < 70000 && (nodeID == 1 || nodeID > 5) && !(nodeID >= 31 && nodeID <= 39);
}

void TreeLinkDragOver(const QPoint& position, int nodeID, Qt::DropAction& action)
{
    if (position.x() <= 0 || position.y() <= 0)
        return;
    if (nodeID <= 0 || !TreeLinkAcceptsNode(nodeID))
        action = Qt::IgnoreAction;
}

void TreeLinkDrop(const TDragDropInfo& info, bool insideTree, int nodeID)
{
    if (info.Kind != TDragDropInfo::Link || !insideTree)
        return;
    QString text = info.URL, rest;
    StripDownloadExtension(text, rest);
    const TURL url(text);
    if (!url.Valid)
        return;
    // A node that refuses links does not cancel the drop; the link just goes on without a
    // category. Node 35 gives empty options, node 7 gives a category tag holding 7.
    const QString options = nodeID > 0 && TreeLinkAcceptsNode(nodeID)
                                ? "<category>" + QString::number(nodeID) + "</category>"
                                : QString();
    if (!options.isEmpty() && AddMirrorsFromParams(url.URL, options))
        return;
    if (IAddDownloadWindows* windows = AddDownloadWindows())
        windows->OpenLink(url.URL, options);
}

QString ReadPartFileURL(const QString& path)
{
    QFile file(path);
    // The file must be larger than the URL block, so that the seek below lands behind at least one
    // byte of other content.
    if (!file.exists() || file.size() <= PartFileUrlBlockBytes)
        return {};
    QByteArray tail;
    {
        // The lock covers opening, seeking and reading only; the text is parsed from the copied
        // bytes after its release.
        QMutexLocker lock(GlobalFileLock());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - PartFileUrlBlockBytes))
            return {};
        tail = file.read(PartFileUrlBlockBytes);
    }
    // The URL ends at the first zero byte; whatever follows in the block is dropped before
    // decoding.
    const qsizetype zero = tail.indexOf('\0');
    if (zero >= 0)
        tail.truncate(zero);
    const QString text = QString::fromUtf8(tail).trimmed();
    // Six characters are the marker alone, so a block without a URL counts as none.
    if (text.size() <= 6 || !text.startsWith("UURRLL"))
        return {};
    return text.mid(6);
}

bool ImportPartFile(const QString& path)
{
    TDownloadFileList* list = DownloadFileList();
    if (list) {
        const int id = list->FindIDByPartFile(path);
        if (id > 0) {
            if (TDownloadFileData* download = list->FindByID(id))
                download->Enqueue();
            // A part file the list knows never opens a second window, even if the record lookup by
            // ID fails.
            return false;
        }
    }
    const QString url = ReadPartFileURL(path);
    IAddDownloadWindows* windows = AddDownloadWindows();
    if (!TURL(url).Valid || !windows)
        return false;
    QString name = QFileInfo(path).fileName();
    // The window gets the final name: "movie.avi.KVF" becomes "movie.avi".
    if (name.endsWith(".KVF", Qt::CaseInsensitive))
        name.chop(4);
    windows->OpenAddDownloadWindow(url, path, IncludeBackslash(QFileInfo(path).absolutePath()), name);
    return true;
}
