#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <functional>

namespace TestEnv {

// Points HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR into `home`.
void UseHome(const QString& home);

// Runs the Qt event loop until `done` answers true or `timeoutMs` has passed; answers `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the Qt event loop for `ms` milliseconds.
void Spin(int ms);

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 FreePort();

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(quint16 port, int timeoutMs);

// Starts this test executable again as `child`, running only the tests of `filter`, with `environment`
// added to this process's environment; answers whether it started.
bool StartSelf(QProcess& child, const QString& filter, const QList<QPair<QString, QString>>& environment,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);

// Waits until `condition` holds, then kills the child with SIGKILL (no chance to clean up) and waits for its
// end; false when the condition never held.
bool KillWhen(QProcess& child, const std::function<bool()>& condition, int timeoutMs);

// The source tree (for fixtures under tests/fixtures) and the build tree.
QString SourceDir();
QString FixturePath(const QString& name);

// Reads and writes whole files; answers empty / false on failure.
QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& data);
// The SHA-256 of a file's bytes, read in pieces; empty when it cannot be read.
QByteArray FileHash(const QString& path);

} // namespace TestEnv
