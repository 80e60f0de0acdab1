// The download commands on the rows of the history view of the real main window: open the file or its
// folder, a playlist of several, copy the links, download again, properties and delete (with the files),
// driven through the actions, the row menu, double clicks and keys.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>

#include "ActionsFixture.h"
#include "ModalAnswers.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/tree/CategoryTree.h"
#include "support/InputEvents.h"

namespace {

// Notes what each add-download window was asked to show.
class TRecordingAddWindow : public IAddDownloadWindow {
public:
    // Only a reference is kept, so the caller's list gathers the requests of every window the
    // factory makes and has to outlive them.
    explicit TRecordingAddWindow(QList<TAddDownloadRequest>& shown) : Shown(shown) {}
    bool IsVisible() const override { return false; }
    QString ShownURL() const override { return {}; }
    // Returns at once without showing anything, so an action that opens this window does not block
    // the test.
    int ShowDownloadInfo(const TAddDownloadRequest& request) override
    {
        Shown << request;
        return 0;
    }
    void Focus() override {}
    void Close() override {}
    QList<TAddDownloadRequest>& Shown;
};

// The helpers find rows by file name because the records share one time and their order in the
// view is not fixed. Rows() and HistoryNames() look at different things, the view and the stored
// history, so a test can check both after a change.
class THistoryActionsTest : public TActionsFixture {
protected:
    // Records of finished downloads whose files lie in the files folder (those marked missing do not).
    void ShowHistoryOf(const QList<QPair<QString, bool>>& files)
    {
        THistoryInterface* history = HistoryInterface();
        ASSERT_NE(history, nullptr);
        // Start() must have run, since the history interface and the form are used here. All
        // records get this one moment, so date order says nothing about which row comes first.
        const double now = DateTimeToValue(QDateTime::currentDateTime());
        for (const auto& [name, present] : files) {
            if (present) {
                ASSERT_TRUE(TestEnv::WriteFile(FilesFolder() + name, "data of " + name.toUtf8()));
            }
            ASSERT_TRUE(history->AddRecord(FilesFolder() + name, "http://127.0.0.1:1/" + name, now, 100,
                                           "about " + name));
        }
        // The node is chosen after the records are added, so the view fills with them already
        // present.
        Form->CategoryTree()->SelectCategoryNode(nidHistory);
        ASSERT_TRUE(Form->IsHistoryShown());
    }
    QTableView* Rows() { return Form->HistoryListView(); }
    // Gives -1 for a name that is not shown, which makes an invalid index that selects nothing.
    int RowOf(const QString& name)
    {
        for (int row = 0; row < Rows()->model()->rowCount(); ++row)
            if (Rows()->model()->index(row, 0).data().toString() == name)
                return row;
        return -1;
    }
    void SelectRows(const QStringList& names)
    {
        QItemSelection selection;
        for (const QString& name : names) {
            const QModelIndex index = Rows()->model()->index(RowOf(name), 0);
            selection.select(index, index);
        }
        // ClearAndSelect replaces the earlier selection and Rows widens each first-column cell to
        // its whole row. The rows are selected in one call, so the view never passes through a
        // partial choice.
        Rows()->selectionModel()->select(selection,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Reads the history rather than the view and sorts the names, so the result does not depend on
    // the view's filter or order.
    QStringList HistoryNames()
    {
        THistoryRecordList records;
        HistoryInterface()->GetRecordsByDate(records, true, 0, 0);
        QStringList names;
        for (const auto& record : records)
            names << QFileInfo(record->FileName).fileName();
        names.sort();
        return names;
    }
    QStringList OpenedPaths() const
    {
        QStringList paths;
        for (const QUrl& url : Launcher.Opened)
            paths << url.toLocalFile();
        return paths;
    }
    // The cell's rectangle is in viewport coordinates and the event goes to the viewport. The
    // window should be shown first so that the rows are laid out.
    void DoubleClick(const QString& name)
    {
        const QRect cell = Rows()->visualRect(Rows()->model()->index(RowOf(name), 0));
        InputEvents::DoubleClick(Rows()->viewport(), cell.center());
    }
    QString Text(int section, int id) const { return Form->InterfaceText(section, id); }
};

TEST_F(THistoryActionsTest, RowsOpenTheirFileOrFolderAndSeveralOpenAPlaylistOfTheirSounds)
{
    Start();
    ShowHistoryOf({{"song.mp3", true}, {"tune.ogg", true}, {"gone.zip", false}});
    SelectRows({"song.mp3"});
    QAction* open = Action("OpenFileAction");
    ASSERT_TRUE(open->isEnabled());
    // One selected row gives the action this caption; with several it changes to the playlist
    // caption checked further down.
    EXPECT_EQ(open->text(), Text(lsMainMenu, 11026));
    EXPECT_FALSE(Action("StartAction")->isEnabled());
    EXPECT_FALSE(Action("PauseAction")->isEnabled());
    open->trigger();
    EXPECT_EQ(OpenedPaths(), QStringList{FilesFolder() + "song.mp3"});

    // A double click opens the file, with Shift its folder.
    Form->show();
    DoubleClick("tune.ogg");
    EXPECT_EQ(OpenedPaths().last(), FilesFolder() + "tune.ogg");
    Keys.Held = {VK_SHIFT};
    DoubleClick("tune.ogg");
    // Comparing as QDir ignores a trailing slash in either path.
    EXPECT_EQ(QDir(OpenedPaths().last()), QDir(FilesFolder()));
    // Shift is released here, otherwise the actions below would run in their shifted form.
    Keys.Held = {};

    SelectRows({"gone.zip"});
    QList<TSeenBox> seen;
    ClickOnNextModal("BitBtn2", &seen);
    Action("OpenFileAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains(FilesFolder() + "gone.zip"));
    const int opened = int(Launcher.Opened.size());
    // One armed answer serves one box, so it is armed again for the second action. seen is
    // appended to, hence the size of 2.
    ClickOnNextModal("BitBtn2", &seen);
    Action("OpenFolderAction")->trigger();
    ASSERT_EQ(seen.size(), 2) << "the missing file is named";
    ASSERT_EQ(Launcher.Opened.size(), opened + 1);
    EXPECT_EQ(QDir(OpenedPaths().last()), QDir(FilesFolder())) << "and its folder opens";

    SelectRows({"gone.zip", "song.mp3", "tune.ogg"});
    Form->grab().save(ScreenshotPath("HistoryRowsSelected"));
    ASSERT_TRUE(Action("OpenFileAction")->isEnabled());
    EXPECT_EQ(Action("OpenFileAction")->text(), Text(lsMainMenu, 11036));
    EXPECT_FALSE(Action("OpenFolderAction")->isEnabled());
    Action("OpenFileAction")->trigger();
    const QString playlist = Form->Folders().Preview + "playlist.m3u";
    EXPECT_EQ(OpenedPaths().last(), playlist);
    // Splitting on CR LF would leave an empty piece after the final line end, so empty parts are
    // skipped.
    const QStringList listed =
        QString::fromUtf8(TestEnv::ReadFile(playlist)).split("\r\n", Qt::SkipEmptyParts);
    // A set is compared because the lines follow the row order, which is not fixed. gone.zip was
    // selected too but must not be listed.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()),
              (QSet<QString>{FilesFolder() + "song.mp3", FilesFolder() + "tune.ogg"}));
}

TEST_F(THistoryActionsTest, CopyURLTakesTheRowsLinksAndWithShiftTheirDescriptions)
{
    Start();
    ShowHistoryOf({{"a.zip", true}, {"b.zip", false}});
    SelectRows({"a.zip", "b.zip"});
    // Index of the link whose row is higher. If b.zip is above a.zip, first is 1 and the expected
    // text is links[1], CR LF, links[0].
    const int first = RowOf("a.zip") < RowOf("b.zip") ? 0 : 1;
    const QStringList links{"http://127.0.0.1:1/a.zip", "http://127.0.0.1:1/b.zip"};
    Action("CopyURLAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), links[first] + "\r\n" + links[1 - first]);
    // The intake's note of the last clipboard text has to match what the action just put there.
    EXPECT_EQ(Form->LinkIntake()->LastClipboardURL, QApplication::clipboard()->text());

    // The rows' own Ctrl+Shift+C, with Shift held.
    Keys.Held = {VK_SHIFT};
    // The signal is emitted directly, so no focus or real key press is needed. If no shortcut had
    // this key, the clipboard would keep the text without descriptions and the check below would
    // fail.
    for (QShortcut* shortcut : Rows()->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C))
            emit shortcut->activated();
    const QString a = "http://127.0.0.1:1/a.zip about a.zip", b = "http://127.0.0.1:1/b.zip about b.zip";
    EXPECT_EQ(QApplication::clipboard()->text(), first == 0 ? a + "\r\n" + b : b + "\r\n" + a);
}

TEST_F(THistoryActionsTest, DownloadAgainAndPropertiesOpenANewDownloadOfTheRowsLink)
{
    Start();
    QList<TAddDownloadRequest> shown;
    // Set before any action runs, so that both requests below reach the recording window.
    Form->LinkIntake()->SetAddDownloadWindowFactory(
        [&shown](QWidget*) { return std::make_unique<TRecordingAddWindow>(shown); });
    ShowHistoryOf({{"a.zip", true}, {"b.zip", true}});
    SelectRows({"a.zip", "b.zip"});
    EXPECT_FALSE(Action("RedownloadAction")->isEnabled()) << "one row at a time";
    EXPECT_FALSE(Action("PropertiesAction")->isEnabled());

    SelectRows({"a.zip"});
    ASSERT_TRUE(Action("RedownloadAction")->isEnabled());
    Action("RedownloadAction")->trigger();
    ASSERT_TRUE(Action("PropertiesAction")->isEnabled());
    Action("PropertiesAction")->trigger();
    // One entry per action, in trigger order: shown[0] is the repeated download and shown[1] the
    // properties.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].URL, "http://127.0.0.1:1/a.zip");
    EXPECT_EQ(shown[0].Description, "about a.zip");
    EXPECT_TRUE(shown[0].NonModal);
    EXPECT_TRUE(shown[0].AllowSilentAdd);
    // Downloading again leaves the folder open, while the properties pass on the folder of the old
    // file, with a closing slash.
    EXPECT_TRUE(shown[0].SaveFolder.isEmpty());
    EXPECT_EQ(shown[1].URL, "http://127.0.0.1:1/a.zip");
    EXPECT_FALSE(shown[1].AllowSilentAdd) << "the properties always show the window";
    EXPECT_EQ(QDir(shown[1].SaveFolder), QDir(FilesFolder()));
    EXPECT_TRUE(shown[1].SaveFolder.endsWith('/'));
    EXPECT_TRUE(List().Records().empty()) << "the list itself is left alone";
}

TEST_F(THistoryActionsTest, DeleteAsksAndRemovesTheRecordsAndWithCtrlTheirFiles)
{
    Start();
    Form->Options()->IAskWhenDelete = true;
    // A download selected in the list before the history was chosen is never the one deleted.
    TDownloadFileData* download = Add("download.bin", dsPaused);
    Select({download});
    ShowHistoryOf({{"keep.zip", true}, {"drop.zip", true}, {"file.zip", true}});
    QMenu* menu = Rows()->findChild<QMenu*>("ListViewHistoryPopupMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(Action("DeleteAction")));
    // The list still has a selected download, yet the action is off: it follows the view that is
    // showing.
    EXPECT_FALSE(Action("DeleteAction")->isEnabled()) << "no history row is selected";

    SelectRows({"drop.zip"});
    QList<TSeenBox> seen;
    // The button is found by its caption in the language table. Answering No must leave all three
    // records.
    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13013), &seen); // No
    Action("DeleteAction")->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, Text(lsUserMessages, 14097));
    EXPECT_EQ(HistoryNames(), (QStringList{"drop.zip", "file.zip", "keep.zip"}));

    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13012), &seen); // Yes
    Action("DeleteAction")->trigger();
    EXPECT_EQ(HistoryNames(), (QStringList{"file.zip", "keep.zip"}));
    EXPECT_EQ(RowOf("drop.zip"), -1) << "the view is read again";
    // The refill leaves no row selected, so a repeated delete cannot hit the row that moved up.
    EXPECT_TRUE(Rows()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(QFile::exists(FilesFolder() + "drop.zip")) << "without Ctrl or Shift the file stays";

    SelectRows({"file.zip"});
    ASSERT_TRUE(Action("DeleteWithFileAction")->isEnabled());
    // Held Ctrl turns the same action into deleting the file along with the record, and the
    // question changes to another text.
    Keys.Held = {VK_CONTROL};
    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13012), &seen);
    Action("DeleteAction")->trigger();
    // One box each for No, Yes and this Yes; the count is checked again below to show that no
    // further box came.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].Text, Text(lsUserMessages, 14100));
    EXPECT_EQ(HistoryNames(), QStringList{"keep.zip"});
    EXPECT_FALSE(QFile::exists(FilesFolder() + "file.zip"));

    // Without the question the record goes at once.
    Keys.Held = {};
    // No answer is armed here, since the record should go without a box.
    Form->Options()->IAskWhenDelete = false;
    SelectRows({"keep.zip"});
    Action("DeleteAction")->trigger();
    EXPECT_TRUE(HistoryNames().isEmpty());
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(download->NodeID, 1) << "the download stays where it was";
}

} // namespace
