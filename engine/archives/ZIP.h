#pragma once

// The remote ZIP state of one download: the archive's central directory, learnt from the server before the
// body, the entries the user chose, and the byte ranges that fetch only those entries. Saved beside the
// target as a small text file (target path + ".DAT") and shared by the download record and its engine.

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <vector>

class QObject;

// One central-directory record.
struct TZIPFileEntry {
    QString Name;
    qint64 Size = 0;
    qint64 CompressedSize = 0;
    QDateTime Time;
    qint64 Offset = 0; // of the local header
    bool Selected = true;
};

// One range of the file: Start .. Current - 1 belong to skipped entries and count as present, Current ..
// End - 1 must be downloaded. Placed: the range has been put into the section table.
struct TZIPFTAEntry {
    qint64 Start = 0;
    qint64 Current = 0;
    qint64 End = 0;
    bool Placed = false;
    bool operator==(const TZIPFTAEntry&) const = default;
};

class TZIP {
public:
    enum TMode { Undecided = 0, EndRecordRequested = 1, DirectoryRequested = 2, DirectoryKnown = 3, Off = 4 };

    explicit TZIP(const QString& stateFile = {});

    bool Active = false;
    int Mode = Undecided;
    qint64 DirectoryOffset = 0; // 0: unknown
    qint64 DirectorySize = 0;
    int Mark = 0; // the contents window's own
    std::vector<TZIPFileEntry> Entries;
    qint64 ZipOffset = 0; // bytes of the ranges not yet placed, which the received count leaves out
    std::vector<TZIPFTAEntry> Ranges;
    bool ContentsModeInEffect = false;
    QPointer<QObject> ContentsForm; // the open contents window (a dialog), set and freed by its opener

    void SetMode(int mode);
    void Reset();
    bool HasDirectory() const { return Mode == DirectoryKnown && DirectoryOffset > 0; }
    bool CanStartPreview() const { return DirectoryOffset <= 0 && !Active && Mode != Off; }
    // Where entry `index`'s data ends: at the next entry's local header, and after the last one at the
    // directory.
    qint64 EntryEnd(size_t index) const
    {
        return index + 1 < Entries.size() ? Entries[index + 1].Offset : DirectoryOffset;
    }

    // Accepts the 22-byte end record when it describes a directory inside a file of `fileSize` bytes that
    // is not larger than the cap; keeps its offset and size.
    bool TakeEndRecord(const QByteArray& endRecord, qint64 fileSize);
    // Makes the entries from the directory's bytes; false (and ZIP handling off) when the directory is not
    // sound: a record that runs past the directory, or local headers not in ascending order below it.
    bool ParseCentralDirectory(const QByteArray& directory, const QString& stateFile);
    bool BuildRanges();
    void UpdateEntryStates();
    bool SaveState(const QString& fileName) const;
    bool LoadState(const QString& fileName);
    // The first range not placed; -2 when that is the last one and has nothing to fetch, or when all are
    // placed and there are at least two; -1 when all are placed otherwise.
    int NextMissingRange() const;
    qint64 TotalSelectedBytes();
    bool ClearRangesDone();
    void CloseContentsForm();
    // Compacts a finished contents download to the chosen entries; the new size, 0 when nothing was done.
    qint64 FinishFile(const QString& stateFile, const QString& targetPath);
    qint64 CompactFile(const QString& path);
    QByteArray RebuildDirectory(const QByteArray& directory, const QByteArray& endRecord) const;

private:
    bool RangesSound() const;
};
