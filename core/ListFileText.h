#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Pieces shared by the category tree file and the site manager file, which have the same shape:
// a declaration, "<Root", "   NextID="n">", records of nine-blank-indented element lines, "</Root>".

// The first three lines of such a file.
QStringList ListFileHeader(const QString& declaration, const QString& root, int nextID);
// One element line: nine blanks, "<tag>", the value as given, "</tag>".
QString ListElementLine(const QString& tag, const QString& value);
// The lines joined, each ending in CR LF.
QString JoinListLines(const QStringList& lines);
// The number between the first `NextID="` and the next `">`; `fallback` when missing or not a number.
int ReadNextIDAttribute(const QString& text, int fallback);
// Writes the file whole (a temporary file renamed over it); false leaves the old file as it was.
bool WriteFileWhole(const QString& fileName, const QByteArray& data);
