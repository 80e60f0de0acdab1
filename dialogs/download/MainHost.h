#pragma once

#include "engine/ftp/FTPExplorerJob.h"

#include <QList>
#include <QString>
#include <memory>

class QTimer;
class TDownloadFileData;
class TLogList;
struct TLogItem;
class TMainHost;
class TProgrammOptions;

// What a site needs of the explorer window that shows it.
class IMainHostView {
public:
    virtual ~IMainHostView() = default;
    // The site's tree again, with `folder` selected (none: the selection stays as it is).
    virtual void RebuildHostTree(TMainHost* host, TFileFolder* folder) = 0;
    // The file list shows `folder`; with onlyIfSelected only while its tree node is the selected one.
    virtual void FillFileList(TFileFolder* folder, bool onlyIfSelected) = 0;
    // States changed: the tree's images again.
    virtual void RepaintTree() = 0;
    // A line of a listing job's log.
    virtual void LogLineAdded(const TLogList& log, const TLogItem& line) = 0;
    // A node is about to be freed: the window lets go of it.
    virtual void FolderRemoved(TFileFolder* folder) = 0;
};

// One open FTP server of the site explorer: its address and login, the tree of what its listings showed
// so far, the folders waiting for a listing and the hidden download that lists them, one at a time over
// one connection. Nothing of it is stored.
class TMainHost : public TExplorerHost {
public:
    explicit TMainHost(IMainHostView* form, TProgrammOptions* options = nullptr);
    ~TMainHost() override;
    TMainHost(const TMainHost&) = delete;
    TMainHost& operator=(const TMainHost&) = delete;

    IMainHostView* Form = nullptr;
    TFileFolder* CurrentFolder = nullptr;
    std::unique_ptr<QTimer> Timer;
    std::unique_ptr<TFileFolder> Root;
    std::unique_ptr<TDownloadFileData> ListJob;
    QList<TFileFolder*> Queue;

    const QString& Scheme() const { return Protocol; }
    const QString& HostName() const { return Host; }

    // Takes scheme, host, port and login of a valid URL; false (and nothing changes) for another.
    bool SetURL(const QString& url);
    // The node a typed path shows: the root, a folder (made on the way), or the folder of a file entry.
    TFileFolder* FindOrAddPath(const QString& path);
    // Queues a folder for its listing: an unlisted one always, a listed or failed one with force, one
    // being listed never.
    bool QueueFolder(TFileFolder* folder, bool force);
    void Pump();
    void StartListing(TFileFolder* folder);
    TDownloadFileData* GetListJob();
    // Readies the job for a login typed before any listing: the login dialog's OK then lists the root.
    void PrepareLogin();
    // Pauses the job, puts a folder being listed back to unlisted and empties the queue.
    void Stop();
    // Lists the direct subfolders of a folder whose open-all-subfolders request waits.
    void QueueSubfolders(TFileFolder* folder, bool afterListing);
    static bool CanOpenSubfolders(const TFileFolder* folder);
    // Orders a folder's children by a signed sort index (1 name, 2 type, 3 size, 4 date, 5 path).
    static void Sort(TFileFolder* folder, int index);
    // A strict order of two children of one folder for a sort index; the parent link always first.
    static bool Less(const TFileFolder* a, const TFileFolder* b, int index);

    void NodeRemoved(TFileFolder* node) override;

private:
    TExplorerJob MakeJob(TFileFolder* folder);
    void OnListed(TFileFolder* folder);
    void OnListError(TFileFolder* folder);

    TProgrammOptions* Options = nullptr;
    bool Destroying = false;
};
