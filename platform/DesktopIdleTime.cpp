/*
 * Reads the time since the last user input from the X screen-saver extension, over a connection
 * that the constructor opens and the destructor closes. Display stays null when any step of the
 * setup fails, and the query then answers -1. Without KV_HAVE_XSS the same members are built
 * without X, and the query has no other answer than -1.
 */
#include "platform/DesktopIdleTime.h"

#ifdef KV_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

#ifdef KV_HAVE_XSS

struct TDesktopIdleTime::TDisplay {
    ::Display* Handle = nullptr;
    XScreenSaverInfo* Info = nullptr;
};

TDesktopIdleTime::TDesktopIdleTime(const QString& displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    // Without DISPLAY Xlib has nothing to try: no connection is attempted.
    if (name.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    ::Display* handle = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!handle)
        return;
    int event = 0, error = 0;
    XScreenSaverInfo* info =
        XScreenSaverQueryExtension(handle, &event, &error) ? XScreenSaverAllocInfo() : nullptr;
    // A missing extension and a failed allocation both end here. The connection is closed at once,
    // because the destructor does nothing while Display is null.
    if (!info) {
        XCloseDisplay(handle);
        return;
    }
    Display = new TDisplay{handle, info};
}

TDesktopIdleTime::~TDesktopIdleTime()
{
    if (!Display)
        return;
    XFree(Display->Info);
    XCloseDisplay(Display->Handle);
    delete Display;
}

qint64 TDesktopIdleTime::IdleMilliseconds() const
{
    if (!Display ||
        !XScreenSaverQueryInfo(Display->Handle, DefaultRootWindow(Display->Handle), Display->Info))
        return -1;
    return qint64(Display->Info->idle);
}

#else

struct TDesktopIdleTime::TDisplay {};

TDesktopIdleTime::TDesktopIdleTime(const QString&) {}
TDesktopIdleTime::~TDesktopIdleTime() = default;

qint64 TDesktopIdleTime::IdleMilliseconds() const
{
    return -1;
}

#endif
