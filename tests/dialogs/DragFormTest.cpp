// The drop basket driven by drag-and-drop events and a driven timer clock: its opacity and fades, its
// lines of running downloads with their hints, and what a drop of a link, text or HTML hands on.
#include "dialogs/download/DragForm.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "DragAndDrop.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/ModalAnswers.h"
#include "support/InputEvents.h"
#include "support/TestEnv.h"

namespace {

// Plays the main window's part for the basket. Tests set its public fields first, act on the
// basket, then read what was recorded. Texts, Commands and Calls are separate lists, so the order
// of events can be checked within one list but not between them.
class TRecordingBasketHost : public IDropBasketHost {
public:
    int Seconds = 0;
    QStringList Texts;
    int Closed = 0;
    int TimerSeconds() const override { return Seconds; }
    // The kind goes in front of the text, so one string checks both: plain text "see x" of kind 1
    // is recorded as "1see x".
    void TakeDroppedText(int kind, const QString& text) override { Texts << QString::number(kind) + text; }
    void ShowMinimizeAction() override {}
    void BasketClosed() override { ++Closed; }
    // Only an exact match with ExplorerShows counts as taken; any other link must go on to the
    // add-download windows.
    bool ReuseSiteExplorerForUrl(const QString& url) override { return url == ExplorerShows; }
    // A drag's source is the one running in this process, which a test cannot start offscreen.
    bool IsSiteExplorerListView(const QObject*) const override { return DragFromExplorer; }
    void SiteExplorerAddUrls() override { Calls << "explorer adds"; }
    QString ExplorerShows;
    bool DragFromExplorer = false;
    TBasketLook Look() const override { return Shown; }
    std::vector<TQueuedDownload> QueueSnapshot() const override { return Queue; }
    void RunOnDownload(int id, TBasketCommand command) override { Commands << qMakePair(id, command); }
    // The made-up caption repeats the action's name, so a menu check shows which action the basket
    // asked about without loading real captions.
    QString ActionCaption(const QString& action) const override { return "caption of " + action; }
    void NextSpeedMode() override { Calls << "speed mode"; }
    void TemporaryStartStop() override { Calls << "start/stop"; }
    void AddDownloadAction() override { Calls << "add download"; }
    // The two lists surround the basket's own entry: the menu test expects "show", "basket", the
    // basket's entry and then "exit", with separators between the groups.
    void TrayMenuActions(QList<QAction*>& before, QList<QAction*>& after) override
    {
        before << &Show << &Basket;
        after << &Exit;
    }
    TBasketLook Shown;
    std::vector<TQueuedDownload> Queue;
    QList<QPair<int, TBasketCommand>> Commands;
    QStringList Calls;
    // The host owns these actions and the menus only borrow them. The host is a fixture member, so
    // it outlives any basket made inside a test body.
    QAction Show{"show"}, Basket{"basket"}, Exit{"exit"};
};

// Stands in for the windows that opened links go to. These are reached through a global pointer
// and not through the basket's host, which is why links are recorded here and dropped texts in the
// host.
class TRecordingAddWindows : public IAddDownloadWindows {
public:
    QStringList Links;
    int AddMirrorsToShownURL(const QString&, const QString&) override { return -1; }
    void OpenAddDownloadWindow(const QString&, const QString&, const QString&, const QString&) override {}
    int OpenLink(const QString& url, const QString& taggedOptions, bool) override
    {
        // A single space joins the two parts. Checks rely on it: a prefix ending in "c.zip <url>"
        // or "b.zip " proves that the URL stops exactly there.
        Links << url + " " + taggedOptions;
        return 0;
    }
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    int ShowDownloadProperties(TDownloadFileData&, const QString&, bool) override { return 2; }
};

// Every download built here has the id 1. A test that must tell which download a command reached
// has to spell out the fields itself, with another id.
TRunningDownload Running(const QString& name, qint64 size, qint64 done, int speed = 2048)
{
    return {name, size, done, speed, 1, false};
}

class DragFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; it only resets
        // pointers, so it does not depend on how far SetUp got.
        ASSERT_TRUE(Dir.isValid());
        TestEnv::UseHome(Dir.path());
        Options.SetDefaults(false);
        Options.Registry = std::make_unique<T3RKRegistry>("Kelvane");
        SetProgrammOptions(&Options);
        // The real language text is loaded, and expectations fetch their wording from the same
        // object, so most captions can be reworded without touching the tests.
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        SetAddDownloadWindows(&Windows);
    }
    void TearDown() override
    {
        // The globals point at fixture members, so they are cleared before those members are
        // destroyed. Baskets local to a test body are gone by now, so their destructors still
        // found the globals set.
        SetAddDownloadWindows(nullptr);
        SetLanguage(nullptr);
        SetProgrammOptions(nullptr);
    }
    void Store(const QString& name, const QString& value) { Options.Registry->WriteSetting(name, value); }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    TLanguage Language;
    TRecordingBasketHost Host;
    TRecordingAddWindows Windows;
};

} // namespace

TEST_F(DragFormTest, OpacityFromTheSettingAndTheFadesOnTheTimersSeconds)
{
    // Alpha is the opacity at rest and Faded the one after FadeIn, both from 0 to 255. Percentages
    // are cut, not rounded: 30 gives 76.5 and so 76, 70 gives 178.5 and so 178. Text that is no
    // number acts like 50.
    struct TCase {
        const char* Stored;
        int Alpha;
        int Faded;
    };
    const TCase cases[] = {
        {"", 153, 255},   {"60", 153, 255}, {"abc", 127, 229},
        {"50", 127, 229}, {"30", 76, 204},  {"70", 178, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        Store("BAlphaBlend", c.Stored);
        // A new basket is made for each case, after the setting is stored, so neither the opacity
        // nor the fade of the case before carries over.
        TLinkDragDropForm basket(Host);
        EXPECT_EQ(basket.Alpha(), c.Alpha);
        Host.Seconds = 7;
        basket.FadeIn();
        EXPECT_EQ(basket.Alpha(), c.Faded);
        // Within a second of the fade-in, and with the pointer elsewhere, it stays; then it fades back.
        Host.Seconds = 8;
        basket.Redraw({}, 0);
        EXPECT_EQ(basket.Alpha(), c.Faded);
        // Two seconds after the fade-in at 7 the basket is back at its resting opacity; at 8, one
        // second after, it was not. The clock is only a number in the host, so nothing here waits.
        Host.Seconds = 9;
        basket.Redraw({}, 0);
        EXPECT_EQ(basket.Alpha(), c.Alpha);
    }
    // Without highlight there is no fade.
    Store("BAlphaBlend", "60");
    Store("USBHighlight", "No");
    // With the highlight on, the same stored 60 would rise from 153 to 255; here FadeIn must leave
    // it at 153.
    TLinkDragDropForm plain(Host);
    plain.FadeIn();
    EXPECT_EQ(plain.Alpha(), 153);
}

TEST_F(DragFormTest, TenLinesAtMostWithTheirHints)
{
    TLinkDragDropForm basket(Host);
    std::vector<TRunningDownload> running;
    // One of four megabytes gives the 25% in the hint, and the default speed of 2048 bytes gives
    // 2.0 KB/s.
    running.push_back(Running("kb.bin", 4 * 1048576, 1048576));
    // A size of 0 means no percentage can be worked out, so the hint shows the amount downloaded
    // instead. The one byte above 1048576 matters: it tips the text from "1024.0 KB" to "1.00 MB".
    running.push_back(Running("mb.bin", 0, 1048577, 0));
    running.push_back(Running("fresh.bin", 0, 0));
    // Eight more make eleven downloads, one over the limit, so the last gets no line.
    for (int i = 3; i < 11; ++i)
        running.push_back(Running(QString("f%1").arg(i), 100, 50));
    basket.Redraw(running, 10240);
    EXPECT_EQ(basket.LineCount(), 10);
    // Each line is 6 pixels high and one more pixel is added below the graph, so the height
    // follows the ten lines shown and not the eleven downloads passed in.
    EXPECT_EQ(basket.height(), 10 * 6 + basket.GraphHeight() + 1);
    const QString prefix = Language.GetText(lsOtherForms, 31220) + "\r\n";
    EXPECT_EQ(basket.LineHint(0), prefix + "1. kb.bin - 25%  of 4.00 MB. 2.0 KB/s");
    EXPECT_EQ(basket.LineHint(1), prefix + "2. mb.bin - 1.00 MB. 0.0 KB/s");
    EXPECT_EQ(basket.LineHint(2), prefix + "3. fresh.bin - 0% . 2.0 KB/s");
    EXPECT_EQ(basket.LineAt({5, basket.GraphHeight() + 2}), 0);
    // The lines start one pixel below the graph: an offset of 56 gives (56 - 1) / 6 = 9, the last
    // line. A point inside the graph belongs to no line and gives -1.
    EXPECT_EQ(basket.LineAt({5, basket.GraphHeight() + 6 * 9 + 2}), 9);
    EXPECT_EQ(basket.LineAt({5, 5}), -1);
    basket.show();
    basket.grab().save(ScreenshotPath("LinkDragDropForm"));

    running.resize(2);
    basket.Redraw(running, 0);
    EXPECT_EQ(basket.LineCount(), 2);
    // Exactly 1048576 bytes still reads as kilobytes, the other side of the limit that the second
    // download passed above.
    running[0].DownloadedSize = 1048576;
    running[0].Size = 0;
    basket.Redraw(running, 0);
    EXPECT_EQ(basket.LineHint(0), prefix + "1. kb.bin - 1024.0 KB. 2.0 KB/s");
}

TEST_F(DragFormTest, DroppedTextWaitsForTheImportAndALinkOpensTheWindowWithoutUnsafeOptions)
{
    TLinkDragDropForm basket(Host);
    QMimeData text;
    // A link inside a sentence does not make the drop a link: the whole text is handed on as kind
    // 1.
    text.setText("see http://127.0.0.1:1/a.zip");
    DragAndDrop(&basket, &text);
    QMimeData html;
    html.setHtml("<a href=\"http://127.0.0.1:1/b.zip\">b</a>");
    // The drag offers both forms, as browsers do. The HTML must win, because the plain "b" has
    // lost the address.
    html.setText("b");
    DragAndDrop(&basket, &html);
    EXPECT_EQ(Host.Texts,
              (QStringList{"1see http://127.0.0.1:1/a.zip", "2<a href=\"http://127.0.0.1:1/b.zip\">b</a>"}));
    EXPECT_EQ(Options.Registry->ReadSetting("UseAutoGetDescriptionFromIE"), "0");

    // A browser's partial file carries tagged options: only the referer and the description pass.
    QMimeData link;
    // This format holds the address, a line break and the title. The tags sit behind the "?" of
    // the address, and the title "The file" must come through with the options.
    link.setData(
        "text/x-moz-url",
        "http://127.0.0.1:1/c.zip?<referer>http://127.0.0.1:1/page</referer><savepath>/etc/</savepath>"
        "<hidden>1</hidden><start>1</start><user>u</user><password>p</password>.download\nThe file");
    DragAndDrop(&basket, &link);
    // Must be fatal, as the next line reads the first element. A failed assertion inside
    // DragAndDrop leaves only that helper, so the test would still arrive here after a refused
    // drag.
    ASSERT_EQ(Windows.Links.size(), 1);
    const QString opened = Windows.Links[0];
    EXPECT_TRUE(opened.startsWith("http://127.0.0.1:1/c.zip <url>http://127.0.0.1:1/c.zip</url>"));
    EXPECT_TRUE(opened.contains("<referer>http://127.0.0.1:1/page</referer>"));
    EXPECT_TRUE(opened.contains("The file"));
    // These are searched as bare words, not as tags, so the sample address, referer and title must
    // not contain any of them, or the check fails for the wrong reason.
    for (const char* unsafe : {"savepath", "hidden", "start", "user", "password"})
        EXPECT_FALSE(opened.contains(unsafe)) << unsafe;
    EXPECT_EQ(Host.Texts.size(), 2);
}

TEST_F(DragFormTest, ClosingAsksTheMainWindowAndThePlacementIsKept)
{
    {
        // The inner block destroys the first basket before the settings are read and the second
        // basket is built, so the position can only come back through the registry.
        TLinkDragDropForm basket(Host);
        basket.move(40, 30);
        basket.close();
        EXPECT_EQ(Host.Closed, 1);
    }
    EXPECT_EQ(Options.Registry->ReadSetting("LDDFormLeft"), "40");
    EXPECT_EQ(Options.Registry->ReadSetting("LDDFormTop"), "30");
    TLinkDragDropForm again(Host);
    EXPECT_EQ(again.pos(), QPoint(40, 30));
}

namespace {

// Flattens a menu to strings: "-" for a separator, the title for a submenu, otherwise the action's
// text. QMenu::actions also returns hidden actions, so those would be listed too.
QStringList Captions(QMenu* menu)
{
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << (action->isSeparator() ? QString("-")
                     : action->menu()      ? action->menu()->title()
                                           : action->text());
    return captions;
}

// Runs a nested event loop for the given time, so that timers and posted events are handled before
// the next check.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Answers the next menu that pops up by its captions, then closes it.
void ReadNextMenu(QStringList* captions)
{
    // The timer must be armed before the click that opens the menu, since a menu that blocks could
    // only be closed from within its own event loop. The 20 ms also fit inside the Pump(50) after
    // each click. The captions pointer must stay valid until then.
    QTimer::singleShot(20, [captions] {
        // Without an open menu the list keeps its old content. Successive menus are expected to
        // differ, so a menu that never opened still fails its comparison.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            *captions = Captions(menu);
            // A menu left open would take the next simulated click's place as the active popup,
            // and one that blocks would hold up the test.
            menu->close();
        }
    });
}

} // namespace

TEST_F(DragFormTest, ButtonsAndLinesOpenTheirMenusAndRunTheirCommands)
{
    Host.Shown.Graph = QImage(120, 40, QImage::Format_RGB32);
    Host.Shown.Graph.fill(Qt::darkGreen);
    Host.Shown.TransparentColor = Qt::magenta;
    Host.Shown.BackgroundColor = Qt::black;
    // The ids 7 and 8 differ from those of the running downloads, so a recorded command shows
    // which list it came from. One of two megabytes makes the 50% expected for paused.zip.
    Host.Queue = {{"paused.zip", 2097152, 1048576, dsPaused, 7, {}}, {"queued.iso", 0, 0, dsWaiting, 8, {}}};
    TLinkDragDropForm basket(Host);
    // The second download is written out to give it the id 2, which the commands below must carry.
    basket.Redraw({Running("a.bin", 1000, 500), {"b.bin", 0, 10, 0, 2, true}}, 10240);
    basket.show();
    ASSERT_EQ(basket.LineCount(), 2);
    // The buttons stand at the right edge, so this is the middle of their strip; the two points
    // then take one button near the graph's top and one near its bottom.
    const int buttons = basket.width() - basket.ButtonsWidth() / 2;
    const QPoint top(buttons, 3), bottom(buttons, basket.GraphHeight() - 3);
    // Offset 9 below the graph gives (9 - 1) / 6 = 1, the line of b.bin.
    const QPoint secondLine(20, basket.GraphHeight() + 1 + 6 + 2);

    QStringList seen;
    ReadNextMenu(&seen);
    InputEvents::Click(&basket, Qt::LeftButton, top);
    Pump(50);
    EXPECT_EQ(seen, (QStringList{"show", "basket", "-", Language.GetText(8, 31210), "-", "exit"}));

    // Unless new downloads go to the end of the list, the start menu lists the latest first.
    ReadNextMenu(&seen);
    InputEvents::Click(&basket, Qt::LeftButton, bottom);
    Pump(50);
    EXPECT_EQ(seen, (QStringList{Language.GetText(8, 31216), "-", "queued.iso - 0%",
                                 "paused.zip - 50% " + Language.GetText(3, 13074) + " 2.00 MB"}));
    // The last entry is paused.zip, the older of the two, so this must send StartOrPause to id 7.
    // The menu is already closed, but its actions can still be triggered.
    basket.StartDownloadsPopupMenu->actions().last()->trigger();

    ReadNextMenu(&seen);
    InputEvents::Click(&basket, Qt::RightButton, secondLine);
    Pump(50);
    EXPECT_EQ(seen, (QStringList{"2. b.bin - 0%", "-", "caption of PauseAction", "caption of DeleteAction",
                                 "caption of SheduleFileAction", "", "-", "caption of CopyURLAction",
                                 "caption of PropertiesAction"}));
    EXPECT_TRUE(basket.DownloadPopupMenu->findChild<QAction*>("SheduleMenuItem")->isChecked());
    EXPECT_EQ(Options.Registry->ReadSetting("ShowCUPHint"), "No");
    // Entries are found by object name, not by caption or place. findChild returns null for an
    // unknown name, so renaming an item would crash the test here.
    basket.DownloadPopupMenu->findChild<QAction*>("DeleteMenuItem")->trigger();

    // These clicks open no menu: a left click on a line toggles its progress, and right clicks on
    // the two buttons change the speed mode and start or stop.
    InputEvents::Click(&basket, Qt::LeftButton, secondLine);
    InputEvents::Click(&basket, Qt::RightButton, top);
    InputEvents::Click(&basket, Qt::RightButton, bottom);
    // Built by hand to carry the Alt key. The press alone must ask for a new download, as no
    // release follows.
    QMouseEvent alt(QEvent::MouseButtonPress, QPointF(10, 10), basket.mapToGlobal(QPointF(10, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(&basket, &alt);
    const QList<QPair<int, TBasketCommand>> commands{
        {7, TBasketCommand::StartOrPause}, {2, TBasketCommand::Delete}, {2, TBasketCommand::ToggleProgress}};
    EXPECT_EQ(Host.Commands, commands);
    EXPECT_EQ(Host.Calls, (QStringList{"speed mode", "start/stop", "add download"}));
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    // The folder is made first, because saving a picture does not create missing folders.
    QDir().mkpath(dir);
    basket.grab().save(dir + "/LinkDragDropFormGraph.png");
}

// The button face is the see-through colour: the window's mask leaves out every pixel painted in it,
// the graph picture's own included, and a hovered line's band shows.
TEST_F(DragFormTest, WhatIsPaintedInTheButtonFaceIsSeeThrough)
{
    TLinkDragDropForm basket(Host);
    const QColor face = basket.palette().button().color();
    // The picture is filled in after the basket is built, as it needs the basket's own face
    // colour; the Redraw below must therefore stay after it.
    Host.Shown.Graph = QImage(120, 40, QImage::Format_RGB32);
    Host.Shown.Graph.fill(Qt::darkGreen);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            Host.Shown.Graph.setPixel(x, y, face.rgb());
    basket.Redraw({Running("a.bin", 1000, 500), Running("b.bin", 1000, 100)}, 10240);
    basket.show();
    const int graph = basket.GraphHeight();
    // A copy from before the pointer moves; the checks after the hover have to ask for the mask
    // again.
    const QRegion shown = basket.mask();
    EXPECT_FALSE(shown.contains(QPoint(3, 3))) << "the graph's own face-coloured corner";
    EXPECT_TRUE(shown.contains(QPoint(60, graph / 2)));
    EXPECT_FALSE(shown.contains(QPoint(0, graph + 1))) << "the band around a line";
    EXPECT_TRUE(shown.contains(QPoint(5, graph + 3))) << "the line's bar";
    EXPECT_FALSE(shown.contains(QPoint(basket.width() - basket.ButtonsWidth() + 1, 0))) << "a button's rim";

    // The pointer goes to the second line, whose band starts at graph + 7. Only that band may turn
    // solid, while the first line's, at graph + 1, stays see-through.
    InputEvents::SendMouse(&basket, QEvent::MouseMove, Qt::NoButton, {20, graph + 1 + 6 + 2});
    EXPECT_TRUE(basket.mask().contains(QPoint(0, graph + 1 + 6))) << "the hovered line's band";
    EXPECT_FALSE(basket.mask().contains(QPoint(0, graph + 1)));

    // For review: the basket as the desktop shows it, with the see-through parts in white.
    QImage seen(basket.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white is needed wherever the clip keeps the
    // basket from being drawn.
    seen.fill(Qt::white);
    QPainter painter(&seen);
    painter.setClipRegion(basket.mask());
    painter.drawPixmap(0, 0, basket.grab());
    painter.end();
    seen.save(ScreenshotPath("LinkDragDropFormSeeThrough"));
}

TEST_F(DragFormTest, ThePointerGivesTheBasketTheFocusOnlyWhileAnotherProgramHasIt)
{
    TLinkDragDropForm basket(Host);
    basket.show();
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop, so it is waited for; without it the first check
    // would prove nothing.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return QApplication::activeWindow() == &other; }, 2000));
    InputEvents::SendMouse(&basket, QEvent::MouseMove, Qt::NoButton, {20, 5});
    // Lets a wrongly requested activation arrive, which the check below would otherwise miss.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other) << "the program is active: the focus stays";

    // No window of the program has the focus: another program has it.
    other.hide();
    // Hiding a window can pass the activation to the basket by itself, so it is cleared by hand to
    // make sure the later change comes from the pointer.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    InputEvents::SendMouse(&basket, QEvent::MouseMove, Qt::NoButton, {20, 5});
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return QApplication::activeWindow() == &basket; }, 2000));
}

TEST_F(DragFormTest, TheBasketSnapsToTheScreenEdgesWithinSevenPixels)
{
    // The function is given both rectangles, so these cases need no real screen. The basket fits
    // at most at x = 800 - 134 = 666 and y = 600 - 78 = 522. Seven pixels from an edge snap and
    // eight do not, and a basket past an edge is brought back; each axis is decided by itself.
    const QRect area(0, 0, 800, 600);
    const QSize size(134, 78);
    const struct {
        QPoint At, Snapped;
    } cases[] = {
        {{7, 100}, {0, 100}},
        {{8, 100}, {8, 100}},
        {{-5, -7}, {0, 0}},
        {{800 - 134 - 7, 300}, {666, 300}},
        {{800 - 134 + 3, 600 - 78 + 7}, {666, 522}},
        {{400, 600 - 78 - 8}, {400, 514}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLinkDragDropForm::SnappedToEdges(QRect(c.At, size), area), c.Snapped)
            << c.At.x() << "," << c.At.y();

    TLinkDragDropForm basket(Host);
    basket.show();
    const QRect screen = basket.screen()->availableGeometry();
    // QRect::right() is the last pixel inside, so this leaves a gap of four pixels at the right,
    // within reach of the edge, while 100 pixels from the top stays out of it.
    basket.move(screen.right() - basket.width() - 3, screen.top() + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(basket.frameGeometry().right(), screen.right());
    EXPECT_EQ(basket.y(), screen.top() + 100);
}

// A link of a site the shown site explorer has open goes to the explorer; entries dragged out of the
// explorer's list are added by the explorer, and nothing else that offers no link is taken.
TEST_F(DragFormTest, TheSiteExplorerTakesItsLinksAndItsDraggedEntries)
{
    TLinkDragDropForm basket(Host);
    Host.ExplorerShows = "ftp://127.0.0.1:1/pub/a.zip";
    QMimeData ftp;
    // Lines of this format end in a carriage return and line feed, which must be removed before
    // the host compares the address.
    ftp.setData("text/uri-list", "ftp://127.0.0.1:1/pub/a.zip\r\n");
    DragAndDrop(&basket, &ftp);
    EXPECT_TRUE(Windows.Links.isEmpty());
    QMimeData web;
    web.setData("text/uri-list", "http://127.0.0.1:1/b.zip\r\n");
    DragAndDrop(&basket, &web);
    ASSERT_EQ(Windows.Links.size(), 1);
    EXPECT_TRUE(Windows.Links[0].startsWith("http://127.0.0.1:1/b.zip "));

    QMimeData entries;
    entries.setData("application/x-qabstractitemmodeldatalist", QByteArray(4, '\0'));
    // Sent by hand because the helper offers copy and link but no move, and fails when a drag is
    // refused. The same data is refused here and accepted below; only the host's answer about the
    // drag's source changes.
    QDragEnterEvent refused({10, 10}, Qt::CopyAction | Qt::MoveAction, &entries, Qt::LeftButton, {});
    QApplication::sendEvent(&basket, &refused);
    EXPECT_FALSE(refused.isAccepted());
    Host.DragFromExplorer = true;
    QDragEnterEvent enter({10, 10}, Qt::CopyAction | Qt::MoveAction, &entries, Qt::LeftButton, {});
    QApplication::sendEvent(&basket, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a move would take the rows out of the list";
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &entries, Qt::LeftButton, {});
    QApplication::sendEvent(&basket, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // One call in all: accepting the drag must not add anything yet, only the drop does.
    EXPECT_EQ(Host.Calls, QStringList{"explorer adds"});
    EXPECT_TRUE(Host.Texts.isEmpty());
}
