#pragma once

// What a finished page leads to: the media file behind a video page or metalink file (the download starts
// over on it), and the pictures and style sheets of an HTML page as downloads of their own, with a copy of
// the page that shows the local files. TDownloadFileData::ResolvePageLink, AddPageResources and AddMirrors
// are defined here.

#include <QString>

// The folder, ending in "/", a resource link of a page is saved in below `base` (the page's resource
// folder without its "/"): links of other hosts go under "Other".
QString ResourceFolderOfLink(const QString& base, const QString& link, const QString& pageHost);
