/*
 * Builds a list of TCP connections with their owners from the text files of a proc file system.
 * Connections() first parses the table into a hash keyed by socket inode, then walks the
 * descriptors of the processes and fills in the owner where an inode matches. The hash has no
 * fixed order, so the result is sorted at the end. ProcessFileName() then turns an owner's number
 * into a name.
 */
#include "platform/TcpTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

// Linux's state numbers in /proc/net/tcp, mapped onto the Windows TCP table's.
int WindowsState(int linuxState)
{
    static const int table[] = {0, 5, 3, 4, 6, 7, 12, 1, 8, 10, 2, 9, 4};
    return linuxState >= 0 && linuxState < int(std::size(table)) ? table[linuxState] : 0;
}

// "0100007F:1F90": the address in the kernel's (little-endian) order, the port in hex.
bool ParseEndpoint(const QByteArray& text, quint32& address, quint16& port)
{
    const QList<QByteArray> parts = text.split(':');
    bool okA = false, okP = false;
    if (parts.size() != 2)
        return false;
    const quint32 raw = parts[0].toUInt(&okA, 16);
    port = quint16(parts[1].toUInt(&okP, 16));
    // Reverses the four bytes: 0100007F becomes 7F000001, which is 127.0.0.1. The port needs no
    // swap, as 1F90 is simply 8080.
    address = (raw & 0xFF) << 24 | (raw & 0xFF00) << 8 | (raw >> 8 & 0xFF00) | raw >> 24;
    return okA && okP;
}

} // namespace

TTcpTable::TTcpTable(const QString& procRoot) : Root(procRoot) {}

bool TTcpTable::Available() const
{
    return QFileInfo(Root + "/net/tcp").isReadable();
}

QList<TTcpConnection> TTcpTable::Connections() const
{
    QFile file(Root + "/net/tcp");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QByteArray, TTcpConnection> byInode;
    file.readLine(); // the column titles
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().simplified().split(' ');
        TTcpConnection c;
        bool ok = false;
        // Field 9, the inode, is the last one used, so ten fields are needed; shorter or malformed
        // lines are skipped.
        if (f.size() < 10 || !ParseEndpoint(f[1], c.LocalAddress, c.LocalPort) ||
            !ParseEndpoint(f[2], c.RemoteAddress, c.RemotePort))
            continue;
        // The state is in hex: 0A is 10, which the table turns into 2, listening. Text that does
        // not parse reads as 0 and stays 0.
        c.State = WindowsState(f[3].toInt(&ok, 16));
        byInode.insert(f[9], c);
    }
    // The owner of a socket is the process that holds a descriptor of its inode.
    const QStringList pids = QDir(Root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool isPid = false;
        const qint64 n = pid.toLongLong(&isPid);
        if (!isPid)
            continue;
        QDir fds(Root + "/" + pid + "/fd");
        // A socket link names no real file, and QDir lists such dangling links only with the
        // System flag. A folder that may not be read lists nothing, which leaves the owner at 0.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            // Qt answers the target as a full path, such as "/proc/12/fd/socket:[345]", so only
            // its last part is kept; the steps below cut that down to "345".
            const QString target = fd.symLinkTarget().section('/', -1);
            if (!target.startsWith("socket:["))
                continue;
            auto it = byInode.find(target.mid(8).chopped(1).toLatin1());
            // A socket shared by several processes stays with the first one found.
            if (it != byInode.end() && it->OwningPid == 0)
                it->OwningPid = n;
        }
    }
    QList<TTcpConnection> result = byInode.values();
    std::sort(result.begin(), result.end(), [](const TTcpConnection& a, const TTcpConnection& b) {
        return std::tie(a.LocalAddress, a.LocalPort, a.RemoteAddress, a.RemotePort) <
               std::tie(b.LocalAddress, b.LocalPort, b.RemoteAddress, b.RemotePort);
    });
    return result;
}

QString TTcpTable::ProcessFileName(qint64 pid) const
{
    const QString dir = Root + "/" + QString::number(pid);
    const QString exe = QFileInfo(dir + "/exe").symLinkTarget();
    // The link cannot be read for other users' processes and is missing for kernel threads, so the
    // short name from comm, cut by the kernel to 15 characters, stands in.
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile comm(dir + "/comm");
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}
