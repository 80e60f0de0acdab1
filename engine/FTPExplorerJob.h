#pragma once

// The site explorer's view as the FTP engine needs it: the folder node a hidden download lists, and the job
// that carries it with its completion and failure callbacks. The site explorer owns the nodes; the engine
// only merges listings into them.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Kinds and listing states of a node.
enum : int { fkFolder = 0, fkFile = 1, fkParent = 2, fkRoot = 3 };
enum : int { flNotListed = 0, flListed = 1, flBeingListed = 2, flFailed = 3 };

class TFileFolder {
public:
    TFileFolder(const QString& path, const QDateTime& dateTime, qint64 size, bool isRoot, int kind,
                const QString& name);
    virtual ~TFileFolder() = default;

    QString Path; // without a trailing "/", except the root "/"
    QString Name;
    qint64 Size = 0;
    QDateTime DateTime;
    int Kind = fkFolder;
    int State = flNotListed;
    bool Seen = false;
    QDateTime ListedAt;
    TFileFolder* Parent = nullptr;
    std::vector<std::unique_ptr<TFileFolder>> Children;

    // A child of the same name takes the new size and date (a file that is now a folder becomes one) and
    // moves to the end; a new child is added (".." in front). Either way it is marked seen.
    virtual void AddOrUpdateChild(std::unique_ptr<TFileFolder> child);
    // Marks every child unseen before a listing is merged.
    virtual void BeginRefresh();
    // Drops the children the last listing did not report.
    virtual void EndRefresh();
    TFileFolder* FindChild(const QString& name) const;
};

// One listing job of the site explorer: the folder to list and the callbacks of its host.
struct TExplorerJob {
    TFileFolder* Folder = nullptr;
    std::function<void(TFileFolder* folder)> OnListed;
    std::function<void(TFileFolder* folder, bool flag)> OnFailed;
};
