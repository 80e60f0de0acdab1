#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// The link-list file "urls.xml" through which lists of links reach the caught-links window: plain text in
// the program's ANSI code page (Windows-1251), no byte-order mark, every line ended by CR LF, values as
// they are (no escaping). The reader finds values by searching for tags, so the writers drop "<", ">" and
// control characters from every value: no link text can close its element or forge another record.

struct TCaughtLink {
    QString Href;
    QString Comment;
};

struct TURLsList {
    std::vector<TCaughtLink> Links;
    QString Referer;
    QString SaveToFolder; // written only when not empty
    bool FromText = false;
};

// The per-user link-exchange folder, ending in "/", created owner-only when missing.
QString LinkExchangeFolder();
// The file in that folder.
QString URLsListPath();

// A value as the writers store it: without "<", ">" and control characters.
QString CleanLinkValue(const QString& value);

// The file's bytes for the list.
QByteArray URLsListBytes(const TURLsList& list);
// Writes the list to `path` owner-only by write-then-rename; false when it could not be written.
bool WriteURLsList(const QString& path, const TURLsList& list);

// Reads a list text as the caught-links window does: the body between "<URLsList>" and "</URLsList>",
// each "<URL>" record's HREF and COMMENT; a record whose address is not a valid link is dropped, and so is
// an address whose trimmed text was already taken in exactly that form. List-level values come from the
// text behind the last record only.
// `progress`, when given, is told the length of the body still to read and of the whole body before the
// first record and at every hundredth record (the 5th, 105th, ...); when it answers false the reading
// stops there and the list holds what was read.
using TURLsListProgress = std::function<bool(qsizetype left, qsizetype total)>;
TURLsList ParseURLsList(const QString& text, const TURLsListProgress& progress = {});
// Reads the file; false when it is missing or unreadable. The file is deleted after reading.
bool ReadURLsList(const QString& path, TURLsList& list, const TURLsListProgress& progress = {});
