// The sounds, keys and other pages and the hot-key window: the rows and letters are stored, a confirmed
// hot key is registered when the dialog stores (an X11 grab on an Xvfb display of the test's own), the
// history controls and the reset button do what they say.
#include "OptionsPageFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "dialogs/settings/SetHotKeyF.h"
#include "platform/GlobalHotKeys.h"

namespace {

// The host also answers the main window's side of the hot keys, the history and the reset.
class TPagesHost : public TRecordingHost {
public:
    using TRecordingHost::TRecordingHost;
    void ApplyHotKeys() override { Calls << "ApplyHotKeys"; }
    void ReloadCategoryView() override { Calls << "ReloadCategoryView"; }
    void Terminate() override { Calls << "Terminate"; }
    void ClearHistory() override { Calls << "ClearHistory"; }
    // Holds the names in call order. Tests compare the whole list, so an extra, missing or
    // misplaced call fails them.
    QStringList Calls;
};

// A main window whose hot keys are real key grabs on the given display.
class TGrabbingMainWindow : public TFakeMainWindow {
public:
    explicit TGrabbingMainWindow(const QString& display) : Keys(display) {}
    bool RegisterHotKey(int id, int modifiers, int virtualKey) override
    {
        // The base class notes the call first, so it shows up in Calls even when the grab fails.
        // Its own result is dropped: the caller gets the answer of the real grab.
        TFakeMainWindow::RegisterHotKey(id, modifiers, virtualKey);
        return Keys.Register(id, modifiers, virtualKey);
    }
    void UnregisterHotKey(int id) override
    {
        TFakeMainWindow::UnregisterHotKey(id);
        Keys.Unregister(id);
    }
    // Tests read this directly to ask whether the display is reachable and which ids are held.
    TGlobalHotKeys Keys;
};

class SoundsHotKeysPagesTest : public OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        // The base SetUp has to run first, because the host is built on the registry of the
        // Options it prepares. This host then takes the place of the one in the fixture.
        Host = std::make_unique<TPagesHost>(Options->Registry.get());
    }
    // The static_cast holds only because SetUp stored a TPagesHost in Host; a test that swaps the
    // host for another type must not call this.
    TPagesHost& PagesHost() { return static_cast<TPagesHost&>(*Host); }
    // Picks modifier item `mod` and letter `letter` in the next hot-key window (Cancel when mod < 0).
    static void AnswerHotKeyWindow(int mod, char letter)
    {
        // Both values are captured by copy, since the handler runs after this function has
        // returned. Call it just before the click that opens the window: it answers the next modal
        // window and treats it as a TSetHotKeyForm unchecked.
        OnNextModal([mod, letter](QWidget* box) {
            auto* window = static_cast<TSetHotKeyForm*>(box);
            if (mod < 0) {
                window->CancelSpeedButton->click();
                return;
            }
            window->ModComboBox->setCurrentIndex(mod);
            // findText gives -1 for a letter that is not in the list, which leaves the box without
            // a choice.
            window->KeyCodeComboBox->setCurrentIndex(window->KeyCodeComboBox->findText(QString(letter)));
            window->grab().save(ScreenshotPath("SetHotKeyForm"));
            window->OkSpeedButton->click();
        });
    }
};

TEST_F(SoundsHotKeysPagesTest, SoundRowsAreStoredWithTheirMarks)
{
    // Both start values differ from the ones expected at the end, so the checks can only pass if
    // the page changed them.
    Options->UseSounds = false;
    Options->SndError = Root + "mine.wav";
    Run(14, [&](TOptionsForm& form) {
        auto* view = Control<QTreeWidget>(form, "SoundsListView");
        ASSERT_EQ(view->topLevelItemCount(), 4);
        EXPECT_EQ(view->topLevelItem(3)->text(1), Root + "mine.wav");
        EXPECT_FALSE(Control<QPushButton>(form, "PlaySoundButton")->isEnabled()) << "no row chosen";
        Click(form, "SoundsCheckBox");
        view->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // The button puts the default files back, replacing mine.wav, but leaves the marks alone:
        // row 1, unchecked just before, is still off when the page is stored.
        Click(form, "SetDefaultSoundsButton");
        Shoot(form, "OptionsFormSoundsPage");
        Click(form, "OkSpeedButton");
    });
    EXPECT_TRUE(Options->UseSounds);
    EXPECT_EQ(Options->SndError, Root + "Sounds/error.wav");
    EXPECT_EQ(Options->SndAddDownload, Root + "Sounds/add.wav");
    EXPECT_FALSE(Options->UsePartSounds[1]);
    EXPECT_TRUE(Options->UsePartSounds[0]);
    // One character per row in row order: only row 1 was unchecked, hence the 0 in second place.
    EXPECT_EQ(Stored("UsePartSounds"), "1011");
}

TEST_F(SoundsHotKeysPagesTest, TheHotKeyWindowReadsAndWritesTheStoredText)
{
    // The stored text is the modifier letters, a blank and the key code in decimal: "SC 79"
    // selects modifier item 1 and the letter O, whose code is 79. Code 49 is the digit 1, which
    // the letter list does not hold, so "CA 49" selects item 3 and no letter.
    struct TCase {
        const char* Stored;
        int Mod;
        const char* Letter;
    } cases[] = {{"SC 79", 1, "O"}, {"SCA 65", 0, "A"}, {"W 76", 4, "L"}, {"", 5, ""}, {"CA 49", 3, ""}};
    for (const TCase& c : cases) {
        QString hotKey = c.Stored;
        TSetHotKeyForm window;
        // The window is captured by reference and examined while Execute is running; hotKey is
        // rewritten by the time Execute returns.
        OnNextModal([&](QWidget*) {
            EXPECT_EQ(window.ModComboBox->currentIndex(), c.Mod) << c.Stored;
            EXPECT_EQ(window.KeyCodeComboBox->currentText(), c.Letter) << c.Stored;
            window.OkSpeedButton->click();
        });
        EXPECT_TRUE(window.Execute("Show", hotKey));
        EXPECT_EQ(hotKey, QString(c.Stored).startsWith("CA 49") ? QString() : QString(c.Stored))
            << "unchanged, except a modifier without a letter, which is no hot key";
    }
    QString hotKey = "SC 79";
    TSetHotKeyForm window;
    OnNextModal([&](QWidget*) {
        // The letter O from "SC 79" stays chosen, so only the modifier item can be what drops the
        // hot key.
        window.ModComboBox->setCurrentIndex(5);
        window.OkSpeedButton->click();
    });
    ASSERT_TRUE(window.Execute("Show", hotKey));
    EXPECT_EQ(hotKey, "") << "the sixth item is no hot key, whatever the letter";
}

TEST_F(SoundsHotKeysPagesTest, TheLetterListHasNoCAndAConfirmedKeyWaitsForTheStore)
{
    // C is not among the 25 letters offered, so the box opens without a choice. Picking X and then
    // cancelling must leave the C in the option, as checked after the run.
    Options->ForceStartDownloadLetter = 'C';
    Run(15, [&](TOptionsForm& form) {
        auto* letters = Control<QComboBox>(form, "ForceStartLetterComboBox");
        EXPECT_EQ(letters->count(), 25);
        EXPECT_EQ(letters->findText("C"), -1);
        EXPECT_EQ(letters->currentIndex(), -1);
        letters->setCurrentIndex(letters->findText("X"));
        // The answer is queued before the button is clicked, because that click opens the modal
        // window. Item 3 with K becomes "Ctrl+Alt+K" on the button and "CA 75" in the option.
        AnswerHotKeyWindow(3, 'K');
        Click(form, "OpenCloseHKBitBtn");
        EXPECT_EQ(Control<QPushButton>(form, "OpenCloseHKBitBtn")->text(), "Ctrl+Alt+K");
        Click(form, "CancelSpeedButton");
    });
    EXPECT_EQ(Options->OpenCloseHK, "CA 75") << "the setting changed at once";
    EXPECT_EQ(Fake.CallCount("RegisterHotKey"), 0) << "but Cancel registers nothing";
    EXPECT_EQ(Options->ForceStartDownloadLetter, QChar('C'));

    // The second run starts with "CA 75" set but not yet registered. Its OK therefore registers
    // two keys: that one as id 1 with modifiers 3, and the new "SC 81" as id 3 with modifiers 6.
    Run(15, [&](TOptionsForm& form) {
        AnswerHotKeyWindow(1, 'Q');
        Click(form, "MaxSpHKBitBtn");
        AnswerHotKeyWindow(-1, 'A');
        Click(form, "LowSpHKBitBtn");
        Shoot(form, "OptionsFormHotKeysPage");
        Click(form, "OkSpeedButton");
        // The flag is read inside the callback, after OK, and shows that storing has cleared it.
        EXPECT_FALSE(form.HotKeysChanged);
    });
    EXPECT_TRUE(Fake.Calls.contains("RegisterHotKey 1 3 75")) << Fake.Calls.join(", ").toStdString();
    EXPECT_TRUE(Fake.Calls.contains("RegisterHotKey 3 6 81")) << "a cancelled second window keeps the first";
    EXPECT_EQ(PagesHost().Calls, QStringList{"ApplyHotKeys"});
    EXPECT_EQ(Stored("MaxSpHK"), "SC 81");
}

TEST_F(SoundsHotKeysPagesTest, AHotKeySetOnThePageIsGrabbedOnTheDisplay)
{
    // Xvfb picks a free display itself and names it on standard output.
    QProcess xvfb;
    // With -displayfd 1 the server writes the number it picked to standard output once it is ready
    // for clients, so parallel runs do not fight over a fixed display.
    xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    // Waiting for a full line keeps the read below from getting half a number.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return xvfb.canReadLine(); }, 15000));
    // A line of "99" becomes the display name ":99".
    const QString display = ':' + QString::fromLatin1(xvfb.readLine()).trimmed();
    {
        // The inner block ends the scope, the window and the second grabber while Xvfb is still
        // running, so their connections close before the server does.
        TGrabbingMainWindow window(display);
        ASSERT_TRUE(window.Keys.IsAvailable());
        TServiceScope scope(TServiceHost{.MainWindow = &window});
        Run(15, [&](TOptionsForm& form) {
            AnswerHotKeyWindow(0, 'J');
            Click(form, "AutoSpHKBitBtn");
            Click(form, "OkSpeedButton");
        });
        EXPECT_TRUE(window.Keys.IsRegistered(6)) << window.Calls.join(", ").toStdString();
        // A second client on the same display tries the same combination, Shift+Ctrl+Alt+J as
        // chosen by item 0. X11 lets only one client hold a given key grab, so the refusal proves
        // that the first grab is real.
        TGlobalHotKeys other(display);
        EXPECT_FALSE(other.Register(1, hkShift | hkControl | hkAlt, 'J'))
            << "the combination is held on the display";
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

TEST_F(SoundsHotKeysPagesTest, TheOtherPageStoresTheHistoryAndResetsOnlyAfterYes)
{
    // The limit for the clear button lies between 200 and 201 bytes: this file leaves it disabled,
    // and the one written for the second run enables it.
    TestEnv::WriteFile(Root + "history.xml", QByteArray(200, 'h'));
    Options->ShowHistoryByDateAdded = false;
    Run(16, [&](TOptionsForm& form) {
        EXPECT_FALSE(Control<QPushButton>(form, "ClearHistoryButton")->isEnabled()) << "200 bytes hold nothing";
        // Index -1 means that no number is chosen; storing then puts 2000 in the option.
        Control<QComboBox>(form, "MaxNumberRecordsInHistoryComboBox")->setCurrentIndex(-1);
        Click(form, "ShowHistoryByDateAddedCheckBox");
        // The answer has to be in place before the click, since the reset asks its question at
        // once. With mrCancel nothing is reset and Terminate is not called.
        Fake.MessageAnswers = {mrCancel};
        Click(form, "SetDefaultBitBtn");
        Shoot(form, "OptionsFormOtherPage");
        Click(form, "OkSpeedButton");
    });
    EXPECT_EQ(Options->MaxNumberRecordsInHistory, 2000) << "no choice";
    EXPECT_TRUE(Options->ShowHistoryByDateAdded);
    EXPECT_EQ(PagesHost().Calls, QStringList{"ReloadCategoryView"});
    EXPECT_EQ(Stored("IsManualReset"), "");

    TestEnv::WriteFile(Root + "history.xml", QByteArray(201, 'h'));
    // This setting serves as a marker: once the reset has been confirmed it must be gone from the
    // store.
    Options->Registry->WriteSetting("ShowBasket", "1");
    Run(16, [&](TOptionsForm& form) {
        EXPECT_TRUE(Control<QPushButton>(form, "ClearHistoryButton")->isEnabled());
        Click(form, "ClearHistoryButton");
        Fake.MessageAnswers = {mrYes};
        Click(form, "SetDefaultBitBtn");
        // The dialog is left with Cancel, yet the history call and the reset stand, because both
        // act on their own click and do not wait for the store.
        Click(form, "CancelSpeedButton");
    });
    EXPECT_EQ(Stored("IsManualReset"), "Yes");
    EXPECT_EQ(Stored("ShowBasket"), "");
    // The host keeps its list across both runs, so the first entry comes from the run before.
    EXPECT_EQ(PagesHost().Calls, QStringList({"ReloadCategoryView", "ClearHistory", "Terminate"}));
}

} // namespace
