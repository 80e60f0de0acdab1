#pragma once

// Writes RAR 4 archives whose entries are stored (not compressed). No RAR writer is packaged for the test
// machines, so the tests build their RAR fixtures with this.

#include <QByteArray>
#include <QString>
#include <vector>

struct TRar4Entry {
    QByteArray Name; // "/" separates folders; stored with "\" as RAR does
    QByteArray Data;
    bool Folder = false;
    bool Encrypted = false; // sets the header's password flag; the data stays as given
};

// With a comment, the archive carries it stored in a "CMT" service block, as newer archivers write it.
QByteArray MakeStoredRar4(const std::vector<TRar4Entry>& entries, const QByteArray& comment = {});
// One entry split over `volumes` volumes, stored; the volumes' main headers say which numbering they use.
std::vector<QByteArray> MakeStoredRar4Volumes(const TRar4Entry& entry, int volumes, bool newNumbering);
bool WriteStoredRar4(const QString& path, const std::vector<TRar4Entry>& entries);

// Where the stored data of entry `index` starts inside MakeStoredRar4's bytes (to damage it on purpose).
qsizetype StoredRar4DataOffset(const std::vector<TRar4Entry>& entries, size_t index);
