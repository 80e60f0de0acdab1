// The main window's captions, hints, tree node names and hot-key shortcuts come from the language file and
// the settings.
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "MainFormHarness.h"
#include "core/MyNodes.h"
#include "mainwindow/HotKeyShortCut.h"
#include "mainwindow/MainActionList.h"

namespace {

// Starts the main window through the harness and compares the texts it shows with what
// InterfaceText returns for the same section and id, so the expectations follow whichever language
// is loaded. The hot-key test changes the options, lets the form apply them and reads the
// shortcuts back from its actions. The folder listing and the hot-key parser need no window: they
// are called directly with tables of input and expected result.
class MainWindowTextsTest : public TMainFormHarness {};

TEST_F(MainWindowTextsTest, CommandsAndSubMenusTakeTheirTextsById)
{
    TMainForm& form = Start();
    const auto text = [&](int section, int id) { return form.InterfaceText(section, id); };
    struct TCase {
        const char* Name;
        QString Caption;
    };
    // Each caption is the start the action's text must have. The last one is put together: menu
    // text 11017, a space and the first word of the window title.
    const TCase cases[] = {
        {"FTPExplorerAction", text(lsMainMenu, 11243)},
        {"OpenWithFTPExplorerAction", text(lsMainMenu, 11244)},
        {"SiteManagerAction", text(lsMainMenu, 11281)},
        {"OpenNodeFolderAction", text(lsMainMenu, 11027)},
        {"WinMenuAction", text(lsMainMenu, 11293)},
        {"OnlineSupportAction", text(lsMainMenu, 11093)},
        {"BugReportAction", text(lsMainMenu, 11083)},
        {"FontDialogAction", text(lsMainMenu, 11079)},
        {"HistoryAction", text(lsMainForm, 12110)},
        {"DeleteFromHistoryAction", text(lsMainForm, 12080)},
        {"HistorySummaryAction", text(lsMainForm, 12083)},
        {"ShowMinimizeAction", text(lsMainMenu, 11017) + " " + form.windowTitle().section(' ', 0, 0)},
    };
    // Actions that do not exist are skipped, so the matches are counted; otherwise the loop could
    // pass without comparing anything.
    int checked = 0;
    for (const TCase& entry : cases) {
        QAction* action = form.MainActionList()->Action(entry.Name);
        if (!action)
            continue;
        ++checked;
        // startsWith is true for an empty prefix, so an id without a text has to fail here.
        EXPECT_FALSE(entry.Caption.isEmpty()) << entry.Name;
        EXPECT_TRUE(action->text().startsWith(entry.Caption))
            << entry.Name << " " << action->text().toStdString();
    }
    // Up to four of the twelve entries may lack an action.
    EXPECT_GE(checked, 8);
    QAction* smart = form.MainActionList()->Action("SmartSMAction");
    ASSERT_TRUE(smart);
    EXPECT_EQ(smart->toolTip(), text(lsOptionsForm, 15068));
    if (auto* archive = form.findChild<QMenu*>("ARCHIVEMainMenuItem")) {
        EXPECT_FALSE(archive->title().isEmpty());
    }
}

TEST_F(MainWindowTextsTest, FixedTreeNodesAreNamedInTheInterfaceLanguage)
{
    TMainForm& form = Start();
    TMyNodeList* nodes = form.Nodes();
    ASSERT_TRUE(nodes);
    const std::pair<int, QString> names[] = {
        {nidDefault, form.InterfaceText(lsMainForm, 12090)},
        {nidRecycleBin, form.InterfaceText(lsMainForm, 12100)},
        {31, form.InterfaceText(lsGeneralMessages, 13024)},
        {nidHistory + 1, form.InterfaceText(lsMainForm, 12111)},
    };
    for (const auto& [id, name] : names) {
        // Stops before the next line reads Name through a null node.
        ASSERT_TRUE(nodes->FindNode(id)) << id;
        EXPECT_EQ(nodes->FindNode(id)->Name, name) << id;
    }
    auto* tree = form.findChild<QTreeWidget*>("TreeView");
    ASSERT_TRUE(tree);
    // The recursive flag also searches below the top level, and the prefix match lets the shown
    // text go on after the name.
    EXPECT_FALSE(
        tree->findItems(form.InterfaceText(lsMainForm, 12090), Qt::MatchStartsWith | Qt::MatchRecursive)
            .isEmpty());
}

TEST(ListFolderEntriesTest, FilesComeAlwaysFoldersAndHiddenEntriesByTheMask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("Sub");
    for (const char* name : {"b.txt", "A.txt", ".hidden"})
        ASSERT_TRUE(TestEnv::WriteFile(dir.path() + "/" + name, "x"));
    // Mask 0 lists plain files, 0x10 adds the folder, and 0x12, which is 0x10 with 0x02, adds the
    // hidden file too. The order counts as well: "Sub" comes after "b.txt", although by character
    // code a capital S would sort first.
    const std::pair<int, QStringList> cases[] = {
        {0, {"A.txt", "b.txt"}},
        {0x10, {"A.txt", "b.txt", "Sub"}},
        {0x12, {".hidden", "A.txt", "b.txt", "Sub"}},
    };
    for (const auto& [mask, expected] : cases) {
        // The old entry must be gone afterwards: the listing replaces what the list held and does
        // not append.
        QStringList names{"stale"};
        TMainForm::ListFolderEntries(dir.path(), mask, names);
        EXPECT_EQ(names, expected) << mask;
    }
}

TEST(HotKeyShortCutTest, TheMenuShortcutFollowsTheHotKeyText)
{
    struct TCase {
        const char* HotKey;
        QKeySequence Expected;
    };
    // A hot-key text is modifier letters, a space and a decimal key code: in "SC 79" S is Shift, C
    // is Ctrl and 79 is the letter O. Without letters the key stands alone, and a text with no
    // readable number gives an empty sequence.
    const TCase cases[] = {
        {"SC 79", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O)},
        {"A 112", QKeySequence(Qt::ALT | Qt::Key_F1)},
        {" 36", QKeySequence(Qt::Key_Home)},
        {"CW 80", QKeySequence()}, // the Windows key has no menu modifier
        {"C x", QKeySequence()},
        {"", QKeySequence()},
        {"C 255", QKeySequence()}, // a code with no key here
    };
    for (const TCase& entry : cases)
        EXPECT_EQ(HotKeyShortCut(entry.HotKey), entry.Expected) << entry.HotKey;
    // The two halves are also read separately: the code after the space, the modifiers from the
    // letters before it.
    EXPECT_EQ(HotKeyShortCutKey("SC 79"), 79);
    EXPECT_EQ(HotKeyShiftState("SCA 1"), Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

TEST_F(MainWindowTextsTest, HotKeysGiveTheMenuShortcutsAndTheCloseCaptionFollowsTheTraySetting)
{
    TMainForm& form = Start();
    Options().OpenCloseHK = "SC 79";
    Options().MaxSpHK = "";
    // Alt alone would be possible in a menu, but the W beside it makes the whole shortcut empty,
    // not just Alt with the key.
    Options().StartStopHK = "AW 80";
    form.ApplyHotKeys();
    EXPECT_EQ(form.MainActionList()->Action("ShowMinimizeAction")->shortcut(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    if (QAction* unlimited = form.MainActionList()->Action("UnlimitedSMAction")) {
        EXPECT_TRUE(unlimited->shortcut().isEmpty());
    }
    if (QAction* temporary = form.MainActionList()->Action("TemporaryStartStopAction")) {
        EXPECT_TRUE(temporary->shortcut().isEmpty());
    }

    Options().UseMinimizeToTrayOnClose = false;
    // With the tray setting off the caption is text 11016, four spaces and the key; with it on,
    // further down, it is text 11039 alone.
    form.SetSystemMenuCloseCaption();
    EXPECT_EQ(form.SystemMenuCloseCaption, form.InterfaceText(lsMainMenu, 11016) + "    Alt+F4");

    // What the settings dialog changes shows once it closes.
    form.SetOptionsDialogRunner([](QWidget*, TProgrammOptions& options, int) {
        // This runner takes the dialog's place: it edits the options it is handed and returns 1,
        // so no window has to be answered.
        options.UseMinimizeToTrayOnClose = true;
        options.OpenCloseHK = "A 112";
        return 1;
    });
    form.ShowOptionsDialog(nullptr, -1);
    // Neither ApplyHotKeys nor SetSystemMenuCloseCaption is called again here, so
    // ShowOptionsDialog itself has to refresh both the caption and the shortcut.
    EXPECT_EQ(form.SystemMenuCloseCaption, form.InterfaceText(lsMainMenu, 11039));
    EXPECT_EQ(form.MainActionList()->Action("ShowMinimizeAction")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F1));
}

} // namespace
