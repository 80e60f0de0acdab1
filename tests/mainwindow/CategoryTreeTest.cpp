// The main window's category tree on a temporary home with a fixture list: its nodes and counts,
// choosing a node, drops of downloads and categories, and the category editor it opens.
#include "mainwindow/tree/CategoryTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include "ModalAnswers.h"
#include "core/ConnectionTypes.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadIDsMime.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/tree/EditNodeF.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

namespace {

// Clicks the visible button with this caption on the next modal window.
// An answer that finds no window within `attempts` polls 5 ms apart lapses (at the latest when
// `context` goes).
void AnswerNext(const QString& caption, QList<TSeenBox>* seen = nullptr, int attempts = 400,
                QObject* context = nullptr)
{
    OnNextModal(
        [caption](QWidget* box) {
            // Returns straight after the click, because the click may close the window that owns
            // the remaining buttons. Without a matching caption nothing is clicked.
            for (QPushButton* button : VisibleButtons(box))
                if (button->text() == caption)
                    return button->click();
        },
        seen, attempts, context);
}

// Answers the next boxes in turn, one caption each.
void AnswerInTurn(QStringList captions, QList<TSeenBox>* seen)
{
    if (captions.isEmpty())
        return;
    // The list is passed by value, so taking the first caption leaves the caller's list alone and
    // hands the rest to the next round. An empty list ends the chain.
    const QString caption = captions.takeFirst();
    OnNextModal(
        [caption, captions, seen](QWidget* box) {
            // The next answer is registered before the click, because the following box may open
            // while click() is still running.
            AnswerInTurn(captions, seen);
            for (QPushButton* button : VisibleButtons(box))
                if (button->text() == caption)
                    return button->click();
        },
        seen);
}

// Key presses as the user types them.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 and the text carries the character. A line edit treats this as user
        // input and emits textEdited, which setText() does not.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// A row of the fixture list, with the node it belongs to and the state it is given once the whole
// list has been added.
struct TFixtureDownload {
    const char* Name;
    int NodeID;
    TDownloadState State;
    bool Scheduled;
};

// Two in "Programs" (21), one in "Archives" (22), two in the default category, one in the recycle bin.
const TFixtureDownload Fixture[] = {
    {"setup.exe", 21, dsPaused, false},    {"tool.msi", 21, dsComplete, false},
    {"pack.zip", 22, dsError, true},       {"song.mp3", 1, dsWaiting, false},
    {"film.avi", 1, dsDownloading, false}, {"old.bin", 4, dsPaused, false},
};

// Starts the main window on a temporary home with fake engines, adds the fixture downloads and
// offers helpers to find nodes, choose them and send drags to the tree. The main timer is off, so
// a test calls TimerTimer(), CountCategoryDownloads() or UpdateActions() itself where it needs
// fresh counts or action states.
class TCategoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The home has to be in place before the form starts, or the form would read and write the
        // settings of the real user.
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        // The host gets pointers to fixture members: a chooser that opens no window and a factory
        // of fake engines. Both have to outlive the form that uses them.
        host.ConnectionTypeChooser = &KeepType;
        host.EngineFactory = &Factory;
        Services = std::make_unique<TServiceScope>(host);
        TMainFormParameters parameters;
        parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
        parameters.StartTimer = false;
        Form.Start(parameters);
        Tree = Form->CategoryTree();
        for (const TFixtureDownload& d : Fixture)
            Add(d);
        // The states are set once all are in: a queue run while adding would start the waiting one.
        for (const TFixtureDownload& d : Fixture) {
            // The distance from the start of the array is the row's index, which holds because the
            // rows were added in the same order to an empty list.
            TDownloadFileData* record = Form->DownloadList()->At(int(&d - Fixture));
            record->State = d.State;
            record->Sheduled = d.Scheduled ? 1 : 0;
        }
        Form->FillDownloadListView();
    }
    void TearDown() override
    {
        // The form goes first, while the services it was started with still exist.
        Form.reset();
        Services.reset();
    }
    TDownloadFileData* Add(const TFixtureDownload& d)
    {
        TAddDownloadParameters parameters;
        parameters.URL = QString("http://127.0.0.1:1/") + d.Name;
        parameters.SaveDir = Home.path() + "/files/";
        parameters.AddPaused = true;
        // Added to the default category first and moved by SetNode() below, so the node comes from
        // the fixture row and not from the adding.
        parameters.CategoryID = 1;
        Form->DownloadList()->AddDownload(parameters);
        TDownloadFileData* record = Form->DownloadList()->FindByURL(parameters.URL, QString());
        record->SetNode(d.NodeID);
        return record;
    }
    TDownloadFileData* Record(const char* name) const
    {
        return Form->DownloadList()->FindByURL(QString("http://127.0.0.1:1/") + name, QString());
    }
    QTreeWidgetItem* Item(int id) const
    {
        // Walks the whole tree, nested items included. The node ID is kept as user data in column
        // 0, and null means that no item carries it.
        for (QTreeWidgetItemIterator it(Tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id)
                return *it;
        return nullptr;
    }
    QString Caption(int id) const { return Item(id) ? Item(id)->text(0) : QString(); }
    TMyNode* Node(int id) const { return Form->Nodes()->FindNode(id); }
    // The point is in viewport coordinates, as the drag events need it. The item must exist and
    // should be scrolled into view first.
    QPoint At(int id) const { return Tree->visualItemRect(Item(id)).center(); }

    // The drag events a drop brings, sent to the tree's viewport; true when the drag was accepted there.
    bool Drop(int id, QMimeData* data, bool drop = true)
    {
        // Takes over the data, so it is freed on each way out. Callers pass a fresh object for
        // every drop.
        std::unique_ptr<QMimeData> owned(data);
        Tree->scrollToItem(Item(id));
        // Worked out after the scrolling, since scrolling moves the row.
        const QPoint at = At(id);
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &move);
        // The answer is read from the move event, which depends on the row under the pointer. With
        // `drop` false the test only asks whether a drop would be taken, and nothing is changed.
        if (!move.isAccepted() || !drop)
            return move.isAccepted();
        QDropEvent dropped(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &dropped);
        return true;
    }
    static QMimeData* Downloads(const QList<TDownloadFileData*>& records)
    {
        QList<int> ids;
        for (const TDownloadFileData* record : records)
            ids << record->ID;
        return MakeDownloadIDsMimeData(ids);
    }
    static QMimeData* Category(int id)
    {
        auto* data = new QMimeData;
        // A dragged category travels as its ID in decimal text under a type of its own, which
        // keeps it apart from dragged downloads and links.
        data->setData("application/x-kelvane-category-id", QByteArray::number(id));
        return data;
    }
    void Choose(int id) { Tree->setCurrentItem(Item(id)); }
    QString NodeFile() const
    {
        // Reads the file on disk, so tests that use it check what was saved and not what is in
        // memory.
        return QString::fromUtf8(TestEnv::ReadFile(Form->DataFolder() + "nodelist.xml"));
    }

    // Members are destroyed in reverse order, so the temporary folder goes last, after everything
    // that may still write to it.
    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    TNoWindowConnectionTypeChooser KeepType;
    std::unique_ptr<TServiceScope> Services;
    TProgramForm Form;
    TCategoryTree* Tree = nullptr;
};

} // namespace

TEST_F(TCategoryTreeTest, ShowsTheNodesWithTheirCountsAndWholeNames)
{
    // Node 1 counts every download outside the recycle bin; the state views count by state.
    const std::pair<int, int> counts[] = {{1, 5},  {21, 2}, {22, 1}, {4, 1},  {3, 4},  {31, 1},
                                          {32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1}, {23, 0}};
    // Six downloads minus the one in the recycle bin give 5 for node 1. Node 32 shows 1 although
    // two rows are paused, because old.bin lies in the bin. Node 23 is empty and shows its name
    // without brackets.
    for (const auto& [id, count] : counts) {
        const QString name = Node(id)->Name;
        EXPECT_EQ(Caption(id), count ? name + " (" + QString::number(count) + ")" : name) << id;
    }
    EXPECT_NE(Item(100000), nullptr);
    EXPECT_NE(Item(nidPortal), nullptr);
    Form->resize(900, 500);
    Form->show();
    // Lets the layout finish, as widths and item rectangles mean little before that.
    TestEnv::Spin(20);
    EXPECT_GE(Tree->width(), Tree->NeededWidth() - 30);
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        // Items below a collapsed parent have no rectangle and are left out.
        const QRect rect = Tree->visualItemRect(*it);
        if (!rect.isValid())
            continue;
        // The left edge plus the width of the text must fit in the viewport, or the name would be
        // cut off.
        EXPECT_LE(rect.left() + Tree->fontMetrics().horizontalAdvance((*it)->text(0)),
                  Tree->viewport()->width())
            << (*it)->text(0).toStdString();
    }
    EXPECT_TRUE(Tree->grab().save(ScreenshotPath("CategoryTree")));
}

TEST_F(TCategoryTreeTest, StateChangesRecountOnceATick)
{
    Record("setup.exe")->SetState(dsComplete);
    EXPECT_EQ(Caption(35), Node(35)->Name + " (1)"); // not yet: counted on the next tick
    // One tick moves setup.exe over: node 35 goes from 1 to 2 and node 32 from 1 to none, which
    // removes its brackets.
    Form->TimerTimer();
    EXPECT_EQ(Caption(35), Node(35)->Name + " (2)");
    EXPECT_EQ(Caption(32), Node(32)->Name);
}

TEST_F(TCategoryTreeTest, ChoosingANodeShowsItsSubtreeAndRefillsTheList)
{
    auto* view = Form->findChild<QAbstractItemView*>("ListView");
    int refills = 0;
    // Counts model resets, so choosing a node can be shown to refill the list once and not several
    // times.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++refills; });
    Form->Nodes()->AddNode(300, 21, 2, "Tools", "/tmp/tools/", "", 3, false);
    // AddNode() changes only the node list. The tree has to be rebuilt before the new node can be
    // found in it.
    Tree->RebuildCategoryTree(Form->ShowingCategoryID);
    Choose(21);
    EXPECT_EQ(Form->ShowingCategoryID, 21);
    // Each ID stands between spaces, so a search for " 21 " cannot hit a longer number that
    // contains 21.
    EXPECT_EQ(Form->ShownSubtreeIDs, " 21  300 ");
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(view->model()->rowCount(), 2); // setup.exe and tool.msi
    Choose(21);                              // the shown node again: nothing happens
    EXPECT_EQ(refills, 1);
    Choose(32);
    EXPECT_EQ(Form->ShowingCategoryID, 32);
    EXPECT_EQ(view->model()->rowCount(), 1); // the paused setup.exe
    // A node never left before shows its last row focused, and the log panel shows that download.
    EXPECT_EQ(Form->FocusedDownloadID(), Record("setup.exe")->ID);
    EXPECT_EQ(Form->Log()->ShownID(), Record("setup.exe")->ID);
    Form.reset(); // the shown node is kept for the next start
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("ShowingCategoryID"), "32");
}

TEST_F(TCategoryTreeTest, DownloadsDroppedOnACategoryMoveThereAndMayTakeItsFolder)
{
    TDownloadFileData* paused = Record("setup.exe");
    TDownloadFileData* complete = Record("tool.msi");
    // These three only hover, so a wrong acceptance would be reported without moving anything.
    EXPECT_FALSE(Drop(21, Downloads({paused}), false)) << "the category it already has";
    EXPECT_FALSE(Drop(1, Downloads({Record("song.mp3")}), false)) << "the shown node";
    EXPECT_FALSE(Drop(nidCategories, Downloads({paused}), false));

    QList<TSeenBox> seen;
    // Registered before the drop, because the question opens while the drop event is still being
    // handled.
    AnswerNext("Yes", &seen);
    EXPECT_TRUE(Drop(22, Downloads({paused, complete})));
    ASSERT_EQ(seen.size(), 1); // asked once per drop
    EXPECT_EQ(paused->NodeID, 22);
    // The node is held both as an ID and as a pointer, and a move has to change the two together.
    EXPECT_EQ(paused->Node, Node(22));
    EXPECT_EQ(paused->SaveDir, Node(22)->SaveTo);
    EXPECT_EQ(complete->NodeID, 22);
    EXPECT_EQ(complete->SaveDir, Home.path() + "/files/") << "a finished file stays where it is";

    // Back to the default category: no question about the folder.
    Choose(22);
    // Owns the registered answer, which gives up after 10 polls of 5 ms. The 100 ms spin outlasts
    // it, so no answer is left waiting for a later box.
    QObject lapse;
    AnswerNext("Yes", &seen, 10, &lapse);
    // Node 1 was refused above while it was the shown node. With 22 chosen it accepts the drop.
    EXPECT_TRUE(Drop(1, Downloads({paused})));
    TestEnv::Spin(100);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(paused->NodeID, 1);
    EXPECT_TRUE(Form->DownloadList()->Modified);
}

TEST_F(TCategoryTreeTest, DownloadsDroppedOnStateViewsAreActedOn)
{
    Choose(21);
    TDownloadFileData* paused = Record("setup.exe");
    TDownloadFileData* failed = Record("pack.zip");
    EXPECT_FALSE(Drop(32, Downloads({paused}), false)) << "a paused download is not paused again";
    EXPECT_FALSE(Drop(35, Downloads({paused}), false));
    EXPECT_FALSE(Drop(33, Downloads({failed}), false)) << "scheduled already";
    // From here each drop builds on the one before: the paused row is scheduled, then started, and
    // only then does the paused view accept it.
    EXPECT_TRUE(Drop(33, Downloads({paused})));
    EXPECT_EQ(paused->Sheduled, 1);
    EXPECT_TRUE(Drop(31, Downloads({paused})));
    EXPECT_EQ(paused->State, dsDownloading);
    EXPECT_TRUE(Drop(32, Downloads({paused})));
    EXPECT_EQ(paused->State, dsPaused);
    EXPECT_TRUE(Drop(nidRecycleBin, Downloads({failed})));
    EXPECT_EQ(failed->NodeID, nidRecycleBin);
}

TEST_F(TCategoryTreeTest, CategoriesDroppedOnNodesMoveOrActOnTheirDownloads)
{
    Choose(1);
    EXPECT_FALSE(Drop(21, Category(21), false)) << "onto itself";
    EXPECT_FALSE(Drop(nidUnfinished, Category(21), false)) << "a view holds no categories";
    EXPECT_TRUE(Drop(22, Category(21)));
    // The move has to appear in the node list and in the tree, so both are checked.
    EXPECT_EQ(Node(21)->ParentID, 22);
    EXPECT_EQ(Item(21)->parent(), Item(22));
    // Node 22 is now the parent of 21, so this drop would make a loop. Before the move the same
    // drop would not have been one into its own subtree.
    EXPECT_FALSE(Drop(21, Category(22), false)) << "into its own subtree";

    // Archives (22) now holds Programs: dragged on "downloading", its paused and failed ones start.
    EXPECT_TRUE(Drop(31, Category(22)));
    // A category stands for the downloads of its whole subtree: setup.exe is in 21 and pack.zip in
    // 22 itself. The finished tool.msi is left alone.
    EXPECT_EQ(Record("setup.exe")->State, dsDownloading);
    EXPECT_EQ(Record("pack.zip")->State, dsDownloading);
    EXPECT_EQ(Record("tool.msi")->State, dsComplete);
    // The downloading view dragged on the paused one pauses them.
    EXPECT_TRUE(Drop(32, Category(31)));
    // film.avi was downloading from the start, so a dragged state view covers what it shows and
    // not just the rows started above.
    EXPECT_EQ(Record("film.avi")->State, dsPaused);
    // The finished view dragged on "downloading" fetches its downloads again under their old names.
    EXPECT_TRUE(Drop(31, Category(35)));
    EXPECT_NE(Record("tool.msi")->State, dsComplete);
}

TEST_F(TCategoryTreeTest, ClearingTheRecycleBinPurgesItsDownloads)
{
    TDownloadFileData* failed = Record("pack.zip");
    // The purge destroys the record, so its ID is noted while the pointer is still valid.
    const int id = failed->ID;
    ASSERT_TRUE(Drop(nidRecycleBin, Downloads({failed})));
    // With the main timer off, the counts and below them the action states are brought up to date
    // by hand.
    Tree->CountCategoryDownloads();
    Choose(nidRecycleBin);
    Tree->UpdateActions();
    ASSERT_TRUE(Tree->ClearDeletedAction->isVisible());
    ASSERT_TRUE(Tree->ClearDeletedAction->isEnabled());
    Tree->ClearDeletedAction->trigger();
    EXPECT_EQ(Form->DownloadList()->FindByID(id), nullptr);
    EXPECT_EQ(Record("setup.exe")->NodeID, 21) << "the others stay";
}

TEST_F(TCategoryTreeTest, DeletingACategoryMovesItsDownloadsToTheDefaultCategory)
{
    Form->Nodes()->AddNode(300, 21, 2, "Tools", "/tmp/tools/", "", 3, false);
    // Sits one level below the category to be deleted, to show that downloads of subcategories are
    // saved as well.
    TDownloadFileData* inside = Add({"inner.exe", 300, dsPaused, false});
    Tree->RebuildCategoryTree(21);
    Choose(21);
    Tree->UpdateActions();
    ASSERT_TRUE(Tree->DeleteNodeAction->isEnabled());
    QList<TSeenBox> seen;
    // The No comes first and must leave the category in place. Two boxes in the end show that the
    // question is asked on each attempt.
    AnswerNext("No", &seen);
    Tree->DeleteNodeAction->trigger();
    EXPECT_NE(Node(21), nullptr);
    AnswerNext("Yes", &seen);
    Tree->DeleteNodeAction->trigger();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(Node(21), nullptr);
    EXPECT_EQ(Node(300), nullptr);
    for (TDownloadFileData* record : {Record("setup.exe"), Record("tool.msi"), inside}) {
        EXPECT_EQ(record->NodeID, 1);
        // The old nodes are gone, so a pointer left on one of them would be invalid. Checking the
        // ID alone would miss that.
        EXPECT_EQ(record->Node, Node(1));
    }
    EXPECT_NE(Form->ShowingCategoryID, 21);
    EXPECT_FALSE(NodeFile().contains("<ID>21</ID>"));
    EXPECT_FALSE(NodeFile().contains("Tools"));
    // Fixed nodes and views offer no delete.
    for (int id : {1, 2, 31}) {
        Choose(id);
        Tree->UpdateActions();
        // Either hidden or disabled is enough; the action must not be both visible and enabled.
        EXPECT_FALSE(Tree->DeleteNodeAction->isEnabled() && Tree->DeleteNodeAction->isVisible()) << id;
    }
}

TEST_F(TCategoryTreeTest, TheEditorCreatesACategoryThatTheTreeSaves)
{
    // The chosen node becomes the parent of the new category, as checked on ParentID below.
    Choose(nidCategories);
    const QString parentFolder = IncludeBackslash(Form->Nodes()->DefaultSaveFolder);
    QList<TSeenBox> seen;
    // Capturing by reference is fine here: trigger() returns only after the editor has closed, so
    // the locals are still alive when this runs.
    OnNextModal([&](QWidget* window) {
        auto* editor = qobject_cast<TEditNodeForm*>(window);
        ASSERT_NE(editor, nullptr);
        // Typed and not set, because the folder follows the name as the user enters it.
        Type(editor->NameEdit, "Books");
        EXPECT_EQ(editor->SaveToComboBox->currentText(), parentFolder + "Books");
        editor->ExtListEdit->setText("PDF ZIP");
        editor->ImageComboBoxEx->setCurrentIndex(5);
        EXPECT_TRUE(editor->grab().save(ScreenshotPath("EditNodeForm")));
        // Registered before OK is pressed. The first box is confirmed and the second cancelled,
        // which keeps the editor open for another try.
        AnswerInTurn({"Yes", "Cancel"}, &seen); // create the folder; ZIP belongs to Archives
        editor->OkSpeedButton->click();
        EXPECT_TRUE(editor->isVisible());
        // Without ZIP the list no longer clashes with another category, so the second OK closes
        // the editor without a further box.
        editor->ExtListEdit->setText("PDF EPUB");
        editor->OkSpeedButton->click();
    });
    Tree->AddNodeAction->trigger();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].Text.contains("ZIP"));
    TMyNode* books = nullptr;
    // The ID was handed out while adding and is not known here, so the node is looked up by its
    // name.
    for (const auto& node : Form->Nodes()->Nodes)
        if (node->Name == "Books")
            books = node.get();
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(books->ParentID, nidCategories);
    EXPECT_EQ(books->SaveTo, parentFolder + "Books/");
    EXPECT_TRUE(QFileInfo(books->SaveTo).isDir());
    EXPECT_EQ(books->ExtList, "PDF EPUB");
    EXPECT_EQ(books->ImageIndex, 5);
    EXPECT_EQ(Form->ShowingCategoryID, books->ID);
    EXPECT_TRUE(NodeFile().contains("<Name>Books</Name>"));
    // Cancelling the question must leave ZIP with the category that had it.
    EXPECT_TRUE(Node(22)->ExtList.contains("ZIP"));
}

TEST_F(TCategoryTreeTest, TheEditorRefusesAMissingNameASiblingsNameAndAFolderWithoutPath)
{
    struct TCase {
        const char* Name;
        const char* Folder;
        int TextID;
    };
    // A missing name and a name already taken share one message, so the first two rows look alike;
    // the loop fills in the second name. The third has a good name but a folder without a path.
    const TCase cases[] = {{"", "/tmp/", 14130}, {"", "/tmp/", 14130}, {"Books", "books", 14112}};
    for (int i = 0; i < 3; ++i) {
        const TCase& c = cases[i];
        // A node of its own that is not in the tree. Its parent decides which categories count as
        // its neighbours.
        TMyNode draft(0, nidCategories, 2, QString(), "/tmp/", QString(), 0, false);
        TEditNodeForm editor(Form.get());
        editor.Prepare(draft, false);
        editor.show();
        // The second case takes the name of a category beside it.
        editor.NameEdit->setText(i == 1 ? Node(22)->Name : QString(c.Name));
        editor.SaveToComboBox->setEditText(c.Folder);
        QList<TSeenBox> seen;
        AnswerNext("OK", &seen);
        editor.OkSpeedButton->click();
        ASSERT_EQ(seen.size(), 1) << i;
        EXPECT_EQ(seen[0].Text, Form->InterfaceText(lsUserMessages, c.TextID)) << i;
        EXPECT_TRUE(editor.isVisible()) << i;
        // A refused OK must not have copied part of the input into the node.
        EXPECT_EQ(draft.Name, QString()) << "nothing written";
    }
}

TEST_F(TCategoryTreeTest, EditingACategorysFolderMayMoveItsUnfinishedDownloads)
{
    const QString folder = Home.path() + "/apps/";
    // The folder exists already, so the editor has no reason to ask about creating it and the one
    // box seen is the question about moving.
    QDir().mkpath(folder);
    Choose(21);
    QList<TSeenBox> seen;
    OnNextModal([&](QWidget* window) {
        auto* editor = qobject_cast<TEditNodeForm*>(window);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), Form->InterfaceText(lsOtherForms, 31400));
        editor->NameEdit->setText("Apps");
        EXPECT_EQ(editor->SaveToComboBox->currentText(), Node(21)->SaveTo)
            << "an edited folder does not follow";
        editor->SaveToComboBox->setEditText(folder);
        AnswerNext("Yes", &seen);
        editor->OkSpeedButton->click();
    });
    Tree->EditNodeAction->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, Form->InterfaceText(lsUserMessages, 14131));
    EXPECT_EQ(Node(21)->Name, "Apps");
    EXPECT_EQ(Node(21)->SaveTo, folder);
    // The unfinished download takes the new folder, whereas the finished one keeps the folder
    // where its file lies.
    EXPECT_EQ(Record("setup.exe")->SaveDir, folder);
    EXPECT_EQ(Record("tool.msi")->SaveDir, Home.path() + "/files/") << "finished";
    EXPECT_TRUE(NodeFile().contains("<Name>Apps</Name>"));
    EXPECT_EQ(Caption(21), "Apps (2)");
}

TEST_F(TCategoryTreeTest, AnAutomaticUpdateCategoryIsNamedAfterItsScheduleUntilRenamed)
{
    TMyNode draft(0, nidAutoUpdate, 2, QString(), "/tmp/", QString(), 36, false);
    draft.Schedule = std::make_unique<TNodeSheduleData>();
    draft.Schedule->SType = 1;
    draft.Schedule->SActionType = 0;
    // A time of day is stored as a fraction of a day, so 0.5 is the 12:00 seen in the name below.
    draft.Schedule->STime = 0.5;
    TEditNodeForm editor(Form.get());
    editor.Prepare(draft, false);
    editor.show();
    EXPECT_TRUE(editor.ExtListEdit->isHidden());
    EXPECT_FALSE(editor.StartShGroupBox->isHidden());
    EXPECT_EQ(editor.NameEdit->text(), "Every day by time (12:00)");
    // The folder follows the generated name just as it follows a typed one.
    EXPECT_EQ(editor.SaveToComboBox->currentText(), "/tmp/Every day by time (12:00)");

    editor.ShedulerTypeComboBox->setCurrentIndex(2);
    // Unchecks rows 2 to 6 and leaves the first two. With Sunday first that gives "SM_____" in the
    // name and "12" in the stored days.
    for (int day = 2; day < 7; ++day)
        editor.DayShRxCheckListBox->item(day)->setCheckState(Qt::Unchecked);
    editor.TimeStartShPicker->setTime(QTime(8, 30));
    EXPECT_EQ(editor.NameEdit->text(), "On days of the week by time (SM_____, 08:30)");
    EXPECT_TRUE(editor.grab().save(ScreenshotPath("EditNodeFormSchedule")));

    // A name of the user's own stops the automatic naming, so the change of trigger after it must
    // leave the name alone.
    editor.NameEdit->setText("Nightly");
    editor.ShedulerWhenComboBox->setCurrentIndex(1);
    EXPECT_EQ(editor.NameEdit->text(), "Nightly");
    EXPECT_TRUE(editor.TimeStartShPicker->isHidden()) << "no time for a start-up trigger";
    // Back to the trigger by time, so that the time set above is the one stored on OK.
    editor.ShedulerWhenComboBox->setCurrentIndex(0);
    // An existing folder, so OK raises no question that would block the test.
    editor.SaveToComboBox->setEditText(Home.path());
    editor.OkSpeedButton->click();
    EXPECT_EQ(editor.result(), 1);
    EXPECT_EQ(draft.Name, "Nightly");
    EXPECT_EQ(draft.ExtList, QString());
    EXPECT_EQ(draft.Schedule->SType, 2);
    EXPECT_EQ(draft.Schedule->SActionType, 0);
    EXPECT_EQ(draft.Schedule->SDaysOfWeek, "12");
    // 8:30 is 8.5 hours of 24, about 0.354. The tolerance of a millionth of a day is less than a
    // tenth of a second.
    EXPECT_NEAR(draft.Schedule->STime, 8.5 / 24, 1e-6);
    EXPECT_EQ(draft.Schedule->SPeriod, 0);
}

TEST_F(TCategoryTreeTest, MovingAndSwitchingOffCategoriesRebuildsTheTree)
{
    Choose(22);
    Tree->MoveNodeUpAction->trigger();
    EXPECT_LT(Form->Nodes()->IndexOfNode(22), Form->Nodes()->IndexOfNode(21));
    // One step up means directly before 21 among the children of the same parent, not merely
    // somewhere above it.
    EXPECT_EQ(Item(2)->indexOfChild(Item(22)), Item(2)->indexOfChild(Item(21)) - 1);
    // The rebuild creates the tree anew, so the selection has to be found again by ID.
    EXPECT_EQ(Tree->SelectedNode()->ID, 22);

    Choose(nidEverydayUpdate);
    Tree->UpdateActions();
    ASSERT_TRUE(Tree->ActiveAutoUpdateAction->isVisible());
    EXPECT_TRUE(Tree->ActiveAutoUpdateAction->isChecked());
    Tree->ActiveAutoUpdateAction->trigger();
    EXPECT_EQ(Node(nidEverydayUpdate)->Schedule->SActive, 0);
    // The check mark is refreshed by this call, so it is made again after the schedule has
    // changed.
    Tree->UpdateActions();
    EXPECT_FALSE(Tree->ActiveAutoUpdateAction->isChecked());
    EXPECT_FALSE(Tree->AddNodeAction->isEnabled()) << "no categories below an automatic-update one";
}

// Links dropped on a category open the add-download window with that category; state views refuse them.
TEST_F(TCategoryTreeTest, LinksDroppedOnACategoryCarryIt)
{
    // Stands in for the add-download windows: it records what OpenLink() is given, opens nothing
    // and answers the other calls with fixed values.
    struct TRecordingWindows : IAddDownloadWindows {
        int AddMirrorsToShownURL(const QString&, const QString&) override { return -1; }
        void OpenAddDownloadWindow(const QString&, const QString&, const QString&, const QString&) override {}
        int OpenLink(const QString& url, const QString& options, bool) override
        {
            Opened << url + " " + options;
            return 0;
        }
        void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
        int ShowDownloadProperties(TDownloadFileData&, const QString&, bool) override { return 2; }
        QStringList Opened;
    } windows;
    SetAddDownloadWindows(&windows);
    // A function and not a single object, because Drop() destroys the data it is given.
    auto link = [] {
        auto* data = new QMimeData;
        data->setUrls({QUrl("http://127.0.0.1:1/new.zip")});
        return data;
    };
    EXPECT_FALSE(Drop(31, link(), false));
    EXPECT_TRUE(Drop(22, link()));
    // The pointer set above refers to a local object, so it is withdrawn before that object goes
    // out of scope.
    SetAddDownloadWindows(nullptr);
    EXPECT_EQ(windows.Opened, QStringList{"http://127.0.0.1:1/new.zip <category>22</category>"});
}

TEST_F(TCategoryTreeTest, HidingThePaneShowsAllDownloadsAndIsKeptAsWidthPlus10000)
{
    Form->resize(900, 500);
    Form->show();
    TestEnv::Spin(20);
    // A category other than the default, so that the jump to the default node on hiding can be
    // seen.
    Choose(22);
    const int shownWidth = Tree->width();
    ASSERT_GT(shownWidth, 4);
    QAction* use = Form->MainActionList()->Action("UseCategoryAction");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->shortcut(), QKeySequence(Qt::Key_F4));
    use->trigger();
    EXPECT_FALSE(Tree->PaneShown());
    EXPECT_EQ(Form->ShowingCategoryID, nidDefault);
    // One number keeps both facts: a pane 250 wide is stored as 10250 while hidden, so the width
    // survives for the next showing.
    EXPECT_EQ(Tree->StoredWidth(), shownWidth + 10000);
    use->trigger();
    EXPECT_EQ(Tree->width(), shownWidth);
    // Hidden again before the form closes, so the value written at closing is the one with 10000
    // added.
    use->trigger();
    Form.reset();
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("TreeViewWidth"), QString::number(shownWidth + 10000));
}

TEST_F(TCategoryTreeTest, AutomaticUpdateCategoriesAreQueuedWhenTheirTimeHasCome)
{
    // Thursday 8 January 2026, 12:00.
    const QDateTime now(QDate(2026, 1, 8), QTime(12, 0));
    // A schedule and whether it is due at `now`. LastUpdate is given in hours before `now`, and
    // Time as a fraction of a day.
    struct TCase {
        int Type, Trigger;
        const char* Days;
        double LastUpdate; // hours before now
        double Time;       // time of day
        int Period;
        bool Due;
    };
    // Type 0 runs by period: after 2 hours a period of 60 has passed, after half an hour not. Type
    // 1 runs once a day: 11:00 is past and was last done yesterday, 13:00 is still to come, and an
    // update one hour ago was today's 11:00 run. Type 2 also needs today's digit, Thursday being
    // 5. Rows with trigger 1 or 3 are due even though they were updated just now.
    const TCase cases[] = {
        {0, 0, "", 2, 0, 60, true},
        {0, 0, "", 0.5, 0, 60, false},
        {1, 0, "", 24, 11.0 / 24, 0, true},
        {1, 0, "", 24, 13.0 / 24, 0, false},
        {1, 0, "", 1, 11.0 / 24, 0, false},
        {2, 0, "1234567", 24, 11.0 / 24, 0, true},
        {2, 0, "123467", 24, 11.0 / 24, 0, false}, // Thursday (5) not listed
        {2, 1, "5", 0, 0, 0, true},
        {1, 3, "", 0, 0, 0, true},
    };
    for (const TCase& c : cases) {
        TNodeSheduleData s;
        s.SType = quint8(c.Type);
        s.SActionType = quint8(c.Trigger);
        s.SDaysOfWeek = c.Days;
        s.SLastUpdateTime = DateTimeToDays(now) - c.LastUpdate / 24;
        s.STime = c.Time;
        s.SPeriod = c.Period;
        EXPECT_EQ(CategoryUpdateDue(s, now), c.Due) << int(&c - cases);
    }

    // A category whose day is not today is skipped; the next one is still checked and queued.
    auto schedule = [&](const char* days) {
        auto s = std::make_unique<TNodeSheduleData>();
        s->SType = 2;
        s->SActionType = 0;
        s->SDaysOfWeek = days;
        s->STime = 11.0 / 24;
        s->SLastUpdateTime = DateTimeToDays(now) - 1;
        return s;
    };
    Form->Nodes()->AddNode(301, nidAutoUpdate, 2, "Weekend", "/tmp/w/", "", 36, false, schedule("17"));
    Form->Nodes()->AddNode(302, nidAutoUpdate, 2, "Thursday", "/tmp/t/", "", 36, false, schedule("5"));
    TDownloadFileData* weekend = Add({"weekend.bin", 301, dsPaused, false});
    TDownloadFileData* thursday = Add({"thursday.bin", 302, dsPaused, false});
    // A finished file of the category is fetched again; the old file stays until the new data replaces it.
    TDownloadFileData* finished = Add({"thursday-news.xml", 302, dsPaused, false});
    // Set after adding, so the row looks like one that finished earlier, with the path of its old
    // file.
    finished->State = dsComplete;
    finished->TargetPath = Home.path() + "/files/thursday-news.xml";
    // Both schedules have trigger 0, so a check for trigger 1 must start nothing.
    Tree->CheckCategoryUpdates(1, now);
    EXPECT_EQ(thursday->State, dsPaused) << "another trigger";
    Tree->CheckCategoryUpdates(0, now);
    EXPECT_EQ(weekend->State, dsPaused);
    EXPECT_EQ(thursday->State, dsDownloading);
    EXPECT_NE(finished->State, dsComplete);
    // The path of the old file moves to the pending name, where it waits for the new data.
    EXPECT_EQ(finished->PendingFileName, Home.path() + "/files/thursday-news.xml");
    // The category that ran is stamped with the current time. The skipped one keeps yesterday's,
    // so it is still due when its day comes.
    EXPECT_NEAR(Node(302)->Schedule->SLastUpdateTime, DateTimeToDays(now), 1e-6);
    EXPECT_NEAR(Node(301)->Schedule->SLastUpdateTime, DateTimeToDays(now) - 1, 1e-6);
}

// Without a tray to come back from, Esc in the tree minimises the window instead of hiding it.
TEST_F(TCategoryTreeTest, EscapeNeverHidesTheWindowForGood)
{
    Form->show();
    TestEnv::Spin(20);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Tree, &escape);
    TestEnv::Spin(20);
    // A minimised window still counts as visible in Qt, so both checks are needed to tell
    // minimising from hiding.
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->isMinimized());
}
