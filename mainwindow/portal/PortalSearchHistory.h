#pragma once

#include <QString>
#include <QStringList>

// The portal searches the user ran, newest first, shared by the portal pane and the web-search window:
// one entry a line, "<ss>" + query + "</ss><cat>" + category index + "</cat>", the query as typed. It is
// kept as "search.hnt" in the temp folder.
class TPortalSearchHistory {
public:
    static constexpr int MaxEntries = 50;

    // Reads the file of the folder; a missing or unreadable file leaves the history empty.
    void Load(const QString& tempFolder);
    // Writes the history to the folder's file; false when it could not (the history is kept in memory).
    bool Save() const;

    // Moves the search to the top: an equal entry (letter case aside) goes first, the oldest beyond 50
    // is dropped; then the file is written (a failure is ignored).
    void Add(const QString& query, int category);
    void Remove(int index);

    int Count() const { return Entries.size(); }
    QString Query(int index) const;
    // The entry's category index; 0 when its number cannot be read.
    int Category(int index) const;
    const QStringList& Lines() const { return Entries; }

private:
    QStringList Entries;
    QString Path;
};
