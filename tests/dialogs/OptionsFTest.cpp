// The settings dialog's frame: its twenty pages and tree, the page it opens on and remembers, the
// remembered expansion, the keys, and storing in the fixed order with each step on its own.
#include "dialogs/settings/OptionsF.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsPages.h"
#include "mainwindow/ModalAnswers.h"
#include "OptionsPageFixture.h"
#include "support/InputEvents.h"
#include "support/TestEnv.h"

namespace {

// Tests the dialog's frame apart from the pages' own contents: a recording host takes the place of
// the main window, and small hooks registered with OnStore and OnFill take the place of the pages'
// steps. Run shows the dialog and hands it to a callback, which has to close it; Execute then
// returns 1 for OK and 2 for Cancel or Esc. What was saved is read from the registry, while
// messages, help topics and the page used last are read from the host. A second fixture at the end
// repeats the page memory with the real main window and its menu action.
class TOptionsFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The home is switched before the options are created, so they do not start from the
        // user's own settings. The host comes last because it takes the options' registry.
        TestEnv::UseHome(Home.path());
        Texts.LoadLanguage("English");
        SetLanguage(&Texts);
        Options = std::make_unique<TProgrammOptions>();
        Host = std::make_unique<TRecordingHost>(Options->Registry.get());
    }
    // Texts is a member of the fixture, so the global pointer to it is cleared before it is
    // destroyed.
    void TearDown() override { SetLanguage(nullptr); }

    // Runs the dialog on `page`; `act` gets the shown dialog, which it must close.
    int Run(int page, std::function<void(TOptionsForm&)> act, TOptionsForm* form = nullptr)
    {
        // Owns the dialog when the caller passes none. A test that registers hooks passes its own
        // form, because the hooks have to be in place before Execute.
        std::unique_ptr<TOptionsForm> own;
        if (!form) {
            own = std::make_unique<TOptionsForm>(*Host);
            form = own.get();
        }
        // Registered first, since Execute blocks while the dialog is open. act and the form
        // pointer are copied into the handler.
        OnNextModal([act, form](QWidget*) { act(*form); });
        return form->Execute(*Options, page);
    }
    static void Click(TOptionsForm& form, const char* button)
    {
        form.findChild<QPushButton*>(QLatin1String(button))->click();
    }
    QString Stored(const QString& name) { return Options->Registry->ReadSetting(name); }

    QTemporaryDir Home;
    TLanguage Texts{QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR"))};
    std::unique_ptr<TProgrammOptions> Options;
    // Declared after Options and so destroyed before it, as it holds a pointer to the options'
    // registry.
    std::unique_ptr<TRecordingHost> Host;
};

TEST_F(TOptionsFTest, EveryPageOpensWithItsSheetNodeAndCaption)
{
    TOptionsForm form(*Host);
    ASSERT_EQ(form.OptionsPageControl->count(), TOptionsForm::PageCount);
    QStringList flat;
    // The iterator visits a parent before its children. Counting nodes in that order has to give
    // the page number, which is what the caption check below relies on.
    for (QTreeWidgetItemIterator it(form.TreeView); *it; ++it)
        flat << (*it)->text(0);
    ASSERT_EQ(flat.size(), TOptionsForm::PageCount);
    for (int page = 0; page < TOptionsForm::PageCount; ++page) {
        const int result = Run(
            page,
            [page, &flat](TOptionsForm& shown) {
                EXPECT_EQ(shown.ActivePage(), page);
                QWidget* sheet = shown.OptionsPageControl->currentWidget();
                EXPECT_EQ(sheet->objectName(), OptionsPageInfo(page).Sheet);
                EXPECT_EQ(shown.CaptionPanel->text(), ' ' + flat[page])
                    << "the node in flat order is the page";
                EXPECT_FALSE(flat[page].isEmpty());
                // A page without a Build function must show a note with some text instead of an
                // empty sheet.
                if (!OptionsPageInfo(page).Build) {
                    auto* note = sheet->findChild<QLabel*>("PlaceholderLabel");
                    ASSERT_NE(note, nullptr) << page;
                    EXPECT_FALSE(note->text().isEmpty());
                }
                // One page is enough for a picture of the frame.
                if (page == 7)
                    shown.grab().save(ScreenshotPath("OptionsFormProxyPage"));
                Click(shown, "CancelSpeedButton");
            },
            &form);
        EXPECT_EQ(result, 2);
    }
    EXPECT_EQ(flat.value(7), "Proxy");
    EXPECT_EQ(flat.value(19), "Plug-ins");
}

TEST_F(TOptionsFTest, OkStoresEveryStepInItsOrderAndSavesBetweenThePlugInsAndTheLastTwo)
{
    TOptionsForm form(*Host);
    QStringList order;
    for (int i = 0; i < int(TOptionsStore::Count); ++i) {
        const auto step = TOptionsStore(i);
        // Saving is the dialog's own step, so it gets no hook and is left out of the expected
        // order as well.
        if (step == TOptionsStore::Save)
            continue;
        // The step number is captured by value, because the hooks run long after the loop has
        // moved on.
        form.OnStore(step, [&order, i, this, step] {
            order << QString::number(i);
            // The plug-ins step is the last before the save; the step after the save finds it written.
            if (step == TOptionsStore::Plugins)
                Options->MaxNumberSections = 7;
            // Reads the registry from inside the step after the save: the 7 put in by the plug-ins
            // step is there if the save ran between the two.
            if (step == TOptionsStore::AntivirusRecent) {
                EXPECT_EQ(Stored("MaxNumberSections"), "7") << "saved before the recent-entries step";
            }
            // Changed after the save, so the registry must not have this value when the dialog
            // closes.
            if (step == TOptionsStore::ListViewMarks)
                Options->MinSectionSize = 123456;
            return TStoreResult::Stored;
        });
    }
    QStringList fills;
    for (int i = 0; i < int(TOptionsFill::Count); ++i)
        form.OnFill(TOptionsFill(i), [&fills, i] { fills << QString::number(i); });

    EXPECT_EQ(Run(
                  5, [](TOptionsForm& shown) { Click(shown, "OkSpeedButton"); }, &form),
              1);
    // Built from the enum, so a step added later is expected here without changing the test.
    QStringList expected;
    for (int i = 0; i < int(TOptionsStore::Count); ++i)
        if (TOptionsStore(i) != TOptionsStore::Save)
            expected << QString::number(i);
    // Compares order and count together: a step that ran twice, or not at all, fails here too.
    EXPECT_EQ(order, expected);
    QStringList expectedFills;
    for (int i = 0; i < int(TOptionsFill::Count); ++i)
        expectedFills << QString::number(i);
    EXPECT_EQ(fills, expectedFills);
    EXPECT_NE(Stored("MinSectionSize"), "123456") << "the last step's values wait for the next save";
    EXPECT_TRUE(Host->Messages.isEmpty());
}

TEST_F(TOptionsFTest, AFailingOrRefusingStepLeavesTheOthersStoredAndTheDialogOpen)
{
    TOptionsForm form(*Host);
    QStringList ran;
    form.OnStore(TOptionsStore::Connection, [&] {
        ran << "connection";
        throw std::runtime_error("hook value not writable");
        // Not reached. The return gives the lambda its result type, which would be void with the
        // throw alone.
        return TStoreResult::Stored;
    });
    form.OnStore(TOptionsStore::Proxy, [&] {
        ran << "proxy";
        // Failed and Refused both keep the dialog open, but a failed page is named in the common
        // report, while a refusing one is expected to have shown its own message.
        return TStoreResult::Failed;
    });
    form.OnStore(TOptionsStore::Antivirus, [&] {
        ran << "antivirus";
        return TStoreResult::Refused;
    });
    form.OnStore(TOptionsStore::Plugins, [&] {
        ran << "plugins";
        // Set by a step that runs after the throwing, failing and refusing ones, so finding the 9
        // in the registry shows that none of them stopped the rest or the save.
        Options->MaxNumberSections = 9;
        return TStoreResult::Stored;
    });
    bool stillOpen = false;
    const int result = Run(
        0,
        [&](TOptionsForm& shown) {
            Click(shown, "OkSpeedButton");
            // Noted before Cancel, which would hide the dialog in any case.
            stillOpen = shown.isVisible();
            Click(shown, "CancelSpeedButton");
        },
        &form);
    EXPECT_TRUE(stillOpen) << "a failed OK keeps the dialog open";
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ran, QStringList({"connection", "proxy", "antivirus", "plugins"}));
    EXPECT_EQ(Stored("MaxNumberSections"), "9") << "the settings were saved all the same";
    ASSERT_EQ(Host->Messages.size(), 1) << "one report names the failed pages; the refusal spoke for itself";
    // The exception counts as a failure of its page and is listed like the returned one. Antivirus
    // refused, so it is not in the list.
    EXPECT_EQ(Host->Messages[0], "0 Error: These settings could not be stored: Connection, Proxy");
}

TEST_F(TOptionsFTest, TheExpansionAndThePageAreRememberedUnlessOpenedAndClosedOnOnePage)
{
    // One digit for each node in flat order, the same layout as the stored OptExpanded value.
    const auto expansion = [](TOptionsForm& shown) {
        QString flags;
        for (QTreeWidgetItemIterator it(shown.TreeView); *it; ++it)
            flags += (*it)->isExpanded() ? '1' : '0';
        return flags;
    };
    // Nodes 0 and 2 are open by default.
    const QString byDefault = "10100000000000000000";
    struct TCase {
        QString Stored;
        QString Shown;
    };
    // The stored text counts when it has one digit for each of the twenty nodes. Nothing, 1 digit
    // and 21 digits all give the default; the last case has exactly 20 and is taken over.
    const TCase cases[] = {{QString(), byDefault},
                           {"1", byDefault},
                           {byDefault + "1", byDefault},
                           {"00000000000010000001", "00000000000010000001"}};
    for (const TCase& c : cases) {
        Options->Registry->WriteSetting("OptExpanded", c.Stored);
        QString shown;
        Run(7, [&](TOptionsForm& form) {
            shown = expansion(form);
            Click(form, "CancelSpeedButton");
        });
        EXPECT_EQ(shown, c.Shown) << c.Stored.toStdString();
        // The unusable values must stay as they were too, and not be replaced by the default shown
        // in their place.
        EXPECT_EQ(Stored("OptExpanded"), c.Stored) << "opened and closed on page 7: nothing written";
    }
    EXPECT_EQ(Host->LastPage, 0);

    // Closed on another page: both are written, and the page used last opens next time.
    Run(7, [&](TOptionsForm& form) {
        // Starts from the last case above, which is still stored and has nodes 12 and 19 open.
        // Opening the Auto node adds the digit at position 8.
        form.SelectPage(11);
        form.TreeView->topLevelItem(4)->setExpanded(true); // the Auto node
        Click(form, "CancelSpeedButton");
    });
    EXPECT_EQ(Host->LastPage, 11);
    EXPECT_EQ(Stored("OptExpanded"), "00000000100010000001") << "the restored tree with the Auto node opened";
    int opened = -1;
    // Page -1 asks for the page used last, which the host supplies.
    Run(-1, [&](TOptionsForm& form) {
        opened = form.ActivePage();
        Click(form, "CancelSpeedButton");
    });
    EXPECT_EQ(opened, 11);
    // The page is kept by the host and not in the registry, so setting it back to 0 stands for a
    // fresh start.
    Host->LastPage = 0;
    Run(-1, [&](TOptionsForm& form) {
        opened = form.ActivePage();
        Click(form, "CancelSpeedButton");
    });
    EXPECT_EQ(opened, 0) << "a new process remembers no page";
}

TEST_F(TOptionsFTest, EscClosesWithoutStoringAndF1OpensThePagesTopic)
{
    TOptionsForm form(*Host);
    bool stored = false;
    form.OnStore(TOptionsStore::General, [&] {
        stored = true;
        return TStoreResult::Stored;
    });
    const int result = Run(
        7,
        [](TOptionsForm& shown) {
            // F1 goes first, because Esc closes the dialog. The topic must be that of page 7, the
            // one shown.
            InputEvents::KeyClick(&shown, Qt::Key_F1);
            InputEvents::KeyClick(&shown, Qt::Key_Escape);
        },
        &form);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(stored);
    EXPECT_EQ(Host->Topics, QStringList({"::/settings_proxy.htm"}));
}

TEST_F(TOptionsFTest, ApplyStoresAndIsDisabledUntilTheNextChange)
{
    TOptionsForm form(*Host);
    int stores = 0;
    form.OnStore(TOptionsStore::General, [&] {
        ++stores;
        // Refused on purpose: the button has to go grey even when the step does not succeed.
        return TStoreResult::Refused;
    });
    Run(
        0,
        [&](TOptionsForm& shown) {
            EXPECT_FALSE(shown.ApplySpeedButton->isEnabled());
            // Called directly in place of an edit, so the test needs no particular control on the
            // page.
            shown.ApplyBtnStateChange();
            ASSERT_TRUE(shown.ApplySpeedButton->isEnabled());
            Click(shown, "ApplySpeedButton");
            EXPECT_FALSE(shown.ApplySpeedButton->isEnabled()) << "disabled whatever the result";
            EXPECT_TRUE(shown.isVisible());
            Click(shown, "CancelSpeedButton");
        },
        &form);
    // Once from Apply; the Cancel after it must not store again.
    EXPECT_EQ(stores, 1);
}

} // namespace

// The main window's "Settings..." runs the dialog the way the program block installs it, and the page
// used last is the window's to remember.
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"

namespace {

class TSettingsCommandTest : public TMainFormHarness {};

TEST_F(TSettingsCommandTest, SettingsOpensTheDialogOnThePageUsedLast)
{
    Start();
    QAction* settings = Form->MainActionList()->Action("OptionsAction");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), "Settings...");
    EXPECT_TRUE(Form->MainActionList()->Menu("ActionMenuItem")->actions().contains(settings));
    // Makes a new host and dialog for each opening, so the page can carry over from one to the
    // next through nothing but the window.
    Form->SetOptionsDialogRunner([this](QWidget* owner, TProgrammOptions& options, int page) {
        TMainFormOptionsHost host(*Form);
        TOptionsForm dialog(host, owner);
        return dialog.Execute(options, page);
    });
    QList<int> shown;
    // Notes the page the dialog opened on, moves to another and closes with OK. The handler is
    // armed before the trigger because the dialog runs inside it.
    const auto openAndCloseOn = [&](int other) {
        OnNextModal([&shown, other](QWidget* box) {
            auto& dialog = *qobject_cast<TOptionsForm*>(box);
            shown << dialog.ActivePage();
            dialog.SelectPage(other);
            dialog.findChild<QPushButton*>("OkSpeedButton")->click();
        });
        // Brings the action's state up to date first, since a disabled QAction does nothing when
        // triggered.
        Form->MainActionList()->UpdateAll();
        settings->trigger();
    };
    openAndCloseOn(11);
    openAndCloseOn(4);
    // The first opening has no earlier page and shows 0. The second shows 11, where the first was
    // closed, and leaves 4 for the window to keep.
    EXPECT_EQ(shown, QList<int>({0, 11}));
    EXPECT_EQ(Form->LastOptionsPage, 4);
    EXPECT_FALSE(Stored("OptExpanded").isEmpty());
}

} // namespace
