/*
 * Drives the mirrors tab of the add-download window: links are dropped, and rows are moved,
 * edited, exchanged, deleted and pinged, with the results read back from the tree and the URL box.
 * Row 0 stands for the main URL; column 0 holds the mirror number, column 1 the URL and column 2
 * the ping answer. The fixture opens the window with Main and shows the tab, then tests load
 * mirrors by dropping links or through SetMirrorRows. Ping answers arrive later, so tests wait for
 * column 2 to fill.
 */
#include "FileInfoFixture.h"

#include "core/LinkDropTarget.h"
#include "platform/IcmpPing.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Answers by host name and never sends a packet; "slow.test" waits until released.
class TFakePinger : public IPinger {
public:
    // Starts without permits, so a ping of "slow.test" blocks its thread until a test releases
    // one.
    QSemaphore Release;
    TPingReply Ping(const QString& host, int) override
    {
        if (host == "slow.test")
            Release.acquire();
        if (host == "timeout.test")
            return {11010, 0};
        if (host == "nodns.test") {
            TPingReply reply{11001, 0};
            // Marks a name that could not be looked up; the list shows this answer as "DNS Error:
            // 11001", unlike the 11010 above, which shows as "Timeout".
            reply.Resolved = false;
            return reply;
        }
        return {0, host == "127.0.0.2" ? 5 : 40};
    }
};

class FileInfoMirrorsTest : public FileInfoFixture {
protected:
    void SetUp() override
    {
        FileInfoFixture::SetUp();
        OpenNew(Main);
        Form->SetLowerPartOpen(true);
        Form->AdditionalPageControl->setCurrentWidget(Form->MirrorsTabSheet);
        View = Form->MirrorsListView;
    }
    void TearDown() override
    {
        // The fake is a member of this fixture, so the global pointer to it is cleared before it
        // is destroyed.
        SetPinger(nullptr);
        FileInfoFixture::TearDown();
    }
    QStringList URLs() const
    {
        QStringList urls;
        for (int i = 0; i < View->topLevelItemCount(); ++i)
            urls.append(View->topLevelItem(i)->text(1));
        return urls;
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int i = 0; i < View->topLevelItemCount(); ++i)
            texts.append(View->topLevelItem(i)->text(column));
        return texts;
    }
    // A link dragged from a browser and dropped on the list.
    void DropLink(const QString& url)
    {
        // The events only borrow this data, so it has to live until both have been handled.
        // Entries of a text/uri-list end with a carriage return and line feed.
        QMimeData data;
        data.setData("text/uri-list", (url + "\r\n").toUtf8());
        QWidget* target = View->viewport();
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
    }
    void Select(int row) { View->setCurrentItem(View->topLevelItem(row)); }
    // Answers the next input box with a text once it is open.
    static void AnswerInputWith(const QString& text)
    {
        // Call this before the action that opens the box: the action blocks, and the timer then
        // fires inside the box's own event loop.
        QTimer::singleShot(0, [text] {
            if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                box->setTextValue(text);
                box->accept();
            }
        });
    }
    void WaitForPings(int rows)
    {
        // Counts the rows with any text in column 2, the main row included. A row that never gets
        // an answer must be left out of the expected number.
        ASSERT_TRUE(TestEnv::WaitUntil(
            [&] {
                int done = 0;
                for (const QString& text : Column(2))
                    done += text.isEmpty() ? 0 : 1;
                return done == rows;
            },
            10000));
    }

    const QString Main = "http://127.0.0.1:9/f.zip";
    const QString M1 = "http://127.0.0.2:9/f.zip";
    const QString M2 = "http://127.0.0.3:9/f.zip";
    // Belongs to Form, so it must not be used once the form has been destroyed.
    QTreeWidget* View = nullptr;
    TFakePinger Echoes;
};

} // namespace

TEST_F(FileInfoMirrorsTest, DroppedMirrorsAddTheMainRowAndDeletingTheLastRemovesIt)
{
    DropLink(M1);
    EXPECT_EQ(URLs(), QStringList({Main, M1}));
    // One drop on the empty list makes two rows: the main URL without a number and the mirror as
    // number 1, which also becomes current.
    EXPECT_EQ(Column(0), QStringList({"", "1"}));
    EXPECT_EQ(View->currentItem(), View->topLevelItem(1));
    // The main URL, a listed mirror and a text that is no link are refused with their messages.
    for (const QString& refused : {Main, M1, QString("no link")}) {
        // Clearing in each pass lets the size check prove that this one drop gave exactly one
        // message.
        Fake.Messages.clear();
        DropLink(refused);
        ASSERT_EQ(Fake.Messages.size(), 1);
        EXPECT_EQ(Fake.Messages[0].Text, refused == "no link" ? T(4, 14111) : T(8, 30346));
    }
    EXPECT_EQ(URLs(), QStringList({Main, M1}));
    // The main row is left out of the mirror text.
    EXPECT_EQ(Form->MirrorText(), M1);
    Select(1);
    Form->DeleteMirrorAction->trigger();
    EXPECT_EQ(View->topLevelItemCount(), 0);
    EXPECT_EQ(Form->MirrorText(), "");
}

TEST_F(FileInfoMirrorsTest, ReorderingEditingAndDeletingTheMainRowChangeTheURLBox)
{
    Form->SetMirrorRows(M1 + "\r\n" + M2);
    EXPECT_EQ(URLs(), QStringList({Main, M1, M2}));
    // A changed URL box renames the main row.
    SetText("URLComboBox", "http://127.0.0.1:9/g.zip");
    EXPECT_EQ(URLs()[0], "http://127.0.0.1:9/g.zip");
    SetText("URLComboBox", Main);

    Select(1);
    // Whatever stands in row 0 is the main URL, so moving M1 up puts it into the URL box and makes
    // Main the first mirror.
    Form->UpMirrorAction->trigger();
    EXPECT_EQ(Text("URLComboBox"), M1);
    EXPECT_EQ(URLs(), QStringList({M1, Main, M2}));

    Select(0);
    AnswerInputWith("http://127.0.0.4:9/f.zip");
    Form->EditMirrorAction->trigger();
    EXPECT_EQ(Text("URLComboBox"), "http://127.0.0.4:9/f.zip");

    Select(0);
    Form->DeleteMirrorAction->trigger();
    EXPECT_EQ(Text("URLComboBox"), Main);
    EXPECT_EQ(URLs(), QStringList({Main, M2}));
    EXPECT_EQ(Column(0), QStringList({"", "1"}));
}

TEST_F(FileInfoMirrorsTest, ExchangeSwapsWithTheMainURLUnlessItIsAMirrorAlready)
{
    Form->SetMirrorRows(M1 + "\r\n" + M2);
    // Times written by hand show that an answer travels with its URL: "2 ms" moves from row 2 to
    // row 0 together with M2, and "1 ms" goes the other way.
    View->topLevelItem(0)->setText(2, "1 ms");
    View->topLevelItem(2)->setText(2, "2 ms");
    Select(2);
    Form->ExchangeMirrorAction->trigger();
    EXPECT_EQ(Text("URLComboBox"), M2);
    EXPECT_EQ(URLs(), QStringList({M2, M1, Main}));
    EXPECT_EQ(Column(2), QStringList({"2 ms", "", "1 ms"}));

    // The old main URL (M2) is listed as a mirror too: the exchanged row goes.
    Form->SetMirrorRows(M1 + "\r\n" + M2 + "\r\n" + Main);
    // The rows are M2, M1, M2, Main. A plain swap would list M2 twice, so row 3 is dropped and
    // Main, M1, M2 remain.
    Select(3);
    Form->ExchangeMirrorAction->trigger();
    EXPECT_EQ(Text("URLComboBox"), Main);
    EXPECT_EQ(URLs(), QStringList({Main, M1, M2}));
}

TEST_F(FileInfoMirrorsTest, PingShowsTimesTimeoutsAndResolverErrorsAndSortsByThem)
{
    SetPinger(&Echoes);
    Form->SetMirrorRows("http://timeout.test/f.zip\r\n" + M2 + "\r\nhttp://nodns.test/f.zip\r\n" + M1 +
                        "\r\nno link");
    Form->PingBitBtn->click();
    // There are six rows, but "no link" has no host to ask and stays empty, so five answers are
    // awaited.
    WaitForPings(5);
    EXPECT_EQ(Column(2), QStringList({"40 ms", "Timeout", "40 ms", "DNS Error: 11001", "5 ms", ""}));
    // Emitting the signal stands for a click on the column header. The main row stays on top even
    // with 40 ms; below it come the times in rising order, then the timeout, the resolver error
    // and the row without an answer.
    View->header()->sectionClicked(2);
    EXPECT_EQ(Column(2), QStringList({"40 ms", "5 ms", "40 ms", "Timeout", "DNS Error: 11001", ""}));
    EXPECT_EQ(URLs()[1], M1);
    EXPECT_EQ(Column(0), QStringList({"", "1", "2", "3", "4", "5"}));
    Screenshot("FileInfoForm-ping");
}

TEST_F(FileInfoMirrorsTest, RealEchoFromTheLoopback)
{
    // No fake is installed here, so real loopback times come back and only their form can be
    // checked.
    Form->SetMirrorRows(M1);
    Form->PingAction->trigger();
    WaitForPings(2);
    for (const QString& text : Column(2))
        EXPECT_TRUE(QRegularExpression("^\\d+ ms$").match(text).hasMatch()) << text.toStdString();
}

TEST_F(FileInfoMirrorsTest, AnAnswerForAClosedWindowIsDropped)
{
    SetPinger(&Echoes);
    Form->SetMirrorRows("http://slow.test/f.zip");
    Form->PingAction->trigger();
    Form.reset();
    Echoes.Release.release(2);
    // The workers have to finish before Echoes is destroyed with the fixture. The event loop then
    // delivers any answer already posted, and the test passes if nothing touches the destroyed
    // form.
    QThreadPool::globalInstance()->waitForDone(5000);
    QCoreApplication::processEvents();
    SUCCEED();
}
