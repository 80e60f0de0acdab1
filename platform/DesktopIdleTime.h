#pragma once

#include <QString>
#include <QtGlobal>

// How long the user has not touched keyboard or mouse anywhere on the desktop, from the X server's
// screen-saver extension. -1 when no X server answers (no display, or one without the extension): the
// caller then counts input in its own windows instead.
class TDesktopIdleTime {
public:
    // `displayName` empty: the one named by DISPLAY.
    explicit TDesktopIdleTime(const QString& displayName = {});
    ~TDesktopIdleTime();
    TDesktopIdleTime(const TDesktopIdleTime&) = delete;
    TDesktopIdleTime& operator=(const TDesktopIdleTime&) = delete;

    qint64 IdleMilliseconds() const;

private:
    struct TDisplay;
    TDisplay* Display = nullptr;
};
