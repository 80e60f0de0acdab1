#pragma once

#include <QStringList>

// The portal search of the band and of the browser extension's toolbar button: the search history in
// the registry, and the search address.

// The band's search history in the registry: the last searches, newest first, shared by every band and
// by the browser extension's toolbar button.
namespace SearchHistory {

constexpr int MaxEntries = 10;

// The history key under the current user.
QString Key();
QStringList Read();
// Rewrites the key with the entries in their order; false when the key could not be written.
bool Write(const QStringList& entries);
// The list with the text moved (or added) to the top, the oldest entry dropped beyond the limit; a text
// of blanks only leaves the list as it is.
QStringList Added(QStringList entries, const QString& text);

} // namespace SearchHistory

// The categories of the search, in the order of the category box (0 "files" narrows nothing).
constexpr int SearchCategoryCount = 5;
// The portal's search address for a text and a category item (0 to 4); the text is percent-encoded, so
// it can only ever be the search words.
QString PortalSearchAddress(const QString& text, int category);
