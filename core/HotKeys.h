#pragma once

#include <QString>
#include <array>

class TProgrammOptions;

// The seven global hot keys: registration id, settings value and default. A hot key is stored as its
// modifier letters ("S" Shift, "C" Ctrl, "A" Alt, "W" Win, any order), one blank and the virtual-key
// code in decimal; "SC 79" is Shift+Ctrl+O and an empty text means none.
struct THotKeySetting {
    int Id;
    const char* Name;
    QString TProgrammOptions::*Field;
    const char* Default;
};

extern const std::array<THotKeySetting, 7> HotKeySettings;

// The factory text of the hot key kept in `field`; empty for a field that is no hot key.
QString DefaultHotKeyText(QString TProgrammOptions::*field);

// The stored text of a combination: the modifier letters in the order S, C, A, W, a blank and the code;
// empty for key code 0.
QString MakeHotKeyText(int modifiers, int virtualKey);
