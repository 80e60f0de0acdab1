#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TDownloadFileData;
class TDownloadFileList;
class TSendHTTPText;

// The report of finished downloads to the download portal: a queue of download IDs, one form-encoded
// POST to "/shared/url/a.php" at a time, and the hosts that are never reported (a built-in list of
// file-hosting sites and the user's own list, "ignorekvtop.txt" in the data folder).
class TPortalReport {
public:
    static constexpr const char* ReportPath = "/shared/url/a.php";
    static constexpr const char* UserListFileName = "ignorekvtop.txt";

    TPortalReport();
    ~TPortalReport();

    // The built-in file-hosting sites, never reported.
    static const QStringList& FileHostList();
    // The user's list from the file, one entry a line (none when the file is missing).
    void LoadUserList(const QString& path);
    QStringList UserList;

    // A host equal to an entry of either list (ignoring case), or holding one of their entries.
    bool IsIgnored(const QString& host) const;
    // Appends the ID unless it waits already.
    void Queue(int downloadID);
    const QStringList& QueuedIDs() const { return Pending; }
    // One step of the main timer: with the sender idle, takes the first ID and reports that download when
    // it may still be reported; the ID is dropped whatever happens.
    void Step(TDownloadFileList* list, const QString& portalHost);
    TSendHTTPText& Sender() { return *HTTP; }

private:
    QStringList Pending;
    std::unique_ptr<TSendHTTPText> HTTP;
};

// The report's form text for a download: link, size, file name and `extra` fields, each value
// percent-encoded, the link without a login.
QString PortalReportBody(TDownloadFileData& record, const QString& extra);
// "&st=...&sa=..." from the ID3v2 tag of an MP3 file, else from its ID3v1 tag; empty when neither gives a
// title and an artist that are not web addresses.
QString PortalTagFields(const QString& path);
// "&sl=" with the length in seconds and "&sb=" with a constant bit rate, from the first 10000 bytes;
// empty when no MPEG audio header is found.
QString PortalMpegFields(const QString& path);
// The link with any "user:password@" taken out.
QString WithoutLogin(const QString& url);
