#pragma once

#include <QHash>
#include <QList>
#include <QString>

class TDownloadFileList;
class TDownloadFileData;
class TURL;

// The display names and target paths of a list's records, case-folded (the clash rules compare them
// without regard to case), and their addresses as they stand, so that a target check or the search for
// a link already in the list costs a hash lookup instead of a walk over the list.
// Each entry keeps the texts its keys were made from: a record whose texts changed without the list being
// told is noticed by comparing them (shared text buffers compare at once) and indexed again.
class TTargetIndex {
public:
    // Indexes the record, or indexes it again under its current name and target.
    void Update(TDownloadFileData& record);
    void Remove(const TDownloadFileData* record);
    // Indexes every record whose texts changed and forgets those that left the list.
    void SyncAll(const TDownloadFileList& list);
    // Indexes the record again when its texts changed since it was indexed (or it was never indexed).
    void SyncRecord(TDownloadFileData& record);
    // The records whose display name is `name` or whose target path is `targetPath`, without repeats.
    // Unless `anyName`, of those that match by name only just the ones the clash rules look at whatever
    // their target (see MatterByName): many downloads of one name (links of one script) cost nothing then.
    QList<TDownloadFileData*> Candidates(const QString& name, const QString& targetPath, bool anyName) const;
    // The records whose address was `url` when they were last indexed.
    QList<TDownloadFileData*> WithURL(const QString& url) const { return ByURL.values(url); }
    // Where an indexed record stands in the list, -1 when it left it: the place it had when last indexed
    // is tried first. Only addresses are compared, so a record freed meanwhile is never read.
    int IndexIn(const TDownloadFileList& list, const TDownloadFileData* record) const;
    int Size() const { return int(Entries.size()); }

private:
    struct TEntry {
        QString SaveAs, ServerFileName, URLFileName, TargetPath, URL;
        const TURL* ParsedURL = nullptr;
        int Position = -1;
        bool ByNameOnly = false;
        QString NameKey, TargetKey;
    };
    static bool Changed(const TEntry& entry, const TDownloadFileData& record);
    // Indexes a record that has no entry yet.
    QHash<const TDownloadFileData*, TEntry>::iterator Insert(TDownloadFileData& record);
    void Unlink(const TDownloadFileData* record, const TEntry& entry);

    QHash<const TDownloadFileData*, TEntry> Entries;
    // Multi-maps, so that the many names and targets used once cost no list each.
    QMultiHash<QString, TDownloadFileData*> ByName;
    // The records of ByName that matter by their name alone.
    QMultiHash<QString, TDownloadFileData*> ByNameOnly;
    QMultiHash<QString, TDownloadFileData*> ByTarget;
    QMultiHash<QString, TDownloadFileData*> ByURL;
};

// The numbered form of a display name: "a.zip" -> "a[n].zip"; a base already ending in "[k]" continues
// from k + 1. `number` answers the first number to try.
QString NumberedFileName(const QString& displayName, int& number, QString& base, QString& extension);
