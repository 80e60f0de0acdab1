#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One IPv4 TCP connection with its owning process, its state numbered as the Windows TCP table numbers
// them (2 listening, 3 SYN sent, 4 SYN received, 5 established, 6 to 12 closing).
struct TTcpConnection {
    int State = 0;
    quint32 LocalAddress = 0, RemoteAddress = 0; // host byte order
    quint16 LocalPort = 0, RemotePort = 0;
    qint64 OwningPid = 0; // 0 when no readable process holds the socket
};

// The system's IPv4 TCP table and process names, read from a proc file system.
class TTcpTable {
public:
    explicit TTcpTable(const QString& procRoot = QStringLiteral("/proc"));

    // False when the table cannot be read at all (the stand-in for a missing system call).
    bool Available() const;
    // The connections sorted by local then remote address and port.
    QList<TTcpConnection> Connections() const;
    // The process's program file name (its executable's, else its short name); empty when unknown.
    QString ProcessFileName(qint64 pid) const;

private:
    QString Root;
};
