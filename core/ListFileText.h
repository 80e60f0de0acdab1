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
// The exact inverse of XmlEscape: one left-to-right pass, so that a text which itself holds an entity
// name (a link copied from a page with "&amp;" in it) reads back unchanged; the replacement chain of
// XmlUnescape would turn that "&amp;" into "@". A text of an older file without escapes comes back as it
// stands unless it holds one of the five entity names.
QString UnescapeListText(const QString& text);
// A value holding "<" or "&" is escaped (XmlEscape), so that no value can end or forge a record; any
// other value stays as it is, as older files hold it. Read back with UnescapeListText.
QString GuardedListValue(const QString& value);
// Writes the file whole (a temporary file renamed over it); false leaves the old file as it was.
bool WriteFileWhole(const QString& fileName, const QByteArray& data);
