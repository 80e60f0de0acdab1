/*
 * Runs a search on a pool thread and brings its text back through a future watcher.
 */
#include "dialogs/download/SelectedTextReader.h"

#include "engine/pages/ExtFuncIE.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void StartSelectedTextReader(QObject* owner, const QString& url, std::function<void(const QString&)> callback)
{
    auto* watcher = new QFutureWatcher<QString>(owner);
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher, [watcher, callback] {
        const QString text = watcher->result();
        watcher->deleteLater();
        if (!text.isEmpty())
            callback(text);
    });
    // Set after the connection is made, so that even a search that ends at once is reported.
    watcher->setFuture(QtConcurrent::run([url] { return FindSelectedTextForLink(url); }));
}
