/*
 * Turns key combinations into X11 key grabs on the root window and reports each press by the id it
 * was registered under. Register translates a virtual key to a key symbol and then to a key code,
 * grabs it and stores the result in Grabs. A socket notifier on the X connection calls ReadEvents,
 * which compares key presses with Grabs. Xlib reports errors through a process-wide handler, so
 * Register swaps in its own and brackets the grabs with two syncs. Without KV_HAVE_X11 no
 * registration succeeds.
 */
#include "platform/GlobalHotKeys.h"

#ifdef KV_HAVE_X11
#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

#include <array>
#include <utility>

#ifdef KV_HAVE_X11

namespace {

// XGrabKey reports a combination held by another client only asynchronously, as a BadAccess error;
// the grab is synced and this flag is read while the handler is installed.
bool grabFailed = false;

// While installed, this replaces Xlib's default handler, which would end the process on a protocol
// error. The flag accumulates, so one refused grab among the four lock variants is enough to fail
// the registration.
int RecordGrabError(Display*, XErrorEvent* error)
{
    grabFailed = grabFailed || error->error_code == BadAccess || error->error_code == BadValue;
    return 0;
}

// Caps Lock and Num Lock (Mod2 on common layouts) must not stop a hot key from firing, so each
// combination is grabbed with every state of the two.
constexpr std::array<unsigned int, 4> lockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Translates the stored bits to X masks: 6, which is hkControl | hkShift, becomes ShiftMask |
// ControlMask.
unsigned int X11Modifiers(int modifiers)
{
    unsigned int mask = 0;
    mask |= (modifiers & hkShift) ? ShiftMask : 0;
    mask |= (modifiers & hkControl) ? ControlMask : 0;
    mask |= (modifiers & hkAlt) ? Mod1Mask : 0;
    mask |= (modifiers & hkWin) ? Mod4Mask : 0;
    return mask;
}

const std::array<std::pair<int, unsigned long>, 22> namedKeys = {{
    {8, XK_BackSpace},    {9, XK_Tab},         {13, XK_Return},       {19, XK_Pause},   {27, XK_Escape},
    {32, XK_space},       {33, XK_Prior},      {34, XK_Next},         {35, XK_End},     {36, XK_Home},
    {37, XK_Left},        {38, XK_Up},         {39, XK_Right},        {40, XK_Down},    {44, XK_Print},
    {45, XK_Insert},      {46, XK_Delete},     {106, XK_KP_Multiply}, {107, XK_KP_Add}, {109, XK_KP_Subtract},
    {110, XK_KP_Decimal}, {111, XK_KP_Divide},
}};

} // namespace

struct TGlobalHotKeys::TDisplay {
    ::Display* Handle = nullptr;
    std::unique_ptr<QSocketNotifier> Notifier;
    ~TDisplay()
    {
        // The notifier watches the connection's descriptor, so it has to go before XCloseDisplay
        // closes that descriptor.
        Notifier.reset();
        if (Handle)
            XCloseDisplay(Handle);
    }
};

TGlobalHotKeys::TGlobalHotKeys(const QString& displayName, QObject* parent) : QObject(parent)
{
    const QByteArray name = displayName.toLocal8Bit();
    ::Display* handle = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!handle)
        return;
    Display = std::make_unique<TDisplay>();
    Display->Handle = handle;
    Display->Notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(handle), QSocketNotifier::Read);
    connect(Display->Notifier.get(), &QSocketNotifier::activated, this, &TGlobalHotKeys::ReadEvents);
}

TGlobalHotKeys::~TGlobalHotKeys()
{
    // The grabs are released here, while Display still exists; the members are destroyed only
    // after this body.
    UnregisterAll();
}

bool TGlobalHotKeys::IsAvailable() const
{
    return Display != nullptr;
}

unsigned long TGlobalHotKeys::KeySymForVirtualKey(int virtualKey)
{
    // Letters map by their offset: 'O' (79) is 14 after 'A' and gives XK_a + 14, which is XK_o.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= 96 && virtualKey <= 105)
        return XK_KP_0 + (virtualKey - 96);
    if (virtualKey >= 112 && virtualKey <= 135)
        return XK_F1 + (virtualKey - 112);
    for (const auto& [key, sym] : namedKeys)
        if (key == virtualKey)
            return sym;
    return 0;
}

bool TGlobalHotKeys::Register(int id, int modifiers, int virtualKey)
{
    const unsigned long sym = KeySymForVirtualKey(virtualKey);
    // An id already in use is refused, not replaced; changing its combination takes an Unregister
    // first.
    if (!Display || Grabs.contains(id) || sym == 0)
        return false;
    ::Display* handle = Display->Handle;
    const TGrab grab{XKeysymToKeycode(handle, sym), X11Modifiers(modifiers)};
    // The current keyboard mapping has no key that produces this symbol.
    if (grab.KeyCode == 0)
        return false;
    // Errors of earlier requests are delivered to the previous handler here, so they are not
    // counted against this grab.
    XSync(handle, False);
    grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(RecordGrabError);
    for (unsigned int lock : lockVariants)
        XGrabKey(handle, grab.KeyCode, grab.Modifiers | lock, DefaultRootWindow(handle), True, GrabModeAsync,
                 GrabModeAsync);
    // Waits until the server has processed all four grabs, so that their errors arrive while
    // RecordGrabError is still installed.
    XSync(handle, False);
    XSetErrorHandler(previous);
    if (grabFailed) {
        // Some of the four variants may have been granted. All are released, so a failed
        // registration leaves no partial grab behind.
        ReleaseGrab(grab);
        return false;
    }
    XSelectInput(handle, DefaultRootWindow(handle), KeyPressMask);
    Grabs.insert(id, grab);
    return true;
}

void TGlobalHotKeys::ReleaseGrab(const TGrab& grab)
{
    ::Display* handle = Display->Handle;
    // An error during release only touches grabFailed, which Register clears before its own grabs.
    XErrorHandler previous = XSetErrorHandler(RecordGrabError);
    for (unsigned int lock : lockVariants)
        XUngrabKey(handle, grab.KeyCode, grab.Modifiers | lock, DefaultRootWindow(handle));
    XSync(handle, False);
    XSetErrorHandler(previous);
}

void TGlobalHotKeys::Unregister(int id)
{
    if (!Display || !Grabs.contains(id))
        return;
    ReleaseGrab(Grabs.take(id));
}

void TGlobalHotKeys::ReadEvents()
{
    ::Display* handle = Display->Handle;
    // The lock bits are left out because Grabs stores combinations without them: Ctrl+O pressed
    // with Num Lock on still compares equal to the stored ControlMask.
    const unsigned int relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    // One activation of the notifier can stand for several events, so the queue is drained.
    while (XPending(handle) > 0) {
        XEvent event;
        XNextEvent(handle, &event);
        if (event.type != KeyPress)
            continue;
        for (auto it = Grabs.cbegin(); it != Grabs.cend(); ++it)
            if (it->KeyCode == event.xkey.keycode && it->Modifiers == (event.xkey.state & relevant))
                emit HotKeyPressed(it.key());
    }
}

#else

struct TGlobalHotKeys::TDisplay {};

TGlobalHotKeys::TGlobalHotKeys(const QString&, QObject* parent) : QObject(parent) {}
TGlobalHotKeys::~TGlobalHotKeys() = default;
bool TGlobalHotKeys::IsAvailable() const
{
    return false;
}
unsigned long TGlobalHotKeys::KeySymForVirtualKey(int)
{
    return 0;
}
bool TGlobalHotKeys::Register(int, int, int)
{
    return false;
}
void TGlobalHotKeys::Unregister(int) {}
void TGlobalHotKeys::ReleaseGrab(const TGrab&) {}
void TGlobalHotKeys::ReadEvents() {}

#endif

void TGlobalHotKeys::UnregisterAll()
{
    // Works from a copy of the ids, since Unregister removes entries from Grabs during the loop.
    const QList<int> ids = Grabs.keys();
    for (int id : ids)
        Unregister(id);
}

bool TGlobalHotKeys::IsRegistered(int id) const
{
    return Grabs.contains(id);
}
