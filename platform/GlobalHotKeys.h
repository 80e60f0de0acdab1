#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

// Modifier bits of a hot key, as the settings store them.
enum THotKeyModifier { hkAlt = 1, hkControl = 2, hkShift = 4, hkWin = 8 };

// System-wide hot keys. On X11 each one is a key grab on the root window of the display named by
// DISPLAY (or the one given to the constructor); without a display every registration fails and the
// feature stays off. Keys are given as the virtual-key codes the settings store ("SC 79" = Shift+Ctrl+O).
class TGlobalHotKeys : public QObject {
    Q_OBJECT
public:
    // An empty display name means the DISPLAY environment variable.
    explicit TGlobalHotKeys(const QString& displayName = {}, QObject* parent = nullptr);
    ~TGlobalHotKeys() override;

    // A display could be opened, so registrations can succeed.
    bool IsAvailable() const;
    // False when there is no display, the key code is unknown, the id is taken or another client holds
    // the combination.
    bool Register(int id, int modifiers, int virtualKey);
    void Unregister(int id);
    void UnregisterAll();
    bool IsRegistered(int id) const;

    // The X11 key symbol of a virtual-key code (0 when there is none); letters give the lower-case symbol.
    static unsigned long KeySymForVirtualKey(int virtualKey);

signals:
    void HotKeyPressed(int id);

private:
    struct TDisplay;
    struct TGrab {
        unsigned int KeyCode = 0;
        unsigned int Modifiers = 0;
    };
    void ReadEvents();
    void ReleaseGrab(const TGrab& grab);

    std::unique_ptr<TDisplay> Display;
    QHash<int, TGrab> Grabs;
};
