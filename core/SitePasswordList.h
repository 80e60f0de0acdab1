#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/ServiceHost.h"

class TSitePasswordList;

// A site mask taken apart: the host (a leading "." means sub-hosts only), an optional port and scheme, and
// the folder the URL's path must lie in. Weight is the length that decides between masks.
struct TSiteMask {
    QString Scheme;
    QString Host;
    int Port = -1;
    QString Folder;
    qsizetype Weight = 0;
    bool Valid = false; // false: the mask matches nothing
};

// One site-manager entry: a login, a save folder, a category, a proxy choice and limits for one site.
class TSitePassword {
public:
    TSitePasswordList* Owner = nullptr;
    int ID = 0;
    int ListIndex = 0; // position in the list, renumbered on every save
    QString Site;      // "host", "host/folder", either with a leading "www." or "*" (sub-hosts only)
    QString User;
    QString Password;
    QString SaveTo;      // empty = not set
    int MaxSections = 0; // 0 = not set
    int MaxDownloads = 0;
    int NodeID = 1;  // 1 = not set
    int ProxyID = 0; // 0 none chosen, -1 no proxy, above 0 an entry of the proxy list

    // Site taken apart; parsed again only when Site changed since the last call.
    const TSiteMask& Mask() const;

private:
    mutable QString MaskSite;
    mutable bool MaskReady = false;
    mutable TSiteMask ParsedMask;
};

// The site manager's entries, stored scrambled in "<n>.SPL" in the data folder (owner-only).
class TSitePasswordList {
public:
    // A name without a folder lives in the data folder. Starts empty; the seed follows the number n.
    explicit TSitePasswordList(const QString& fileName);
    ~TSitePasswordList();
    TSitePasswordList(const TSitePasswordList&) = delete;
    TSitePasswordList& operator=(const TSitePasswordList&) = delete;

    void LoadFromFile();
    // False when the file could not be written; the old file then stays.
    bool SaveToFile();

    int AddSite(const QString& site, const QString& user, const QString& password, const QString& saveTo,
                int maxSections, int maxDownloads, int nodeID, int proxyID);
    bool UpdateSite(TSitePassword* entry, const QString& site, const QString& user, const QString& password,
                    const QString& saveTo, int maxSections, int maxDownloads, int nodeID, int proxyID);
    TSitePassword* GetItem(int index) const;
    int Count() const { return int(Items.size()); }
    void DeleteItem(int index);
    // The entry whose site mask covers the URL's host and path; the longest mask wins.
    TSitePassword* FindForURL(const QString& url) const;
    void SortByColumn(int column);

    // The scrambler seed for a file name "<n>.SPL" (a fixed fallback for any other name).
    static quint32 SeedForFileName(const QString& fileName);

    std::vector<std::unique_ptr<TSitePassword>> Items;
    int NextID = 0;
    quint32 Seed = 0;
    QString FileName;
    int SortColumn = 0;

private:
    bool SiteTaken(const QString& site, const TSitePassword* except) const;
    void ShowSiteMessage(int textID, int titleID, const QString& site) const;
};

// The program's site manager from the service host (the application object's or a test's); null before.
TSitePasswordList* SitePasswordList();
