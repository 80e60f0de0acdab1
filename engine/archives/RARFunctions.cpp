/*
 * Offers RAR extraction and testing as plain calls that block, and as background calls that report
 * back to a context object. The blocking calls set up a TRAR and collect its handlers' reports in
 * a TRARRunResult. The background calls run them through RunOffLoop on a pool thread, and the
 * result is handled in the context's thread. This keeps the long work off the event loop while
 * dialogs open where the context lives.
 */
#include "engine/archives/RARFunctions.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "engine/archives/RAR.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Counts the entries unpacked and keeps the last error's text. Encrypted entries are reported by the
// component itself (it cannot decrypt), so no password is asked for.
TRARRunResult Run(TRAR& rar, bool extract)
{
    TRARRunResult result;
    // The handlers refer to the local result, so rar must not be run again after this function
    // returns. Folders are not counted, and a test leaves both counts alone because TRAR calls
    // OnExtract only when extracting.
    rar.OnExtract = [&result](TRAR*, const TRARHeaderData& header, bool ok) {
        if (ok && !header.Folder) {
            ++result.Files;
            result.Bytes += header.UnpSize;
        }
    };
    // Each error overwrites the one before, so the text of the last one remains.
    rar.OnError = [&result](TRAR*, int code) { result.LastError = RARErrorText(code); };
    result.Ok = extract ? rar.Extract() : rar.Test();
    return result;
}

// The work runs later on another thread, so it must own what it uses; callers capture their
// strings by value.
template <typename TDone> void RunOffLoop(QObject* context, std::function<TRARRunResult()> work, TDone done)
{
    // The guard becomes null when the context is destroyed, and done is then not called.
    QPointer<QObject> guard(context);
    QtConcurrent::run(std::move(work)).then(context, [guard, done = std::move(done)](TRARRunResult result) {
        if (guard)
            done(result);
    });
}

} // namespace

TRARRunResult RunRARExtraction(const QString& archive, const QString& folder)
{
    TRAR rar;
    rar.ArchiveName = archive;
    rar.TargetDir = folder;
    return Run(rar, true);
}

TRARRunResult RunRARTest(const QString& archive)
{
    TRAR rar;
    rar.ArchiveName = archive;
    return Run(rar, false);
}

// The user sees a message with the file and byte counts, on failure with the last error too. The
// callback follows after the dialog call and may be empty.
void ExtractRARArchive(const QString& archive, const QString& folder, QObject* context,
                       std::function<void(bool ok)> done)
{
    RunOffLoop(
        context, [archive, folder] { return RunRARExtraction(archive, folder); },
        [done = std::move(done)](const TRARRunResult& result) {
            const QString files = QString::number(result.Files), bytes = FormatWithThousands(result.Bytes);
            if (result.Ok)
                MainWindowServices()->ShowMessageDialog(
                    {.Title = InterfaceTextOrNumber(lsGeneralMessages, 13051),
                     .Text = FormatMessageText(InterfaceTextOrNumber(lsUserMessages, 14259), files, bytes),
                     .Seconds = 30});
            else
                MainWindowServices()->ShowMessageDialog(
                    {.Kind = mkWarning,
                     .Title = InterfaceTextOrNumber(lsGeneralMessages, 13053),
                     .Text = FormatMessageText(InterfaceTextOrNumber(lsUserMessages, 14261), result.LastError,
                                               files, bytes),
                     .Seconds = 30});
            if (done)
                done(result.Ok);
        });
}

// No dialog is shown here; the callback alone gets the outcome. It must be set, because it is
// called without a check.
void TestRARArchive(const QString& archive, QObject* context,
                    std::function<void(bool ok, const QString& error)> done)
{
    RunOffLoop(
        context, [archive] { return RunRARTest(archive); },
        [done = std::move(done)](const TRARRunResult& result) { done(result.Ok, result.LastError); });
}
