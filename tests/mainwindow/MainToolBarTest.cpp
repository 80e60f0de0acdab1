// The main window's toolbar: the stored layouts with their upgrades, the buttons bound to the window's
// actions, and the adjust window driven by object name.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/toolbar/ToolBarAdjustF.h"
#include "mainwindow/toolbar/ToolButtons.h"
#include "support/InputEvents.h"

namespace {

using namespace MainToolBar;

// Checks the toolbar layout from the stored string to the screen: upgrading and parsing the
// string, building the bar from it at start, and editing it in the adjust window. A layout is a
// row of numbers separated by blanks, stored from right to left. 100 + n stands for entry n shown,
// and plain n for entry n hidden, so "102 100" shows 0 and then 2. Window tests write the settings
// before Start(), which reads and upgrades them, and later compare the bar's tags with the stored
// words.
TEST(ToolButtons, LayoutsAreUpgradedReadAndCutAsTheyMust)
{
    struct TCase {
        const char* Layout;
        const char* Version;
        QList<int> Shown;      // left to right; empty: the default layout
        const char* Rewritten; // null: the layout stays
        // Expected WriteVersion: true where the stored version is missing or below 7, even if the
        // layout itself stays as it is.
        bool Version7;
        // True where a layout existed but its version is 4 or missing: it is replaced by an empty
        // one, which means the default buttons.
        bool Dropped;
    };
    // Version 5 gets "52 51" put in front and version 6 only "52", both as hidden entries. "152
    // 102 100" already holds entry 52, so just its version is written.
    const TCase cases[] = {
        {"", "", {}, nullptr, true, false},
        {"102 100", "4", {}, "", true, true},
        {"102 100", "", {}, "", true, true},
        {"102 100", "5", {0, 2}, "52 51 102 100", true, false},
        {"102 100", "6", {0, 2}, "52 102 100", true, false},
        {"152 102 100", "6", {0, 2, 52}, nullptr, true, false},
        {"51 100", "7", {0}, nullptr, false, false},
        {"51 100 ", "8", {0}, nullptr, false, false},
        // Words naming no entry are skipped; an entry shows once.
        {"153 999 -5 103 100 103", "7", {0, 3}, nullptr, false, false},
    };
    for (const TCase& c : cases) {
        const TLayoutUpgrade upgrade = UpgradeLayout(c.Layout, c.Version);
        EXPECT_EQ(upgrade.WriteVersion, c.Version7) << c.Layout << " v" << c.Version;
        EXPECT_EQ(upgrade.Dropped, c.Dropped) << c.Layout << " v" << c.Version;
        EXPECT_EQ(upgrade.WriteLayout, c.Rewritten != nullptr) << c.Layout << " v" << c.Version;
        if (c.Rewritten) {
            EXPECT_EQ(upgrade.Layout, c.Rewritten);
        }
        const QList<int> shown = ShownButtons(upgrade.Layout);
        // An empty result stands for the default layout on both sides, so each is replaced by
        // DefaultButtons() before comparing.
        EXPECT_EQ(shown.isEmpty() ? DefaultButtons() : shown, c.Shown.isEmpty() ? DefaultButtons() : c.Shown)
            << c.Layout << " v" << c.Version;
    }
    bool stopped = false;
    // Reading goes from the left: 103 is taken, "x" stops it and 100 is never reached. Numbers out
    // of range, such as 999 or -5 above, are merely skipped.
    EXPECT_EQ(ShownButtons("103 x 100", &stopped), QList<int>({3})) << "a word that is no number ends it";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Catalogue().size(), size_t(ButtonCount));
}

class TMainToolBarTest : public TMainFormHarness {
protected:
    QList<int> Tags() { return Form->ToolBarTags(); }
    // Writes each line as tick state and entry number from top to bottom, so "+2" is entry 2
    // ticked and "-51" is entry 51 unticked.
    static QStringList Lines(QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << QString("%1%2")
                         .arg(list->item(i)->checkState() == Qt::Checked ? "+" : "-")
                         .arg(list->item(i)->data(Qt::UserRole).toInt());
        return lines;
    }
    // Runs the adjust window through the toolbar's double click; `act` gets the shown window.
    void Adjust(std::function<void(TToolBarAdjustForm&)> act)
    {
        // The window is sized and shown first because the double click is aimed by the toolbar's
        // width, three pixels from its right end.
        Form->resize(1000, 500);
        Form->show();
        // Must be armed before the double click, which does not return while the modal window is
        // open. `act` therefore has to close the window itself, and callers can read what it
        // captured as soon as Adjust() returns.
        OnNextModal([act](QWidget* box) { act(*qobject_cast<TToolBarAdjustForm*>(box)); });
        InputEvents::DoubleClick(Form->MainToolBar(), QPoint(Form->MainToolBar()->width() - 3, 5));
    }
};

TEST_F(TMainToolBarTest, AFirstStartShowsTheDefaultButtonsBoundToTheWindowsActions)
{
    Start();
    const QList<int> defaults = {0, 1, 2, 3, 4, 20, 21, 22, 24, 25, 28, 32, 46};
    QList<int> shown;
    // Negative tags are separators; they are folded to -1 because only their position matters
    // here. On the expected side, a catalogue entry without an action name is the separator.
    for (int tag : Tags())
        shown << (tag < 0 ? -1 : tag);
    QList<int> expected;
    for (int id : defaults)
        expected << (Catalogue()[size_t(id)].Action ? id : -1);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Stored("ToolButtonsVersion"), "7");

    // Every button that shows a registered action triggers exactly that action.
    for (int id : defaults) {
        const char* name = Catalogue()[size_t(id)].Action;
        if (!name)
            continue;
        QToolButton* button = Form->ToolButtonOf(name);
        ASSERT_NE(button, nullptr) << name;
        if (QAction* registered = Form->MainActionList()->Action(name))
            EXPECT_EQ(button->defaultAction(), registered) << name;
        else
            EXPECT_FALSE(button->isEnabled()) << name << " stands in disabled until its action exists";
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    // A click runs the action's rule: Start all queues the paused downloads.
    TDownloadFileData* paused = AddPaused("http://127.0.0.1:1/a.bin");
    // The timer does not run in this harness, so the action states are refreshed by hand after
    // adding the download; a disabled button would ignore the click.
    Form->MainActionList()->UpdateAll();
    InputEvents::Click(Form->ToolButtonOf("StartAllAction"));
    EXPECT_NE(Form->DownloadList()->FindByID(paused->ID)->State, dsPaused);

    Options().MaxNumberSimultaneouslyDownloads = 3;
    // The option was changed directly, so the pictures are updated explicitly before the action's
    // "digit" property is read.
    Form->UpdateToolBarPictures();
    EXPECT_EQ(
        Form->ToolButtonOf("MaxNumberSimultaneouslyDownloadsAction")->defaultAction()->property("digit"), 3);
    Form->resize(900, 400);
    Form->show();
    EXPECT_TRUE(Form->grab().save(ScreenshotPath("MainFormToolBar")));
}

TEST_F(TMainToolBarTest, AnUnreadableOldLayoutIsReportedAndTheUpgradedOnesKeepTheirButtons)
{
    T3RKRegistry store("Kelvane");
    store.WriteSetting("ToolButtons", "102 100");
    store.WriteSetting("ToolButtonsVersion", "4");
    QList<TSeenBox> seen;
    // Armed before Start(), since the notice about the dropped layout appears while the window
    // starts.
    ClickOnNextModal("BitBtn2", &seen); // OK alone
    Start();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, Form->InterfaceText(lsUserMessages, 14251));
    EXPECT_EQ(Tags().size(), DefaultButtons().size());
    EXPECT_EQ(Stored("ToolButtons"), "");
    EXPECT_EQ(Stored("ToolButtonsVersion"), "7");
    // The first window is gone before new values are stored, so nothing it might write on closing
    // can replace them and the next Start() reads them afresh.
    Form.reset();

    store.WriteSetting("ToolButtons", "102 100");
    store.WriteSetting("ToolButtonsVersion", "5");
    Start();
    EXPECT_EQ(Tags(), QList<int>({0, 2}));
    EXPECT_EQ(Stored("ToolButtons"), "52 51 102 100");
    // The adjust window then lists the two new entries unticked, right of the shown ones.
    QStringList lines;
    Adjust([&](TToolBarAdjustForm& form) {
        lines = Lines(form.ListView);
        form.CancelButton->click();
    });
    // This is "52 51 102 100" read from its right end: 100 and 102 give the ticked lines, 51 and
    // 52 the unticked ones.
    EXPECT_EQ(lines, QStringList({"+0", "+2", "-51", "-52"}));
}

TEST_F(TMainToolBarTest, TheAdjustWindowListsMovesAndStoresTheLayout)
{
    T3RKRegistry store("Kelvane");
    // Read from the right, this is entry 3 hidden, then 2 and 0 shown. The bar has only the last
    // two, while the adjust window lists all three.
    store.WriteSetting("ToolButtons", "100 102 3");
    store.WriteSetting("ToolButtonsVersion", "7");
    Start();
    EXPECT_EQ(Tags(), QList<int>({2, 0}));
    QStringList lines;
    Adjust([&](TToolBarAdjustForm& form) {
        lines = Lines(form.ListView);
        form.OkButton->click();
    });
    EXPECT_EQ(lines, QStringList({"-3", "+2", "+0"}));
    EXPECT_EQ(Stored("ToolButtons"), "100 102 3 ") << "the same words with a trailing blank";

    // OK needs a ticked line that is not a separator.
    bool nothingTicked = true, separatorOnly = true, moved = false;
    const bool captions = Options().UseToolButtonCaption;
    Adjust([&](TToolBarAdjustForm& form) {
        form.ResetButtonClick();
        for (int i = 0; i < form.ListView->count(); ++i)
            form.ListView->item(i)->setCheckState(Qt::Unchecked);
        nothingTicked = form.OkButton->isEnabled();
        form.ListView->item(1)->setCheckState(Qt::Checked); // a separator
        separatorOnly = form.OkButton->isEnabled();
        // Start (line 2) ticked and moved to the top, above Add.
        form.ListView->item(0)->setCheckState(Qt::Checked);
        form.ListView->item(2)->setCheckState(Qt::Checked);
        form.ListView->setCurrentRow(2);
        InputEvents::Click(form.UpButton);
        InputEvents::Click(form.UpButton);
        moved = !form.UpButton->isEnabled() && form.ListView->currentRow() == 0;
        form.UseToolButtonCaptionCheckBox->setChecked(!form.UseToolButtonCaptionCheckBox->isChecked());
        InputEvents::Click(form.OkButton);
    });
    EXPECT_FALSE(nothingTicked);
    EXPECT_FALSE(separatorOnly);
    EXPECT_TRUE(moved);
    EXPECT_EQ(Tags(), QList<int>({2, 0, -1}));
    EXPECT_EQ(Options().UseToolButtonCaption, !captions);
    // The caption switch goes into the options and is marked for a later save, while the layout is
    // already in the store.
    EXPECT_TRUE(Form->SaveOptionsPending);
    EXPECT_EQ(Form->MainToolBar()->toolButtonStyle(),
              captions ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(Stored("ToolButtons").endsWith("101 100 102 ")) << Stored("ToolButtons").toStdString();
}

TEST_F(TMainToolBarTest, EscClosesTheAdjustWindowWithoutWritingAndTheMenusOfferIt)
{
    Start();
    const QString before = Stored("ToolButtons");
    int result = 0;
    Adjust([&](TToolBarAdjustForm& form) {
        // Resets the list first, so that Esc has to discard a window whose lines were just
        // rebuilt.
        form.ResetButtonClick();
        InputEvents::KeyClick(&form, Qt::Key_Escape);
        result = form.result();
    });
    // Esc ends this window with 2, not with the 0 of a plainly rejected Qt dialog.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Stored("ToolButtons"), before);
    QAction* adjust = Form->MainActionList()->Action("ToolBarAdjustAction");
    ASSERT_NE(adjust, nullptr);
    EXPECT_TRUE(Form->MainActionList()->Menu("ViewMenuItem")->actions().contains(adjust));
    EXPECT_TRUE(Form->findChild<QMenu*>("ToolbarPopupMenu")->actions().contains(adjust));
    EXPECT_EQ(adjust->text(), Form->InterfaceText(lsMainMenu, 11053));
}

} // namespace
