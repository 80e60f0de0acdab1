#pragma once

#include "platform/Shell.h"

#include <QList>
#include <QUrl>

// Records what would have been opened or started instead of doing it; installed for its lifetime.
class TRecordingShellLauncher : public IShellLauncher {
public:
    TRecordingShellLauncher() { SetShellLauncher(this); }
    ~TRecordingShellLauncher() override { SetShellLauncher(nullptr); }
    bool OpenUrl(const QUrl& url) override
    {
        Opened << url;
        return true;
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        Started << QStringList{program} + arguments;
        return true;
    }
    QList<QUrl> Opened;
    QList<QStringList> Started;
};
