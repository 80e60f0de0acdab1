#pragma once

#include <QString>
#include <QStringList>

#include "core/URLsList.h"

// Reading links out of imported files and handed-over texts for the caught-links window.

// Where a walk through one text with ExtractNextURL stands: the offset of the next search and what the
// walk has already found ahead of it (where each scheme, the next "." and the last double quote lie), so
// that walking a whole text reads it a few times over, however many links or blanks it holds. Start a
// new one for each text.
struct TURLScan {
    qsizetype Offset = 0;
    // -2: not looked for yet; -1: none at or after the place it was looked for from.
    qsizetype SchemeAt[3] = {-2, -2, -2};
    qsizetype DotAt = -2;
    qsizetype LastQuote = -2;
};

// The next address of a scheme ("http://", "https://", "ftp://") at or after the scan's offset, ended as
// a link in running text ends; the offset moves past it. Empty when none follows.
QString ExtractNextURL(const QString& text, TURLScan& scan);
// The href of the next "<a " tag at or after `offset` (mailto links and tags without href skipped, "&amp;"
// read as "&"); `offset` moves past the tag. Empty when none follows.
QString ExtractNextHref(const QString& text, qsizetype& offset);

struct TLinkImport {
    // 1 a file or a text, 2 a page's HTML with its "SourceURL:" line, 3 a clipboard list.
    int Kind = 1;
    bool FromFile = false;
    TURLsList List; // FromText set, referer and folder filled
};

// Reads a file (`text` empty) or a text whose first character is its kind digit. A file name holding
// ".txtd" reads "URL;description" lines, a ".ion" file is a description file in the OEM code page; any
// other file or text yields every address it contains. `saveFolder` goes into the list when given.
TLinkImport ImportLinks(const QString& fileOrReferer, const QString& text, const QString& saveFolder);

// The text export of a list: one line per link, "URL" or, for a ".txtd" file name, "URL;description";
// every line ends in CR LF, in the ANSI code page.
QByteArray ExportLinksText(const QString& fileName, const std::vector<TCaughtLink>& links);
