#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One entry of a folder listing; "." and ".." never appear as entries.
struct TFTPListEntry {
    QString Name;
    bool IsFolder = false;
    qint64 Size = 0;
    QDateTime Date; // invalid when the line's date could not be read
};

struct TFTPListing {
    QList<TFTPListEntry> Entries;
    bool HasParentEntry = false; // the listing held a ".." folder line
    int NameColumn = 0;          // the name column the lines were read with (0: no line was read)
};

// Reads the text of "LIST" or "LIST -la" of any server: one sample line settles which column holds the
// attributes, size, date parts, time and name, and every line is read with that layout.
class TFTPListParser {
public:
    // Listings longer than this are read only up to the last whole line within it.
    static constexpr qsizetype MaxListingChars = 64 * 1024 * 1024;

    // The name column remembered from an earlier listing of the same server, used when the sample gives
    // none that can be trusted (1 to 12; otherwise 9).
    int NameColumn = 0;
    // The present moment for dates without a year; the current time when invalid.
    QDateTime Now;
    // For long listings: called every 100 lines with the count of characters still to read.
    std::function<void(qsizetype remaining)> Progress;

    TFTPListing Parse(const QString& text);
    // The folder-download form: "dir " + name or "fil " + name per entry appended to list; a text holding
    // "o such file" gives none. Answers false when nothing was appended.
    bool ParseListing(const QString& text, QStringList& list);
};
