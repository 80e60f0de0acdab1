#include "engine/list/TargetClashes.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {

// The key of a name or path: case-folded, as the case-insensitive comparison of the clash rules folds.
QString Key(const QString& text)
{
    return text.toCaseFolded();
}

// Equal texts; a text still sharing the indexed buffer is equal without comparing characters, and a text
// changed in place no longer shares it (the index holds a reference, so any change detaches).
bool SameTextAsIndexed(const QString& indexed, const QString& now)
{
    return indexed.size() == now.size() && (indexed.isSharedWith(now) || indexed == now);
}

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Another live download that has started the same part file keeps a recycle-bin download's leftovers.
bool PartFileInUse(const TDownloadFileList& list, const TDownloadFileData& binned)
{
    for (const auto& other : list.Records()) {
        if (other && other.get() != &binned && other->NodeID != kRecycleBinNodeID &&
            other->State != dsComplete && other->DownloadedSize > 0 &&
            SameText(other->TargetPath, binned.TargetPath))
            return true;
    }
    return false;
}

// Clears the leftovers of a recycle-bin download standing in the way; false when they must stay, so that
// the download still counts as a user of the target.
bool ClearRecycledLeftovers(const TDownloadFileList& list, TDownloadFileData& binned)
{
    if (PartFileInUse(list, binned))
        return true;
    const QString target = binned.TargetPath;
    if (QFile::exists(target + ".DAT"))
        QFile::remove(target + ".DAT");
    const QString partFile = target + ".KVF";
    if (!QFile::exists(partFile))
        return true;
    if (QFileInfo(partFile).size() <= 0 || !QFile::remove(partFile))
        return false;
    if (QFile::exists(partFile + "r"))
        QFile::remove(partFile + "r");
    // Only a download whose part file went loses its target.
    binned.TargetPath.clear();
    return true;
}

// A record the clash check looks at for its display name alone, whatever its target: one in the recycle
// bin (its leftovers may go) and an FTP download running before it has a target path (its derived one
// counts). Any other record with the name but another target is always passed over.
bool MattersByName(const TDownloadFileData& x)
{
    return x.NodeID == kRecycleBinNodeID ||
           (x.State == dsDownloading && x.TargetPath.isEmpty() && x.Scheme() == "ftp");
}

enum TCandidateResult { crSkip, crKeepLooking, crUser };

TCandidateResult CheckCandidate(const TDownloadFileList& list, TDownloadFileData& x,
                                const QString& targetPath, bool anyName)
{
    if (x.NodeID == kRecycleBinNodeID) {
        if (x.TargetPath.isEmpty())
            return crSkip;
        return ClearRecycledLeftovers(list, x) ? crSkip : crKeepLooking;
    }
    QString path = x.TargetPath;
    const bool ftp = x.Scheme() == "ftp";
    if (ftp && x.State == dsDownloading && path.isEmpty())
        path = x.GetTargetPath();
    if (anyName)
        return crUser;
    if (!SameText(path, targetPath))
        return crSkip;
    if (ftp)
        return x.State == dsDownloading || (x.State != dsComplete && x.DownloadedSize > 0) ? crUser : crSkip;
    if (x.State == dsComplete && !(x.Engine && x.Engine->IsCompletionPending()))
        return crSkip;
    return x.DownloadedSize > 0 ? crUser : crSkip;
}

// Where a record stands in the list, -1 when it is not in it. Only the address is compared: an index entry
// may name a record that has been freed since.
int FindRecordIndex(const TDownloadFileList& list, const TDownloadFileData* record)
{
    const auto found = std::find_if(list.Records().begin(), list.Records().end(),
                                    [record](const auto& item) { return item.get() == record; });
    return found == list.Records().end() ? -1 : int(found - list.Records().begin());
}

// The same for a record known to be alive: the position it was shown at is tried first.
int IndexOfLiveRecord(const TDownloadFileList& list, const TDownloadFileData& record)
{
    return list.At(record.ListPosition) == &record ? record.ListPosition : FindRecordIndex(list, &record);
}

} // namespace

void TTargetIndex::Unlink(const TDownloadFileData* record, const TEntry& entry)
{
    ByName.remove(entry.NameKey, const_cast<TDownloadFileData*>(record));
    if (entry.ByNameOnly)
        ByNameOnly.remove(entry.NameKey, const_cast<TDownloadFileData*>(record));
    ByURL.remove(entry.URL, const_cast<TDownloadFileData*>(record));
    if (!entry.TargetKey.isEmpty())
        ByTarget.remove(entry.TargetKey, const_cast<TDownloadFileData*>(record));
}

void TTargetIndex::Remove(const TDownloadFileData* record)
{
    const auto found = Entries.constFind(record);
    if (found == Entries.constEnd())
        return;
    Unlink(record, *found);
    Entries.erase(found);
}

void TTargetIndex::Update(TDownloadFileData& record)
{
    Remove(&record);
    Insert(record);
}

QHash<const TDownloadFileData*, TTargetIndex::TEntry>::iterator
TTargetIndex::Insert(TDownloadFileData& record)
{
    TEntry entry;
    // The display name first: it may settle the server file name it is made of.
    entry.NameKey = Key(record.GetDisplayName());
    entry.SaveAs = record.SaveAs;
    entry.ServerFileName = record.ServerFileName;
    entry.ParsedURL = record.ParsedURL.get();
    entry.URLFileName = record.ParsedURL ? record.ParsedURL->FileName : QString();
    entry.TargetPath = record.TargetPath;
    entry.TargetKey = Key(record.TargetPath);
    entry.URL = record.URL;
    entry.Position = record.ListPosition;
    entry.ByNameOnly = MattersByName(record);
    ByName.insert(entry.NameKey, &record);
    if (entry.ByNameOnly)
        ByNameOnly.insert(entry.NameKey, &record);
    ByURL.insert(entry.URL, &record);
    if (!entry.TargetKey.isEmpty())
        ByTarget.insert(entry.TargetKey, &record);
    return Entries.emplace(&record, std::move(entry));
}

bool TTargetIndex::Changed(const TEntry& entry, const TDownloadFileData& record)
{
    const TURL* parsed = record.ParsedURL.get();
    return !SameTextAsIndexed(entry.TargetPath, record.TargetPath) ||
           !SameTextAsIndexed(entry.URL, record.URL) || !SameTextAsIndexed(entry.SaveAs, record.SaveAs) ||
           !SameTextAsIndexed(entry.ServerFileName, record.ServerFileName) || entry.ParsedURL != parsed ||
           !SameTextAsIndexed(entry.URLFileName, parsed ? parsed->FileName : QString()) ||
           entry.ByNameOnly != MattersByName(record);
}

void TTargetIndex::SyncRecord(TDownloadFileData& record)
{
    const auto found = Entries.constFind(&record);
    if (found == Entries.constEnd() || Changed(*found, record))
        Update(record);
}

void TTargetIndex::SyncAll(const TDownloadFileList& list)
{
    if (Entries.isEmpty()) {
        Entries.reserve(list.Count());
        ByName.reserve(list.Count());
        ByTarget.reserve(list.Count());
        ByURL.reserve(list.Count());
    }
    int present = 0;
    for (int index = 0; index < list.Count(); ++index) {
        TDownloadFileData* record = list.At(index);
        if (!record)
            continue;
        auto found = Entries.find(record);
        if (found != Entries.end() && Changed(*found, *record)) {
            Unlink(record, *found);
            Entries.erase(found);
            found = Entries.end();
        }
        // A list that loads is indexed here: one look-up and one insertion for each of its records.
        if (found == Entries.end())
            found = Insert(*record);
        found->Position = index;
        ++present;
    }
    if (Entries.size() == present)
        return;
    QSet<const TDownloadFileData*> inList;
    for (const auto& record : list.Records())
        inList.insert(record.get());
    for (auto entry = Entries.begin(); entry != Entries.end();) {
        if (inList.contains(entry.key())) {
            ++entry;
            continue;
        }
        Unlink(entry.key(), *entry);
        entry = Entries.erase(entry);
    }
}

QList<TDownloadFileData*> TTargetIndex::Candidates(const QString& name, const QString& targetPath,
                                                   bool anyName) const
{
    QList<TDownloadFileData*> result = (anyName ? ByName : ByNameOnly).values(Key(name));
    if (!targetPath.isEmpty())
        for (TDownloadFileData* record : ByTarget.values(Key(targetPath)))
            if (!result.contains(record))
                result.append(record);
    return result;
}

int TTargetIndex::IndexIn(const TDownloadFileList& list, const TDownloadFileData* record) const
{
    const auto found = Entries.constFind(record);
    if (found != Entries.constEnd() && list.At(found->Position) == record)
        return found->Position;
    return FindRecordIndex(list, record);
}

QString NumberedFileName(const QString& displayName, int& number, QString& base, QString& extension)
{
    const int dot = displayName.lastIndexOf('.');
    extension = dot >= 0 ? displayName.mid(dot) : QString();
    base = dot >= 0 ? displayName.left(dot) : displayName;
    number = 1;
    const int open = base.indexOf('[');
    if (open >= 0 && base.indexOf(']') == base.size() - 1) {
        bool ok = false;
        const int previous = base.mid(open + 1, base.size() - open - 2).toInt(&ok);
        if (ok) {
            number = previous + 1;
            base = base.left(open);
        }
    }
    return base + "[" + QString::number(number) + "]" + extension;
}

void TDownloadFileList::TargetChanged(TDownloadFileData& record)
{
    if (IndexOfLiveRecord(*this, record) >= 0)
        TargetIndex->Update(record);
}

// The index follows every change the list makes itself. Other changes of names and targets are looked
// for after any state change or change of the list (the generation of the counts moved on) and, at every
// check, in the running downloads, whose engines name their files, and in the asking record.
// Within a batch the state changes of the batch rename nothing and the list's own additions and removals
// keep the index, so one full sync serves the whole batch.
void TDownloadFileList::SyncTargetIndex(TDownloadFileData* asking)
{
    const bool batchSynced = BatchDepth > 0 && BatchIndexSynced;
    if (!batchSynced)
        EnsureCounted();
    if (!batchSynced && TargetIndexGeneration != CounterGeneration) {
        TargetIndex->SyncAll(*this);
        TargetIndexGeneration = CounterGeneration;
        BatchIndexSynced = BatchDepth > 0;
    } else {
        for (TDownloadFileData* running : ActiveItems)
            TargetIndex->SyncRecord(*running);
    }
    if (asking && IndexOfLiveRecord(*this, *asking) >= 0)
        TargetIndex->SyncRecord(*asking);
}

int TDownloadFileList::FindTargetUser(const QString& name, TDownloadFileData* asking,
                                      const QString& targetPath, bool anyName)
{
    SyncTargetIndex(asking);
    // The clash rules go through the candidates in list order.
    std::vector<std::pair<int, TDownloadFileData*>> candidates;
    for (TDownloadFileData* x : TargetIndex->Candidates(name, targetPath, anyName)) {
        const int index = TargetIndex->IndexIn(*this, x);
        if (index < 0)
            TargetIndex->Remove(x); // left the list unseen; never read
        else if (x != asking)
            candidates.emplace_back(index, x);
    }
    std::sort(candidates.begin(), candidates.end());
    int result = -1;
    for (const auto& [index, x] : candidates) {
        const TCandidateResult verdict = CheckCandidate(*this, *x, targetPath, anyName);
        TargetIndex->SyncRecord(*x); // the check may have cleared a recycle-bin download's target
        if (verdict == crUser)
            return index;
        if (verdict == crKeepLooking)
            result = index;
    }
    return result;
}

QString TDownloadFileData::MakeUniqueFileName(TDownloadFileData& record)
{
    try {
        int number = 1;
        QString base, extension;
        // The numbered name becomes a file as it stands, so it is cleaned and fitted here.
        QString candidate = CleanFileName(NumberedFileName(record.GetDisplayName(), number, base, extension));
        if (!record.List)
            return candidate;
        while (record.List->FindTargetUser(candidate, &record, record.SaveDir + candidate, true) >= 0)
            candidate = CleanFileName(base + "[" + QString::number(++number) + "]" + extension);
        return candidate;
    } catch (...) {
        ReportCaughtException(record.Log.get(), "the unique file name");
        return {};
    }
}

bool TDownloadFileData::ResolveTargetClash(bool ask, bool forceRename)
{
    if (!List)
        return false;
    const QString target = TargetPath.isEmpty() ? GetTargetPath() : TargetPath;
    if (List->FindTargetUser(GetDisplayName(), this, target, false) < 0)
        return false;
    const bool autoRename = Options && Options->UseAutoRenameFile;
    if (!autoRename && !forceRename) {
        if (State != dsPaused && State != dsError)
            Pause(false);
        HandleTargetClash(ask);
        return true;
    }
    SaveAs = MakeUniqueFileName(*this);
    TargetPath = SaveDir + SaveAs;
    List->TargetChanged(*this);
    RefreshFileName();
    return false;
}

void TDownloadFileData::HandleTargetClash(bool queueAfter)
{
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    if (!mainWindow->Exists() || !List)
        return;
    try {
        const QString text = FormatMessageText(InterfaceText(4, 14210), GetTargetPath());
        // Anything may happen while a window is open, down to this record or its list going: each step
        // after one looks the record up again.
        const TRecordWatch watch(*this);
        if (mainWindow->ShowMessageDialog({.Kind = mkError,
                                           .Title = InterfaceText(3, 13052),
                                           .Text = text,
                                           .Seconds = 60,
                                           .Buttons = "YES CANCEL",
                                           .DefaultButton = "CANCEL"}) != 6)
            return;
        TDownloadFileData* record = watch.Get();
        if (!record || mainWindow->ShowPropertiesDialog(*record, MakeUniqueFileName(*record)) != 1)
            return;
        if (!watch.Get())
            return;
        mainWindow->ProcessPendingMessages();
        TDownloadFileData* again = watch.Get();
        if (again && queueAfter)
            again->Enqueue();
    } catch (...) {
        // The record may have gone while the windows were open.
        ReportCaughtException(nullptr, "the target clash");
    }
}
