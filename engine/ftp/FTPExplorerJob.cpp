/*
 * Keeps a tree of listed files and folders and merges new listings into it, updating nodes in
 * place so that pointers to surviving nodes stay valid. A refresh runs as BeginRefresh, one
 * AddOrUpdateChild per entry, then EndRefresh, which drops what was not reported and sorts the
 * rest. Children owns the nodes and ChildByName finds them by name, so the two must change
 * together.
 */
#include "engine/ftp/FTPExplorerJob.h"

#include "core/URL.h"

#include <algorithm>

TFileFolder::TFileFolder(const QString& path, const QDateTime& dateTime, qint64 size, bool isRoot, int kind,
                         const QString& name)
    : Path(path), Name(name), Size(size), DateTime(dateTime), Kind(isRoot ? fkRoot : kind)
{
}

// The children are freed after this body, so a folder is reported to the host before its contents.
TFileFolder::~TFileFolder()
{
    if (Host)
        Host->NodeRemoved(this);
}

QString TFileFolder::GetURL() const
{
    if (!Host || Host->Host.isEmpty())
        return {};
    QString url = Host->Protocol + "://";
    if (!Host->User.isEmpty())
        url += PercentEncode(Host->User) + ":" + PercentEncode(Host->Password) + "@";
    url += Host->Host;
    if (Host->Port != 21)
        url += ":" + QString::number(Host->Port);
    // A "%" in the path is a plain character: "a%41" becomes "a%2541", which decodes to "a%41" and
    // not to "aA".
    return url + EscapeURLForRequest(QString(Path).replace('%', "%25"));
}

TFileFolder* TFileFolder::FindChild(const QString& name) const
{
    return ChildByName.value(name, nullptr);
}

void TFileFolder::AddOrUpdateChild(std::unique_ptr<TFileFolder> child)
{
    SortedBy = 999;
    child->Parent = this;
    if (!child->Host)
        child->Host = Host;
    if (TFileFolder* existing = FindChild(child->Name)) {
        existing->Size = child->Size;
        existing->DateTime = child->DateTime;
        // A file counts as listed from the start; as a folder its contents are unknown, so that
        // state must go.
        if (existing->Kind == fkFile && child->Kind == fkFolder) {
            existing->Kind = fkFolder;
            existing->State = existing->State == flBeingListed ? flFailed : flNotListed;
        }
        existing->Seen = true;
        existing->ReportedAs = ++Reports;
        // Outside a refresh the node moves to the end: a, b, c with b reported becomes a, c, b.
        if (existing->Kind != fkParent && !Refreshing) {
            auto it = std::find_if(Children.begin(), Children.end(),
                                   [existing](const auto& node) { return node.get() == existing; });
            std::rotate(it, it + 1, Children.end());
        }
        // The incoming node was never part of the tree: the site need not hear of it.
        child->Host = nullptr;
        return;
    }
    child->Seen = true;
    child->ReportedAs = ++Reports;
    if (child->Kind == fkFile) {
        child->State = flListed;
        child->ListedAt = QDateTime::currentDateTime();
    }
    // Must precede the move below, which leaves child null.
    ChildByName.insert(child->Name, child.get());
    if (child->Kind == fkParent)
        Children.insert(Children.begin(), std::move(child));
    else
        Children.push_back(std::move(child));
}

void TFileFolder::BeginRefresh()
{
    Refreshing = true;
    for (auto& child : Children)
        child->Seen = false;
}

void TFileFolder::EndRefresh()
{
    // The names are needed for the hash, so it is cleaned before the nodes are freed.
    for (auto& child : Children)
        if (!child->Seen)
            ChildByName.remove(child->Name);
    std::erase_if(Children, [](const std::unique_ptr<TFileFolder>& child) { return !child->Seen; });
    // A name reported twice takes its last place: b, a, b ends as a, b.
    if (Refreshing)
        std::stable_sort(Children.begin(), Children.end(), [](const auto& a, const auto& b) {
            const bool aParent = a->Kind == fkParent, bParent = b->Kind == fkParent;
            if (aParent != bParent)
                return aParent;
            return a->ReportedAs < b->ReportedAs;
        });
    Refreshing = false;
    SortedBy = 999;
    ListedAt = QDateTime::currentDateTime();
}
