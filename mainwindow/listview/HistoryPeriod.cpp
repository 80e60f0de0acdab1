/*
 * Turns the ID of a history tree node into a range of whole days, and that range into day numbers
 * or display text. HistoryPeriodOf tries the fixed IDs first, then the year IDs, then the month
 * IDs, which need the node list; whatever matches none of them gives the empty period.
 */
#include "mainwindow/listview/HistoryPeriod.h"

#include <QDateTime>
#include <QLocale>

#include "core/HistoryFileList.h"
#include "core/MyNodes.h"

namespace {

enum : int { nidToday = 100001, nidYesterday, nidWeek, nidMonth };

double DayValue(const QDate& day)
{
    return day.isValid() ? DateTimeToValue(QDateTime(day, QTime(0, 0))) : 0;
}

THistoryPeriod MonthNodePeriod(const TMyNode& node, const TMyNodeList& nodes)
{
    const TMyNode* year = nodes.FindNode(node.ParentID);
    bool yearOk = false, monthOk = false;
    const int yearNumber = year ? year->Name.toInt(&yearOk) : 0;
    const int month = node.Name.toInt(&monthOk);
    // Without a parent the year is 0 and yearOk stays false, so the empty period is returned
    // below.
    const QDate first(yearNumber, month, 1);
    if (!yearOk || !monthOk || !first.isValid())
        return {};
    // The last day is the one before the next month's first: for 2024 and 2 that is 1 March less a
    // day, 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace

double THistoryPeriod::FromValue() const
{
    return DayValue(From);
}

double THistoryPeriod::ToValue() const
{
    // This is midnight at the start of the last day, not its end.
    return IsAll() ? 0 : DayValue(To);
}

QString THistoryPeriod::Text() const
{
    if (IsAll())
        return {};
    const QLocale locale = QLocale::system();
    const QString from = locale.toString(From, QLocale::ShortFormat);
    return From == To ? from : from + " - " + locale.toString(To, QLocale::ShortFormat);
}

bool IsYearNodeID(int id)
{
    return id > nidFirstHistoryPeriod && id < kFirstMonthNodeID;
}

THistoryPeriod HistoryPeriodOf(int nodeID, const TMyNodeList& nodes, const QDate& today)
{
    switch (nodeID) {
    case nidToday:
        return {today, today};
    case nidYesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case nidWeek:
        // Both ends count, so this covers eight dates.
        return {today.addDays(-7), today};
    case nidMonth:
        return {today.addMonths(-1), today};
    default:
        break;
    }
    if (IsYearNodeID(nodeID)) {
        const int year = nodeID - nidHistory;
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    if (nodeID >= kFirstMonthNodeID)
        if (const TMyNode* node = nodes.FindNode(nodeID))
            return MonthNodePeriod(*node, nodes);
    return {};
}
