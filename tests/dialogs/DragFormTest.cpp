// The drop basket driven by drag-and-drop events and a driven timer clock: its opacity and fades, its
// lines of running downloads with their hints, and what a drop of a link, text or HTML hands on.
#include "dialogs/download/DragForm.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DragAndDrop.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/LinkParameters.h"
#include "mainwindow/ModalAnswers.h"
#include "support/TestEnv.h"

namespace {

class TRecordingBasketHost : public IDropBasketHost {
public:
    int Seconds = 0;
    QStringList Texts;
    int Closed = 0;
    int TimerSeconds() const override { return Seconds; }
    void TakeDroppedText(int kind, const QString& text) override { Texts << QString::number(kind) + text; }
    void ShowMinimizeAction() override {}
    QList<QAction*> MenuActions() override { return {}; }
    void BasketClosed() override { ++Closed; }
};

class TRecordingAddWindows : public IAddDownloadWindows {
public:
    QStringList Links;
    int AddMirrorsToShownURL(const QString&, const QString&) override { return -1; }
    void OpenAddDownloadWindow(const QString&, const QString&, const QString&, const QString&) override {}
    int OpenLink(const QString& url, const QString& taggedOptions, bool) override
    {
        Links << url + " " + taggedOptions;
        return 0;
    }
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
};

TRunningDownload Running(const QString& name, qint64 size, qint64 done, int speed = 2048)
{
    return {name, size, done, speed, 1, false};
}

class DragFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TestEnv::UseHome(Dir.path());
        Options.SetDefaults(false);
        Options.Registry = std::make_unique<T3RKRegistry>("Kelvane");
        SetProgrammOptions(&Options);
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        SetAddDownloadWindows(&Windows);
    }
    void TearDown() override
    {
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
        TLinkDragDropForm basket(Host);
        EXPECT_EQ(basket.Alpha(), c.Alpha);
        Host.Seconds = 7;
        basket.FadeIn();
        EXPECT_EQ(basket.Alpha(), c.Faded);
        // Within a second of the fade-in, and with the pointer elsewhere, it stays; then it fades back.
        Host.Seconds = 8;
        basket.Redraw({}, 0);
        EXPECT_EQ(basket.Alpha(), c.Faded);
        Host.Seconds = 9;
        basket.Redraw({}, 0);
        EXPECT_EQ(basket.Alpha(), c.Alpha);
    }
    // Without highlight there is no fade.
    Store("BAlphaBlend", "60");
    Store("USBHighlight", "No");
    TLinkDragDropForm plain(Host);
    plain.FadeIn();
    EXPECT_EQ(plain.Alpha(), 153);
}

TEST_F(DragFormTest, TenLinesAtMostWithTheirHints)
{
    TLinkDragDropForm basket(Host);
    std::vector<TRunningDownload> running;
    running.push_back(Running("kb.bin", 4 * 1048576, 1048576));
    running.push_back(Running("mb.bin", 0, 1048577, 0));
    running.push_back(Running("fresh.bin", 0, 0));
    for (int i = 3; i < 11; ++i)
        running.push_back(Running(QString("f%1").arg(i), 100, 50));
    basket.Redraw(running, 10240);
    EXPECT_EQ(basket.LineCount(), 10);
    EXPECT_EQ(basket.height(), 10 * 6 + basket.GraphHeight() + 1);
    const QString prefix = Language.GetText(lsOtherForms, 31220) + "\r\n";
    EXPECT_EQ(basket.LineHint(0), prefix + "1. kb.bin - 25%  of 4.00 MB. 2.0 KB/s");
    EXPECT_EQ(basket.LineHint(1), prefix + "2. mb.bin - 1.00 MB. 0.0 KB/s");
    EXPECT_EQ(basket.LineHint(2), prefix + "3. fresh.bin - 0% . 2.0 KB/s");
    EXPECT_EQ(basket.LineAt({5, basket.GraphHeight() + 2}), 0);
    EXPECT_EQ(basket.LineAt({5, basket.GraphHeight() + 6 * 9 + 2}), 9);
    EXPECT_EQ(basket.LineAt({5, 5}), -1);
    basket.show();
    basket.grab().save(ScreenshotPath("LinkDragDropForm"));

    running.resize(2);
    basket.Redraw(running, 0);
    EXPECT_EQ(basket.LineCount(), 2);
    running[0].DownloadedSize = 1048576;
    running[0].Size = 0;
    basket.Redraw(running, 0);
    EXPECT_EQ(basket.LineHint(0), prefix + "1. kb.bin - 1024.0 KB. 2.0 KB/s");
}

TEST_F(DragFormTest, DroppedTextWaitsForTheImportAndALinkOpensTheWindowWithoutUnsafeOptions)
{
    TLinkDragDropForm basket(Host);
    QMimeData text;
    text.setText("see http://127.0.0.1:1/a.zip");
    DragAndDrop(&basket, &text);
    QMimeData html;
    html.setHtml("<a href=\"http://127.0.0.1:1/b.zip\">b</a>");
    html.setText("b");
    DragAndDrop(&basket, &html);
    EXPECT_EQ(Host.Texts,
              (QStringList{"1see http://127.0.0.1:1/a.zip", "2<a href=\"http://127.0.0.1:1/b.zip\">b</a>"}));
    EXPECT_EQ(Options.Registry->ReadSetting("UseAutoGetDescriptionFromIE"), "0");

    // A browser's partial file carries tagged options: only the referer and the description pass.
    QMimeData link;
    link.setData(
        "text/x-moz-url",
        "http://127.0.0.1:1/c.zip?<referer>http://127.0.0.1:1/page</referer><savepath>/etc/</savepath>"
        "<hidden>1</hidden><start>1</start><user>u</user><password>p</password>.download\nThe file");
    DragAndDrop(&basket, &link);
    ASSERT_EQ(Windows.Links.size(), 1);
    const QString opened = Windows.Links[0];
    EXPECT_TRUE(opened.startsWith("http://127.0.0.1:1/c.zip <url>http://127.0.0.1:1/c.zip</url>"));
    EXPECT_TRUE(opened.contains("<referer>http://127.0.0.1:1/page</referer>"));
    EXPECT_TRUE(opened.contains("The file"));
    for (const char* unsafe : {"savepath", "hidden", "start", "user", "password"})
        EXPECT_FALSE(opened.contains(unsafe)) << unsafe;
    EXPECT_EQ(Host.Texts.size(), 2);
}

TEST_F(DragFormTest, ClosingAsksTheMainWindowAndThePlacementIsKept)
{
    {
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
