/*
 * Sends hand-made drag events to widgets and checks which data the drop targets accept and what
 * they hand to their callbacks. The tests do not call a target to deliver data: it is attached to
 * a widget in its constructor and reacts to the events that DragAndDrop sends there. The results
 * meet in a TDropRecord, where the test's callback appends the drops and DragAndDrop stores the
 * action.
 */
#include "core/LinkDropTarget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QByteArray Utf16(const QString& text)
{
    // Two bytes per QChar in the machine's own byte order, with no byte order mark and no closing
    // zero. The QByteArray copies the bytes, so the result does not depend on `text` living on.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// LastAction is overwritten by every DragAndDrop, while Drops grows over several calls, so a test
// that drops twice must count both.
struct TDropRecord {
    QList<TDragDropInfo> Drops;
    Qt::DropAction LastAction = Qt::IgnoreAction;
};

// Drags the data over the widget and drops it, as the desktop does; the action the target accepted is
// recorded (IgnoreAction when refused).
void DragAndDrop(QWidget* widget, QMimeData* data, TDropRecord& record, QPoint at = {10, 10})
{
    // Enter, move and drop go out in the order a real drag has. The events just point at `data`,
    // which stays the caller's and must live until the function returns.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
    // The answer is read from the move event, since that one carries the position the target may
    // judge.
    record.LastAction = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    // A refused move is not followed by a drop, so Drops stays as it was.
    if (!move.isAccepted())
        return;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &drop);
}

} // namespace

TEST(LinkDropTargetTest, LinkFormatsOfTheDesktopAreDecoded)
{
    struct TCase {
        const char* Format;
        QByteArray Bytes;
        QString URL;
        QString Description;
    };
    // "text/x-moz-url" appears both as UTF-16 and as plain 8-bit bytes, so the format name alone
    // does not tell the encoding. In "text/uri-list" the "#" line is skipped and h.zip is taken,
    // not i.zip after it.
    const TCase cases[] = {
        // Firefox: UTF-16, the link and its title on two lines.
        {"text/x-moz-url", Utf16("http://a.test/f.zip\nThe file\r\n"), "http://a.test/f.zip", "The file"},
        {"_NETSCAPE_URL", "http://b.test/g.zip", "http://b.test/g.zip", ""},
        {"text/uri-list", "# comment\r\nhttp://c.test/h.zip\r\nhttp://c.test/i.zip\r\n",
         "http://c.test/h.zip", ""},
        // A second part naming more addresses or a picture is no description.
        {"text/x-moz-url", "http://d.test/\nsee http://e.test/", "http://d.test/", ""},
        {"text/x-moz-url", "http://d.test/\n<img src=x.gif>", "http://d.test/", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        QWidget window;
        TDropRecord record;
        // `false` limits the target to links. The window and the record are declared earlier, so
        // they outlive the target, whose callback holds a reference to the record.
        TLinkDropTarget target(
            &window, [&](const TDragDropInfo& info) { record.Drops.append(info); }, false);
        QMimeData data;
        data.setData(c.Format, c.Bytes);
        DragAndDrop(&window, &data, record);
        // Copy and link are both offered; for a link the target must pick the link action.
        EXPECT_EQ(record.LastAction, Qt::LinkAction);
        ASSERT_EQ(record.Drops.size(), 1);
        EXPECT_EQ(record.Drops[0].Kind, TDragDropInfo::Link);
        EXPECT_EQ(record.Drops[0].URL, c.URL);
        EXPECT_EQ(record.Drops[0].Description, c.Description);
    }
}

TEST(LinkDropTargetTest, TextAndHTMLOnlyWhereAskedFor)
{
    // The same data goes to two widgets whose targets differ in the last argument, so a different
    // outcome can come from that flag alone.
    QWidget linksOnly, basket;
    TDropRecord onlyLinks, all;
    TLinkDropTarget first(
        &linksOnly, [&](const TDragDropInfo& info) { onlyLinks.Drops.append(info); }, false);
    TLinkDropTarget second(
        &basket, [&](const TDragDropInfo& info) { all.Drops.append(info); }, true);

    QMimeData text;
    text.setText("  some words ");
    DragAndDrop(&linksOnly, &text, onlyLinks);
    EXPECT_EQ(onlyLinks.LastAction, Qt::IgnoreAction);
    EXPECT_TRUE(onlyLinks.Drops.isEmpty());
    DragAndDrop(&basket, &text, all);
    // Text is taken as a copy, unlike links, which get the link action.
    EXPECT_EQ(all.LastAction, Qt::CopyAction);

    QMimeData html;
    html.setHtml(" <a href=\"http://x.test/\">x</a> ");
    // Both formats are present and HTML must win. The plain text then serves as the description,
    // untrimmed, while the HTML itself loses its outer blanks.
    html.setText("x\n");
    DragAndDrop(&basket, &html, all);
    ASSERT_EQ(all.Drops.size(), 2);
    EXPECT_EQ(all.Drops[0].Kind, TDragDropInfo::Text);
    EXPECT_EQ(all.Drops[0].URL, "some words");
    EXPECT_EQ(all.Drops[1].Kind, TDragDropInfo::HTML);
    EXPECT_EQ(all.Drops[1].URL, "<a href=\"http://x.test/\">x</a>");
    EXPECT_EQ(all.Drops[1].Description, "x\n"); // the plain text as it came
}

TEST(LinkDropTargetTest, DragOverCheckMayRefuseAndARevokedTargetTakesNothing)
{
    QWidget tree;
    TDropRecord record;
    TLinkDropTarget target(
        &tree, [&](const TDragDropInfo& info) { record.Drops.append(info); }, false,
        [](const QPoint& at, Qt::DropAction& action) {
            // The check refuses by changing the action and allows by leaving it alone: the drag at
            // y = 60 is refused, the one at y = 20 goes through.
            if (at.y() > 50)
                action = Qt::IgnoreAction;
        });
    QMimeData link;
    link.setData("text/uri-list", "http://a.test/\r\n");
    DragAndDrop(&tree, &link, record, {10, 60});
    EXPECT_EQ(record.LastAction, Qt::IgnoreAction);
    DragAndDrop(&tree, &link, record, {10, 20});
    EXPECT_EQ(record.Drops.size(), 1);
    // The target is a local variable whose destructor still runs at the end of the test, so this
    // call must leave the object fit to be destroyed.
    target.RevokeAndFree();
    DragAndDrop(&tree, &link, record, {10, 20});
    EXPECT_EQ(record.Drops.size(), 1);
}

TEST(LinkDropTargetTest, TextDropTargetOfAMemoOutlivesNeitherSide)
{
    QStringList texts;
    // Both sides are held by pointers so that the test can choose which one is destroyed first.
    auto memo = std::make_unique<QPlainTextEdit>();
    // The target sits on the viewport, because in a scrolling editor that is the widget which
    // receives the drag events.
    auto target =
        std::make_unique<TMyDropTarget>(memo->viewport(), [&](const QString& text) { texts.append(text); });
    QMimeData text;
    text.setText("dropped");
    TDropRecord record;
    DragAndDrop(memo->viewport(), &text, record);
    EXPECT_EQ(texts, QStringList{"dropped"});
    // The memo may go first; the target then has nothing to revoke.
    memo.reset();
    // The viewport died with the memo, so the target's destructor must notice that and not touch
    // it.
    target.reset();
}
