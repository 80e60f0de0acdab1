#pragma once

#include "engine/sections/PartFile.h"
#include "engine/sections/SectionTable.h"

#include <QFile>
#include <QTemporaryDir>

// What a resuming process would find for targetPath: the section table read from the part file's trailer, or
// from the reserve table when the trailer is missing or unreadable. A writer may be running, so the reader
// works on a copy: reading a trailer may cut a file it cannot use to length 0 and removes a reserve table it
// has no use for, which on the writer's own file would wipe data the writer's next trailer still claims.
inline TSectionEntries ResumableTable(const QString& targetPath)
{
    QTemporaryDir snapshot;
    const QString copy = snapshot.path() + QStringLiteral("/probe");
    for (const QString& suffix : {QStringLiteral(".KVF"), QStringLiteral(".KVFr")})
        QFile::copy(targetPath + suffix, copy + suffix);
    IPartFileEngine engine;
    TSectionTable table(&engine);
    TPartFile partFile(&table, &engine);
    partFile.SetPath(copy);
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
