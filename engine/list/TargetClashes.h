#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

class TDownloadFileList;
class TDownloadFileData;

// The display names and target paths of a list's records, case-folded (the clash rules compare them
// without regard to case), and their addresses as they stand, so that a target check or the search for
// a link already in the list costs a hash lookup instead of a walk over the list.
// Only hashes of the keys are kept: every answer is checked against the record's own texts, so texts whose
// hashes collide still answer apart. Each entry keeps the texts its keys were made from: a record whose
// texts changed without the list being told is noticed by comparing them (shared text buffers compare at
// once) and indexed again.
class TTargetIndex {
public:
    // The hash of a key's text (a case-folded name or target, or an address as it stands). Tests put in
    // one under which texts collide.
    using TTextHash = size_t (*)(QStringView text);
    explicit TTargetIndex(TTextHash hash = nullptr);

    // Indexes the record, or indexes it again under its current name and target.
    void Update(TDownloadFileData& record);
    void Remove(const TDownloadFileData* record);
    // Indexes every record whose texts changed and forgets those that left the list.
    void SyncAll(const TDownloadFileList& list);
    // Indexes the record again when its texts changed since it was indexed (or it was never indexed).
    void SyncRecord(TDownloadFileData& record);

    // A record of the list and where it stands in it.
    using TPlaced = std::pair<int, TDownloadFileData*>;
    // The records of the list whose display name is `name` or whose target path is `targetPath`, in list
    // order. Unless `anyName`, of those that match by name only just the ones the clash rules look at
    // whatever their target (see MattersByName): many downloads of one name (links of one script) cost
    // nothing then. Records that left the list unseen are forgotten on the way, never read.
    std::vector<TPlaced> Candidates(const TDownloadFileList& list, const QString& name,
                                    const QString& targetPath, bool anyName);
    // The records of the list whose address is `url`, in list order.
    std::vector<TPlaced> WithURL(const TDownloadFileList& list, const QString& url);
    int Size() const { return int(SlotOf.size()); }

private:
    enum TKind { kName, kTarget, kURL, kKinds };
    // Which of the record's texts its display name is, as GetDisplayName chooses.
    enum TNameFrom : quint8 { nfSaveAs, nfServerFileName, nfLink };
    // An indexed record: the texts its keys were made from (sharing the record's buffers, so that an
    // unchanged text is known at once and one changed in place no longer shares them), the keys' hashes,
    // and the next slots whose key of a kind falls in the same bucket.
    struct TEntry {
        QString Name, TargetPath, URL;
        TDownloadFileData* Record = nullptr; // null in a free slot
        quint32 Hash[kKinds] = {};
        qint32 Next[kKinds] = {-1, -1, -1};
        int Position = -1;
        TNameFrom NameFrom = nfSaveAs;
        bool ByNameOnly = false;
    };

    quint32 HashOf(const QString& text, bool fold) const;
    // Takes the record's texts and the hashes of its keys into the entry.
    void Fill(TEntry& entry, TDownloadFileData& record) const;
    static bool Changed(const TEntry& entry, const TDownloadFileData& record);
    qint32 Insert(TDownloadFileData& record);
    // Indexes the record again when its texts changed; answers its slot.
    qint32 Sync(TDownloadFileData& record);
    void Link(qint32 slot);
    void Unlink(qint32 slot);
    void Rehash(qsizetype buckets);
    // Where the entry's record stands in the list, -1 (and the entry forgotten) when it left it. Only
    // addresses are compared, so a record freed meanwhile is never read.
    int PlaceOf(const TDownloadFileList& list, qint32 slot);
    // The slots chained under the hash in the kind's bucket.
    std::vector<qint32> Chained(TKind kind, quint32 hash) const;

    TTextHash Hash;
    std::vector<TEntry> Entries;
    std::vector<qint32> FreeSlots;
    QHash<const TDownloadFileData*, qint32> SlotOf;
    // The first slot of every bucket, for each kind; one bucket count for all (a power of two).
    std::vector<qint32> Heads[kKinds];
    // The few records that matter by their name alone, by the hash of their name.
    QMultiHash<quint32, TDownloadFileData*> ByNameOnly;
};

// The numbered form of a display name: "a.zip" -> "a[n].zip"; a base already ending in "[k]" continues
// from k + 1. `number` answers the first number to try.
QString NumberedFileName(const QString& displayName, int& number, QString& base, QString& extension);
