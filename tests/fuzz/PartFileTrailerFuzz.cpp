// The part-file trailer reader on any file left under a part file's name, with or without a reserve copy
// and a known size: whatever table it takes lies within the file, and nothing it reads is past the size.
#include "FuzzSupport.h"
#include "engine/sections/PartFile.h"
#include "engine/sections/SectionTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::Scratch();
    // The first byte chooses: bit 0 a reserve copy (the next table's worth of bytes), bit 1 a known size
    // (the high bits pick it relative to the file).
    const uchar mode = data[0];
    const QByteArray input = Fuzz::Bytes(data + 1, size - 1);
    const qsizetype reserveBytes = mode & 1 ? std::min<qsizetype>(SectionTableBytes, input.size()) : 0;
    const QByteArray reserve = input.left(reserveBytes), file = input.mid(reserveBytes);
    QDir(Fuzz::Scratch().filePath("part")).removeRecursively();
    const QString target = Fuzz::Scratch().filePath("part/file.bin");
    Fuzz::WriteFile("part/file.bin.KVF", file);
    if (mode & 1)
        Fuzz::WriteFile("part/file.bin.KVFr", reserve);
    IPartFileEngine engine;
    TSectionTable table(&engine);
    TPartFile part(&table, &engine);
    part.SetPath(target);
    const qint64 known = mode & 2 ? qint64(file.size()) * (mode >> 4) / 8 + 1 : 0;
    if (known > 0)
        part.SetSizeKnown(known);
    part.ReadTrailer();
    for (const TSectionEntry& e : table.Entries)
        if (e.Start < 0 || e.Start > e.Current || (e.End != UnknownEnd && e.Current > e.End))
            std::abort(); // a table the engine would take as a request for bytes it cannot have
    part.CloseHandle();
    return 0;
}
