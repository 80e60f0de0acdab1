#pragma once

#include <QDate>
#include <QString>

class TMyNodeList;

// The days a history node shows, from the first to the last (both whole days); an invalid `From` means
// every record.
struct THistoryPeriod {
    QDate From;
    QDate To;
    bool IsAll() const { return !From.isValid(); }
    // Day numbers as the history file keeps them (0 and 0 for every record).
    double FromValue() const;
    double ToValue() const;
    // "from", or "from - to" when they differ, in the user's short date format; empty for every record.
    QString Text() const;
};

// Node IDs of the generated history nodes: a year node is 100000 + the year, the n-th month of the
// history's month list 110000 + n.
constexpr int kFirstMonthNodeID = 110000;
bool IsYearNodeID(int id);

// The period of a history node on the day `today`. A month node takes its year from its parent's name
// and its month from its own; "Month" reaches back one calendar month (31 March: 28 or 29 February).
THistoryPeriod HistoryPeriodOf(int nodeID, const TMyNodeList& nodes, const QDate& today);
