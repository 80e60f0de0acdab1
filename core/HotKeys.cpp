/*
 * Translates the stored text of a hot key into modifier bits, a key code and a caption, and builds
 * that text from a combination. HotKeySettings ties each registration id to the option that holds
 * its text; RegisterHotKeys and UnregisterHotKeys walk this table and pass the ids to the main
 * window. One modifier table serves both directions, so letters and bits agree.
 */
#include "core/HotKeys.h"

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "platform/GlobalHotKeys.h"

namespace {

struct TModifierLetter {
    QChar Letter;
    int Bit;
    const char* Caption;
};

// Also the order of the captions in a display text and of the letters in a stored text.
constexpr TModifierLetter modifierLetters[] = {
    {'S', hkShift, "Shift+"}, {'C', hkControl, "Ctrl+"}, {'A', hkAlt, "Alt+"}, {'W', hkWin, "Win+"}};

constexpr int noneTextId = 13092;

} // namespace

const std::array<THotKeySetting, 7> HotKeySettings = {{
    {1, "OpenCloseHK", &TProgrammOptions::OpenCloseHK, "SC 79"},
    {2, "StartStopHK", &TProgrammOptions::StartStopHK, "SC 80"},
    {3, "MaxSpHK", &TProgrammOptions::MaxSpHK, "SC 72"},
    {4, "MedSpHK", &TProgrammOptions::MedSpHK, ""},
    {5, "LowSpHK", &TProgrammOptions::LowSpHK, "SC 76"},
    {6, "AutoSpHK", &TProgrammOptions::AutoSpHK, ""},
    {7, "ManSpHK", &TProgrammOptions::ManSpHK, ""},
}};

// A hot key without a factory text and a field outside the table both give an empty text.
QString DefaultHotKeyText(QString TProgrammOptions::*field)
{
    for (const THotKeySetting& hotKey : HotKeySettings)
        if (hotKey.Field == field)
            return QString::fromLatin1(hotKey.Default);
    return {};
}

QString MakeHotKeyText(int modifiers, int virtualKey)
{
    if (virtualKey <= 0)
        return {};
    QString letters;
    for (const TModifierLetter& modifier : modifierLetters)
        if (modifiers & modifier.Bit)
            letters += modifier.Letter;
    // The blank is written even without modifiers, since HotKeyVirtualKey looks for it: key 79
    // alone becomes " 79".
    return letters + ' ' + QString::number(virtualKey);
}

int TProgrammOptions::HotKeyModifiers(const QString& text)
{
    int modifiers = 0;
    // The whole text can be searched, in any letter order, because the code after the blank is
    // made of digits.
    for (const TModifierLetter& modifier : modifierLetters)
        if (text.contains(modifier.Letter))
            modifiers |= modifier.Bit;
    return modifiers;
}

int TProgrammOptions::HotKeyVirtualKey(const QString& text)
{
    const qsizetype blank = text.indexOf(' ');
    int key = 0;
    if (blank < 0 || !SettingsStrToInt(text.mid(blank + 1), key))
        return 0;
    return key;
}

QString TProgrammOptions::HotKeyText(const QString& text, bool useNoneText)
{
    if (text.isEmpty())
        return useNoneText ? InterfaceText(lsGeneralMessages, noneTextId) : QString();
    QString caption;
    for (const TModifierLetter& modifier : modifierLetters)
        if (text.contains(modifier.Letter))
            caption += modifier.Caption;
    // A key code of 0 (no blank, or no number) adds no character: a NUL would cut the text in the views.
    const int key = HotKeyVirtualKey(text);
    // "SC 79" becomes "Shift+Ctrl+" plus character 79, "O". A code above 0xFFFF does not fit in a
    // QChar.
    if (key > 0 && key <= 0xFFFF)
        caption += QChar(key);
    return caption;
}

void TProgrammOptions::RegisterHotKeys()
{
    IMainWindowServices* mainWindow = MainWindowServices();
    for (const THotKeySetting& hotKey : HotKeySettings) {
        const QString& text = this->*hotKey.Field;
        if (!text.isEmpty())
            mainWindow->RegisterHotKey(hotKey.Id, HotKeyModifiers(text), HotKeyVirtualKey(text));
    }
}

void TProgrammOptions::UnregisterHotKeys()
{
    IMainWindowServices* mainWindow = MainWindowServices();
    // Goes by id alone, even for an option that is empty now: its text may have been cleared since
    // the key was registered.
    for (const THotKeySetting& hotKey : HotKeySettings)
        mainWindow->UnregisterHotKey(hotKey.Id);
}
