// The download list view and its model over a real download list: selections by ID, the rows of every
// category and state view, refreshes that write only changed cells, colours and fonts, moving rows by
// drag and drop and by keys, the keys' actions, and the dragged-IDs format.
#include "mainwindow/listview/DownloadListView.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/listview/DownloadIDsMime.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/ListColors.h"
#include "support/TestEnv.h"

namespace {

void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The dataChanged signals of a model: first row and column, last row and column, roles.
struct TChanges {
    struct TChange {
        QModelIndex From, To;
        QList<int> Roles;
    };
    explicit TChanges(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &Context,
                         [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             List << TChange{from, to, roles};
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &Context, [this] { ++Resets; });
    }
    QObject Context;
    QList<TChange> List;
    int Resets = 0;
};

class TDownloadListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        TServiceHost host;
        host.EngineFactory = &Factory;
        Services = std::make_unique<TServiceScope>(host);
        List = std::make_unique<TDownloadFileList>(&Options);
        for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"})
            IDs << Add(name).ID;
        Model.SetList(List.get());
        Model.SetOptions(&Options, &Colors);
        View = std::make_unique<TDownloadListView>(&Model);
        View->SetOptions(&Options);
        View->SetActionRunner([this](const QString& name) {
            Actions << name;
            return true;
        });
        View->resize(600, 300);
        View->show();
    }
    void TearDown() override
    {
        View.reset();
        Model.SetList(nullptr);
        List.reset();
        Services.reset();
    }
    TDownloadFileData& Add(const QString& name)
    {
        TAddDownloadParameters parameters;
        parameters.URL = "http://127.0.0.1:1/" + name;
        parameters.SaveDir = Home.path() + "/files/";
        parameters.AddPaused = true;
        List->AddDownload(parameters);
        return *List->FindByURL(parameters.URL, QString());
    }

    QList<int> ShownIDs() const
    {
        QList<int> ids;
        for (int row = 0; row < Model.rowCount(); ++row)
            ids << Model.IDAt(row);
        return ids;
    }
    TDownloadFileData& Record(int index) { return *List->FindByID(IDs[index]); }
    // Sends the drag of the selection onto a row as the events a real drag delivers.
    bool DropOnRow(int row)
    {
        std::unique_ptr<QMimeData> data(MakeDownloadIDsMimeData(View->SelectedDownloadIDs()));
        const QPoint point(20, View->rowViewportPosition(row) + View->rowHeight(row) / 2);
        QDragEnterEvent enter(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View->viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View->viewport(), &drop);
        return drop.isAccepted();
    }

    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    std::unique_ptr<TServiceScope> Services;
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    TDownloadListModel Model;
    TListColors Colors;
    std::unique_ptr<TDownloadListView> View;
    QList<int> IDs;
    QStringList Actions;
};

TEST_F(TDownloadListViewTest, SelectionsGoInAndOutAsIDsInRowOrder)
{
    EXPECT_TRUE(View->SelectedDownloadIDs().isEmpty());
    EXPECT_EQ(View->FocusedDownloadID(), 0);

    View->SelectDownloadIDs({IDs[3], 9999, IDs[1]});
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[1], IDs[3]})) << "unknown IDs are skipped";

    View->SelectDownload(IDs[2]);
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[2]}));
    EXPECT_EQ(View->FocusedDownloadID(), IDs[2]);

    // A row that moved in the list is still found by its ID after the refill.
    List->MoveByID(IDs[2], IDs[0], false, true);
    Model.Refill();
    View->SelectDownloadIDs({IDs[2]});
    EXPECT_EQ(View->selectionModel()->selectedRows().value(0).row(), 0);
    View->SelectDownload(12345);
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[2]})) << "an ID without a row changes nothing";
}

TEST_F(TDownloadListViewTest, EveryCategoryAndStateViewShowsItsRows)
{
    // a: paused in node 21, b: downloading in node 22 (a sub-category of 21), c: complete in the recycle
    // bin, d: scheduled error in node 1, e: waiting, f: complete, g: paused and scheduled.
    for (const char* name : {"e.zip", "f.zip", "g.zip"})
        IDs << Add(name).ID;
    Model.Refill();
    const struct {
        TDownloadState State;
        int Node;
        bool Sheduled;
    } setup[] = {{dsPaused, 21, false}, {dsDownloading, 22, false}, {dsComplete, 4, false},
                 {dsErroring, 1, true}, {dsWaiting, 1, false},      {dsComplete, 1, false},
                 {dsPausing, 1, true}};
    for (int i = 0; i < 7; ++i) {
        Record(i).State = setup[i].State;
        Record(i).NodeID = setup[i].Node;
        Record(i).Sheduled = setup[i].Sheduled;
    }
    const auto ids = [this](std::initializer_list<int> indexes) {
        QList<int> wanted;
        for (const int index : indexes)
            wanted << IDs[index];
        return wanted;
    };
    const struct {
        int Showing;
        bool FromSubNodes;
        QList<int> Rows;
    } cases[] = {{1, false, ids({0, 1, 3, 4, 5, 6})},
                 {3, false, ids({0, 1, 3, 4, 6})},
                 {4, false, ids({2})},
                 {31, false, ids({1})},
                 {32, false, ids({0, 6})},
                 {33, false, ids({3, 6})},
                 {34, false, ids({4})},
                 {35, false, ids({5})},
                 {36, false, ids({3})},
                 {21, false, ids({0})},
                 {21, true, ids({0, 1})},
                 {22, true, ids({1})},
                 {100000, false, {}},
                 {70000, false, {}}};
    for (const auto& c : cases) {
        TCategoryFilter filter;
        filter.ShowingID = c.Showing;
        filter.FromSubNodes = c.FromSubNodes;
        filter.SubtreeIDs = c.Showing == 21 ? QSet<int>{21, 22} : QSet<int>{c.Showing};
        Model.SetFilter(filter);
        Model.Refill();
        EXPECT_EQ(ShownIDs(), c.Rows) << c.Showing << " " << c.FromSubNodes;
    }
}

TEST_F(TDownloadListViewTest, ARefreshWritesOnlyTheCellsThatChanged)
{
    View->SelectDownloadIDs({IDs[1]});
    TDownloadFileData& record = Record(1);
    record.Size = 4096;
    record.DownloadedSize = 1024;
    Model.DownloadChanged(record.ID);
    Model.Flush();
    for (int column = 0; column < Model.columnCount(); ++column)
        Model.data(Model.index(1, column), Qt::DisplayRole);

    TChanges changes(Model);
    record.DownloadedSize = 2048;
    record.Speed = 2048;
    Model.DownloadChanged(record.ID);
    Model.DownloadChanged(record.ID);
    Model.DownloadChanged(Record(2).ID); // marked, but nothing of it changed
    Model.Flush();
    QList<QPair<int, int>> written;
    for (const TChanges::TChange& change : changes.List) {
        EXPECT_EQ(change.From.row(), 1);
        EXPECT_EQ(change.To.row(), 1);
        written << qMakePair(change.From.column(), change.To.column());
    }
    EXPECT_EQ(written, (QList<QPair<int, int>>{{1, 1}, {3, 3}, {5, 5}})) << "state (%), downloaded, speed";
    EXPECT_EQ(Model.data(Model.index(1, 1), Qt::DisplayRole).toString(), "50% " + StateName(dsPaused));

    // A refill with the same rows keeps them (and the selection) and writes nothing that stayed.
    changes.List.clear();
    Model.Refill();
    EXPECT_TRUE(changes.List.isEmpty());
    EXPECT_EQ(changes.Resets, 0);
    // One that changes the rows keeps the selection by ID.
    List->MoveByID(IDs[1], IDs[3], false, false);
    Model.Refill();
    EXPECT_EQ(changes.Resets, 1);
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[1]}));
    EXPECT_EQ(Model.RowOfID(IDs[1]), 3);
}

TEST_F(TDownloadListViewTest, ColoursAndFontsFollowTheModeStateAndPriority)
{
    Colors.QueueColor = QColor(255, 255, 0);
    Record(0).State = dsWaiting;
    Record(1).Priority = 1;
    Record(2).Priority = 3;
    Record(2).NotRead = true;
    Record(3).State = dsPaused;
    Record(3).Sheduled = 1;
    Options.IUseUnreadReadMark = true;
    const auto role = [this](int row, int role) { return Model.data(Model.index(row, 0), role); };
    for (const int mode : {0, 1, 2}) {
        Options.LVColorMode = mode;
        Model.Restyle();
        EXPECT_TRUE(role(1, Qt::FontRole).value<QFont>().bold()) << mode;
        EXPECT_EQ(role(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue)) << mode;
        EXPECT_TRUE(role(2, Qt::FontRole).value<QFont>().italic()) << mode;
        EXPECT_FALSE(role(2, Qt::FontRole).value<QFont>().bold()) << "an unread low-priority row is not bold";
    }
    Options.LVColorMode = 2;
    EXPECT_EQ(role(0, Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(role(3, Qt::BackgroundRole).value<QColor>(), Colors.SheduledColor);
    Options.LVColorMode = 1;
    EXPECT_EQ(role(0, Qt::BackgroundRole).value<QColor>(), Colors.AlternateColor1);
    EXPECT_EQ(role(1, Qt::BackgroundRole).value<QColor>(), Colors.AlternateColor2);
    Options.LVColorMode = 0;
    EXPECT_FALSE(role(0, Qt::BackgroundRole).isValid());

    // A state change marks the whole row for drawing again.
    Model.data(Model.index(0, 1), Qt::DisplayRole);
    TChanges changes(Model);
    Record(0).State = dsDownloading;
    Model.DownloadChanged(IDs[0]);
    Model.Flush();
    ASSERT_FALSE(changes.List.isEmpty());
    EXPECT_EQ(changes.List[0].To.column(), TDownloadListModel::cColumnCount - 1);
    EXPECT_TRUE(changes.List[0].Roles.contains(Qt::BackgroundRole));
}

TEST_F(TDownloadListViewTest, DroppedRowsMoveInTheQueueKeepingTheirOrder)
{
    IDs << Add("e.zip").ID;
    Model.Refill();
    // Three rows dropped onto the last row end after it, in their old order.
    View->SelectDownloadIDs({IDs[0], IDs[1], IDs[3]});
    ASSERT_TRUE(DropOnRow(4));
    EXPECT_EQ(ShownIDs(), QList<int>({IDs[2], IDs[4], IDs[0], IDs[1], IDs[3]}));
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[0], IDs[1], IDs[3]}));
    // Onto another row they land before it.
    View->SelectDownloadIDs({IDs[1], IDs[3]});
    ASSERT_TRUE(DropOnRow(0));
    EXPECT_EQ(ShownIDs(), QList<int>({IDs[1], IDs[3], IDs[2], IDs[4], IDs[0]}));
    EXPECT_EQ(View->FocusedDownloadID(), IDs[1]);
    // A drop onto a selected row, or of IDs that are not this list's selection, is refused.
    EXPECT_FALSE(DropOnRow(1));
    View->SelectDownloadIDs({IDs[2]});
    std::unique_ptr<QMimeData> foreign(MakeDownloadIDsMimeData({IDs[4]}));
    const QPoint point(20, View->rowViewportPosition(0) + 2);
    QDragMoveEvent move(point, Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
}

TEST_F(TDownloadListViewTest, AltUpAndAltDownMoveTheSelectionOneRow)
{
    View->setFocus();
    View->SelectDownloadIDs({IDs[0]});
    Press(View.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ShownIDs(), IDs) << "the first row has nothing above it";

    View->SelectDownloadIDs({IDs[1], IDs[2]});
    Press(View.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ShownIDs(), QList<int>({IDs[1], IDs[2], IDs[0], IDs[3]}));
    EXPECT_EQ(View->SelectedDownloadIDs(), QList<int>({IDs[1], IDs[2]}));
    EXPECT_EQ(View->FocusedDownloadID(), IDs[1]);

    Press(View.get(), Qt::Key_Down, Qt::AltModifier);
    Press(View.get(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(ShownIDs(), QList<int>({IDs[0], IDs[3], IDs[1], IDs[2]})) << "down past the last row";
    EXPECT_EQ(View->FocusedDownloadID(), IDs[2]);
    Press(View.get(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(ShownIDs(), QList<int>({IDs[0], IDs[3], IDs[1], IDs[2]}));
}

TEST_F(TDownloadListViewTest, KeysRunTheirActionsByName)
{
    View->setFocus();
    View->SelectDownload(IDs[0]);
    QList<int> opened;
    QObject::connect(View.get(), &TDownloadListView::RowActivated, [&opened](int id) { opened << id; });
    Press(View.get(), Qt::Key_Delete);
    Press(View.get(), Qt::Key_Delete, Qt::ShiftModifier);
    Press(View.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Press(View.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    Press(View.get(), Qt::Key_U, Qt::ControlModifier);
    QApplication::clipboard()->setText("not a link");
    Press(View.get(), Qt::Key_V, Qt::ControlModifier);
    QApplication::clipboard()->setText("http://127.0.0.1:1/x.zip");
    Press(View.get(), Qt::Key_R, Qt::ControlModifier);
    Press(View.get(), Qt::Key_Return);
    EXPECT_EQ(Actions, (QStringList{"DeleteAction", "DeleteWithFileAction", "CopyURLAction",
                                    "MoveToTopAction", "MarkAsUnreadAction", "AddDownloadAction"}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], IDs[0]);

    Press(View.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View->SelectedDownloadIDs(), IDs);
}

TEST_F(TDownloadListViewTest, DraggedIDsTravelAsDecimalLines)
{
    std::unique_ptr<QMimeData> data(MakeDownloadIDsMimeData({7, 12, 3}));
    EXPECT_EQ(data->data(kDownloadIDsMimeType), QByteArray("7\n12\n3"));
    EXPECT_EQ(DownloadIDsFromMimeData(data.get()), QList<int>({7, 12, 3}));

    data->setData(kDownloadIDsMimeType, "5\r\nx\n-2\n\n40");
    EXPECT_EQ(DownloadIDsFromMimeData(data.get()), QList<int>({5, 40})) << "junk lines are skipped";
    QMimeData text;
    text.setText("5\n6");
    EXPECT_TRUE(DownloadIDsFromMimeData(&text).isEmpty());
    EXPECT_TRUE(DownloadIDsFromMimeData(nullptr).isEmpty());
}

} // namespace
