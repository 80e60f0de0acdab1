#pragma once

#include <QtGlobal>

// What the add-ins read of the system they run in. The system's own values do not exist here: the
// version is the one the process is told (KV_WINDOWS_MAJOR, 10 when unset or not a number), and the
// foreground-lock time-out is a per-user value in the runtime folder that every process shares.
int WindowsMajorVersion();

quint32 ForegroundLockTimeout();
// Not written to the user profile: the value lasts until the session ends.
void SetForegroundLockTimeout(quint32 milliseconds);
