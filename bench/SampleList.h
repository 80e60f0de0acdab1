#pragma once

// The list a bench starts the program on, as a user keeps it after a while: finished, paused and failed
// downloads, and the first `running` of them downloading when the program ended (none by default).

#include <QDir>
#include <QString>
#include <memory>

#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

namespace Bench {

inline void WriteSampleList(const QString& file, int count, int running = 0)
{
    TProgrammOptions options;
    options.LoadOptions();
    if (running > 0)
        options.MaxNumberSimultaneouslyDownloads = running;
    options.SaveOptions();
    TDownloadFileList list(&options);
    list.FileName = file;
    static const TDownloadState states[] = {dsPaused, dsComplete, dsComplete, dsError, dsPaused};
    for (int n = 0; n < count; ++n) {
        auto r = std::make_unique<TDownloadFileData>(n, TLogCallback(), false, &options, &list);
        r->ID = list.NextID++;
        r->SetURL(QString("http://mirror%1.example.test/pub/v%2/package-%2.tar.gz").arg(n % 97).arg(n));
        r->SaveDir = QDir::homePath() + "/files/";
        r->TargetPath = r->SaveDir + r->GetDisplayName();
        r->Size = 10000000 + n;
        r->DownloadedSize = n % 3 ? r->Size : n;
        r->State = n < running ? dsDownloading : states[n % 5];
        list.Append(std::move(r));
    }
    list.Save();
    list.FileName.clear();
}

} // namespace Bench
