// The connection and dial-up pages of the settings dialog with the real main window as its host: the
// kind of connection and the speed modes reach the speed limiter; the dial-up settings and the phone
// book's login are stored.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "dialogs/settings/OptionsF.h"
#include "engine/sections/SpeedLimit.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "support/FakeRasApi.h"

namespace {

// Runs the connection page (2) and the dial-up page (3) against a started main window, and follows
// the values into the registry, the speed limiter and a fake phone book. A test calls Start(),
// sets the options, then passes RunDialog a callback that works the controls and closes the dialog
// with OK. Checks inside the callback see what the page shows, and those after it see what was
// stored. The fake dial-up service is set up before Start() where a test needs entries or wants
// the service missing.
class TOptionsConnectionPageTest : public TMainFormHarness {
protected:
    // Builds a new host and dialog for each run, so that state carried from one run to the next
    // lives in the options or the window. The callback is registered before Execute, which blocks
    // until the dialog closes; act therefore has to close it.
    void RunDialog(int page, const std::function<void(TOptionsForm&)>& act)
    {
        TMainFormOptionsHost host(*Form);
        TOptionsForm dialog(host, Form.get());
        OnNextModal([&](QWidget*) { act(dialog); });
        dialog.Execute(Options(), page);
    }
    // Looks a control up by type and object name. A missing one is recorded as a failure with its
    // name, and null is returned. The default type serves checks that need no more than a QWidget,
    // such as isEnabled().
    template <class T = QWidget> static T* Get(TOptionsForm& form, const char* name)
    {
        T* control = form.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Qt emits activated when the user picks an item, not on setCurrentIndex, so the signal is
    // emitted by hand to reach the page's handler.
    static void ChooseType(TOptionsForm& form, int item)
    {
        auto* types = Get<QComboBox>(form, "TypeSpeedComboBox");
        types->setCurrentIndex(item);
        emit types->activated(item);
    }
    static void Click(TOptionsForm& form, const char* name) { Get<QAbstractButton>(form, name)->click(); }
    static int Spin(TOptionsForm& form) { return Get<QSpinBox>(form, "SMMaxSpeedSpinEdit")->value(); }
    static QString Sections(TOptionsForm& form)
    {
        return Get<QComboBox>(form, "SMMaxSectionsComboBox")->currentText();
    }
    // Sets the section list of the mode shown.
    static void SetSections(TOptionsForm& form, const QString& count)
    {
        auto* list = Get<QComboBox>(form, "SMMaxSectionsComboBox");
        // findText gives -1 for a count that is not in the list, which would clear the selection.
        list->setCurrentIndex(list->findText(count));
    }

    // A fixture member, so it exists before Start() and a test can change it first.
    TFakeRasApi Ras;
};

TEST_F(TOptionsConnectionPageTest, TheKindOfConnectionAndTheSpeedModesReachTheLimiter)
{
    Start();
    TProgrammOptions& o = Options();
    o.ConnectionType = 2; // "Modem 56 Kbps"
    // Takes no argument and works from the options, so ConnectionType has to be set first.
    o.ApplyConnectionType();
    o.SpeedMode = 0;
    o.MaxNumberSections = 5;
    QList<TSeenBox> seen;
    RunDialog(2, [&](TOptionsForm& form) {
        EXPECT_EQ(Get<QComboBox>(form, "TypeSpeedComboBox")->currentIndex(), 2);
        EXPECT_EQ(Get<QLabel>(form, "SpeedLabel")->text(), "56000 bps");
        EXPECT_EQ(Get<QSpinBox>(form, "SMMaxSpeedSpinEdit")->singleStep(), 512);
        EXPECT_TRUE(Get<QRadioButton>(form, "UnlimitedRadioButton")->isChecked());
        EXPECT_FALSE(Get(form, "SMMaxSpeedSpinEdit")->isEnabled());

        // Cancel keeps the accepted kind and its limits.
        ClickCaptionOnNextModal("Cancel", &seen);
        // The question comes up inside this call, so its answer is armed on the line before. After
        // Cancel the list must jump back from 7 to 2.
        ChooseType(form, 7); // "Cable or ADSL 2 Mbps"
        EXPECT_EQ(Get<QComboBox>(form, "TypeSpeedComboBox")->currentIndex(), 2);
        EXPECT_EQ(Get<QLabel>(form, "SpeedLabel")->text(), "56000 bps");
        ClickCaptionOnNextModal("OK", &seen);
        ChooseType(form, 7);
        EXPECT_EQ(Get<QLabel>(form, "SpeedLabel")->text(), "2000000 bps");
        EXPECT_EQ(Get<QSpinBox>(form, "SMMaxSpeedSpinEdit")->singleStep(), 2048);

        // Each limited mode keeps what was typed for it while the other is shown.
        Click(form, "AverageRadioButton");
        // 2000000 bps are 250000 bytes per second; the average limit starts at half of that,
        // 125000, and the slow one at a quarter, 62500.
        EXPECT_EQ(Spin(form), 125000) << "the new kind's average limit";
        EXPECT_EQ(Sections(form), "4");
        Get<QSpinBox>(form, "SMMaxSpeedSpinEdit")->setValue(200000);
        Click(form, "SlowRadioButton");
        EXPECT_EQ(Spin(form), 62500);
        Get<QSpinBox>(form, "SMMaxSpeedSpinEdit")->setValue(30000);
        SetSections(form, "1");
        Click(form, "AverageRadioButton");
        // The 30000 typed for the slow mode must not have overwritten the 200000 typed for the
        // average one.
        EXPECT_EQ(Spin(form), 200000);
        form.grab().save(ScreenshotPath("OptionsConnectionPage"));
        form.OkSpeedButton->click();
    });
    // One question for each ChooseType call, the cancelled one included.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].Title, "Question");
    EXPECT_EQ(Stored("ConnectionType"), "7");
    EXPECT_EQ(Stored("SpeedMode"), "1");
    // Par10 and Par11 hold the speed and sections of the average mode, Par20 and Par21 those of
    // the slow one. Both pairs are stored although the average mode is the one chosen.
    EXPECT_EQ(Stored("SpeedModePar10"), "200000");
    EXPECT_EQ(Stored("SpeedModePar11"), "4");
    EXPECT_EQ(Stored("SpeedModePar20"), "30000");
    EXPECT_EQ(Stored("SpeedModePar21"), "1");
    EXPECT_EQ(ISpeedLimitSource().CurrentLimit(), 200000)
        << "the limiter holds downloads to the average limit";
    EXPECT_EQ(o.ConnectionSpeed, 250000) << "2000000 bps in bytes per second";
}

TEST_F(TOptionsConnectionPageTest, TheManualModeSurvivesAndTheSmartModeStoresItsPrograms)
{
    Start();
    TProgrammOptions& o = Options();
    // Mode 4 has no radio button on the page, so all four show unticked, and OK without a choice
    // must leave the mode as it was.
    o.SpeedMode = 4;
    o.ManualSpeedLimit = 4000;
    o.MaxNumberSections = 3;
    // Deliberately above the limit of 3 sections set just before, for the second run to lower.
    o.SpeedModePar11 = 6;
    Form->SetSpeedTrackBarVisible(true);
    RunDialog(2, [&](TOptionsForm& form) {
        for (const char* name :
             {"UnlimitedRadioButton", "AverageRadioButton", "SlowRadioButton", "SmartRadioButton"})
            EXPECT_FALSE(Get<QRadioButton>(form, name)->isChecked()) << name;
        // The spin box does not show the manual limit; the 4000 must still be in force after OK.
        EXPECT_EQ(Spin(form), 1000000);
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(o.SpeedMode, 4);
    EXPECT_EQ(ISpeedLimitSource().CurrentLimit(), 4000);
    // isVisibleTo asks whether the bar would show if the window did, so the check does not depend
    // on the window being on screen.
    EXPECT_TRUE(Form->findChild<QSlider*>("SpeedTrackBar")->isVisibleTo(Form.get()))
        << "manual keeps its bar";

    // The second run picks a mode, which ends the manual one. It goes through the average mode
    // first, to see its sections, and ends on the smart mode.
    RunDialog(2, [&](TOptionsForm& form) {
        Click(form, "AverageRadioButton");
        EXPECT_EQ(Sections(form), "3") << "lowered to the section limit";
        Click(form, "SmartRadioButton");
        auto* smartType = Get<QComboBox>(form, "SmartModeComboBox");
        smartType->setCurrentIndex(0);
        emit smartType->activated(0);
        auto* programs = Get<QLineEdit>(form, "SmartProgramsEdit");
        ASSERT_TRUE(programs->isEnabled());
        // The blanks at both ends are to be trimmed, while the one between the two programs has to
        // stay.
        programs->setText("  wget:80 curl  ");
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(Stored("SpeedMode"), "3");
    EXPECT_EQ(Stored("SmartType"), "0");
    EXPECT_EQ(Stored("SmartPrograms"), "wget:80 curl");
    // The lowered count is stored even though the smart mode was chosen in the end: 6 became 3.
    EXPECT_EQ(Stored("SpeedModePar11"), "3");
    EXPECT_FALSE(Form->findChild<QSlider*>("SpeedTrackBar")->isVisibleTo(Form.get()));
}

TEST_F(TOptionsConnectionPageTest, DialUpStoresItsRulesAndThePhoneBookLogin)
{
    // The phone book is filled before Start(), so the window and the page find both entries from
    // the beginning.
    Ras.Entries = {"Office", "Home"};
    TRasDialParams home;
    home.EntryName = "Home";
    home.UserName = "bob";
    home.Password = "secret";
    Ras.Stored["Home"] = home;
    Start();
    TProgrammOptions& o = Options();
    o.UseDialUp = true;
    o.DialUpConnectionName = "Home";
    // Both rules start switched on, so the "0" read for them at the end can come from nothing but
    // storing the page.
    o.UseDialUpMinSpeed = true;
    o.UseCallBack = true;
    o.CallBackNumber = "555";
    RunDialog(3, [&](TOptionsForm& form) {
        EXPECT_TRUE(Get<QCheckBox>(form, "UseDialUPCheckBox")->isChecked());
        EXPECT_EQ(Get<QComboBox>(form, "ConnectionComboBox")->currentText(), "Home");
        auto* login = Get<QLineEdit>(form, "DialUpLoginEdit");
        auto* password = Get<QLineEdit>(form, "DialUpPasswordEdit");
        EXPECT_EQ(login->text(), "bob");
        EXPECT_EQ(password->text(), "secret");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "the password is masked";
        auto* applyLogin = Get<QPushButton>(form, "DialUpApplySpeedButton");
        EXPECT_FALSE(applyLogin->isEnabled()) << "filling the login is no change";
        // Real key events are sent because QLineEdit reports setText and typing differently, and
        // the button should react to typing. The two letters turn "bob" into "bobby".
        for (const char* letter : {"b", "y"}) {
            // The key code is counted from Key_B: 'b' adds 0 and 'y' adds 23, which gives Key_Y.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_B + (letter[0] - 'b'), Qt::NoModifier, letter);
            QApplication::sendEvent(login, &typed);
        }
        ASSERT_TRUE(applyLogin->isEnabled());
        applyLogin->click();
        // Applying writes the login, so there is nothing left to apply until the next change.
        EXPECT_FALSE(applyLogin->isEnabled());

        Get<QSpinBox>(form, "NumberRedialSpinEdit")->setValue(7);
        // Not a number, so it is stored as 0, and a minimum speed of 0 switches its rule off.
        Get<QComboBox>(form, "DialUpMinSpeedComboBox")->setEditText("abc");
        Get<QLineEdit>(form, "CallbackEdit")->setText("   ");
        form.grab().save(ScreenshotPath("OptionsDialUpPage"));
        form.OkSpeedButton->click();
    });
    // The password was not touched, and must come through the login's rewrite unchanged.
    EXPECT_EQ(Ras.Stored["Home"].UserName, "bobby") << "written to the phone book at once";
    EXPECT_EQ(Ras.Stored["Home"].Password, "secret");
    EXPECT_EQ(Stored("UseDialUp"), "1");
    EXPECT_EQ(Stored("DialUpConnectionName"), "Home");
    EXPECT_EQ(Stored("DialUpNumberRedials"), "7");
    EXPECT_EQ(Stored("DialUpMinSpeed"), "0");
    EXPECT_EQ(Stored("UseDialUpMinSpeed"), "0") << "no speed clears the box";
    EXPECT_EQ(Stored("UseCallBack"), "0") << "a number of blanks clears the box";
    EXPECT_NE(Form->DialUp(), nullptr) << "the window's dial-up wrapper was made for the page";
}

TEST_F(TOptionsConnectionPageTest, WithoutDialUpSupportTheBoxesStayOffAndStoreOff)
{
    Ras.Available = false;
    Start();
    // Set after Start() to show that an option left on from elsewhere is neither shown as ticked
    // nor stored again as on.
    Options().UseDialUp = true;
    RunDialog(3, [&](TOptionsForm& form) {
        EXPECT_FALSE(Get<QCheckBox>(form, "UseDialUPCheckBox")->isEnabled());
        EXPECT_FALSE(Get<QCheckBox>(form, "UseDialUPCheckBox")->isChecked());
        EXPECT_FALSE(Get(form, "ConnectionComboBox")->isEnabled());
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(Stored("UseDialUp"), "0");
}

} // namespace
