#pragma once

// Part files as a download leaves them, for tests that read what has arrived.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include "engine/sections/PartFile.h"
#include "engine/sections/SectionTable.h"
#include "support/TestEnv.h"

namespace TestEnv {

// `target` + ".KVF" holding `data` as the table says it arrived (bytes Start .. Current - 1 of each entry),
// followed by the trailer; the folder is made when missing.
inline bool WritePartFile(const QString& target, const QByteArray& data, const TSectionEntries& table)
{
    QByteArray file(data.size(), '\0');
    for (const TSectionEntry& e : table)
        if (e.Current > e.Start)
            file.replace(e.Start, e.Current - e.Start, data.mid(e.Start, e.Current - e.Start));
    QByteArray magic(4, '\0');
    qToLittleEndian<qint32>(PartFileMagic, magic.data());
    QDir().mkpath(QFileInfo(target).absolutePath());
    return WriteFile(target + ".KVF", file + magic + TSectionTable::ToBytes(table));
}

// One section that received the first `received` bytes of `data`.
inline bool WritePartFile(const QString& target, const QByteArray& data, qint64 received)
{
    TSectionEntries table{};
    table[0] = {0, received, qint64(data.size()), 0};
    return WritePartFile(target, data, table);
}

} // namespace TestEnv
