#pragma once

#include <functional>

class QObject;

// SIGTERM, SIGINT and SIGHUP reach `handler` on the event loop of `context`'s thread instead of ending
// the process at once, so that the program can shut down in order. Installed once per process.
bool InstallTerminationHandler(QObject* context, std::function<void()> handler);
