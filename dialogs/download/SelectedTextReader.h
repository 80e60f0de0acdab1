#pragma once

#include <QString>
#include <functional>

class QObject;

// Reads, off the event loop, the text selected on an open browser page that holds a link to `url`, and
// hands a non-empty result to the callback on the event loop, through a watcher the owner owns: once the
// owner is gone the result is dropped.
void StartSelectedTextReader(QObject* owner, const QString& url,
                             std::function<void(const QString&)> callback);
