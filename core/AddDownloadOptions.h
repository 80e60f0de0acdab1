#pragma once

#include <QString>
#include <QtGlobal>

// The settings a link may carry as one tagged text ("<referer>...</referer><start>0</start>..."): from a
// browser add-in, a second start of the program, a plug-in or a drop. The caller pre-sets every field to
// its own default; ParseAddDownloadOptions changes only what the text gives.
struct TAddDownloadOptions {
    int Category = 1;
    QString Referer;
    QString Description;
    QString SavePath;
    QString FileName;
    QString User;
    QString Password;
    int SectionsLimit = 0;
    quint8 Priority = 2;
    QString Cookies;
    QString Post;
    quint8 Hidden = 0;
    quint8 Start = 1;
    QString Mirrors; // one URL a line (CR LF)
    int DID = 0;     // an existing download
    QString URL;     // taken only while still empty
};

// Reads each element on its own (first "<tag>" to first "</tag>", case-sensitive, not unescaped); an
// element that is missing or empty leaves its field alone. Numbers that do not parse take the field's
// fallback (category 1, sections 0, priority 255, hidden 0, start 1, did 0); priority, hidden and start
// are kept in a byte. Mirrors are "mirror1", "mirror2", ... up to "mirror10", stopping at the first
// without a value.
void ParseAddDownloadOptions(const QString& text, TAddDownloadOptions& options);

// The tagged text a sender may build from what a web page or a drop brings along: only the link, its
// referer, its cookies, a description and up to ten mirrors (one a line, CR LF), each with "<" and ">"
// dropped (the format has no escape), so a page can never add a save path, a hidden start or a login.
// Empty cookies and description are left out.
QString BuildLinkOptionsText(const QString& url, const QString& referer, const QString& cookies = {},
                             const QString& description = {}, const QString& mirrors = {});
