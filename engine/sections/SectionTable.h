#pragma once

#include "engine/list/DownloadState.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

enum class TLogKind : quint8; // core/LogList.h

// One entry of the section table: bytes Start .. Current - 1 of the target are received, End is exclusive.
struct TSectionEntry {
    qint64 Start = 0;
    qint64 Current = 0;
    qint64 End = 0;
    qint64 Status = 0; // 1 when the last data of this entry came through a proxy

    bool IsUnused() const { return Start == 0 && Current == 0 && End == 0 && Status == 0; }
    bool IsFinished() const { return Current == End && End != 0; }
    bool operator==(const TSectionEntry&) const = default;
};

constexpr int SectionTableEntries = 11;
constexpr int SectionTableBytes = SectionTableEntries * 4 * 8; // 352
// End of a range that runs to the end of a file of unknown size.
constexpr qint64 UnknownEnd = 0x7FFFFFFFFFFFFFFFLL;
// Start and Current of the request for the last 22 bytes of a ZIP file.
constexpr qint64 ZipSuffixStart = -22;

using TSectionEntries = std::array<TSectionEntry, SectionTableEntries>;

// Received bytes of one entry that are not written yet, and the file offset of the first of them.
struct TFTSBuffer {
    QByteArray Data;
    qint64 Offset = 0;
};

// What the section table needs of the engine that owns it. The defaults describe an engine without
// workers, ZIP handling or record, so the table can be driven on its own.
class ISectionTableEngine {
public:
    virtual ~ISectionTableEngine() = default;
    virtual TDownloadState State() const { return dsDownloading; }
    virtual int RunningWorkerCount() const { return 0; }
    virtual bool IsSectionServed(int /*index*/) const { return false; }
    virtual void DeleteSection(int /*index*/) {}
    virtual void SectionDone(int /*index*/, bool /*restart*/) {}
    virtual void RequestSections() {}
    virtual void AddLogLine(int /*worker*/, TLogKind /*kind*/, const QString& /*text*/) {}
    // n <= 0: recount the progress from the table; n > 0: n more bytes arrived.
    virtual void UpdateProgress(qint64 /*n*/) {}
    virtual void ClearSpeedWindow() {}
    virtual bool IsSizeProbe() const { return false; }
    virtual void MediaProbe() {}
    // Finishes the part file at finalLength and marks the download complete (dsComplete when it went well).
    virtual void CompleteDownload(qint64 /*finalLength*/) {}
    // ZIP handling: mode -1 when inactive, else 0 undecided, 1 or 2 as the ZIP state says, 3 directory known.
    virtual int ZipMode() const { return -1; }
    virtual bool ZipContentsMode() const { return false; }
    virtual qint64 ZipDirectoryOffset() const { return 0; }
    virtual bool ZipRangeMissing() const { return false; }
    // Places the next missing ZIP range into the table; the entry index or -1.
    virtual int PlaceNextZipRange() { return -1; }
};

// The 11-entry table of planned, running and finished byte ranges of one download.
class TSectionTable {
public:
    explicit TSectionTable(ISectionTableEngine* engine = nullptr);

    TSectionEntries Entries;
    std::array<TFTSBuffer, SectionTableEntries> Buffers;
    qint64 FileSize = 0; // the download's total size; 0 while unknown
    qint64 MinSectionSize = 20000;
    bool ReplyAccepted = false;
    int AwaitedSection = -1;

    TSectionEntry& operator[](int index) { return Entries[index]; }
    // The download fetches ranges of a ZIP archive's contents, not the whole file.
    bool ZipContentsActive() const { return Engine->ZipMode() >= 0 && Engine->ZipContentsMode(); }
    const TSectionEntry& operator[](int index) const { return Entries[index]; }

    void ResetSectionTable();
    int PickNextSection();
    bool AdvanceSection(int index, qint64 count);
    void RewindSection(int index);
    bool CheckComplete(int finishedIndex);
    // Every range running to an unknown end now ends at size.
    void SetSizeKnown(qint64 size);
    // Split ranges that never received a byte are dropped (on pausing, on error, after reading a trailer).
    void ClearUnstartedSplits();
    void ClearProxyStatus();

    qint64 ReceivedBytes() const;
    qint64 BufferedBytes() const;
    bool SizeKnown() const { return FileSize > 0 && FileSize != UnknownEnd; }

    // The table as 44 little-endian 64-bit values, entry 0 first.
    static QByteArray ToBytes(const TSectionEntries& entries);
    static bool FromBytes(const QByteArray& bytes, TSectionEntries& entries);

private:
    ISectionTableEngine* Engine;

    int FindUnused() const;
    int FindOtherWithEnd(int index, qint64 end) const;
    void MergeFinished(int index);
    void DropOvertakenSplits(int index);
    int SplitLargest(int chosen, qint64 maximum);
    int RepairGaps();
    int CoveringEntry(bool sizeUnknown) const;
};

// Rounds x / 2 to the nearest whole number, halves to the even neighbour.
qint64 HalfRoundedEven(qint64 x);
// Rounds value to the nearest whole number, halves to the even neighbour.
qint64 RoundHalfEven(double value);
