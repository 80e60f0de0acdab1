#pragma once

// Unpacking and testing a downloaded RAR archive for the main window's archive actions. The archive work
// runs off the event loop; the result comes back on the loop of `context` (nothing when it is gone).

#include <QString>
#include <functional>

class QObject;

// The outcome of one run: the files written and their bytes, and the text of the last error.
struct TRARRunResult {
    bool Ok = false;
    int Files = 0;
    qint64 Bytes = 0;
    QString LastError;
};

// Blocking forms: every entry of `archive` into `folder`, or tested.
TRARRunResult RunRARExtraction(const QString& archive, const QString& folder);
TRARRunResult RunRARTest(const QString& archive);

// Unpacks into `folder` and tells the outcome in a message box; `done` gets the result.
void ExtractRARArchive(const QString& archive, const QString& folder, QObject* context,
                       std::function<void(bool ok)> done = {});
// Tests every entry; `done` gets the result and the last error text (empty when none). No message box.
void TestRARArchive(const QString& archive, QObject* context,
                    std::function<void(bool ok, const QString& error)> done);
