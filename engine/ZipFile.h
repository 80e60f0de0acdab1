#pragma once

// Testing and unpacking finished ZIP archives, and the damaged byte ranges that a repair fetches again.
// The archive work is blocking file work: the *Async forms run it off the event loop and hand the result
// back on the loop of `context`; nothing is handed back once `context` is gone.

#include "engine/SectionTable.h"

#include <QString>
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

// True when every file entry unpacks cleanly. Entries with a bad CRC or damaged compressed data are added
// to `damaged` in the order of their offsets; when no entry unpacked at all and the data of some entry was
// damaged, `damaged` ends empty (nothing is left to repair from). Entries are read in small blocks, never
// whole into memory.
bool TestZipFile(const QString& path, std::vector<TZIPErrorEntry>* damaged);

// The outcome of unpacking: the library code of the table below, the files written and their bytes.
struct TUnzipResult {
    int Code = 0;
    int Files = 0;
    qint64 Bytes = 0;
    QString Message; // the last error of the archive library, empty on success
};

// Unpacks everything into `folder` (created when missing), keeping the archive's folders and overwriting
// existing files. Entries whose names are absolute or climb out of the folder through "..", links, and
// device entries are refused (code 2 then); no set-user-ID, set-group-ID or sticky bit is restored.
TUnzipResult UnzipFile(const QString& path, const QString& folder);

// The text of a library code.
QString UnzipResultText(int code);

// Merges the damaged ranges (ordered by offset) to at most ten, then joins neighbours that are 99 bytes or
// less apart; a merged range keeps the larger end. Answers the damaged bytes in total.
qint64 MergeDamagedRanges(std::vector<TZIPErrorEntry>& ranges);

// The section table that fetches only the merged damaged ranges of a file of `size` bytes: entry k holds
// the good bytes after range k - 1 as received and range k as still to fetch; good bytes after the last
// range become a finished tail entry. Ranges are clamped to the file; at most ten are taken.
TSectionEntries RepairSectionTable(const std::vector<TZIPErrorEntry>& merged, qint64 size);

void TestZipFileAsync(const QString& path, QObject* context,
                      std::function<void(bool ok, std::vector<TZIPErrorEntry> damaged)> done);
void UnzipFileAsync(const QString& path, const QString& folder, QObject* context,
                    std::function<void(TUnzipResult result)> done);
