/*
 * Exercises the window that offers a list of caught links for download: which rows start marked,
 * how they are sorted, and how the window is confirmed, cancelled and remembered. Tests either
 * pass links straight to Fill, or write them to the list file and let Execute read it, which
 * blocks until the window is answered. The number given to both tells where the links came from,
 * and it decides marking, title, referer and target folder. Child widgets and actions are found by
 * object name, so renaming one breaks these tests.
 */
#include "dialogs/download/CatchURLsF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/ModalAnswers.h"
#include "support/TestEnv.h"

namespace {

class CatchURLsFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first so that whatever is resolved below the home folder lands in the temporary
        // one.
        TestEnv::UseHome(Dir.path());
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
    }
    // Language is a member of the fixture, so the global pointer is cleared before it is
    // destroyed.
    void TearDown() override { SetLanguage(nullptr); }

    static TURLsList List(const QStringList& hrefs, const QString& referer = {})
    {
        TURLsList list;
        for (const QString& href : hrefs)
            list.Links.push_back({href, "c " + href.section('/', -1)});
        list.Referer = referer;
        list.SaveToFolder = "/tmp/target/";
        return list;
    }
    // Writes each row as its mark and last path part, such as "+b.zip", in display order, so one
    // comparison covers both marking and sorting.
    static QStringList Marked(const TCatchURLsForm& form)
    {
        QStringList marked;
        for (const auto& row : form.Rows())
            marked << (row.Marked ? "+" : "-") + row.Href.section('/', -1);
        return marked;
    }

    QTemporaryDir Dir;
    TLanguage Language;
    const TCatchFilter ZipFilter{1, "zip exe", "mp3"};
};

} // namespace

TEST_F(CatchURLsFTest, PreMarksByFilterSortsMarkedFirstAndTitlesBySource)
{
    const QStringList hrefs = {"http://h.example/a.txt", "http://h.example/b.zip", "http://h.example/c",
                               "http://h.example/d.ZIP"};
    TCatchURLsForm page(nullptr, ZipFilter);
    // Source 0 applies the filter. The two zip links match whatever their case and move to the
    // front, while each group keeps its incoming order.
    page.Fill(0, List(hrefs, "http://h.example/page"));
    EXPECT_EQ(Marked(page), (QStringList{"+b.zip", "+d.ZIP", "-a.txt", "-c"}));
    EXPECT_TRUE(page.windowTitle().contains("http://h.example/page"));
    EXPECT_EQ(page.SaveToFolder, ""); // a page's list never names the target folder

    TCatchURLsForm batch(nullptr, ZipFilter);
    // Source 2 marks every link in spite of the filter, so the order stays as given, and it takes
    // over the target folder.
    batch.Fill(2, List(hrefs));
    EXPECT_EQ(Marked(batch), (QStringList{"+a.txt", "+b.zip", "+c", "+d.ZIP"}));
    EXPECT_EQ(batch.SaveToFolder, "/tmp/target/");

    TCatchURLsForm listing(nullptr, TCatchFilter{});
    // No referer is passed for source 3; the form derives it from the links by cutting after the
    // last slash, so .../pub/x/1.bin gives .../pub/x/.
    listing.Fill(3, List({"ftp://h.example/pub/x/1.bin", "ftp://h.example/pub/x/2.bin"}));
    EXPECT_EQ(listing.Referer, "ftp://h.example/pub/x/");
    EXPECT_TRUE(listing.windowTitle().contains("ftp://h.example/pub/x/"));

    const QString file = Dir.filePath("list.txt");
    TestEnv::WriteFile(file, "x");
    TCatchURLsForm imported(nullptr, TCatchFilter{});
    // For source 1 the referer field carries the path of the imported file. It belongs in the
    // title and must not be sent on as a referer.
    imported.Fill(1, List(hrefs, file));
    EXPECT_EQ(imported.Referer, "");
    EXPECT_TRUE(imported.windowTitle().contains(file));
    EXPECT_EQ(Marked(imported).filter("+").size(), 4);
}

TEST_F(CatchURLsFTest, ALongListKeepsFileOrderAndHeaderClicksSort)
{
    QStringList hrefs;
    // Even numbers become .txt and odd ones .zip, from 0000.txt to 0999.zip, so the first row
    // shows whether marked rows were moved up.
    for (int i = 0; i < 1000; ++i)
        hrefs << QString("http://h.example/%1.%2").arg(i, 4, 10, QChar('0')).arg(i % 2 ? "zip" : "txt");
    TCatchURLsForm form(nullptr, ZipFilter);
    form.Fill(0, List(hrefs));
    EXPECT_EQ(Marked(form).first(), "-0000.txt");
    // With 999 links the marked rows go first again, so the limit lies exactly between 999 and
    // 1000.
    hrefs.removeLast();
    form.Fill(0, List(hrefs));
    EXPECT_EQ(Marked(form).first(), "+0001.zip");

    // B before a tells the two orders apart: comparing by character code would leave B.zip first,
    // while ignoring case puts a.zip first.
    form.Fill(1, List({"http://h.example/B.zip", "http://h.example/a.zip", "http://h.example/c.zip"}));
    auto* header = form.findChild<QTreeWidget*>("ListView")->header();
    // Emitting the signal reaches the form's handler without a mouse event. The second click on
    // the same column reverses the order.
    emit header->sectionClicked(1);
    EXPECT_EQ(Marked(form), (QStringList{"+a.zip", "+B.zip", "+c.zip"}));
    emit header->sectionClicked(1);
    EXPECT_EQ(Marked(form), (QStringList{"+c.zip", "+B.zip", "+a.zip"}));
}

TEST_F(CatchURLsFTest, MarkActionsAndSameExtension)
{
    TCatchURLsForm form(nullptr, TCatchFilter{});
    form.Fill(1, List({"http://h.example/a.zip", "http://h.example/b.txt", "http://h.example/c.ZIP"}));
    auto* list = form.findChild<QTreeWidget*>("ListView");
    // The current row supplies the extension to look for. Source 1 starts with every row marked,
    // so the action also has to clear b.txt, besides matching c.ZIP regardless of case.
    list->setCurrentItem(list->topLevelItem(0));
    auto* same = form.findChild<QAction*>("MarkURLWithSameExtentionAction");
    ASSERT_TRUE(same->isEnabled());
    same->trigger();
    EXPECT_EQ(Marked(form), (QStringList{"+a.zip", "-b.txt", "+c.ZIP"}));
    EXPECT_FALSE(form.findChild<QAction*>("MarkURLWithSameExtentionAction")->isEnabled());
    form.findChild<QAction*>("UnMarkAllAction")->trigger();
    EXPECT_EQ(Marked(form).filter("+").size(), 0);
    EXPECT_FALSE(form.findChild<QAction*>("UnMarkAllAction")->isEnabled());
}

TEST_F(CatchURLsFTest, ExecuteReadsAndDeletesTheFileAndCountsDown)
{
    // Without a list file Execute returns 2 at once, the same answer as Cancel; 1 means confirmed.
    TCatchURLsForm missing(nullptr, TCatchFilter{});
    EXPECT_EQ(missing.Execute(0, URLsListPath()), 2);

    ASSERT_TRUE(WriteURLsList(URLsListPath(), List({"http://h.example/a.zip", "http://h.example/b.zip"})));
    TCatchURLsForm form(nullptr, TCatchFilter{});
    form.CountdownSeconds = 3;
    QStringList captions;
    auto* ok = form.findChild<QPushButton*>("OkSpeedButton");
    // Slots run in the order they were connected, so one the form connected in its constructor
    // comes before this one, and the caption read here is the one after the tick.
    QObject::connect(form.findChild<QTimer*>("Timer"), &QTimer::timeout, &form, [&] {
        captions << ok->text();
        if (captions.size() == 1) {
            // The file is already gone at the first tick, before the window has been answered.
            EXPECT_FALSE(QFileInfo::exists(URLsListPath()));
            form.grab().save(QDir::currentPath() + "/CatchURLsForm.png");
        }
    });
    // Shortens the wait: four ticks of 10 ms confirm a countdown of three.
    form.findChild<QTimer*>("Timer")->setInterval(10);
    EXPECT_EQ(form.Execute(2, URLsListPath()), 1);
    EXPECT_TRUE(form.ConfirmedByTimer);
    EXPECT_EQ(captions, (QStringList{"OK 3", "OK 2", "OK 1", "OK 1"})); // the tick after 1 confirms
    EXPECT_EQ(form.Rows().size(), 2u);
}

TEST_F(CatchURLsFTest, ALongListShowsItsProgressAndTheSkinsPicturesShow)
{
    TURLsList list;
    for (int i = 0; i < 300; ++i)
        list.Links.push_back({"http://h.example/" + QString::number(i) + ".zip", ""});
    ASSERT_TRUE(WriteURLsList(URLsListPath(), list));
    TCatchURLsPictures pictures;
    for (const QColor color : {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::gray, Qt::cyan}) {
        QPixmap tile(16, 16);
        tile.fill(color);
        pictures.Tiles << QIcon(tile);
    }
    pictures.FilterGlyph = pictures.Tiles[5];
    pictures.MoreGlyph = pictures.Tiles[2];
    TCatchURLsForm form(nullptr, ZipFilter);
    form.SetPictures(pictures);
    QString progressTitle;
    bool progressShown = false;
    QTimer probe; // runs while the reader lets the event loop run
    // Has to be running before Execute blocks. With an interval of 0 it fires whenever events are
    // processed, so it catches the progress window during reading and later cancels the form,
    // which would otherwise wait forever.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "ProgressForm" && window->isVisible()) {
                progressShown = true;
                progressTitle = window->windowTitle();
            }
        if (form.isVisible())
            form.findChild<QPushButton*>("CancelSpeedButton")->click();
    });
    probe.start(0);
    EXPECT_EQ(form.Execute(1, URLsListPath()), 2);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(progressTitle, Language.GetText(4, 14300));
    EXPECT_EQ(form.Rows().size(), 300u);

    auto* view = form.findChild<QTreeWidget*>("ListView");
    form.SortByColumn(1);
    EXPECT_FALSE(view->headerItem()->icon(1).isNull()); // the skin's arrow, not the platform's
    EXPECT_TRUE(view->headerItem()->icon(2).isNull());
    EXPECT_FALSE(view->header()->isSortIndicatorShown());
    // The form is closed by now, so isVisible would be false for every child; isHidden still tells
    // which ones were hidden on purpose.
    EXPECT_FALSE(form.findChild<QLabel*>("StatusImage3")->isHidden()); // the filter-on tile
    EXPECT_TRUE(form.findChild<QLabel*>("StatusPanel3")->text().isEmpty());
    EXPECT_FALSE(form.findChild<QLabel*>("AdditionalImage")->isHidden());
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    form.resize(700, 420);
    form.grab().save(dir + "/CatchURLsFormSkinned.png");
}

TEST(CatchURLsF, OnlyWebAndFtpAddressesAreOpened)
{
    EXPECT_EQ(BrowsableAddress(" http://h.example/a b "), "http://h.example/a%20b");
    EXPECT_EQ(BrowsableAddress("ftp://h.example/x"), "ftp://h.example/x");
    EXPECT_EQ(BrowsableAddress("file:///etc/passwd"), "");
    EXPECT_EQ(BrowsableAddress("javascript:alert(1)"), "");
}

TEST_F(CatchURLsFTest, TheWindowKeepsItsSizeAndTellsWhatItCopies)
{
    TProgrammOptions options;
    options.Registry = std::make_unique<T3RKRegistry>("Kelvane");
    // Set before a form is built, because the constructor already takes the stored size.
    SetProgrammOptions(&options);
    struct TCase {
        const char* Width;
        const char* Height;
        QSize Size;
    };
    // One unusable value discards the pair: 800 by "x" opens at 700 by 420, not at 800 by 420.
    const TCase cases[] = {{"800", "500", {800, 500}}, {"1200", "500", {700, 420}}, {"800", "x", {700, 420}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        options.Registry->WriteSetting("CFCWidth", c.Width);
        options.Registry->WriteSetting("CFCHeight", c.Height);
        TCatchURLsForm form(nullptr, ZipFilter);
        EXPECT_EQ(form.size(), c.Size);
    }
    TCatchURLsForm form(nullptr, ZipFilter);
    QStringList told;
    // Receives the copied text in one call, with the addresses joined by CR LF and no line break
    // at the end.
    form.IgnoreClipboardText = [&told](const QString& text) { told << text; };
    form.Fill(0, List({"http://h.example/a.zip", "http://h.example/b.zip"}));
    auto* list = form.findChild<QTreeWidget*>("ListView");
    list->selectAll();
    form.findChild<QAction*>("CopyURLAction")->trigger();
    EXPECT_EQ(told, QStringList{"http://h.example/a.zip\r\nhttp://h.example/b.zip"});
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull()); // the file type's picture
    // Differs from both the stored values and the default, so the values read below can only come
    // from closing. Cancel saves the size too.
    form.resize(640, 380);
    form.findChild<QPushButton*>("CancelSpeedButton")->click();
    EXPECT_EQ(options.Registry->ReadSetting("CFCWidth"), "640");
    EXPECT_EQ(options.Registry->ReadSetting("CFCHeight"), "380");
    // The options are local to this test, so the global pointer must not outlive them.
    SetProgrammOptions(nullptr);
}

// More than ten rows take the scroll bar's room from the URL column; the focused button's caption is
// bold, and OK's while the list or the mirrors box has the focus; F1 asks for the help's contents.
TEST_F(CatchURLsFTest, LongListsNarrowTheURLColumnAndTheFocusShowsInBold)
{
    QStringList hrefs;
    for (int i = 0; i < 11; ++i)
        hrefs << QString("http://h.example/%1.zip").arg(i);
    TCatchURLsForm shortList(nullptr, TCatchFilter{});
    // Ten rows still fit and the column keeps 270 pixels; the eleventh row costs it 19, leaving
    // 251.
    shortList.Fill(0, List(hrefs.mid(0, 10)));
    EXPECT_EQ(shortList.findChild<QTreeWidget*>("ListView")->columnWidth(1), 270);
    TCatchURLsForm form(nullptr, TCatchFilter{});
    form.Fill(0, List(hrefs));
    auto* list = form.findChild<QTreeWidget*>("ListView");
    EXPECT_EQ(list->columnWidth(1), 251);

    int helps = 0;
    form.ShowHelpContents = [&helps] { ++helps; };
    form.show();
    form.activateWindow();
    // Focus changes take effect only in the active window, so the checks below would mean nothing
    // without this wait.
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return QApplication::activeWindow() == &form; }, 5000));
    auto* ok = form.findChild<QPushButton*>("OkSpeedButton");
    auto* cancel = form.findChild<QPushButton*>("CancelSpeedButton");
    const auto bold = [](QWidget* w) { return w->font().bold(); };
    cancel->setFocus();
    EXPECT_TRUE(bold(cancel));
    EXPECT_FALSE(bold(ok));
    list->setFocus();
    EXPECT_TRUE(bold(ok));
    EXPECT_FALSE(bold(cancel));
    form.findChild<QCheckBox*>("AsMirrorsCheckBox")->setFocus();
    EXPECT_TRUE(bold(ok));
    // Takes the bold away from OK first, so that the next step shows OK gaining it through its own
    // focus.
    cancel->setFocus();
    EXPECT_FALSE(bold(ok));
    ok->setFocus();
    EXPECT_TRUE(bold(ok));
    form.grab().save(ScreenshotPath("CatchURLsFormLongList"));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Sent to the list, not to the form, since the help key has to work while a child has the
    // focus.
    QApplication::sendEvent(list, &f1);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(form.isVisible());
}
