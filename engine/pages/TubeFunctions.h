#pragma once

// Pages of known video services and metalink files: a download that turns out to be one is not kept; the
// media address (with mirrors, for metalink) and a file name are read from the page text, and the download
// starts over on that address. Nothing is fetched here: it is text searching on the page as it arrived.

#include <QByteArray>
#include <QString>

// The most of a page the resolver and the page-resource extraction read; a larger file is left as it is.
constexpr qint64 MaxPageReadBytes = 16 << 20;

// True when the lower-cased host holds a fragment of a known video service, or when the URL, trimmed and
// lower-cased, ends in ".metalink".
bool IsVideoSiteOrMetalink(const QString& host, const QString& url);

// The media address behind a page. `page` holds the page's bytes one character each (QString::fromLatin1),
// as they are searched; `quality` is the setting VideoQuality (0 best .. 3 lowest). `title` is a plain
// file name (never a path), `mirrors` one URL per line, each ended by CR LF. Only http, https and ftp
// addresses are answered; any empty output means "not found".
void ResolveVideoPage(const QString& url, const QString& page, int quality, QString& title, QString& mirrors,
                      QString& mediaURL);

// "&amp;quot;" and "&quot;" to a double quote, "&#33;" to "!", "&amp;nbsp;" and "&nbsp;" to a blank, in
// this order, without regard to case.
QString DecodeHtmlEntities(const QString& text);

// The address is one the engines may follow: http, https or ftp, written with its scheme.
bool IsFollowableMediaURL(const QString& url);
