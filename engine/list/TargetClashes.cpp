#include "engine/list/TargetClashes.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <bit>
#include <iterator>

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

size_t DefaultHash(QStringView text)
{
    return qHash(text, QHashSeed::globalSeed());
}

// Equal texts; a text still sharing the indexed buffer is equal without comparing characters, and a text
// changed in place no longer shares it (the index holds a reference, so any change detaches).
bool SameTextAsIndexed(const QString& indexed, const QString& now)
{
    return indexed.size() == now.size() && (indexed.isSharedWith(now) || indexed == now);
}

// The name the record's link gives.
QString LinkFileName(const TDownloadFileData& record)
{
    return record.URLFileName;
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

TTargetIndex::TTargetIndex(TTextHash hash) : Hash(hash ? hash : DefaultHash) {}

quint32 TTargetIndex::HashOf(const QString& text, bool fold) const
{
    // Plain ASCII folds on the stack: a target path has capitals ("Downloads"), and a list that loads
    // hashes every record's texts.
    char16_t buffer[256];
    const qsizetype size = text.size();
    size_t hash;
    char16_t high = 0x80;
    if (fold && size <= qsizetype(std::size(buffer))) {
        const QChar* chars = text.constData();
        high = 0;
        for (qsizetype n = 0; n < size; ++n) {
            const char16_t c = chars[n].unicode();
            high |= c;
            buffer[n] = char16_t(c + (char16_t(c - u'A') < 26 ? 32 : 0));
        }
    }
    if (high < 0x80)
        hash = Hash(QStringView(buffer, size));
    else
        hash = fold ? Hash(Key(text)) : Hash(text);
    return quint32(hash ^ (quint64(hash) >> 32));
}

void TTargetIndex::Fill(TEntry& entry, TDownloadFileData& record) const
{
    // The display name first: it may settle the server file name it is made of.
    entry.Name = record.GetDisplayName();
    entry.NameFrom = !record.SaveAs.isEmpty()           ? nfSaveAs
                     : !record.ServerFileName.isEmpty() ? nfServerFileName
                                                        : nfLink;
    entry.TargetPath = record.TargetPath;
    entry.URL = record.URL;
    entry.ByNameOnly = MattersByName(record);
    entry.Hash[kName] = HashOf(entry.Name, true);
    entry.Hash[kTarget] = HashOf(entry.TargetPath, true);
    entry.Hash[kURL] = HashOf(entry.URL, false);
}

bool TTargetIndex::Changed(const TEntry& entry, const TDownloadFileData& record)
{
    if (!SameTextAsIndexed(entry.TargetPath, record.TargetPath) ||
        !SameTextAsIndexed(entry.URL, record.URL) || entry.ByNameOnly != MattersByName(record))
        return true;
    switch (entry.NameFrom) {
    case nfSaveAs:
        return !SameTextAsIndexed(entry.Name, record.SaveAs);
    case nfServerFileName:
        return !record.SaveAs.isEmpty() || !SameTextAsIndexed(entry.Name, record.ServerFileName);
    case nfLink:
        break;
    }
    return !record.SaveAs.isEmpty() || !record.ServerFileName.isEmpty() ||
           !SameTextAsIndexed(entry.Name, LinkFileName(record));
}

void TTargetIndex::Link(qint32 slot)
{
    TEntry& entry = Entries[size_t(slot)];
    const size_t mask = Heads[kName].size() - 1;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kind == kTarget && entry.TargetPath.isEmpty())
            continue;
        qint32& head = Heads[kind][entry.Hash[kind] & mask];
        entry.Next[kind] = head;
        head = slot;
    }
    if (entry.ByNameOnly)
        ByNameOnly.insert(entry.Hash[kName], entry.Record);
}

void TTargetIndex::Unlink(qint32 slot)
{
    TEntry& entry = Entries[size_t(slot)];
    const size_t mask = Heads[kName].size() - 1;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (kind == kTarget && entry.TargetPath.isEmpty())
            continue;
        qint32* at = &Heads[kind][entry.Hash[kind] & mask];
        while (*at != slot)
            at = &Entries[size_t(*at)].Next[kind];
        *at = entry.Next[kind];
        entry.Next[kind] = -1;
    }
    if (entry.ByNameOnly)
        ByNameOnly.remove(entry.Hash[kName], entry.Record);
}

void TTargetIndex::Rehash(qsizetype buckets)
{
    for (auto& heads : Heads)
        heads.assign(size_t(buckets), -1);
    ByNameOnly.clear();
    for (size_t slot = 0; slot < Entries.size(); ++slot)
        if (Entries[slot].Record)
            Link(qint32(slot));
}

qint32 TTargetIndex::Insert(TDownloadFileData& record)
{
    // As many buckets as entries at least, so that a chain holds about one key.
    if (SlotOf.size() >= qsizetype(Heads[kName].size()))
        Rehash(std::max<qsizetype>(1024, qsizetype(Heads[kName].size()) * 2));
    qint32 slot;
    if (FreeSlots.empty()) {
        slot = qint32(Entries.size());
        Entries.emplace_back();
    } else {
        slot = FreeSlots.back();
        FreeSlots.pop_back();
    }
    TEntry& entry = Entries[size_t(slot)];
    entry.Record = &record;
    entry.Position = record.ListPosition;
    Fill(entry, record);
    SlotOf.insert(&record, slot);
    Link(slot);
    return slot;
}

void TTargetIndex::Remove(const TDownloadFileData* record)
{
    const auto found = SlotOf.constFind(record);
    if (found == SlotOf.constEnd())
        return;
    const qint32 slot = *found;
    SlotOf.erase(found);
    Unlink(slot);
    Entries[size_t(slot)] = TEntry();
    FreeSlots.push_back(slot);
}

void TTargetIndex::Update(TDownloadFileData& record)
{
    Remove(&record);
    Insert(record);
}

qint32 TTargetIndex::Sync(TDownloadFileData& record)
{
    const auto found = SlotOf.constFind(&record);
    if (found == SlotOf.constEnd())
        return Insert(record);
    const qint32 slot = *found;
    TEntry& entry = Entries[size_t(slot)];
    if (Changed(entry, record)) {
        Unlink(slot);
        Fill(entry, record);
        Link(slot);
    }
    return slot;
}

void TTargetIndex::SyncRecord(TDownloadFileData& record)
{
    Sync(record);
}

void TTargetIndex::SyncAll(const TDownloadFileList& list)
{
    if (SlotOf.isEmpty()) {
        SlotOf.reserve(list.Count());
        Entries.reserve(size_t(list.Count()));
        if (qsizetype(Heads[kName].size()) < list.Count())
            Rehash(qsizetype(std::bit_ceil(size_t(list.Count()))));
    }
    int present = 0;
    for (int index = 0; index < list.Count(); ++index) {
        TDownloadFileData* record = list.At(index);
        if (!record)
            continue;
        // A list that loads is indexed here: one look-up and one insertion for each of its records.
        Entries[size_t(Sync(*record))].Position = index;
        ++present;
    }
    if (SlotOf.size() == present)
        return;
    QSet<const TDownloadFileData*> inList;
    for (const auto& record : list.Records())
        inList.insert(record.get());
    std::vector<const TDownloadFileData*> gone;
    for (auto entry = SlotOf.cbegin(); entry != SlotOf.cend(); ++entry)
        if (!inList.contains(entry.key()))
            gone.push_back(entry.key());
    for (const TDownloadFileData* record : gone)
        Remove(record);
}

std::vector<qint32> TTargetIndex::Chained(TKind kind, quint32 hash) const
{
    std::vector<qint32> chained;
    if (Heads[kind].empty())
        return chained;
    for (qint32 slot = Heads[kind][hash & (Heads[kind].size() - 1)]; slot >= 0;
         slot = Entries[size_t(slot)].Next[kind])
        if (Entries[size_t(slot)].Hash[kind] == hash)
            chained.push_back(slot);
    return chained;
}

int TTargetIndex::PlaceOf(const TDownloadFileList& list, qint32 slot)
{
    TEntry& entry = Entries[size_t(slot)];
    if (list.At(entry.Position) == entry.Record)
        return entry.Position;
    const int index = FindRecordIndex(list, entry.Record);
    if (index < 0)
        Remove(entry.Record);
    else
        entry.Position = index;
    return index;
}

std::vector<TTargetIndex::TPlaced> TTargetIndex::Candidates(const TDownloadFileList& list,
                                                            const QString& name, const QString& targetPath,
                                                            bool anyName)
{
    std::vector<TPlaced> result;
    const QString nameKey = Key(name);
    const quint32 nameHash = HashOf(name, true);
    std::vector<qint32> byName;
    if (anyName)
        byName = Chained(kName, nameHash);
    else
        for (TDownloadFileData* record : ByNameOnly.values(nameHash))
            byName.push_back(SlotOf.value(record));
    for (const qint32 slot : byName) {
        const int index = PlaceOf(list, slot);
        if (index >= 0 && Key(list.At(index)->GetDisplayName()) == nameKey)
            result.emplace_back(index, list.At(index));
    }
    if (!targetPath.isEmpty()) {
        const QString targetKey = Key(targetPath);
        for (const qint32 slot : Chained(kTarget, HashOf(targetPath, true))) {
            const int index = PlaceOf(list, slot);
            if (index >= 0 && Key(list.At(index)->TargetPath) == targetKey)
                result.emplace_back(index, list.At(index));
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<TTargetIndex::TPlaced> TTargetIndex::WithURL(const TDownloadFileList& list, const QString& url)
{
    std::vector<TPlaced> result;
    for (const qint32 slot : Chained(kURL, HashOf(url, false))) {
        const int index = PlaceOf(list, slot);
        if (index >= 0 && list.At(index)->URL == url)
            result.emplace_back(index, list.At(index));
    }
    std::sort(result.begin(), result.end());
    return result;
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
    const auto candidates = TargetIndex->Candidates(*this, name, targetPath, anyName);
    int result = -1;
    for (const auto& [index, x] : candidates) {
        if (x == asking)
            continue;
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
