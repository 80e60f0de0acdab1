#include "engine/sections/PartFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/LogList.h"
#include "core/ServiceHost.h"

namespace {

constexpr int TextSection = 7;
constexpr int TrailerFixedBytes = 4 + SectionTableBytes; // magic and table
constexpr qint64 OldFormUnknownEnds[] = {999999999, 2147483647};
constexpr int PreallocAttempts = 1201;
constexpr int PreallocAttemptMs = 500;

QByteArray ReadAt(int fd, qint64 offset, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return bytes;
}

QByteArray UrlBlock(const QString& url)
{
    const QByteArray text = url.trimmed().toUtf8();
    // An empty URL would give a block that no reader recognises, and the table would be looked for in it.
    if (text.isEmpty() || text.size() >= 250)
        return QByteArray();
    QByteArray block("UURRLL");
    block += text;
    block.append(PartFileUrlBlockBytes - block.size(), '\0');
    return block;
}

// Makes the folder and those above it; false with the system's reason in `error` (a regular file where a
// folder should be gives "Not a directory").
bool MakeFolders(const QString& folder, int& error)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !MakeFolders(parent, error))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
        return true;
    error = errno == EEXIST ? (QFileInfo(folder).isDir() ? 0 : ENOTDIR) : errno;
    return error == 0;
}

bool IsDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The first "%1" is always replaced; "%2" and later only by a value.
QString FillPlaceholders(QString text, const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0 && values[i].isEmpty())
            continue;
        const QString mark = QLatin1Char('%') + QString::number(i + 1);
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            text.replace(at, mark.size(), values[i]);
    }
    return text;
}

QString FormatMegaOrKilo(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

// The copy of the table guards against the process ending, not the machine: the part file it describes
// is never synced either, and a sync here held the event loop for seconds while the disk was busy. The
// copy is replaced whole, so a reader finds the old table or the new one.
bool ReplaceWithoutSync(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    file.close();
    written = written && file.error() == QFileDevice::NoError &&
              ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!written)
        QFile::remove(temporary);
    return written;
}

bool InMemoryFileSystem(int fd)
{
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

} // namespace

QRecursiveMutex* GlobalFileLock()
{
    static QRecursiveMutex builtIn;
    QRecursiveMutex* installed = ServiceHost().FileLock;
    return installed ? installed : &builtIn;
}

qint64 IPartFileEngine::FreeSpace(const QString& folder) const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? -1 : -2;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

TFileThread::TFileThread(const QString& fileName, qint64 fileSize) : FileName(fileName), FileSize(fileSize)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TFileThread::run()
{
    const int fd =
        ::open(QFile::encodeName(FileName).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) {
        // Allocating the blocks up front keeps a large file from fragmenting and makes a full disk show at
        // once; file systems without the call get a sparse file of the same length. A file system in memory
        // does not fragment, and allocating there zeroes every page before the data overwrites it (about as
        // long as the download itself on a fast link), so it gets the sparse file too; its free space was
        // checked against the size before.
        const bool inMemory = InMemoryFileSystem(fd);
        int rc = inMemory ? -1 : ::fallocate(fd, 0, 0, FileSize);
        if (inMemory || (rc != 0 && (errno == EOPNOTSUPP || errno == ENOSYS)))
            rc = ::ftruncate(fd, FileSize);
        uchar magic[4];
        qToLittleEndian<qint32>(PartFileMagic, magic);
        ok = rc == 0 && ::pwrite(fd, magic, 4, FileSize) == 4;
    }
    if (ok)
        Status = QStringLiteral("1");
    else
        ErrorText = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    emit Done(Status, ErrorText);
}

TPartFile::TPartFile(TSectionTable* table, IPartFileEngine* engine, QObject* parent)
    : QObject(parent), Table(table), Engine(engine)
{
    LastWrittenTable = Table->Entries;
}

TPartFile::~TPartFile()
{
    if (FileThread)
        FileThread->wait();
    CloseHandle();
}

void TPartFile::SetPath(const QString& targetPath)
{
    CloseHandle();
    PartFilePath = targetPath + QStringLiteral(".KVF");
    TrailerOffset = -1;
}

void TPartFile::CloseHandle()
{
    if (Handle >= 0)
        ::close(Handle);
    Handle = -1;
}

void TPartFile::Close()
{
    if (Closed)
        return;
    QMutexLocker lock(GlobalFileLock());
    if (FlushDepth == 0 && QFileInfo::exists(PartFilePath))
        Flush();
    Closed = true;
    CloseHandle();
}

bool TPartFile::OpenHandle()
{
    if (Closed)
        return false;
    if (Handle >= 0)
        return true;
    Handle = ::open(QFile::encodeName(PartFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    OpenError = Handle >= 0 ? 0 : errno;
    return Handle >= 0;
}

qint64 TPartFile::PartFileLength()
{
    struct stat info {};
    if (Handle >= 0)
        return ::fstat(Handle, &info) == 0 ? info.st_size : 0;
    return ::stat(QFile::encodeName(PartFilePath).constData(), &info) == 0 ? info.st_size : 0;
}

bool TPartFile::SetFileSize(qint64 length)
{
    return OpenHandle() && ::ftruncate(Handle, length) == 0;
}

double TPartFile::ThresholdFactor(int connectionType)
{
    static constexpr double factors[] = {1.0, 0.5, 0.8, 1.0, 1.0, 1.2, 1.5, 1.7, 2.0, 3.0, 10.0};
    return factors[std::clamp(connectionType, 0, 10)];
}

QString TPartFile::Message(int textId) const
{
    return FillPlaceholders(Engine->Text(TextSection, textId), {PartFilePath});
}

void TPartFile::ReportDiskFull()
{
    Engine->AddLogLine(0, lkError, Engine->Text(TextSection, 20012) + QStringLiteral(". ") + Message(20013));
}

void TPartFile::ReportFailure(int textId, int error)
{
    // The system's reason tells a user what to mend (a name too long, no permission, a read-only disk).
    const int cause = error ? error : OpenError;
    const QString reason =
        cause ? QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(cause)) + QLatin1Char(')')
              : QString();
    Engine->AddLogLine(0, lkError,
                       Engine->Text(TextSection, 20010) + QStringLiteral(". ") + Message(textId) + reason);
    Engine->Fail(false);
    Engine->ShowMessageDialog(0, Engine->Text(TextSection, 20010), Message(textId), 30);
}

// ---- reading the trailer ----

bool TPartFile::HasUrlBlock(qint64 length)
{
    if (length <= 432)
        return false;
    QByteArray tail = ReadAt(Handle, length - PartFileUrlBlockBytes, PartFileUrlBlockBytes);
    const qsizetype zero = tail.indexOf('\0');
    if (zero >= 0)
        tail.truncate(zero);
    tail = tail.trimmed();
    return tail.size() > 6 && tail.startsWith("UURRLL");
}

namespace {
// The table of a finished download as the final flush writes it: one entry holding every byte.
bool Finished(const TSectionEntries& entries)
{
    return entries[0].Start == 0 && entries[0].Current == entries[0].End && entries[0].End > 0 &&
           std::all_of(entries.begin() + 1, entries.end(), [](const TSectionEntry& e) { return e.End == 0; });
}

// A table of the older form carries no magic number, so the last bytes of plain data may pass for one;
// it is taken only when it makes sense as a whole: flags 0 or 1, every entry ordered, no two received
// ranges overlapping (split ranges share only their end with their parent) and nothing received behind
// the data end the form implies.
bool ConsistentOldTable(const TSectionEntries& entries, qint64 dataEnd)
{
    std::vector<std::pair<qint64, qint64>> received;
    for (const TSectionEntry& e : entries) {
        if ((e.Status != 0 && e.Status != 1) || e.Start < 0 || e.Start > e.Current || e.Current > e.End ||
            e.Current > dataEnd)
            return false;
        if (e.Current > e.Start)
            received.emplace_back(e.Start, e.Current);
    }
    std::sort(received.begin(), received.end());
    for (size_t i = 1; i < received.size(); ++i)
        if (received[i].first < received[i - 1].second)
            return false;
    return true;
}
} // namespace

bool TPartFile::ReadTableAt(qint64 length, qint64 urlBlock)
{
    const qint64 magicAt = length - urlBlock - TrailerFixedBytes;
    if (magicAt >= 0) {
        const QByteArray magic = ReadAt(Handle, magicAt, 4);
        TSectionEntries entries{};
        if (magic.size() == 4 && qFromLittleEndian<qint32>(magic.constData()) == PartFileMagic &&
            TSectionTable::FromBytes(ReadAt(Handle, magicAt + 4, SectionTableBytes), entries)) {
            // A table claiming bytes behind its own trailer would take the trailer for data.
            if (std::any_of(entries.begin(), entries.end(),
                            [magicAt](const TSectionEntry& e) { return e.Current > magicAt; }))
                return false;
            Table->Entries = entries;
            TrailerOffset = DataEnd = magicAt;
            return true;
        }
    }
    // The older form: 11 entries of four 32-bit values and no magic number.
    const qint64 oldAt = length - urlBlock - PartFileOldTableBytes;
    const QByteArray old = oldAt >= 0 ? ReadAt(Handle, oldAt, PartFileOldTableBytes) : QByteArray();
    if (old.size() != PartFileOldTableBytes)
        return false;
    const uchar* in = reinterpret_cast<const uchar*>(old.constData());
    TSectionEntries entries{};
    for (TSectionEntry& e : entries) {
        for (qint64* field : {&e.Start, &e.Current, &e.End, &e.Status}) {
            *field = qFromLittleEndian<qint32>(in);
            in += 4;
        }
        if (std::find(std::begin(OldFormUnknownEnds), std::end(OldFormUnknownEnds), e.End) !=
            std::end(OldFormUnknownEnds))
            e.End = UnknownEnd;
    }
    if (!ConsistentOldTable(entries, oldAt))
        return false;
    Table->Entries = entries;
    // The next flush writes the new form at the same offset.
    TrailerOffset = DataEnd = oldAt;
    return true;
}

bool TPartFile::ValidateTable() const
{
    bool anyEnd = false;
    for (const TSectionEntry& e : Table->Entries) {
        if (e.Start < 0 || e.Current < 0 || e.End < 0 || e.Status < 0)
            return false;
        if (Table->SizeKnown() && e.End > Table->FileSize)
            return false;
        anyEnd = anyEnd || e.End > 0;
    }
    return anyEnd;
}

void TPartFile::FallBackToReserve()
{
    if (ReadReserveTable())
        return;
    Table->ResetSectionTable();
    if (Table->SizeKnown())
        Table->SetSizeKnown(Table->FileSize);
    // Without a table nothing of the file can be trusted: it starts again from the first byte, and the
    // next trailer goes behind the new data instead of where the unusable one was.
    if (PartFileLength() > 0) {
        if (SetFileSize(0))
            TrailerOffset = -1;
        Engine->AddLogLine(0, lkInfo,
                           QStringLiteral("Part file has no usable section table: the download starts again "
                                          "from the first byte"));
    }
    DataEnd = 0;
}

bool TPartFile::ReadTrailer()
{
    LastWrittenTable = Table->Entries;
    if (!QFileInfo::exists(PartFilePath) || PartFilePath.contains(QLatin1Char('*')))
        return false;
    QMutexLocker lock(GlobalFileLock());
    TrailerOffset = -1;
    bool read = false;
    qint64 length = 0;
    if (OpenHandle()) {
        length = PartFileLength();
        if (length > PartFileOldTableBytes)
            read = ReadTableAt(length, HasUrlBlock(length) ? PartFileUrlBlockBytes : 0);
    }
    Table->ClearUnstartedSplits();
    // Data without a usable trailer (a damaged one, or one cut off by the final flush of a process that
    // ended before the move) is described by the reserve copy when there is one.
    if ((length > 0 && !read) || !ValidateTable())
        FallBackToReserve();
    Engine->UpdateProgress(0);
    if (Table->ReceivedBytes() - Engine->ZipOffset() < 0) {
        FallBackToReserve();
        Engine->UpdateProgress(0);
    }
    if (Table->ReceivedBytes() > 0 && Table->FileSize == 0 && (*Table)[0].End != UnknownEnd) {
        qint64 size = 0;
        for (const TSectionEntry& e : Table->Entries)
            if (e.End != UnknownEnd)
                size = std::max(size, e.End);
        Table->FileSize = size;
        Engine->SetRecordSize(size);
    }
    Engine->StartWatchFromTable();
    for (const TSectionEntry& e : Table->Entries) {
        if (e.Start == 0 && e.End > 0) {
            if (e.Current > 10000 || e.End < 10000)
                Engine->SetMediaProbe(false);
            break;
        }
    }
    LastWrittenTable = Table->Entries;
    return read;
}

bool TPartFile::PeekTrailer()
{
    if (!QFileInfo::exists(PartFilePath))
        return false;
    QMutexLocker lock(GlobalFileLock());
    if (!OpenHandle())
        return false;
    const qint64 length = PartFileLength();
    return length > PartFileOldTableBytes &&
           ReadTableAt(length, HasUrlBlock(length) ? PartFileUrlBlockBytes : 0);
}

bool TPartFile::WriteTrailerBehind(qint64 dataEnd)
{
    QMutexLocker lock(GlobalFileLock());
    if (!OpenHandle())
        return false;
    DataEnd = dataEnd;
    int error = 0;
    const bool written = WriteTrailer(Table->Entries, error);
    CloseHandle();
    return written;
}

bool TPartFile::ReadReserveTable()
{
    QFile reserve(ReservePath());
    if (!reserve.exists())
        return false;
    bool usable = false;
    TSectionEntries entries{};
    if (reserve.open(QIODevice::ReadOnly) &&
        TSectionTable::FromBytes(reserve.read(SectionTableBytes), entries)) {
        qint64 needed = 0;
        bool sound = false;
        for (const TSectionEntry& e : entries) {
            needed = std::max(needed, e.Current);
            sound = sound || e.End > 0;
        }
        // The copy of a finished download also serves when the list never learnt the size.
        for (const TSectionEntry& e : entries)
            sound = sound && e.Start >= 0 && e.Start <= e.Current && e.Current <= e.End &&
                    (!Table->SizeKnown() || e.End <= Table->FileSize || e.End == UnknownEnd);
        if (Table->SizeKnown() && (UseReserveDiskSpace || PreallocatedBySize))
            needed = Table->FileSize;
        usable = sound && PartFileLength() >= needed;
        if (usable) {
            Table->Entries = entries;
            // The next trailer must land behind every byte the table claims.
            DataEnd = std::max(DataEnd, needed);
        }
    }
    reserve.close();
    // The copy of a finished download stays until the data has its final name: a process that ends again
    // before the move still finds it.
    if (!usable || !Finished(entries))
        reserve.remove();
    return usable;
}

void TPartFile::WriteReserveTable()
{
    const bool anyEnd = std::any_of(LastWrittenTable.begin(), LastWrittenTable.begin() + 6,
                                    [](const TSectionEntry& e) { return e.End > 0; });
    if (Closed || Table->FileSize <= 10485760 || Table->ReceivedBytes() <= 2097152 || !anyEnd)
        return;
    ReplaceWithoutSync(ReservePath(), TSectionTable::ToBytes(LastWrittenTable));
}

void TPartFile::WriteFinishedReserve(qint64 length)
{
    TSectionEntries finished{};
    finished[0] = {0, length, length, 0};
    ReplaceWithoutSync(ReservePath(), TSectionTable::ToBytes(finished));
}

// ---- size, creation and pre-allocation ----

void TPartFile::SetSizeKnown(qint64 size)
{
    if (size > 0) {
        Table->SetSizeKnown(size);
        const qint64 base =
            size > 512000000 ? 500000 : std::clamp<qint64>(RoundHalfEven(size / 20.0), 40000, 250000);
        FlushThreshold = RoundHalfEven(base * ThresholdFactor(ConnectionType));
        if (!UseReserveDiskSpace && size > 400000000 && Engine->GetMaxSections() > 1)
            PreallocatedBySize = true;
        if (UseReserveDiskSpace || PreallocatedBySize)
            DataEnd = size;
    } else {
        FlushThreshold = 20000;
    }
    if (size < 10000)
        Engine->SetMediaProbe(false);
}

void TPartFile::OpenPartFile()
{
    if (Closed)
        return;
    OpenPending = false;
    if (QFileInfo::exists(PartFilePath))
        return;
    const bool prealloc =
        Table->SizeKnown() && ((UseReserveDiskSpace && Table->FileSize > 10000000) || PreallocatedBySize);
    bool ok = MakeFolders(QFileInfo(PartFilePath).absolutePath(), OpenError);
    if (ok && prealloc) {
        FileThread = new TFileThread(PartFilePath, Table->FileSize);
        connect(FileThread, &TFileThread::Done, this, &TPartFile::OnFileThreadDone, Qt::QueuedConnection);
        PreallocRunning = true;
        PreallocClock.start();
        FileThread->start();
        return;
    }
    ok = ok && OpenHandle();
    CloseHandle();
    if (!ok) {
        QFile::remove(PartFilePath);
        ReportFailure(20014);
    }
}

void TPartFile::OnFileThreadDone()
{
    if (!PreallocRunning)
        return;
    PreallocRunning = false;
    // What waited in the buffers while the blocks were allocated goes to the file now, outside any worker's
    // handler; then the workers read what waits in their sockets.
    if (!Closed && Table->BufferedBytes() > 0)
        FlushAndWriteTrailer(false, -1, QByteArray(), -1);
    Engine->ResumeHeldReads();
}

bool TPartFile::PreallocationOverdue() const
{
    return PreallocClock.isValid() && PreallocClock.elapsed() >= qint64(PreallocAttempts) * PreallocAttemptMs;
}

bool TPartFile::MustHoldReads() const
{
    return PreallocRunning && !Closed && !PreallocationOverdue() &&
           Table->BufferedBytes() > PartFileBufferCap;
}

bool TPartFile::WaitForPreallocation()
{
    // No event loop runs here: a flush may come from inside a socket's handler, and a loop there would
    // swallow that socket's further read events. The allocation takes about as long as writing the file
    // would, so a forced flush (pause, completion, the engine's end) waits for it in place.
    if (FileThread) {
        const qint64 left = qint64(PreallocAttempts) * PreallocAttemptMs -
                            (PreallocClock.isValid() ? PreallocClock.elapsed() : 0);
        if (!FileThread->wait(QDeadlineTimer(std::max<qint64>(left, 0))))
            return false;
    }
    // The thread has ended; its queued report finds nothing left to do.
    PreallocRunning = false;
    return !Closed && OpenHandle();
}

bool TPartFile::OpenForFlush(bool urgent)
{
    // Nothing is written beside a running allocation: only a forced flush waits for it.
    if (PreallocRunning)
        return urgent && WaitForPreallocation();
    if (OpenHandle()) {
        OpenFailed = false;
        return true;
    }
    if (!urgent)
        OpenFailed = true;
    return false;
}

void TPartFile::RestartFromZero(bool keepFile)
{
    if (Closed)
        return;
    QMutexLocker lock(GlobalFileLock());
    if (!keepFile && QFileInfo::exists(PartFilePath) && SetFileSize(0)) {
        TrailerOffset = -1;
        DataEnd = 0;
    }
    Table->ResetSectionTable();
    // A later failed write falls back to the last-written table, which must not claim the cut bytes.
    LastWrittenTable = Table->Entries;
    OpenFailed = false;
}

bool TPartFile::CheckDiskSpace()
{
    if (!Table->SizeKnown())
        return true;
    const QString folder = QFileInfo(PartFilePath).absolutePath();
    const qint64 free = Engine->FreeSpace(folder);
    const qint64 missing = Table->FileSize - PartFileLength();
    if (free < 0 || free >= missing)
        return true;
    DiskFull = true;
    Engine->AddLogLine(0, lkInfo, QStringLiteral("Unsufficient disk space for store file: ") + PartFilePath);
    Engine->Fail(false);
    const QString text = FillPlaceholders(
        Engine->Text(TextSection, 20016),
        {PartFilePath, FormatMegaOrKilo(missing), FormatMegaOrKilo(free), QStorageInfo(folder).rootPath()});
    Engine->ShowMessageDialog(0, Engine->Text(TextSection, 20012), text, 30);
    return false;
}

// ---- receiving and flushing ----

bool TPartFile::ReceiveSectionData(int index, const QByteArray& data, int status, bool force)
{
    if (Engine->State() != dsDownloading && !force)
        return false;
    if (OpenPending) {
        OpenPartFile();
        if (Engine->State() != dsDownloading && !force)
            return false;
    }
    TSectionEntry& entry = (*Table)[index];
    if (entry.End <= 0)
        return false;
    DiskFull = DiskLow = false;
    bool result = false;
    {
        QMutexLocker lock(GlobalFileLock());
        entry.Status = status;
        DataEnd = std::max(DataEnd, std::min(entry.Current + data.size(), entry.End));
        InReceive = true;
        result = FlushAndWriteTrailer(false, index, data, -1);
        InReceive = false;
    }
    if (DiskFull || DiskLow)
        Engine->ShowMessageDialog(0, Engine->Text(TextSection, 20012), Message(20013), 30);
    return result;
}

bool TPartFile::CheckFreeSpace()
{
    const qint64 free = Engine->FreeSpace(QFileInfo(PartFilePath).absolutePath());
    if (free == -1) {
        DiskFull = true;
        return false;
    }
    if (free < 0)
        return true;
    const qint64 length = PartFileLength();
    DiskFull = free < DataEnd + 432 - length;
    DiskLow = free < FlushThreshold + DataEnd - length;
    return !DiskFull;
}

void TPartFile::DropBuffers()
{
    for (TFTSBuffer& buffer : Table->Buffers)
        buffer.Data.clear();
    // Without its buffers the table would claim bytes that never reached the disk; it goes back to what the
    // trailer on disk says, so neither a later flush nor a resume can trust missing data.
    Table->Entries = LastWrittenTable;
    Engine->UpdateProgress(0);
}

bool TPartFile::WriteAll(const QByteArray& bytes, qint64 offset, int& error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(Handle, bytes.constData() + done, bytes.size() - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool TPartFile::WriteBuffers(int& error)
{
    // Data written beyond the trailer on disk would overwrite it before the new one exists; so the trailer as
    // last written moves to the new data end first, and a process killed in between leaves a file whose
    // trailer still describes its data.
    if (TrailerOffset != DataEnd && !WriteTrailer(LastWrittenTable, error))
        return false;
    for (TFTSBuffer& buffer : Table->Buffers) {
        if (buffer.Data.isEmpty())
            continue;
        if (!WriteAll(buffer.Data, buffer.Offset, error))
            return false;
        buffer.Offset += buffer.Data.size();
        buffer.Data.resize(0); // keeps the allocation for the next batch
    }
    return true;
}

bool TPartFile::WriteTrailer(const TSectionEntries& entries, int& error)
{
    QByteArray trailer(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(PartFileMagic, trailer.data());
    trailer += TSectionTable::ToBytes(entries);
    trailer += UrlBlock(URL);
    if (!WriteAll(trailer, DataEnd, error))
        return false;
    const qint64 end = DataEnd + trailer.size();
    // The reader finds the trailer from the end of the file, so nothing may stay behind it.
    if (PartFileLength() > end && ::ftruncate(Handle, end) != 0) {
        error = errno;
        return false;
    }
    TrailerOffset = DataEnd;
    LastWrittenTable = entries;
    return true;
}

bool TPartFile::FinishLength(qint64 finalLength, int& error)
{
    if (finalLength <= 0 && finalLength != -1000)
        return true;
    if (::ftruncate(Handle, std::max<qint64>(finalLength, 0)) != 0) {
        error = errno;
        return false;
    }
    TrailerOffset = -1;
    return true;
}

bool TPartFile::FlushAndWriteTrailer(bool force, int index, const QByteArray& data, qint64 finalLength)
{
    QMutexLocker lock(GlobalFileLock());
    if (Closed || ((DiskFull || DiskLow) && finalLength < 0))
        return false;
    ++FlushDepth;
    const bool finished = FlushStep(force, index, data, finalLength);
    --FlushDepth;
    return finished;
}

bool TPartFile::FlushStep(bool force, int index, const QByteArray& data, qint64 finalLength)
{
    bool finished = false;
    if (index >= 0 && !data.isEmpty()) {
        TFTSBuffer& buffer = Table->Buffers[index];
        const TSectionEntry& entry = (*Table)[index];
        if (buffer.Data.isEmpty())
            buffer.Offset = entry.Current;
        // Bytes past the entry's end belong to another entry (a server may send more than was asked).
        const qint64 room =
            entry.End == UnknownEnd ? data.size() : std::max<qint64>(entry.End - entry.Current, 0);
        buffer.Data.append(QByteArrayView(data).first(std::min<qint64>(room, data.size())));
        finished = Table->AdvanceSection(index, data.size());
    }
    const qint64 buffered = Table->BufferedBytes();
    // While the blocks are allocated only a forced flush writes (it waits for the allocation); the workers
    // hold their reads past the cap (MustHoldReads), and the allocation's end writes what was buffered. An
    // allocation that never ends leaves buffers that cannot be written: the cap check below fails the
    // download.
    if (PreallocRunning && !force && !(PreallocationOverdue() && buffered > PartFileBufferCap))
        return finished;
    const bool urgent = force || finished;
    if (!urgent && buffered <= FlushThreshold)
        return finished;
    const bool opened = (urgent || !OpenFailed || OpenHandle()) && CheckFreeSpace() && OpenForFlush(urgent);
    // Retired meanwhile: the buffers are the retired engine's and stay unwritten.
    if (Closed)
        return finished;
    if (DiskFull) {
        DropBuffers();
        ReportDiskFull();
        if (Engine->State() == dsDownloading)
            Engine->Fail(false);
        else if (!InReceive)
            Engine->ShowMessageDialog(0, Engine->Text(TextSection, 20012), Message(20013), 30);
        return finished;
    }
    if (!opened) {
        if (Table->BufferedBytes() > PartFileBufferCap) {
            DropBuffers();
            ReportFailure(20014);
        }
        return finished;
    }
    Engine->ZipEndRecordCheck(index);
    int error = 0;
    bool written = WriteBuffers(error) && WriteTrailer(Table->Entries, error);
    // The cut below removes the trailer while the file still has its part-file name until the record
    // moves it: a process that ends in between finds the finished table in the reserve copy.
    if (written && finalLength > 0)
        WriteFinishedReserve(finalLength);
    written = written && FinishLength(finalLength, error);
    if (!written) {
        DropBuffers();
        if (IsDiskFullError(error)) {
            DiskFull = true;
            ReportDiskFull();
            Engine->Fail(false);
        } else {
            ReportFailure(20011, error);
        }
        return finished;
    }
    if (index >= 0) {
        Engine->ZipDirectoryCheck(Table->Buffers[index].Offset);
        Engine->SaveZipState();
    }
    if (DiskLow) {
        ReportDiskFull();
        Engine->Fail(false);
    }
    return finished;
}
