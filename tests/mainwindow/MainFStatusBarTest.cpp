// The main window's status bar: its panels and sections bar follow a real download from nginx as it
// runs, it sums up a selection, and its clicks open the link and the referer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QToolTip>

#include "NginxDownloadFixture.h"
#include "core/ProgrammOptions.h"
#include "engine/ZipFixture.h"
#include "mainwindow/listview/MainFStatusBar.h"
#include "mainwindow/listview/MainStatusBar.h"
#include "mainwindow/listview/SectionsPaintBox.h"

namespace {

// Real engines throughout: the tests that run nothing do not notice them.
class TStatusBarTest : public TNginxDownloadFixture {
protected:
    TMainStatusBar& Bar() { return *Form->MainStatusBar(); }
    // One idle update of the status bar, as a new second of the main timer.
    void NextSecond()
    {
        ++Form->TimerTag;
        Form->MainActionList()->Execute("UpdateStatusBarAction");
    }
    // The received spans the sections bar draws now.
    QList<QPair<int, int>> Spans()
    {
        TSectionsPaintBox* box = Bar().SectionsPaintBox();
        return TSectionsPaintBox::Spans(Form->StatusBarPanels()->SectionsPicture(), box->width());
    }
    static void Screenshot(const QString& name, QWidget* widget)
    {
        const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(dir);
        widget->grab().save(dir + "/" + name + ".png");
    }
    QString HintAt(int panel)
    {
        const QPoint at = Bar().PanelRect(panel).center();
        QHelpEvent event(QEvent::ToolTip, at, Bar().mapToGlobal(at));
        QCoreApplication::sendEvent(&Bar(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

class TStatusBarDownloadTest : public TStatusBarTest {};

// Three sections start one after another, each span grows from its start, and a span that reaches the
// next one's start merges with it.
TEST_F(TStatusBarDownloadTest, PanelsAndSectionsBarFollowARunningDownload)
{
    ASSERT_TRUE(StartNginx("limit_rate 256k;"));
    QByteArray payload(3 << 20, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/big.bin", payload));

    Start();
    Form->resize(900, 500);
    Form->show();
    Form->Options()->SpeedMode = 0;
    Form->Options()->MaxNumberSections = 3;
    const QString referer = "http://127.0.0.1/page.html";
    TDownloadFileData* record = AddLink("big.bin", [&](TAddDownloadParameters& parameters) {
        parameters.Referer = referer;
        parameters.MaxSections = 3;
    });
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    NextSecond();
    EXPECT_EQ(Bar().Tag, 1);
    EXPECT_EQ(Bar().PanelText(0), Nginx.Url("big.bin") + " Referer: " + referer);
    EXPECT_FALSE(Bar().SectionsPaintBox()->isVisible()) << "a paused download has no sections bar";
    EXPECT_EQ(Bar().PanelWidth(TMainStatusBar::SectionsPanel), 0);
    EXPECT_EQ(Bar().PanelText(5), "1") << "one paused";

    Action("StartAction")->trigger();
    const auto shown = [&] { return List().FindByID(id); };
    int mostSections = 0;
    bool grew = false;
    bool merged = false;
    QList<QPair<int, int>> before;
    bool screenshotTaken = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            NextSecond();
            const QList<QPair<int, int>> spans = Spans();
            mostSections = std::max(mostSections, int(spans.size()));
            if (!before.isEmpty() && spans.size() == before.size() &&
                spans.first().second > before.first().second)
                grew = true;
            // A section that reached the next one's start takes it over: fewer spans, none shorter.
            if (!before.isEmpty() && !spans.isEmpty() && spans.size() < before.size() &&
                spans.first().second >= before.first().second)
                merged = true;
            if (!spans.isEmpty())
                before = spans;
            if (!screenshotTaken && spans.size() == 3 && Bar().PanelText(6) != "0.00 KB/s") {
                EXPECT_TRUE(Bar().SectionsPaintBox()->isVisible());
                EXPECT_EQ(Bar().PanelWidth(TMainStatusBar::SectionsPanel),
                          TMainStatusBar::SectionsPanelWidth);
                EXPECT_EQ(Bar().PanelText(3), "1") << "one running";
                EXPECT_EQ(Bar().PanelText(5), "0");
                EXPECT_TRUE(Bar().PanelText(6).endsWith(" KB/s"));
                EXPECT_EQ(HintAt(3), "Downloads running: 1");
                Screenshot("MainStatusBarDownloading", &Bar());
                screenshotTaken = true;
            }
            return shown()->State != dsDownloading;
        },
        120000));
    EXPECT_EQ(mostSections, 3) << "the sections appeared";
    EXPECT_TRUE(grew) << "the first section's span filled";
    EXPECT_TRUE(merged) << "sections merged";
    EXPECT_TRUE(screenshotTaken);

    ASSERT_TRUE(WaitFor([&] { return shown()->State == dsComplete; }, 120000));
    NextSecond();
    EXPECT_FALSE(Bar().SectionsPaintBox()->isVisible()) << "gone with the download's end";
    EXPECT_EQ(Bar().PanelText(3), "0");
    const QString target = FilesFolder() + "big.bin";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(target) && !QFile::exists(target + ".KVF"); }));
    EXPECT_TRUE(TestEnv::ReadFile(target) == payload) << "byte-equal";
}

// A ZIP archive fetched without one of its entries: the skipped entry's bytes count as present and show
// with the ZIP-range picture, the ranges still to come are cleared of anything a section drew there.
TEST_F(TStatusBarDownloadTest, SectionsBarMarksTheSkippedRangesOfAZipArchive)
{
    ASSERT_TRUE(StartNginx("limit_rate 300k;"));
    const TZipFixture layout = MakeThreeEntryZip(Nginx.Root + "/parts.zip", 40);
    Start();
    Form->resize(900, 500);
    Form->show();
    Form->Options()->SpeedMode = 0;
    Form->Options()->UseZIP = true;
    TDownloadFileData* record = AddLink("parts.zip", ZipContentsOnly);
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    record->StartEngine();
    ASSERT_TRUE(WaitFor([&] { return record->Zip && record->Zip->HasDirectory(); }, 30000));
    ASSERT_EQ(record->Zip->Entries.size(), 3u);
    record->Zip->Entries[1].Selected = false;
    ASSERT_TRUE(record->SaveZipSelection());

    const int width = Bar().SectionsPaintBox()->width();
    const int skippedFrom = TSectionsPaintBox::PositionX(layout.Offsets[1], layout.Size, width);
    const int skippedTo = TSectionsPaintBox::PositionX(layout.Offsets[2], layout.Size, width);
    bool marked = false, screenshotTaken = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            TDownloadFileData* shown = List().FindByID(id);
            if (!shown)
                return true;
            NextSecond();
            const TZipSpans spans =
                TSectionsPaintBox::ZipSpans(Form->StatusBarPanels()->SectionsPicture(), width);
            for (const auto& [from, to] : spans.Marked)
                if (from <= skippedFrom && to >= skippedTo)
                    marked = true;
            if (marked && !screenshotTaken && Bar().SectionsPaintBox()->isVisible()) {
                Bar().SectionsPaintBox()->repaint();
                Screenshot("MainStatusBarZipRanges", &Bar());
                screenshotTaken = true;
            }
            return shown->State != dsDownloading;
        },
        120000));
    EXPECT_TRUE(marked) << "the skipped entry is marked";
    EXPECT_TRUE(screenshotTaken);
    ASSERT_TRUE(WaitFor([&] { return List().FindByID(id)->State == dsComplete; }, 120000));
    const QString target = FilesFolder() + "parts.zip";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(target) && !QFile::exists(target + ".KVF"); }));
    EXPECT_TRUE(UnzipAccepts(target, {"one.txt", "three.txt"}));
}

// The spans of the ranges: a range still to come is cleared after its current position; a range that was
// put into the section table is left to its section.
TEST(SectionsPaintBoxZip, SkippedSpansAreMarkedAndRangesToComeCleared)
{
    TSectionsPicture picture;
    picture.TotalSize = 1000;
    picture.ZipRanges = {{0, 0, 400, true}, {400, 600, 1000, false}};
    const TZipSpans spans = TSectionsPaintBox::ZipSpans(picture, 102);
    EXPECT_EQ(spans.Marked, (QList<QPair<int, int>>{{41, 61}}));
    EXPECT_EQ(spans.Cleared, (QList<QPair<int, int>>{{61, 101}}));
    picture.TotalSize = 0;
    EXPECT_TRUE(TSectionsPaintBox::ZipSpans(picture, 102).Marked.isEmpty()) << "no size, no marks";
}

TEST_F(TStatusBarTest, SumsUpASelectionAndClearsWithoutOne)
{
    Start();
    TDownloadFileData* small = Add("a.bin", dsPaused);
    TDownloadFileData* large = Add("b.bin", dsPaused);
    small->Size = 1 << 20;
    small->DownloadedSize = 1 << 20;
    large->Size = 3 << 20;
    large->DownloadedSize = 1 << 20;
    Select({small, large});
    NextSecond();
    EXPECT_EQ(Bar().Tag, 0);
    EXPECT_EQ(Bar().PanelText(0), "Selected: 2, size 4.00 MB, downloaded 2.00 MB (50%)");
    EXPECT_EQ(Bar().PanelText(5), "2");
    EXPECT_TRUE(Form->StatusBarPanels()->StatusHint.isEmpty());

    Select({});
    NextSecond();
    EXPECT_EQ(Bar().PanelText(0), "");
    EXPECT_EQ(HintAt(0), "Click the link to open it in the browser");
    EXPECT_EQ(HintAt(6), "0.00 KB/s");
}

// Left of the shown link's end plus a margin the link opens, further right the referer, beyond it
// nothing; a referer that is no web address is not handed to the desktop.
TEST_F(TStatusBarTest, ClicksOpenTheLinkOrTheReferer)
{
    Start();
    Form->resize(1400, 500);
    Form->show();
    TDownloadFileData* record = Add("c.bin", dsPaused);
    record->SetURL("http://user:secret@127.0.0.1:1/c.bin");
    record->Referer = "http://127.0.0.1:1/page";
    Select({record});
    NextSecond();
    // The login inside the link went into the download's own fields: the link shows neither part.
    ASSERT_EQ(Bar().PanelText(0), "http://127.0.0.1:1/c.bin Referer: http://127.0.0.1:1/page")
        << "the password is not shown";
    const QFontMetrics metrics = Bar().fontMetrics();
    const int linkZone = metrics.horizontalAdvance("http://127.0.0.1:1/c.bin") + 10;
    const auto click = [&](int x) {
        Launcher.Opened.clear();
        const QPointF at(x, Bar().height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, Bar().mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&Bar(), &event);
        }
        return Launcher.Opened.isEmpty() ? QString() : Launcher.Opened.first().toString();
    };
    EXPECT_EQ(click(20), "http://127.0.0.1:1/c.bin");
    EXPECT_EQ(click(linkZone + 20), "http://127.0.0.1:1/page");
    EXPECT_EQ(click(Bar().TextEnd() + 30), "") << "right of the referer";

    record->Referer = "file:///etc/passwd";
    NextSecond();
    EXPECT_EQ(click(linkZone + 20), "");
}

} // namespace
