#pragma once

#include <QString>
#include <QStringList>

#include "core/URLsList.h"

// Reading links out of imported files and handed-over texts for the caught-links window.

// The next address of a scheme ("http://", "https://", "ftp://") at or after `offset`, ended as a link in
// running text ends; `offset` moves past it. Empty when none follows.
QString ExtractNextURL(const QString& text, qsizetype& offset);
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
