#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class TDownloadFileList;

// Copies or moves the finished files of a selection into one folder. The user is asked on the event loop
// (the folder once, each existing target); the file itself is copied on a worker thread, so that running
// downloads keep their speed, and its result comes back through the watcher's queued signal, after which
// the download is looked up again by ID. The transfer ends itself after the last file, or when its list is
// gone.
class TFileTransfer : public QObject {
    Q_OBJECT
public:
    static void Start(TDownloadFileList& list, const QString& ids, bool move);
    // Transfers not finished yet (tests wait for them).
    static int Pending();

    // Worker side: copies (or moves) `source` to `target` through a temporary name beside the target, which
    // replaces an existing target only once the copy is complete. False on any failure; the source stays
    // unless a move succeeded.
    static bool TransferFile(const QString& source, const QString& target, bool move);

private:
    TFileTransfer(TDownloadFileList& list, const QList<int>& ids, bool move);
    ~TFileTransfer() override;
    void Next();
    bool PrepareTarget(const QString& file, QString& target);
    void Done(int id, const QString& source, const QString& target, bool ok);
    void Finish();
    bool ListAlive() const { return !ListLife.expired(); }

    std::weak_ptr<const int> ListLife;
    TDownloadFileList* List;
    QList<int> IDs;
    int Index = 0;
    bool Move;
    QString Folder;
    QFutureWatcher<bool> Watcher;
};
