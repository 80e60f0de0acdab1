/*
 * Decides whether another download already uses a target file, and resolves the clash by a
 * numbered name or by asking the user. ResolveTargetClash starts it: FindTargetUser collects the
 * records with the same name or path, and CheckCandidate judges them one by one.
 * MakeUniqueFileName applies the same rules to numbered names, through an index instead of
 * repeated walks over the list. A search is not read-only, since it may delete the leftovers of
 * recycle-bin downloads it meets.
 */
#include "engine/TargetClashes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadFileList.h"
#include "engine/EngineMainWindowServices.h"

namespace {

QString Lower(const QString& text)
{
    return text.toLower();
}

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Another live download that has started the same part file keeps a recycle-bin download's leftovers.
bool PartFileInUse(const TDownloadFileList& list, const TDownloadFileData& binned)
{
    for (const auto& other : list.Items) {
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
    // The part file belongs to a live download here, so nothing is deleted, and the binned record
    // does not count as a user.
    if (PartFileInUse(list, binned))
        return true;
    const QString target = binned.TargetPath;
    if (QFile::exists(target + ".DAT"))
        QFile::remove(target + ".DAT");
    const QString partFile = target + ".KVF";
    if (QFile::exists(partFile)) {
        // With an empty or undeletable part file the record keeps its TargetPath and goes on
        // counting.
        if (QFileInfo(partFile).size() <= 0 || !QFile::remove(partFile))
            return false;
        if (QFile::exists(partFile + "r"))
            QFile::remove(partFile + "r");
    }
    // With the path empty, later checks skip this record at once.
    binned.TargetPath.clear();
    return true;
}

// crUser ends the search. crKeepLooking marks a record that counts only if no crUser turns up
// among the later candidates.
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
    // A running FTP download may not have stored its path yet, so the computed one is compared.
    if (ftp && x.State == dsDownloading && path.isEmpty())
        path = x.GetTargetPath();
    // When a new name is being sought, each candidate outside the recycle bin blocks it, whatever
    // its state or progress.
    if (anyName)
        return crUser;
    if (!SameText(path, targetPath))
        return crSkip;
    // A running FTP download holds its target even at 0 bytes; a stopped one needs received bytes
    // and must not be complete.
    if (ftp)
        return x.State == dsDownloading || (x.State != dsComplete && x.DownloadedSize > 0) ? crUser : crSkip;
    // For other schemes a complete download has released its target, unless its engine still has
    // the completion pending. Received bytes are needed as well, so one running at 0 bytes does
    // not clash.
    if (x.State == dsComplete && !(x.Engine && x.Engine->IsCompletionPending()))
        return crSkip;
    return x.DownloadedSize > 0 ? crUser : crSkip;
}

// The clash rules over a given set of candidate indexes (in list order).
int FindAmong(TDownloadFileList& list, const QList<int>& candidates, TDownloadFileData* asking,
              const QString& targetPath, bool anyName)
{
    int result = -1;
    for (int index : candidates) {
        TDownloadFileData* x = list.At(index);
        if (!x || x == asking)
            continue;
        const TCandidateResult verdict = CheckCandidate(list, *x, targetPath, anyName);
        if (verdict == crUser)
            return index;
        // Candidates 2 (crKeepLooking) and 5 (crUser) answer 5; without the latter the answer is
        // 2.
        if (verdict == crKeepLooking)
            result = index;
    }
    return result;
}

} // namespace

// Stores positions, not records, so the index is valid only while the list keeps its order and
// length.
TTargetIndex::TTargetIndex(const TDownloadFileList& list)
{
    for (int index = 0; index < list.Count(); ++index) {
        TDownloadFileData* record = list.At(index);
        if (!record)
            continue;
        ByName[Lower(record->GetDisplayName())].append(index);
        if (!record->TargetPath.isEmpty())
            ByTarget[Lower(record->TargetPath)].append(index);
    }
}

QList<int> TTargetIndex::Candidates(const QString& name, const QString& targetPath) const
{
    QList<int> result = ByName.value(Lower(name));
    if (!targetPath.isEmpty())
        result += ByTarget.value(Lower(targetPath));
    // std::unique drops only adjacent repeats, so sorting comes first; it also restores list
    // order. A record matching by name and by path is in both lists: 1, 4 and 4, 2 become 1, 2, 4.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QString NumberedFileName(const QString& displayName, int& number, QString& base, QString& extension)
{
    // Only the last dot splits: "a.tar.gz" gives base "a.tar" and extension ".gz".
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
            // The old number is cut off so that brackets do not pile up: "a[3].zip" gives base
            // "a", number 4 and "a[4].zip". Text that is no number stays: "a[x].zip" becomes
            // "a[x][1].zip".
            base = base.left(open);
        }
    }
    return base + "[" + QString::number(number) + "]" + extension;
}

int TDownloadFileList::FindTargetUser(const QString& name, TDownloadFileData* asking,
                                      const QString& targetPath, bool anyName)
{
    QList<int> candidates;
    for (int index = 0; index < Count(); ++index) {
        TDownloadFileData* x = At(index);
        if (x && x != asking &&
            (SameText(x->GetDisplayName(), name) ||
             (!targetPath.isEmpty() && SameText(x->TargetPath, targetPath))))
            candidates.append(index);
    }
    return FindAmong(*this, candidates, asking, targetPath, anyName);
}

QString TDownloadFileData::MakeUniqueFileName(TDownloadFileData& record)
{
    try {
        int number = 1;
        QString base, extension;
        QString candidate = NumberedFileName(record.GetDisplayName(), number, base, extension);
        if (!record.List)
            return candidate;
        // Built once before the loop. The search may clear the path of a binned record meanwhile,
        // but CheckCandidate reads the record itself, so the outdated entry does no harm.
        const TTargetIndex index(*record.List);
        // With "a[1].zip" and "a[2].zip" taken by live records, "a.zip" ends as "a[3].zip".
        while (FindAmong(*record.List, index.Candidates(candidate, record.SaveDir + candidate), &record,
                         record.SaveDir + candidate, true) >= 0)
            candidate = base + "[" + QString::number(++number) + "]" + extension;
        return candidate;
    } catch (...) {
        return {};
    }
}

// Answers true only when the clash was passed to HandleTargetClash; false means that there was
// none or that the record now has a new name.
bool TDownloadFileData::ResolveTargetClash(bool ask, bool forceRename)
{
    if (!List)
        return false;
    const QString target = TargetPath.isEmpty() ? GetTargetPath() : TargetPath;
    if (List->FindTargetUser(GetDisplayName(), this, target, false) < 0)
        return false;
    const bool autoRename = Options && Options->UseAutoRenameFile;
    if (!autoRename && !forceRename) {
        // Stops the download before the dialog opens, unless it is already paused or failed.
        if (State != dsPaused && State != dsError)
            Pause(false);
        HandleTargetClash(ask);
        return true;
    }
    SaveAs = MakeUniqueFileName(*this);
    // Joined without a separator, so SaveDir has to end in one.
    TargetPath = SaveDir + SaveAs;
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
        if (mainWindow->ShowMessageDialog(0, InterfaceText(3, 13052), text, 60, "YES CANCEL", "CANCEL") != 6)
            return;
        // Copied to locals because this record may be gone once pending messages have run; no
        // member is used after that.
        const int id = ID;
        TDownloadFileList* list = List;
        if (mainWindow->ShowPropertiesDialog(*this, MakeUniqueFileName(*this)) != 1)
            return;
        mainWindow->ProcessPendingMessages();
        // Pending messages may have changed the list: look the record up again.
        TDownloadFileData* again = list->FindByID(id);
        if (again && queueAfter)
            again->Enqueue();
    } catch (...) {
    }
}
