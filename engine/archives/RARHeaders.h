#pragma once

// What the archive library does not tell of a RAR archive, read from the RAR 4 block headers themselves:
// the CRC-32 of stored entries (the library checks compressed data only), the archive comment when it is
// stored uncompressed, and the volumes that belong to a multi-volume archive.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TRARHeaderFacts {
    // One per entry in the order the library hands them out (a file split over volumes is one entry): the
    // CRC-32 of the whole data when the entry is stored, nothing otherwise.
    std::vector<std::optional<quint32>> StoredCrcs;
    // The archive comment, when the archive carries one stored uncompressed.
    std::optional<QByteArray> Comment;
};

// Reads the headers of every volume in order. Anything that is not a RAR 4 archive gives no facts.
TRARHeaderFacts ReadRARHeaderFacts(const QStringList& volumes);

// The volumes of the archive that starts at `first`, in order: "name.part1.rar", "name.part2.rar", ...
// (with the width of the first number kept), or for the older naming of a RAR 4 volume set "name.rar",
// "name.r00", "name.r01", ... "name.s00", ... Only volumes that exist, up to the first gap; a single
// archive is the list of itself.
QStringList RARVolumes(const QString& first);
