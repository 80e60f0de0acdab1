/*
 * Keeps the folder tree of one server and lists its folders one at a time through a single hidden
 * download job. QueueFolder puts a folder in Queue, Pump starts the next one once CurrentFolder is
 * no longer being listed, and the job reports back to OnListed or OnListError, which update the
 * node and the view. A finished listing may queue its subfolders, which closes the circle. SetURL
 * has to come before the first use of the tree or the job, because the root takes its name from
 * Host when it is created. Queue, CurrentFolder and the job hold plain pointers into the tree, so
 * NodeRemoved must hear of a node that goes.
 */
#include "dialogs/download/MainHost.h"

#include "core/LogList.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"

#include <QTimer>
#include <algorithm>

namespace {

constexpr int kPumpIntervalMs = 500;

QString Extension(const QString& name)
{
    // The result includes the dot and starts at the last one: "a.tar.gz" gives ".gz". A name
    // without a dot gives an empty text and so sorts before the others.
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

// Three-way results of the sort keys; 0 hands on to the next key.
int CompareText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

int CompareKey(const TFileFolder* a, const TFileFolder* b, int key)
{
    switch (key) {
    case 2:
        return CompareText(Extension(a->Name), Extension(b->Name));
    case 3:
        return a->Size < b->Size ? -1 : (a->Size > b->Size ? 1 : 0);
    case 4:
        return a->DateTime < b->DateTime ? -1 : (b->DateTime < a->DateTime ? 1 : 0);
    case 5:
        return CompareText(a->Path, b->Path);
    default:
        return CompareText(a->Name, b->Name);
    }
}

} // namespace

TMainHost::TMainHost(IMainHostView* form, TProgrammOptions* options)
    : Form(form), Timer(std::make_unique<QTimer>()), Options(options ? options : ProgrammOptions())
{
    Timer->setInterval(kPumpIntervalMs);
    QObject::connect(Timer.get(), &QTimer::timeout, [this] { Pump(); });
}

TMainHost::~TMainHost()
{
    // Set first, so that NodeRemoved returns at once while the tree is being torn down.
    Destroying = true;
    Timer->stop();
    Queue.clear();
    CurrentFolder = nullptr;
    // The job goes before the tree: its engine must not merge into freed nodes.
    ListJob.reset();
    Root.reset();
}

bool TMainHost::SetURL(const QString& url)
{
    const TURL parsed(url);
    // An address that does not parse leaves the previous server and login untouched.
    if (!parsed.Valid)
        return false;
    Protocol = parsed.Protocol;
    Host = parsed.Host;
    User = parsed.User;
    Port = parsed.Port;
    Password = parsed.Password;
    return true;
}

// Walks the path from the root, adds what is missing and returns a folder, not a file.
// "/pub/files/readme.txt" creates pub and files, adds readme.txt as a file and returns files;
// "/pub/linux" has no dot in its last part, so linux becomes a folder and is returned. An empty
// path and "/" both give the root.
TFileFolder* TMainHost::FindOrAddPath(const QString& path)
{
    if (!Root) {
        Root = std::make_unique<TFileFolder>("/", QDateTime(), 0, true, fkRoot, Host);
        Root->Host = this;
        Root->Expanded = true;
    }
    TFileFolder* current = Root.get();
    if (path.isEmpty())
        return current;
    QString rest = path.startsWith('/') ? path.mid(1) : path;
    QString walked;
    const auto addChild = [&](const QString& childPath, const QString& name, int kind, bool expanded) {
        auto node = std::make_unique<TFileFolder>(childPath, QDateTime(), 0, false, kind, name);
        node->Expanded = expanded;
        current->AddOrUpdateChild(std::move(node));
        // The child is looked up again by name because the new node was given away and may have
        // been merged into an existing one.
        return current->FindChild(name);
    };
    for (qsizetype slash = rest.indexOf('/'); slash >= 0; slash = rest.indexOf('/')) {
        const QString part = rest.left(slash);
        rest = rest.mid(slash + 1);
        walked += "/" + part;
        TFileFolder* child = current->FindChild(part);
        current = child && child->Kind == fkFolder ? child : addChild(walked, part, fkFolder, true);
    }
    if (rest.isEmpty())
        return current;
    walked += "/" + rest;
    // A known entry is judged by its kind, before the dot is looked at: an existing folder named
    // "v1.2" is returned as a folder.
    if (TFileFolder* child = current->FindChild(rest))
        return child->Kind == fkFolder ? child : current;
    if (!rest.contains('.'))
        return addChild(walked + "/", rest, fkFolder, true);
    addChild(walked, rest, fkFile, false);
    return current;
}

bool TMainHost::QueueFolder(TFileFolder* folder, bool force)
{
    // With force, a listed or failed folder can be listed again, but one that is being listed is
    // refused in either case.
    if (!folder || (folder->State != flNotListed && (!force || folder->State == flBeingListed)))
        return false;
    if (!Queue.contains(folder))
        Queue.append(folder);
    // Pumping here starts an idle host at once instead of after the next half-second tick. The
    // result is true even if the folder was already waiting.
    Pump();
    return true;
}

void TMainHost::Pump()
{
    // A listing's final reply may have changed a state since the last look.
    if (Form)
        Form->RepaintTree();
    // At most one folder leaves the queue per call. With three folders queued on an idle host, the
    // first starts immediately and the timer checks every 500 ms whether the next may follow.
    if (!Queue.isEmpty() && (!CurrentFolder || CurrentFolder->State != flBeingListed)) {
        CurrentFolder = Queue.takeFirst();
        StartListing(CurrentFolder);
    }
    if (Queue.isEmpty())
        Timer->stop();
    else if (!Timer->isActive())
        Timer->start();
}

TExplorerJob TMainHost::MakeJob(TFileFolder* folder)
{
    TExplorerJob job;
    job.Folder = folder;
    job.OnListed = [this](TFileFolder* listed) { OnListed(listed); };
    job.OnFailed = [this](TFileFolder* failed, bool) { OnListError(failed); };
    return job;
}

void TMainHost::StartListing(TFileFolder* folder)
{
    // Cleared before the job starts, since OnListed sets it when the listing arrives.
    folder->ListingDone = false;
    GetListJob()->StartExplorerItem(MakeJob(folder));
    if (Form)
        Form->RepaintTree();
}

TDownloadFileData* TMainHost::GetListJob()
{
    if (ListJob)
        return ListJob.get();
    TLogCallback log = [this](const TLogList& list, const TLogItem& item) {
        if (Form)
            Form->LogLineAdded(list, item);
    };
    // Internal: the hidden job shows no progress window and never asks about its file list's name.
    ListJob = std::make_unique<TDownloadFileData>(-1, std::move(log), true, Options, nullptr);
    // Makes sure the root exists, because its URL is needed on the next line.
    FindOrAddPath("/");
    ListJob->ApplyProperties(Root->GetURL(), MainWindowServices()->TempFolder(), "File list", "filelist.txt",
                             false, QString(), QString(), 0, 1, QString(), QString(), 0, 0, 0, QString(), 0);
    return ListJob.get();
}

void TMainHost::PrepareLogin()
{
    TDownloadFileData* job = GetListJob();
    job->StartedFromExplorer = true;
    // A job that already has a folder keeps it. One without a folder, also after NodeRemoved
    // cleared it, gets the root, so the login has something to list.
    if (job->Attached().ExplorerJob && job->Attached().ExplorerJob->Folder)
        return;
    job->Attach().ExplorerJob = std::make_unique<TExplorerJob>(MakeJob(Root.get()));
    CurrentFolder = Root.get();
}

void TMainHost::Stop()
{
    if (ListJob)
        ListJob->Pause(false);
    // Put back to not listed, the folder can be queued again without force and no longer holds up
    // Pump.
    if (CurrentFolder && CurrentFolder->State == flBeingListed)
        CurrentFolder->State = flNotListed;
    Queue.clear();
    Timer->stop();
}

void TMainHost::OnListed(TFileFolder* folder)
{
    // Gives Pump at least one more tick, which shows the final state and starts the next folder if
    // this one still counts as being listed now.
    Timer->start();
    folder->ListingDone = true;
    folder->ListedAt = QDateTime::currentDateTime();
    folder->Expanded = true;
    if (Form) {
        Form->RebuildHostTree(this, folder);
        if (folder == Root.get())
            Form->FillFileList(folder, true);
    }
    QueueSubfolders(folder, true);
}

void TMainHost::OnListError(TFileFolder* folder)
{
    // A failure halts the timer but keeps the queue; the next successful QueueFolder call sets it
    // moving again.
    Timer->stop();
    // The failing entry may have gone with a listing of its parent; only a node still known is marked.
    if (!folder || folder != CurrentFolder)
        return;
    folder->State = flFailed;
    if (Form)
        Form->RepaintTree();
}

// Acts on a one-time request stored in OpenSubfolders and queues the direct subfolders that are
// not listed yet. afterListing skips the state test, as OnListed passes it when the listing has
// just come in.
void TMainHost::QueueSubfolders(TFileFolder* folder, bool afterListing)
{
    if (!folder || folder->Kind == fkFile || !folder->OpenSubfolders ||
        (!afterListing && folder->State != flListed))
        return;
    folder->OpenSubfolders = false;
    QList<TFileFolder*> subfolders;
    for (const auto& child : folder->Children)
        if (child->Kind == fkFolder && child->State == flNotListed)
            subfolders << child.get();
    // Queuing can start a listing at once, so the subfolders are gathered first and Children is
    // not being walked while that happens.
    for (TFileFolder* child : subfolders)
        QueueFolder(child, false);
}

bool TMainHost::CanOpenSubfolders(const TFileFolder* folder)
{
    if (!folder || folder->OpenSubfolders || folder->Kind == fkFile || folder->State == flFailed)
        return false;
    // Before a listing the content is unknown, so opening is offered; afterwards it needs at least
    // one subfolder not yet listed.
    if (folder->State != flListed)
        return true;
    return std::any_of(folder->Children.begin(), folder->Children.end(), [](const auto& child) {
        return child->Kind == fkFolder && child->State == flNotListed;
    });
}

bool TMainHost::Less(const TFileFolder* a, const TFileFolder* b, int index)
{
    // The parent entry is decided before the direction is applied, so it stays on top in
    // descending order too.
    const bool aParent = a->Kind == fkParent, bParent = b->Kind == fkParent;
    if (aParent != bParent)
        return aParent;
    // The size of index picks the key and its sign the direction. With -3, sizes 10 and 20 compare
    // as -1, which is not above 0, so the 20 comes first; entries of equal size then run backwards
    // by name.
    const int key = std::abs(index);
    int result = CompareKey(a, b, key);
    if (result == 0 && key != 1)
        result = CompareKey(a, b, 1);
    // Names may differ only in letter case: the exact name keeps the order strict.
    if (result == 0)
        result = a->Name.compare(b->Name);
    return index < 0 ? result > 0 : result < 0;
}

void TMainHost::Sort(TFileFolder* folder, int index)
{
    folder->SortIndex = index;
    // The wish is remembered in SortIndex even when there is nothing to do; SortedBy changes only
    // after a real sort.
    if (folder->SortedBy == index || folder->Children.size() < 2)
        return;
    std::stable_sort(folder->Children.begin(), folder->Children.end(),
                     [index](const auto& a, const auto& b) { return Less(a.get(), b.get(), index); });
    folder->SortedBy = index;
}

void TMainHost::NodeRemoved(TFileFolder* node)
{
    if (Destroying)
        return;
    // A removed node left in the queue would later be started by Pump after it was freed.
    Queue.removeAll(node);
    // The job keeps its entry for a restart after a login: it must not restart on a freed node.
    if (ListJob && ListJob->Attached().ExplorerJob && ListJob->Attached().ExplorerJob->Folder == node)
        ListJob->Attached().ExplorerJob->Folder = nullptr;
    if (CurrentFolder == node)
        CurrentFolder = nullptr;
    if (Form)
        Form->FolderRemoved(node);
}
