/*
 * Supplies a Windows version number and a foreground-lock time-out, the first from an environment
 * variable, the second from a decimal text file in the runtime folder. A value that is absent or
 * does not parse gives way to a default.
 */
#include "platform/HandOffSystem.h"

#include <QFile>
#include <QSaveFile>

#include "platform/RuntimeFolder.h"

namespace {

// The system's default lock time-out (200 000 ms) until someone sets it.
constexpr quint32 DefaultForegroundLockTimeout = 200000;

QString TimeoutFile()
{
    const QString folder = KelvaneRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + "foreground-lock-timeout";
}

} // namespace

int WindowsMajorVersion()
{
    bool ok = false;
    const int major = qEnvironmentVariableIntValue("KV_WINDOWS_MAJOR", &ok);
    return ok ? major : 10;
}

quint32 ForegroundLockTimeout()
{
    QFile file(TimeoutFile());
    if (TimeoutFile().isEmpty() || !file.open(QIODevice::ReadOnly))
        return DefaultForegroundLockTimeout;
    bool ok = false;
    const quint32 value = file.readAll().trimmed().toUInt(&ok);
    return ok ? value : DefaultForegroundLockTimeout;
}

void SetForegroundLockTimeout(quint32 milliseconds)
{
    if (TimeoutFile().isEmpty())
        return;
    QSaveFile file(TimeoutFile());
    // The old file is replaced only at commit, so another process reads either the old number or
    // the new one, not a part.
    if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(milliseconds)) > 0)
        file.commit();
}
