#pragma once

#include "engine/PartFile.h"
#include "engine/SectionTable.h"

// What a resuming process would find for targetPath: the section table read from the part file's trailer, or
// from the reserve table when the trailer is missing or unreadable. A writer may be running: reading opens
// the file but never writes it.
inline TSectionEntries ResumableTable(const QString& targetPath)
{
    IPartFileEngine engine;
    TSectionTable table(&engine);
    TPartFile partFile(&table, &engine);
    partFile.SetPath(targetPath);
    table.ResetSectionTable();
    partFile.ReadTrailer();
    return table.Entries;
}

// True when a process killed now would resume targetPath with more than minBytes kept and the first
// section not from its first byte.
inline bool ResumesWithMoreThan(const QString& targetPath, qint64 minBytes)
{
    const TSectionEntries entries = ResumableTable(targetPath);
    qint64 kept = 0;
    for (const TSectionEntry& e : entries)
        kept += e.Current - e.Start;
    return kept > minBytes && entries[0].Current > entries[0].Start;
}
