#pragma once

#include "engine/list/StartDownload.h"

#include <QString>
#include <QStringList>

// Display names of the proxy types 0 to 4 (not translated).
QString ProxyTypeName(int type);

// The user's proxy servers, chosen by ID by downloads, site-manager entries, the FTP explorer and the
// settings. One proxy is one line of tagged text:
//   <id>..</id><server>..</server><port>..</port><user>..</user><password>..</password><type>..</type>
//   <nocache>0|1</nocache><pasv>0|1</pasv>
// kept in a scrambled file whose last line is "<nextid>N</nextid>". Two older forms are read and converted:
// ";"-separated fields with an ID and a bare NextID last line, and the oldest without IDs, whose FTP
// proxies stood in "plsf.dat" beside it.
class TProxyList : public IProxyList {
public:
    // Loads (and converts) the file; a missing, empty or unreadable file gives an empty list, NextID 1.
    explicit TProxyList(const QString& fileName);

    // Appends a complete line (the caller puts NextID into its id element) and counts NextID up.
    void Add(const QString& line);
    // "server:port (type name)" for every proxy, in list order.
    void FillDisplayList(QStringList& strings) const;
    // The same text for one ID; empty when no proxy has it.
    QString GetDisplayText(int id) const;
    // The values of the first line whose id element is exactly the ID's decimal text, with the defaults
    // of missing elements (port 3128, type 0, nocache 1, pasv 0); false, values untouched, when none.
    bool GetProxy(int id, QString& server, int& port, QString& user, QString& password, quint8& proxyType,
                  quint8& noCache, quint8& pasv) const;
    bool GetProxy(int id, TProxySettings& proxy) const override;
    int GetProxyType(int id) const;
    // The ID at a list position; 0 outside the list or for a line without a numeric ID.
    int IDAt(int index) const;
    int IndexOfID(int id) const;
    bool MoveUp(int index);
    bool MoveDown(int index);
    // Writes the file; false when it cannot be written (the old file is then intact).
    bool Save() const;

    // A proxy line from its values (the order of the elements is the file's).
    static QString MakeLine(int id, const QString& server, int port, const QString& user,
                            const QString& password, int proxyType, int noCache, int pasv);

    int NextID = 1;
    QString FileName;
    QStringList Lines;

private:
    void ConvertSecondLayout();
    void ConvertFirstLayout();
    int MergeFtpProxyFile();
};
