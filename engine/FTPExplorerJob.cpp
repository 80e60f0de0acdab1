/*
 * Merges directory listings into a tree of nodes that own their children. A merge runs
 * BeginRefresh, then AddOrUpdateChild for each reported entry, then EndRefresh; the Seen flag
 * carries the result between them.
 */
#include "engine/FTPExplorerJob.h"

#include "core/URL.h"

TFileFolder::TFileFolder(const QString& path, const QDateTime& dateTime, qint64 size, bool isRoot, int kind,
                         const QString& name)
    : Path(path), Name(name), Size(size), DateTime(dateTime), Kind(isRoot ? fkRoot : kind)
{
}

QString TFileFolder::GetURL() const
{
    // A node without a host has no address and answers an empty text.
    if (!Host || Host->Host.isEmpty())
        return {};
    QString url = Host->Protocol + "://";
    if (!Host->User.isEmpty())
        url += PercentEncode(Host->User) + ":" + PercentEncode(Host->Password) + "@";
    url += Host->Host;
    if (Host->Port != 21)
        url += ":" + QString::number(Host->Port);
    // Percent signs of the path are encoded first, so that a literal "%20" in a name is not taken
    // for an encoded blank.
    return url + EscapeURLForRequest(QString(Path).replace('%', "%25"));
}

TFileFolder* TFileFolder::FindChild(const QString& name) const
{
    for (const auto& child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

void TFileFolder::AddOrUpdateChild(std::unique_ptr<TFileFolder> child)
{
    child->Parent = this;
    if (!child->Host)
        child->Host = Host;
    for (auto it = Children.begin(); it != Children.end(); ++it) {
        TFileFolder* existing = it->get();
        if (existing->Name != child->Name)
            continue;
        existing->Size = child->Size;
        existing->DateTime = child->DateTime;
        if (existing->Kind == fkFile && child->Kind == fkFolder) {
            existing->Kind = fkFolder;
            // The contents of the new folder are still unknown, so it must not stay marked as
            // listed.
            existing->State = existing->State == flBeingListed ? flFailed : flNotListed;
        }
        existing->Seen = true;
        if (existing->Kind != fkParent) {
            // Taken out before the erase, which would otherwise destroy the node and its subtree.
            // The erase invalidates the iterator, hence the return right after.
            std::unique_ptr<TFileFolder> moved = std::move(*it);
            Children.erase(it);
            Children.push_back(std::move(moved));
        }
        return;
    }
    child->Seen = true;
    if (child->Kind == fkFile) {
        // A file has no contents to fetch and counts as listed at once.
        child->State = flListed;
        child->ListedAt = QDateTime::currentDateTime();
    }
    if (child->Kind == fkParent)
        Children.insert(Children.begin(), std::move(child));
    else
        Children.push_back(std::move(child));
}

void TFileFolder::BeginRefresh()
{
    for (auto& child : Children)
        child->Seen = false;
}

void TFileFolder::EndRefresh()
{
    // Destroys the unseen nodes with their subtrees; pointers to them are invalid afterwards.
    std::erase_if(Children, [](const std::unique_ptr<TFileFolder>& child) { return !child->Seen; });
    ListedAt = QDateTime::currentDateTime();
}
