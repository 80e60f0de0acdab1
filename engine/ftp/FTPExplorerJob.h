#pragma once

// The site explorer's view as the FTP engine needs it: the folder node a hidden download lists, and the job
// that carries it with its completion and failure callbacks. The site explorer owns the nodes; the engine
// only merges listings into them.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TFileFolder;

// The site a node belongs to, as the site explorer keeps it. The explorer's host derives from it and
// hears of every node that goes, so that nothing it holds points to a freed node.
struct TExplorerHost {
    TExplorerHost() = default;
    TExplorerHost(QString protocol, QString host, int port, QString user, QString password)
        : Protocol(std::move(protocol)), Host(std::move(host)), Port(port), User(std::move(user)),
          Password(std::move(password))
    {
    }
    virtual ~TExplorerHost() = default;
    virtual void NodeRemoved(TFileFolder* /*node*/) {}

    QString Protocol = "ftp";
    QString Host;
    int Port = 21;
    QString User;
    QString Password;
};

// Kinds and listing states of a node.
enum : int { fkFolder = 0, fkFile = 1, fkParent = 2, fkRoot = 3 };
enum : int { flNotListed = 0, flListed = 1, flBeingListed = 2, flFailed = 3 };

class TFileFolder {
public:
    TFileFolder(const QString& path, const QDateTime& dateTime, qint64 size, bool isRoot, int kind,
                const QString& name);
    virtual ~TFileFolder();
    TFileFolder(const TFileFolder&) = delete;
    TFileFolder& operator=(const TFileFolder&) = delete;

    QString Path; // a listed entry's path has no trailing "/"; the root's is "/"
    QString Name;
    qint64 Size = 0;
    QDateTime DateTime;
    int Kind = fkFolder;
    int State = flNotListed;
    bool Seen = false;
    QDateTime ListedAt;
    TFileFolder* Parent = nullptr;
    TExplorerHost* Host = nullptr; // owned by the site explorer; a child takes its parent's
    std::vector<std::unique_ptr<TFileFolder>> Children;
    // What the site explorer keeps per node: the sort order of the children now (999 after a change) and
    // last asked for, the tree node's look, the remembered list icon and an open-all-subfolders request.
    int SortedBy = 999;
    int SortIndex = 1;
    bool Expanded = false;
    bool ListingDone = false;
    int IconIndex = -1;
    bool OpenSubfolders = false;

    // The node's full URL: protocol, the site's login when it has a user, host, the port unless 21, and
    // the path, escaped so that reading the URL gives back exactly this path. Empty without a host.
    QString GetURL() const;

    // A child of the same name takes the new size and date (a file that is now a folder becomes one) and
    // moves to the end; a new child is added (".." in front). Either way it is marked seen.
    virtual void AddOrUpdateChild(std::unique_ptr<TFileFolder> child);
    // Marks every child unseen before a listing is merged.
    virtual void BeginRefresh();
    // Drops the children the last listing did not report.
    virtual void EndRefresh();
    // The child of exactly this name (case-sensitive), through a name hash so that merging a listing of
    // many entries stays linear.
    TFileFolder* FindChild(const QString& name) const;

private:
    QHash<QString, TFileFolder*> ChildByName;
    // While a listing is merged, reported children keep their place and note the order of their report;
    // EndRefresh puts them in that order at once instead of moving each to the end.
    bool Refreshing = false;
    qint64 ReportedAs = 0;
    qint64 Reports = 0;
};

// One listing job of the site explorer: the folder to list and the callbacks of its host.
struct TExplorerJob {
    TFileFolder* Folder = nullptr;
    std::function<void(TFileFolder* folder)> OnListed;
    std::function<void(TFileFolder* folder, bool flag)> OnFailed;
    // For a long listing, every 100 lines: the characters still to read out of the listing's length. The
    // explorer shows its progress window here and may let window messages run.
    std::function<void(qsizetype remaining, qsizetype total)> OnProgress;
};
