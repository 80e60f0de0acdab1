#include "mainwindow/actions/NetworkActivity.h"

#include <QHash>

namespace {

bool OpenOrOpening(int state)
{
    return state == 3 || state == 4 || state == 5;
}

// Searches `name` in the list as written (a name anywhere in the text counts, as a listed name's tail does);
// at an occurrence followed by ":" only the entry with this remote port counts. `skipExe` leaves out the
// occurrences followed by ".exe", which the ".exe" form of the name answers for.
bool MatchIn(const QString& list, const QString& name, quint16 port, bool skipExe, QString& matched)
{
    const QString withPort = name + ':' + QString::number(port) + ' ';
    for (qsizetype at = list.indexOf(name); at >= 0; at = list.indexOf(name, at + 1)) {
        const qsizetype after = at + name.size();
        if (skipExe && list.mid(after, 4) == ".exe")
            continue;
        if (list.at(after) != ':') {
            matched = name;
            return true;
        }
        if (list.contains(withPort)) {
            matched = name + ':' + QString::number(port);
            return true;
        }
    }
    return false;
}

} // namespace

TNetworkActivity::TNetworkActivity(const QString& procRoot) : Table(procRoot), Usable(Table.Available()) {}

bool TNetworkActivity::IsActive(const QString& programs, QString& matched) const
{
    matched.clear();
    const QString list = programs.toLower().trimmed() + ' ';
    if (!Usable || list.trimmed().isEmpty())
        return false;
    QHash<qint64, QString> names;
    bool active = false;
    for (const TTcpConnection& c : Table.Connections()) {
        if (!OpenOrOpening(c.State) || c.OwningPid == 0)
            continue;
        auto it = names.find(c.OwningPid);
        if (it == names.end())
            it = names.insert(c.OwningPid, Table.ProcessFileName(c.OwningPid).trimmed().toLower());
        const QString& name = *it;
        if (name.isEmpty())
            continue;
        const bool hasExe = name.endsWith(".exe");
        if ((!hasExe && MatchIn(list, name + ".exe", c.RemotePort, false, matched)) ||
            MatchIn(list, name, c.RemotePort, !hasExe, matched))
            active = true;
    }
    return active;
}
