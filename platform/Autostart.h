#pragma once

#include <QString>
#include <QStringList>

// The desktop session's list of programs to start at login: one desktop entry file per program in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart).

// The entry file of that name (without ".desktop").
QString AutostartEntryPath(const QString& name);
// Writes (on) or removes (off) the entry that starts `program` with `arguments`; false when the file could
// not be written or removed. The program and its arguments are quoted as the desktop entry format asks,
// so that no value is ever read as a field code or split at a blank.
bool SetAutostartEntry(bool on, const QString& name, const QString& title, const QString& program,
                       const QStringList& arguments);
// One argument as the Exec key of a desktop entry holds it.
QString DesktopExecArgument(const QString& argument);
