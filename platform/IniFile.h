#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An INI file read and written the way the system's private-profile calls do it, which is what the
// program's portable settings file relies on: every write rewrites the file at once (whole, under a lock,
// replaced atomically), section and value names compare without regard to case, sections are written
// with their names exactly as given (a name such as "\Kelvane" is not escaped), values are written as
// they are (no quoting, no escapes, line breaks removed) and lines end in CR LF. Reading trims blanks
// around names and reads a value as written. The file is UTF-8 and owner-only.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    QString FileName() const { return Path; }

    // The value, or `defaultValue` when the section or name is missing or the file cannot be read.
    QString ReadString(const QString& section, const QString& name, const QString& defaultValue = {}) const;
    // Writes name=value into the section, adding the section at the end of the file when it is missing.
    bool WriteString(const QString& section, const QString& name, const QString& value);
    // Writes many names in one rewrite of the file: all of them, or none when a name or the section
    // cannot be written. A name given twice keeps its last value.
    bool WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values);
    // Removes the name from the section; answers whether the file was rewritten.
    bool DeleteKey(const QString& section, const QString& name);
    bool EraseSection(const QString& section);
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& name) const;
    // The names of the section, in file order.
    QStringList ReadSection(const QString& section) const;
    QStringList ReadSections() const;

private:
    QString Path;
};
