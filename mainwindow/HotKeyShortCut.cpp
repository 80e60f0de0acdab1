/*
 * Turns the stored text of a global hot key into the shortcut a menu shows beside its command.
 * HotKeyShortCut takes the key code out of the text, maps it to a Qt key and adds the modifiers; a
 * step that yields 0 ends in an empty sequence. Nothing here keeps state, so calls may come in any
 * order.
 */
#include "mainwindow/HotKeyShortCut.h"

#include <utility>

namespace {

// Virtual-key codes that are not letters, digits, keypad digits or function keys.
const std::pair<int, Qt::Key> kNamedKeys[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},        {13, Qt::Key_Return}, {19, Qt::Key_Pause},
    {27, Qt::Key_Escape},   {32, Qt::Key_Space},     {33, Qt::Key_PageUp}, {34, Qt::Key_PageDown},
    {35, Qt::Key_End},      {36, Qt::Key_Home},      {37, Qt::Key_Left},   {38, Qt::Key_Up},
    {39, Qt::Key_Right},    {40, Qt::Key_Down},      {44, Qt::Key_Print},  {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},   {106, Qt::Key_Asterisk}, {107, Qt::Key_Plus},  {109, Qt::Key_Minus},
    {110, Qt::Key_Period},  {111, Qt::Key_Slash},
};

// The Qt key of a virtual-key code, with the keypad flag for keypad keys; 0 when there is none.
int QtKeyOf(int virtualKey)
{
    // Qt gives capital letters and digits their character codes, so 79 passes through unchanged as
    // Key_O.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    // Code 97 becomes Key_1 with the keypad flag, which sets it apart from 49 on the main row.
    if (virtualKey >= 96 && virtualKey <= 105)
        return (Qt::Key_0 + virtualKey - 96) | Qt::KeypadModifier;
    if (virtualKey >= 112 && virtualKey <= 135)
        return Qt::Key_F1 + virtualKey - 112;
    // The table's entries from 106 up are keypad keys and get the flag too; 46 stays a plain
    // Delete.
    for (const auto& [code, key] : kNamedKeys)
        if (code == virtualKey)
            return virtualKey >= 106 ? (key | Qt::KeypadModifier).toCombined() : int(key);
    return 0;
}

} // namespace

Qt::KeyboardModifiers HotKeyShiftState(const QString& hotKey)
{
    Qt::KeyboardModifiers state;
    if (hotKey.contains(u'S'))
        state |= Qt::ShiftModifier;
    if (hotKey.contains(u'C'))
        state |= Qt::ControlModifier;
    if (hotKey.contains(u'A'))
        state |= Qt::AltModifier;
    return state;
}

int HotKeyShortCutKey(const QString& hotKey)
{
    if (hotKey.contains(u'W'))
        return 0;
    const int blank = hotKey.indexOf(u' ');
    if (blank < 0)
        return 0;
    bool ok = false;
    const int key = hotKey.mid(blank + 1).trimmed().toInt(&ok);
    return ok ? key : 0;
}

QKeySequence HotKeyShortCut(const QString& hotKey)
{
    const int key = QtKeyOf(HotKeyShortCutKey(hotKey));
    if (!key)
        return {};
    return QKeySequence(QKeyCombination::fromCombined(key | int(HotKeyShiftState(hotKey))));
}
