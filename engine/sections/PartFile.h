#pragma once

#include "core/ServiceHost.h"
#include "engine/sections/SectionTable.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>

// The process-wide lock around part-file access, list-file writes and the other holders. Recursive, because a
// holder may call back into another holder (a flush that fails the download, whose state change flushes).
// Never null: a built-in lock answers until the service host holds the program's own.
QRecursiveMutex* GlobalFileLock();

constexpr qint32 PartFileMagic = 1978;
constexpr int PartFileUrlBlockBytes = 256;
constexpr int PartFileOldTableBytes = 176;
// Buffers waiting for a part file that cannot be opened never grow beyond this; past it the download fails.
constexpr qint64 PartFileBufferCap = 32 * 1024 * 1024;

// What the part file needs of its engine besides the section table's needs.
class IPartFileEngine : public ISectionTableEngine {
public:
    virtual void Fail(bool /*countError*/) {}
    // The interface text of the given section and id (section 7 holds the part-file messages).
    virtual QString Text(int /*section*/, int id) const { return QString::number(id); }
    virtual int ShowMessageDialog(int /*kind*/, const QString& /*caption*/, const QString& /*text*/,
                                  int /*countdownSeconds*/)
    {
        return 1;
    }
    virtual int GetMaxSections() const { return 1; }
    // The record learns a size found in the trailer.
    virtual void SetRecordSize(qint64 /*size*/) {}
    virtual void SetMediaProbe(bool /*on*/) {}
    // Every anti-freeze watch starts again from its entry's Current, with a grace mark.
    virtual void StartWatchFromTable() {}
    virtual qint64 ZipOffset() const { return 0; }
    virtual void ZipEndRecordCheck(int /*index*/) {}
    virtual void ZipDirectoryCheck(qint64 /*bufferOffset*/) {}
    virtual void SaveZipState() {}
    // Bytes available to the user on the file system of folder; -1 when the folder does not exist.
    virtual qint64 FreeSpace(const QString& folder) const;
    // The part file takes data again after it asked the workers to leave theirs in the sockets
    // (MustHoldReads); called from the event loop, never inside a worker's handler.
    virtual void ResumeHeldReads() {}
};

// Creates a part file of known size and allocates its blocks away from the user-interface thread.
class TFileThread : public QThread {
    Q_OBJECT
public:
    TFileThread(const QString& fileName, qint64 fileSize);
    QString Status = QStringLiteral("0");
    QString ErrorText;
signals:
    void Done(const QString& status, const QString& errorText);

protected:
    void run() override;

private:
    QString FileName;
    qint64 FileSize;
};

// The part file of one download: target path + ".KVF", the data at final offsets and behind them the trailer
// (magic 1978, the 352-byte section table, an optional 256-byte URL block).
class TPartFile : public QObject {
    Q_OBJECT
public:
    TPartFile(TSectionTable* table, IPartFileEngine* engine, QObject* parent = nullptr);
    ~TPartFile() override;

    // Settings and values the engine hands over.
    bool UseReserveDiskSpace = false;
    int ConnectionType = 0;
    QString URL;

    QString PartFilePath;
    qint64 DataEnd = 0;
    qint64 FlushThreshold = 100000;
    TSectionEntries LastWrittenTable{};
    bool OpenPending = false;
    bool PreallocRunning = false;
    bool OpenFailed = false;
    bool PreallocatedBySize = false;
    bool DiskFull = false;
    bool DiskLow = false;

    void SetPath(const QString& targetPath);
    QString ReservePath() const { return PartFilePath + QLatin1Char('r'); }

    bool ReadTrailer();
    // Only the section table of the trailer, trusting and changing nothing else (no reserve copy, no cut);
    // false when the file has no readable trailer.
    bool PeekTrailer();
    // Writes the trailer of the table behind the first dataEnd bytes (a finished file turned back into a
    // part file); false when the file cannot be written.
    bool WriteTrailerBehind(qint64 dataEnd);
    bool ReadReserveTable();
    void WriteReserveTable();
    // The reserve copy of a finished download of `length` bytes, written whatever the size (the final
    // flush cuts the trailer off before the file is moved).
    void WriteFinishedReserve(qint64 length);
    void OpenPartFile();
    bool ReceiveSectionData(int index, const QByteArray& data, int status, bool force);
    bool FlushAndWriteTrailer(bool force, int index, const QByteArray& data, qint64 finalLength);
    void Flush() { FlushAndWriteTrailer(true, -1, QByteArray(), -1); }
    // Starts the download's data again from the first byte (a server that cannot resume): the part file is
    // cut to length 0 unless keepFile (the ZIP-contents mode keeps its ranges), the table and the buffers
    // start afresh and the trailer goes behind the new data, so nothing of the old run is trusted later.
    void RestartFromZero(bool keepFile);
    void SetSizeKnown(qint64 size);
    bool CheckDiskSpace();
    bool SetFileSize(qint64 length);
    qint64 PartFileLength();
    void CloseHandle();
    // For good, when the engine is retired: what is buffered is flushed once (unless the retirement comes
    // from inside a flush) and the file is never opened or written again.
    void Close();
    bool IsClosed() const { return Closed; }
    // While the blocks are being allocated nothing is written, and past PartFileBufferCap buffered the
    // workers leave what arrives in their sockets, so that TCP slows the sender; ResumeHeldReads follows
    // when the allocation ends. The hold is bounded by the allocation's own limit, after which the buffers
    // that still cannot be written make the download fail.
    bool MustHoldReads() const;

    // The connection-type factors of the flush threshold, by ConnectionType 0 to 10.
    static double ThresholdFactor(int connectionType);

private slots:
    void OnFileThreadDone();

private:
    TSectionTable* Table;
    IPartFileEngine* Engine;
    int Handle = -1;
    int OpenError = 0;         // errno of the last open that failed, 0 after one that succeeded
    qint64 TrailerOffset = -1; // where the trailer on disk starts; -1 while none was written or read
    QPointer<TFileThread> FileThread;
    QElapsedTimer PreallocClock;
    bool InReceive = false;
    bool Closed = false;
    int FlushDepth = 0;

    bool OpenHandle();
    bool OpenForFlush(bool urgent);
    bool FlushStep(bool force, int index, const QByteArray& data, qint64 finalLength);
    // Blocks (no events run) until the allocation thread ends, at most until the allocation's limit.
    bool WaitForPreallocation();
    bool PreallocationOverdue() const;
    // True when a table was found there and taken.
    bool ReadTableAt(qint64 length, qint64 urlBlock);
    bool ValidateTable() const;
    void FallBackToReserve();
    bool HasUrlBlock(qint64 length);
    bool CheckFreeSpace();
    void DropBuffers();
    bool WriteBuffers(int& error);
    bool WriteTrailer(const TSectionEntries& entries, int& error);
    bool FinishLength(qint64 finalLength, int& error);
    bool WriteAll(const QByteArray& bytes, qint64 offset, int& error);
    void ReportDiskFull();
    // `error`: the system's reason of a failed write (0: that of the last failed open, if any).
    void ReportFailure(int textId, int error = 0);
    QString Message(int textId) const;
};
