#pragma once

#include <QString>

#include "platform/TcpTable.h"

// Tells whether one of a list of programs has a TCP connection open or opening. The list holds entries
// separated by blanks, each a program file name ("opera.exe") or a name, ":" and a remote port
// ("opera.exe:80"); a running program "opera" answers to the entries "opera" and "opera.exe" alike.
class TNetworkActivity {
public:
    explicit TNetworkActivity(const QString& procRoot = QStringLiteral("/proc"));

    // `matched`: the entry of the last matching connection in table order, empty when none matched.
    bool IsActive(const QString& programs, QString& matched) const;

private:
    TTcpTable Table;
    bool Usable;
};
