#pragma once

// Writing archive entries read through libarchive into a folder, safely: an entry never lands outside the
// folder, links and devices are refused, and no set-user-ID, set-group-ID or sticky bit is restored.

#include <QString>
#include <functional>
#include <memory>

struct archive;
struct archive_entry;

using TArchive = std::unique_ptr<archive, int (*)(archive*)>;

// A disk writer that restores times and guards against ".." and writing through links.
TArchive NewSafeDiskWriter();

// The entry's name inside a target folder, or empty when it is absolute or climbs out through "..".
QString SafeArchiveEntryName(const char* rawName);

// Every block of an entry's data; answering false stops the entry.
using TArchiveBlockSink = std::function<bool(const void* data, size_t size)>;

// Writes the entry under `folder` (ending in "/"); on failure answers false with the reason in *message.
// `sink`, when given, sees every block after it was written.
bool ExtractArchiveEntry(archive* reader, archive* writer, archive_entry* entry, const QString& folder,
                         QString* message, const TArchiveBlockSink& sink = {});

// Reads the entry's data block by block without keeping it; answers false with the reason on failure.
bool ReadArchiveEntryData(archive* reader, QString* message, const TArchiveBlockSink& sink = {});
