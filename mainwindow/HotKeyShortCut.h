#pragma once

#include <QKeySequence>
#include <QString>

// Menu shortcuts shown for the global hot keys. A hot key's text is its modifier letters, a blank and
// the virtual-key code ("SC 79" is Shift+Ctrl+O).

// Shift for "S", Ctrl for "C", Alt for "A"; the Windows key has no menu modifier.
Qt::KeyboardModifiers HotKeyShiftState(const QString& hotKey);
// The virtual-key code after the first blank; 0 when the text names the Windows key (such a hot key has
// no menu shortcut) or the code is not a number.
int HotKeyShortCutKey(const QString& hotKey);
// The menu shortcut of a hot key; empty when it has none or its key has no counterpart here.
QKeySequence HotKeyShortCut(const QString& hotKey);
