/*
 * Checks how hot-key texts such as "SC 79" convert to modifier bits, key code and caption, and how
 * TProgrammOptions registers them with the main window. Registrations go to the recording window
 * `Fake`, whose calls and surviving hot keys are then compared.
 */
#include "core/HotKeys.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"

#include "SettingsTestSupport.h"

namespace {

class HotKeysTest : public SettingsFixture {};

TEST_F(HotKeysTest, TextsModifiersAndKeysConvertBothWays)
{
    struct TCase {
        QString Text;
        int Modifiers;
        int Key;
        QString Caption;
    };
    // Modifiers add up as A 1, C 2, S 4 and W 8, so "SC" is 6 in whatever order the letters stand.
    // A missing or non-numeric key gives 0.
    const QList<TCase> cases = {{"SC 79", 6, 79, "Shift+Ctrl+O"},
                                {"AW 112", 9, 112, "Alt+Win+p"},
                                {"CSAW 65", 15, 65, "Shift+Ctrl+Alt+Win+A"},
                                {"SC", 6, 0, "Shift+Ctrl+"},
                                {"S x", 4, 0, "Shift+"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(TProgrammOptions::HotKeyModifiers(c.Text), c.Modifiers);
        EXPECT_EQ(TProgrammOptions::HotKeyVirtualKey(c.Text), c.Key);
        EXPECT_EQ(TProgrammOptions::HotKeyText(c.Text, false), c.Caption);
        // Only the key part is compared, because MakeHotKeyText writes letters in a fixed order:
        // "CSAW 65" comes back as "SCAW 65".
        if (c.Key > 0) {
            EXPECT_EQ(MakeHotKeyText(c.Modifiers, c.Key).split(' ')[1], QString::number(c.Key));
        }
    }
    EXPECT_EQ(MakeHotKeyText(6, 79), "SC 79");
    EXPECT_EQ(MakeHotKeyText(15, 65), "SCAW 65");
    EXPECT_EQ(MakeHotKeyText(6, 0), "");
}

TEST_F(HotKeysTest, EmptyHotKeyShowsNothingOrTheNoneText)
{
    EXPECT_EQ(TProgrammOptions::HotKeyText("", false), "");
    TLanguage language;
    language.LoadText("<GeneralMessages>\n13092=(none)\n</GeneralMessages>\n");
    SetLanguage(&language);
    const QString none = TProgrammOptions::HotKeyText("", true);
    // Uninstalls the local language object before it goes out of scope.
    SetLanguage(nullptr);
    EXPECT_FALSE(none.isEmpty());
    EXPECT_EQ(none, language.GetText(lsGeneralMessages, 13092));
    EXPECT_EQ(TProgrammOptions::HotKeyText("", false), "");
}

TEST_F(HotKeysTest, RegistrationSkipsEmptyKeysAndIgnoresRefusals)
{
    TProgrammOptions options;
    options.OpenCloseHK = "SC 79";
    options.StartStopHK = "SC 80";
    options.MaxSpHK = "";
    options.LowSpHK = "A 76";
    Fake.RefusedHotKeys = {2};
    options.RegisterHotKeys();
    // Three calls for ids 1, 2 and 5: the empty key is skipped, and refusing id 2 does not stop id
    // 5.
    EXPECT_EQ(Fake.CallCount("RegisterHotKey"), 3);
    EXPECT_EQ(Fake.HotKeys.keys(), (QList<int>{1, 5}));
    EXPECT_EQ(Fake.HotKeys.value(5), qMakePair(1, 76));
    options.UnregisterHotKeys();
    // Unregistering covers all seven ids, registered or not.
    EXPECT_EQ(Fake.CallCount("UnregisterHotKey"), 7);
    EXPECT_TRUE(Fake.HotKeys.isEmpty());
}

} // namespace
