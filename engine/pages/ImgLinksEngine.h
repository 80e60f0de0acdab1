#pragma once

// The pictures and style sheets of a saved HTML page: their links (relative ones made absolute in the page
// text as well) and the folder the resources of a page are kept in.

#include <QHash>
#include <QString>
#include <QStringList>

// The links of the page's pictures (<img src="...">) and, when there is at least one picture, its style
// sheets (<link ... stylesheet ... href="...">), once each and in page order; `pageText` is the page's
// bytes one character each (QString::fromLatin1) with the relative links replaced by the absolute ones.
// Answers the number of links: -1 when the file does not exist or the page URL is not valid, 0 when nothing
// usable was found or the page could not be read (a page larger than MaxPageReadBytes is not read).
int ExtractPageResourceLinks(const QString& pageFile, const QString& pageURL, QStringList& links,
                             QString& pageText);

// The folder, ending in "/", for the resources of the page saved at `pagePath` from `host`: a host folder
// the page already lies in, else an existing host folder beside the page or in `defaultFolder`, else a new
// one beside the page. The host becomes a plain folder name first, so it never leads out of the folder.
QString GetPageResourceFolder(const QString& pagePath, const QString& host, const QString& defaultFolder);

// Every `"old"` of the text (quoted as an attribute value is) replaced by `"new"` from the table, in one
// walk over the text, at most `limit` times per entry.
QString ReplaceQuotedValues(const QString& text, const QHash<QString, QString>& table, int limit);
