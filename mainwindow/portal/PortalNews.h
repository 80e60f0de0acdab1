#pragma once

#include <QString>
#include <QStringList>

// The portal's news list as the program fetches it: one item a line, each with an "id" and a "header"
// element; the first line names the newest item.
struct TPortalNews {
    int NewestID = 0; // the first line's id; 0 when that line has no positive id
    QStringList Headlines;
};

// The news list after the newest item seen: root + "/news/kv/" + that item's number + ".news".
QString PortalNewsURL(const QString& portalRoot, const QString& lastNewsID);
TPortalNews ReadPortalNews(const QString& text);
// At most five headlines, each as "- " + headline + CR LF, while the text stays within 256 characters;
// `seconds`: how long the balloon shows them (10, and 6 more for each headline after the first).
QString PortalNewsBalloonText(const QStringList& headlines, int& seconds);
