#pragma once

// What the headless drivers print for a download that did not complete: its link and the reason its log
// gives (the last error line, and the last line when that came after it). Header-only, like BenchUtil.h.

#include "core/Language.h"
#include "core/LogList.h"
#include "engine/list/DownloadFileData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <memory>

namespace Bench {

// The language file the build made (one folder above the drivers), so that log lines read as texts
// rather than text numbers. Call with a QCoreApplication running; keep the answer alive while the
// engines run.
inline std::unique_ptr<TLanguage> UseBuiltLanguage()
{
    auto language = std::make_unique<TLanguage>(QCoreApplication::applicationDirPath() + "/..");
    language->LoadLanguage(QString());
    SetLanguage(language.get());
    return language;
}

inline void PrintStopReason(const TDownloadFileData& record)
{
    if (record.State == dsComplete)
        return;
    std::fprintf(stderr, "not complete (state %d): %s\n", int(record.State), qPrintable(record.URL));
    if (record.Log->Count() == 0)
        return;
    int lastError = -1;
    for (int i = record.Log->Count() - 1; i >= 0 && lastError < 0; --i)
        if (record.Log->Item(i).Kind == lkError)
            lastError = i;
    const int last = record.Log->Count() - 1;
    if (lastError >= 0)
        std::fprintf(stderr, "  %s\n", qPrintable(record.Log->Item(lastError).Text));
    if (last != lastError)
        std::fprintf(stderr, "  %s\n", qPrintable(record.Log->Item(last).Text));
}

// Every line of a download's log (its first line of text) with its time in milliseconds since `origin` and
// the worker that wrote it (0: the download itself): where a download spends its time.
inline void PrintTimeline(const TDownloadFileData& record, const QDateTime& origin)
{
    std::printf("timeline of %s\n", qPrintable(record.URL));
    for (int i = 0; i < record.Log->Count(); ++i) {
        const TLogItem& item = record.Log->Item(i);
        std::printf("  %7lld ms  [%u] %s\n", static_cast<long long>(origin.msecsTo(item.Time)), item.Owner,
                    qPrintable(item.Text.section(QLatin1Char('\n'), 0, 0).left(100)));
    }
}

} // namespace Bench
