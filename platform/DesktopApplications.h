#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A program the desktop registers for a kind of file: a desktop entry (".desktop" file in an
// "applications" folder of the XDG data folders) whose MimeType list names the file's type or one it
// derives from.
struct TDesktopApplication {
    QString Name;     // as the entry calls itself
    QString Entry;    // path of the desktop entry
    QStringList Exec; // its command line split into words, field codes still in place
};

// The programs for the file's type, each entry once (the first folder wins, as the desktop's own lookup
// does), in the order of their names. Hidden entries and entries without a command are left out.
QList<TDesktopApplication> ApplicationsForFile(const QString& path);

// The program and its arguments for opening `path` with the application: %f %F get the path, %u %U its
// file address, %c the name, %k the entry's path, %% a percent sign; %i and the deprecated codes are
// dropped. Empty when the command holds no program.
QStringList ApplicationCommand(const TDesktopApplication& application, const QString& path);
