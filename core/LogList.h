#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The kind of a log line; the log views show one picture per kind, in this order.
enum class TLogKind : quint8 { lkSent = 0, lkReceived = 1, lkInfo = 2, lkError = 3 };
using enum TLogKind;

// One line of a download's log.
struct TLogItem {
    quint32 Owner = 0; // worker number of the section worker that wrote it; 0 for the download itself
    TLogKind Kind = lkSent;
    qint32 Number = 0; // running number within its log, from 1
    QDateTime Time;    // local time when it was added
    QString Text;      // may hold line breaks
};

class TLogList;
// Told of each new line the log panel shows (the main window's log view).
using TLogAddCallback = std::function<void(const TLogList& log, const TLogItem& item)>;

// The in-memory log of one download: numbered lines, the workers that wrote, and a bounded size.
class TLogList {
public:
    explicit TLogList(TLogAddCallback onAdd = {});

    void Add(quint32 owner, TLogKind kind, const QString& text);
    void AddWorker(int workerNumber);
    void RemoveWorker(int workerNumber);
    int WorkerAt(int position) const;
    int WorkerCount() const;
    // -2 stands for the worker the panel filters on.
    int WorkerPosition(int workerNumber) const;
    void Clear();

    int Count() const { return int(Items.size()); }
    const TLogItem& Item(int index) const { return Items[size_t(index)]; }

    qint32 AddCount = 0;
    QStringList Workers;
    TLogAddCallback OnAdd;
    qint32 DroppedCount = 0;
    // -1 the log is not shown, 0 the panel shows all lines, above 0 only that worker's lines.
    qint32 Filter = -1;
    // Oldest first; references stay valid while lines are appended or the oldest are dropped.
    // A vector: a list of 100 000 downloads has 100 000 logs, nearly all empty, and an empty deque already
    // holds a block of its own.
    std::vector<TLogItem> Items;
};

// A download's log, made on first use: most downloads of a long list never log in a run, and an empty log
// object still costs over a hundred bytes. Whatever may write (non-const access) makes it; a reader that
// cannot write sees an empty log while none was made.
class TLogOnDemand {
public:
    TLogOnDemand() = default;
    // With a callback the log is made at once: its owner wants to be told of every line from the first.
    explicit TLogOnDemand(TLogAddCallback onAdd);

    TLogList* get() { return &Made(); }
    const TLogList* get() const { return Log ? Log.get() : &Empty(); }
    TLogList* operator->() { return get(); }
    const TLogList* operator->() const { return get(); }
    TLogList& operator*() { return Made(); }
    const TLogList& operator*() const { return *get(); }
    // The log if it was made, else null: for walks over every record that must not make one each.
    TLogList* Existing() const { return Log.get(); }

private:
    TLogList& Made();
    static const TLogList& Empty();

    std::unique_ptr<TLogList> Log;
};
