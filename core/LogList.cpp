/*
 * Keeps a download's log lines in memory, reports them to a callback and drops old ones in
 * batches. Filter decides both which lines Add reports and whether a change of Workers has the log
 * tabs rebuilt. TLogOnDemand puts off making a TLogList until something asks for write access.
 */
#include "core/LogList.h"

#include "core/MainWindowServices.h"

namespace {

// Trimming follows the running number, so that between two trims the list grows by a whole period.
constexpr int kTrimPeriod = 400;
constexpr int kKeptAfterTrim = 200;

} // namespace

TLogList::TLogList(TLogAddCallback onAdd) : OnAdd(std::move(onAdd)) {}

void TLogList::Add(quint32 owner, TLogKind kind, const QString& text)
{
    ++AddCount;
    Items.push_back(TLogItem{owner, kind, AddCount, QDateTime::currentDateTime(), text});
    if (OnAdd && (Filter == 0 || (Filter > 0 && quint32(Filter) == owner)))
        OnAdd(*this, Items.back());
    if (AddCount % kTrimPeriod != kTrimPeriod - 1)
        return;
    if (Items.size() <= size_t(kKeptAfterTrim))
        return;
    const size_t dropped = Items.size() - size_t(kKeptAfterTrim);
    Items.erase(Items.begin(), Items.begin() + std::ptrdiff_t(dropped));
    DroppedCount += int(dropped);
}

void TLogList::AddWorker(int workerNumber)
{
    Workers.append(QString::number(workerNumber));
    if (Filter >= 0)
        MainWindowServices()->RefreshLogTabs();
}

void TLogList::RemoveWorker(int workerNumber)
{
    Workers.removeOne(QString::number(workerNumber));
    // The removed worker's filter falls back to all lines before the tabs are rebuilt, so they are
    // not built for a worker that is gone.
    if (Filter == workerNumber)
        Filter = 0;
    if (Filter >= 0)
        MainWindowServices()->RefreshLogTabs();
}

int TLogList::WorkerAt(int position) const
{
    if (position < 1 || position > Workers.size())
        return 0;
    return Workers[position - 1].toInt();
}

int TLogList::WorkerCount() const
{
    return int(Workers.size());
}

int TLogList::WorkerPosition(int workerNumber) const
{
    if (workerNumber == -2)
        workerNumber = Filter;
    if (workerNumber < 1)
        return 0;
    // indexOf gives -1 for an unknown worker, which becomes 0; known workers count from 1.
    return int(Workers.indexOf(QString::number(workerNumber))) + 1;
}

void TLogList::Clear()
{
    DroppedCount += int(Items.size());
    Items.clear();
}

TLogOnDemand::TLogOnDemand(TLogAddCallback onAdd)
{
    if (onAdd)
        Log = std::make_unique<TLogList>(std::move(onAdd));
}

TLogList& TLogOnDemand::Made()
{
    if (!Log)
        Log = std::make_unique<TLogList>();
    return *Log;
}

const TLogList& TLogOnDemand::Empty()
{
    static const TLogList empty;
    return empty;
}
