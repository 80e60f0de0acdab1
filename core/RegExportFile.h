#pragma once

#include <QList>
#include <QString>

#include "platform/Registry.h"

// The text form of a registry branch that the settings export travels in: a "REGEDIT4" header, then per
// key a "[HKEY_CURRENT_USER\...]" line and its values as "name"="text" or "name"=dword:hex. Inside quotes
// a backslash, a quote and a line break are escaped, so every value reads back as it was written.
struct TRegExportValue {
    QString Name;
    QString Text;
    int Integer = 0;
    TRegDataType Type = TRegDataType::rdString;
};

struct TRegExportKey {
    QString Path; // full path from the hive name, e.g. "HKEY_CURRENT_USER\Software\3rk\Kelvane"
    QList<TRegExportValue> Values;
};

namespace RegExportFile {
QByteArray Write(const QList<TRegExportKey>& keys);
// False (with `error` set) for a file that is not of this form; nothing is returned half-read then.
bool Parse(const QByteArray& contents, QList<TRegExportKey>& keys, QString& error);
}
