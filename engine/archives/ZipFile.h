#pragma once

// Testing and unpacking finished ZIP archives, and the damaged byte ranges that a repair fetches again.
// The archive work is blocking file work: the *Async forms run it off the event loop and hand the result
// back on the loop of `context`; nothing is handed back once `context` is gone.

#include "engine/sections/SectionTable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

// The bytes of one damaged entry: from its local header to the end of its compressed data (exclusive).
struct TZIPErrorEntry {
    qint64 Start = 0;
    qint64 End = 0;
    bool operator==(const TZIPErrorEntry&) const = default;
};

// The largest central directory read: a larger one is not taken as a ZIP directory.
constexpr qint64 kMaxZipDirectorySize = 64 * 1024 * 1024;

// How the password of an archive fares: no entry is encrypted, an entry is and no password was given, the
// password given does not open the first encrypted entry, or it does.
enum class TZipPassword { NotNeeded, Missing, Incorrect, Accepted };

// Tries `password` on the first encrypted entry only (reading just its first block); `entryName`, when
// given, gets that entry's name.
TZipPassword CheckZipPassword(const QString& path, const QString& password, QString* entryName = nullptr);

// The outcome of a test: whether every file entry unpacked cleanly, the damaged entries' bytes, and whether
// a password kept some entries from being tested (those count neither as good nor as damaged).
struct TZipTestResult {
    bool Ok = false;
    std::vector<TZIPErrorEntry> Damaged;
    TZipPassword Password = TZipPassword::NotNeeded;
};

// Tests every file entry. Plain stored and deflated entries are read here in small blocks, never whole
// into memory; encrypted (with `password`), ZIP64 and otherwise compressed entries, and archives whose
// directory this reader does not take, are tested through the archive library. Entries with a bad CRC or
// damaged data are added to Damaged in the order of their offsets (where their 32-bit offsets place
// them); when no entry unpacked at all and the data of some entry was damaged, Damaged ends empty
// (nothing is left to repair from).
TZipTestResult TestZipArchive(const QString& path, const QString& password = {});
// The same without a password: true when every file entry unpacks cleanly.
bool TestZipFile(const QString& path, std::vector<TZIPErrorEntry>* damaged);

// The outcome of unpacking: the library code of the table below, the files written and their bytes.
struct TUnzipResult {
    int Code = 0;
    int Files = 0;
    qint64 Bytes = 0;
    QString Message; // the last error of the archive library, empty on success
};

// What an unpacking the user started was told: the archive's password, and the entries whose existing
// files are kept (the overwrite question's No). Without options every existing file is overwritten.
struct TUnzipOptions {
    QString Password;
    QStringList Keep; // entry names as the archive gives them
};

// Unpacks everything into `folder` (created when missing), keeping the archive's folders. Entries whose
// names are absolute or climb out of the folder through "..", links, and device entries are refused (code
// 2 then); no set-user-ID, set-group-ID or sticky bit is restored. An encrypted entry that the password
// does not open is not written (code 2, or 82 when no file was written).
TUnzipResult UnzipFile(const QString& path, const QString& folder, const TUnzipOptions& options = {});

// The archive's regular entries whose files exist under `folder` already, in archive order.
QStringList ExistingUnzipTargets(const QString& path, const QString& folder);

// The text of a library code.
QString UnzipResultText(int code);

// Merges the damaged ranges (ordered by offset) to at most ten, then joins neighbours that are 99 bytes or
// less apart; a merged range keeps the larger end. Answers the damaged bytes in total.
qint64 MergeDamagedRanges(std::vector<TZIPErrorEntry>& ranges);

// The section table that fetches only the merged damaged ranges of a file of `size` bytes: entry k holds
// the good bytes after range k - 1 as received and range k as still to fetch; good bytes after the last
// range become a finished tail entry. Ranges are clamped to the file; at most ten are taken.
TSectionEntries RepairSectionTable(const std::vector<TZIPErrorEntry>& merged, qint64 size);

void CheckZipPasswordAsync(const QString& path, const QString& password, QObject* context,
                           std::function<void(TZipPassword state, QString entryName)> done);
void TestZipArchiveAsync(const QString& path, const QString& password, QObject* context,
                         std::function<void(TZipTestResult result)> done);
void UnzipFileAsync(const QString& path, const QString& folder, const TUnzipOptions& options,
                    QObject* context, std::function<void(TUnzipResult result)> done);
