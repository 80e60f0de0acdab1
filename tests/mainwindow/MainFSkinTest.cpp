// The main window under a skin: applied at start-up and from the Skins menu to the speed graph, the tree
// and the toolbar's pictures; and the speed graph while a download runs from nginx.
#include "support/InputEvents.h"
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "ActionsFixture.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalPane.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/skins/SkinMenuStyle.h"
#include "mainwindow/toolbar/IndicatorPaintBox.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "mainwindow/tray/MessageF.h"
#include "mainwindow/tree/TreeViewImages.h"
#include "peers/NginxPeer.h"
#include "support/IconDllWriter.h"
#include "support/Rar4Writer.h"

namespace {

// Builds skins from plain coloured bitmaps, packs them as .skn archives into a program folder
// under the test's home, starts the real main window there and reads colours back from what it
// draws. Tiles made by Strip get a colour computed from their index, so a single pixel tells which
// tile was used. Skins are packed before StartHere, and later changes go through the Skins menu's
// items, found by caption. The skins folder and the settings store outlive a form, which lets a
// test look at a second start.
QByteArray Bitmap(int w, int h, const QColor& fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A strip of `tiles` square tiles of side `h`, tile i filled with colour(i).
QByteArray Strip(int tiles, int h, const std::function<QColor(int)>& colour)
{
    // Tiles are as wide as the strip is high: 49 tiles of side 32 make an image of 1568 by 32,
    // with tile 1 at x 32 to 63.
    QImage image(tiles * h, h, QImage::Format_RGB32);
    for (int t = 0; t < tiles; ++t)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x)
                image.setPixelColor(t * h + x, y, colour(t));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Asks for the pixmap at device pixel ratio 1, so that `side` means real pixels and also picks
// among the sizes an icon holds. An icon without a picture gives an invalid colour, which the row
// checks use to tell an empty cell.
QColor Centre(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off)
{
    const QImage image = icon.pixmap(QSize(side, side), 1.0, mode, state).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The pictures are for people to look at; no test compares them.
void SaveScreenshot(const QString& name, QWidget* widget)
{
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    widget->grab().save(dir + "/" + name + ".png");
}

// The colour at the middle of the picture square (as wide as the row is high) of `action`'s row.
QColor MenuPictureCentre(QMenu* menu, QAction* action)
{
    // Half the row's height is used for both directions, as the picture square starts at the row's
    // left edge: in a row 20 high the pixel is 10 right of and 10 below its corner.
    const QRect row = menu->actionGeometry(action);
    return menu->grab().toImage().pixelColor(row.left() + row.height() / 2, row.top() + row.height() / 2);
}

// QRect's right and bottom are the last pixels inside it, hence the <= in both loops. The match is
// exact, so two tiles whose colours differ by a small step are still told apart.
bool HasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Gives each test a program folder of its own below Home, with the data files the program needs
// and an empty Skins folder. A test that packs nothing therefore runs without a skin.
class TMainFormSkinTest : public TActionsFixture {
protected:
    QString Program() const { return Home.path() + "/program/"; }
    void SetUp() override
    {
        // Set ahead of the base class's SetUp so that it is in force while that runs; the graph
        // test needs a real download.
        FakeEngines = false;
        TActionsFixture::SetUp();
        QDir().mkpath(Program() + "Skins");
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        // A failed copy is a fatal failure in SetUp, and GoogleTest then does not run the test's
        // body.
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
            ASSERT_TRUE(QFile::copy(built + file, Program() + file));
    }
    using TSkinFiles = QList<QPair<QString, QByteArray>>;
    // The smallest set of files the tests use as a skin. The three colours are the ones that tell
    // skins apart: the graph's background, its bars and the tree's pictures. The tiles within one
    // strip are all alike here, so a test that needs to know the tile replaces the strip through
    // With.
    static TSkinFiles SkinFiles(const QString& name, const QColor& background, const QColor& bar,
                                const QColor& category)
    {
        return {
            {name.toLower() + ".cfg", "TransparentColor=$FF00FF\nIndicatorTextColor=clWhite\n"},
            {"tb_btn.bmp", Bitmap(16 * 40, 16, QColor(0, 0, 200))},
            {"category.bmp", Bitmap(16 * 40, 16, category)},
            {"states.bmp", Bitmap(16 * 24, 16, QColor(200, 200, 0))},
            {"spd_ind.bmp", Bitmap(120, 40, background)},
            {"spd_indl.bmp", Bitmap(1, 40, bar)},
        };
    }
    // `files` with `changes` in place of the files of the same names, or added.
    static TSkinFiles With(TSkinFiles files, const TSkinFiles& changes)
    {
        // A change with a known name keeps that file's place and swaps its bytes, and an unknown
        // name is appended. So changing "tb_btn.bmp" leaves the list's length as it was, while
        // "skin.dll" adds one. Names are compared with their case.
        for (const auto& change : changes) {
            auto same = std::find_if(files.begin(), files.end(),
                                     [&](const auto& f) { return f.first == change.first; });
            if (same != files.end())
                same->second = change.second;
            else
                files << change;
        }
        return files;
    }
    // A skin that has the window draw its toolbar: a background 40 high and three button frames.
    void PackDrawnSkin()
    {
        // SkinFiles calls the settings file by the skin's name in lower case, so "drawn.cfg"
        // replaces that file and does not become a second one. The blue part of the three frames
        // is 0, 100 and 200, which makes frame 0 the colour 200, 200, 0.
        Pack("Drawn",
             With(SkinFiles("Drawn", Qt::black, Qt::white, Qt::gray),
                  {{"drawn.cfg", "DrawToolbarByWinXP=0\nTransparentColor=$FF00FF\n"},
                   {"tb_bgrn.bmp", Bitmap(48, 40, QColor(0, 90, 0))},
                   {"tb_bbgrn.bmp", Strip(3, 40, [](int i) { return QColor(200, 200, i * 100); })}}));
    }
    // A skin in the program's skins folder, packed by Python's zipfile module.
    void AddSkin(const QString& name, const QColor& background, const QColor& bar, const QColor& category)
    {
        Pack(name, SkinFiles(name, background, bar, category));
    }
    // Writes the files to a staging folder named after the skin, so that equal file names of two
    // skins do not overwrite each other, then lets Python zip them. A failed ASSERT in this helper
    // returns from the helper only: the test is marked as failed but its next line still runs.
    void Pack(const QString& name, const TSkinFiles& files)
    {
        const QString stage = Home.path() + "/stage-" + name + "/";
        QDir().mkpath(stage);
        // The first argument after the script is the archive to create, the others are the files
        // to add. Each goes in under its bare name, without the staging path, so the files lie at
        // the archive's top level.
        QStringList args{"-c",
                         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                         "for f in sys.argv[2:]:\n    z.write(f, f.split('/')[-1])\nz.close()\n",
                         Program() + "Skins/" + name + ".skn"};
        for (const auto& [file, bytes] : files) {
            TestEnv::WriteFile(stage + file, bytes);
            args << stage + file;
        }
        QProcess python;
        python.start("/usr/bin/python3", args);
        ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0);
    }
    // The same skin packed as a RAR archive.
    void AddRarSkin(const QString& name, const QColor& background, const QColor& bar, const QColor& category)
    {
        std::vector<TRar4Entry> entries;
        for (const auto& [file, bytes] : SkinFiles(name, background, bar, category))
            entries.push_back({file.toLatin1(), bytes});
        // The archive gets the same .skn ending as a zipped skin, so the file's name does not tell
        // the two formats apart.
        ASSERT_TRUE(WriteStoredRar4(Program() + "Skins/" + name + ".skn", entries));
    }
    // The timer is left off so that a test decides when a tick happens, by calling TimerTimer
    // itself. The returned reference is good until Form is reset.
    TMainForm& StartHere()
    {
        TMainFormParameters parameters;
        parameters.ProgramFolder = Program();
        parameters.StartTimer = false;
        Form.Start(parameters);
        return *Form;
    }
    // Opens the store anew for each call, so it needs no form.
    static QString Stored(const QString& name)
    {
        T3RKRegistry store("Kelvane");
        return store.ReadSetting(name, true);
    }
    // Pixel 1, 20 lies at half the height of the 40 pixel picture. The tests that use it run no
    // download, so no bar covers the background there.
    QColor GraphBackground() const { return Form->SpeedGraph()->GetPicture().pixelColor(1, 20); }
    // Captions are the skin files' names without the .skn ending. The answer is null when there is
    // no such item, so the caller has to be sure of the skin before it triggers the result.
    QAction* SkinItem(const QString& caption) const
    {
        for (QAction* item : Form->findChild<QMenu*>("SkinsMenuItem")->actions())
            if (item->text() == caption)
                return item;
        return nullptr;
    }
};

} // namespace

TEST_F(TMainFormSkinTest, TheStandardSkinAppliesAtStartAndAnotherFromTheSkinsMenu)
{
    AddSkin("Standard", QColor(0, 0, 120), QColor(255, 200, 0), QColor(200, 0, 0));
    AddSkin("Night", QColor(20, 20, 20), QColor(0, 220, 255), QColor(0, 160, 0));
    AddRarSkin("Dusk", QColor(90, 40, 10), QColor(255, 255, 255), QColor(10, 10, 200));
    // A plain text file with a skin's ending still gets its item in the menu; that it cannot be
    // applied shows only when it is chosen.
    TestEnv::WriteFile(Program() + "Skins/Broken.skn", "no archive at all");
    StartHere();
    Form->resize(900, 500);
    Form->show();
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Standard.skn");
    EXPECT_EQ(GraphBackground(), QColor(0, 0, 120));
    EXPECT_EQ(TreeViewImages().value(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(200, 0, 0));
    ASSERT_NE(Form->ToolbarPictures(), nullptr);
    ASSERT_NE(Form->ToolbarPictures()->ToolbarImages(), nullptr);
    // The strip is 640 pixels wide and 16 high, which makes 40 tiles, and ten numbered pictures
    // follow them.
    EXPECT_EQ(Form->ToolbarPictures()->ToolbarImages()->Count(), 50);
    auto* box = Form->findChild<TIndicatorPaintBox*>("IndicatorPaintBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The box takes its size from spd_ind.bmp, which is 120 by 40.
    EXPECT_EQ(box->size(), QSize(120, 40));
    EXPECT_EQ(box->parentWidget()->objectName(), "ToolBarPanel");
    TestEnv::Spin(50);
    SaveScreenshot("MainForm-skin-Standard", Form.get());

    int applied = 0;
    // Connected after the start, so the count covers only skins chosen from the menu.
    QObject::connect(Form.get(), &TMainForm::SkinApplied, [&] { ++applied; });
    ASSERT_NE(SkinItem("Night"), nullptr);
    SkinItem("Night")->trigger();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Night.skn");
    EXPECT_EQ(Stored("SkinFileName1"), Program() + "Skins/Night.skn");
    EXPECT_EQ(GraphBackground(), QColor(20, 20, 20));
    EXPECT_EQ(TreeViewImages().value(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 160, 0));
    EXPECT_TRUE(SkinItem("Night")->isChecked());
    SaveScreenshot("MainForm-skin-Night", Form.get());

    // A RAR-packed skin applies the same way.
    ASSERT_NE(SkinItem("Dusk"), nullptr);
    SkinItem("Dusk")->trigger();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Dusk.skn");
    EXPECT_EQ(GraphBackground(), QColor(90, 40, 10));
    EXPECT_EQ(TreeViewImages().value(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(10, 10, 200));
    // The skin's files are unpacked to a work folder, and this one keeps the lower case name it
    // has in the archive.
    EXPECT_TRUE(QFileInfo::exists(Form->Skin()->WorkFile("dusk.cfg")));
    // Night was applied before, so this goes back to a skin whose files were already unpacked
    // once. It also makes Night the current skin for the failing change that follows.
    SkinItem("Night")->trigger();
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(GraphBackground(), QColor(20, 20, 20));

    // A skin that does not apply leaves the name of the current one, in the menu and in the settings.
    SkinItem("Broken")->trigger();
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Night.skn");
    EXPECT_EQ(Stored("SkinFileName1"), Program() + "Skins/Night.skn");
    // Qt checks a checkable item when it is triggered, so after a failed change the mark has to be
    // put back on Night.
    EXPECT_TRUE(SkinItem("Night")->isChecked());

    // The next start applies the skin the settings name, already unpacked.
    Form.reset();
    // The form is new and no menu is used, so the colour can only come from the name stored by the
    // earlier form.
    StartHere();
    EXPECT_EQ(GraphBackground(), QColor(20, 20, 20));
}

TEST_F(TMainFormSkinTest, ASkinsLibraryGivesTheToolbarItsIconsAndADamagedOneLeavesTheBitmaps)
{
    // The green part counts the icons in steps of 20, so twelve of them run from 0 to 220 and stay
    // within a colour's range.
    const auto icon = [](int i) { return QColor(250, i * 20, 90); };
    QList<QColor> colours;
    for (int i = 0; i < 12; ++i)
        colours << icon(i);
    const QByteArray dll = MakeIconDll(colours, 16);
    const auto withLibrary = [&](const QString& name, const QByteArray& library) {
        // The lines of skin_dll.cfg map ranges of the library's icons to picture lists.
        // "catch;16;6;11" takes icons 6 to 11 at side 16, which are 11 - 6 + 1 = 6 pictures.
        // "tb_btn;32;0;-1" starts at icon 0 with side 32, so the toolbar's picture 1 is icon 1.
        Pack(name, With(SkinFiles(name, Qt::black, Qt::white, Qt::gray),
                        {{"skin.dll", library}, {"skin_dll.cfg", "tb_btn;32;0;-1\ncatch;16;6;11\n"}}));
    };
    AddSkin("Standard", Qt::black, Qt::white, Qt::gray);
    withLibrary("Library", dll);
    // Only the first 640 bytes are kept, so the library starts like the whole one but its end is
    // cut off.
    withLibrary("Damaged", dll.left(0x280));
    StartHere();
    Form->resize(900, 500);
    Form->show();
    TestEnv::Spin(50);
    QAction* start = Action("StartAction");
    // The one colour of tb_btn.bmp in SkinFiles; seeing it means the icon came from the bitmap and
    // not from the library.
    const QColor bitmap(0, 0, 200);
    EXPECT_EQ(Centre(start->icon(), 32), bitmap);

    SkinItem("Library")->trigger();
    TestEnv::Spin(50);
    EXPECT_TRUE(Form->Skin()->LoadedFromDll);
    EXPECT_EQ(Centre(start->icon(), 32), icon(1));
    EXPECT_EQ(Form->findChild<QToolBar*>("ToolBar")->iconSize(), QSize(32, 32));
    const QList<QIcon> tiles = Form->LinkLists()->CatchURLsPictures().Tiles;
    ASSERT_EQ(tiles.size(), 6) << "the caught-links window's pictures come from the library too";
    EXPECT_EQ(Centre(tiles.first(), 16), icon(6));
    SaveScreenshot("MainForm-skin-library", Form.get());

    SkinItem("Damaged")->trigger();
    TestEnv::Spin(50);
    // The skin as a whole still applies and becomes the current one. Only its library is left out,
    // and the toolbar goes back from icon 1 to the bitmap's blue.
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Damaged.skn");
    EXPECT_FALSE(Form->Skin()->LoadedFromDll);
    EXPECT_EQ(Centre(start->icon(), 32), bitmap);
}

TEST_F(TMainFormSkinTest, TheGraphFollowsADownloadAndIsExportedWhenAsked)
{
    AddSkin("Standard", QColor(0, 0, 120), QColor(255, 200, 0), QColor(200, 0, 0));
    Peers::TNginx nginx;
    // At 200 KB/s the 3 MB file takes about 15 seconds, so the download is still running when six
    // busy ticks of a second each have been counted.
    ASSERT_TRUE(nginx.Start(Home.path() + "/nginx", "limit_rate 200k;"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/slow.bin", 3 << 20));
    StartHere();
    Form->show();
    TTimeSpeedIndicator* graph = Form->SpeedGraph();
    EXPECT_EQ(graph->GetScale(), 5120); // no traffic yet: " 5 KB/s "
    Form->Options()->SpeedMode = 0;
    Form->ExportIndicator = true;
    TAddDownloadParameters parameters;
    parameters.URL = nginx.Url("slow.bin");
    parameters.SaveDir = FilesFolder();
    // nginx limits the rate for each connection, so a second section would double the total speed.
    parameters.MaxSections = 1;
    List().AddDownload(parameters);
    QElapsedTimer clock;
    clock.start();
    int busyTicks = 0;
    // Each round stands for one second of the program's timer. Ticks before any data arrives do
    // not count, and after 30 seconds the loop gives up, which the ASSERT below then reports.
    while (busyTicks < 6 && clock.elapsed() < 30000) {
        TestEnv::Spin(1000);
        Form->TimerTimer();
        if (Form->CurrentTotalSpeed > 0)
            ++busyTicks;
    }
    ASSERT_EQ(busyTicks, 6);
    // Some 200 KB/s: the scale is the step above the largest sample, and the newest column is not empty.
    int largest = 0;
    for (int i = 0; i < graph->GetGraphWidth(); ++i)
        largest = qMax(largest, graph->GetSample(i));
    EXPECT_GT(largest, 100 * 1024);
    // The integer division makes the scale the next multiple of 5120 strictly above the sample:
    // 204800 / 5120 is 40, so the scale is 41 * 5120 = 209920. With no traffic the same sum gives
    // 5120, the value checked at the start.
    EXPECT_EQ(graph->GetScale(), 5120 * (largest / 5120 + 1));
    // Row 37 is close to the bottom of the 40 pixel picture, so even a low column reaches it.
    EXPECT_EQ(graph->GetPicture().pixelColor(3, 37), QColor(255, 200, 0));
    SaveScreenshot("IndicatorPaintBox-download", Form->findChild<TIndicatorPaintBox*>("IndicatorPaintBox"));
    // A file that is missing or cannot be read loads as a null image of size 0 by 0, so the size
    // check also proves that the export took place.
    const QImage exported(Form->TempFolder() + "indicator.bmp");
    EXPECT_EQ(exported.size(), QSize(120, 40));
}

TEST_F(TMainFormSkinTest, TheToolbarTheMenusAndTheRowsTakeTheSkinsPictures)
{
    // Each strip has a colour rule of its own in which one part counts the tile. For the widest
    // strip the last value is 48 * 5 = 240, still a valid colour part, so no two tiles of a strip
    // look alike.
    const auto action = [](int i) { return QColor(i * 5, 100, 200); };
    const auto hot = [](int i) { return QColor(i * 5, 20, 20); };
    const auto menu = [](int i) { return QColor(i * 5, 200, 50); };
    const auto state = [](int i) { return QColor(250, i * 10, 0); };
    const auto message = [](int i) { return QColor(40, 40, i * 60); };
    Pack("Standard", With(SkinFiles("Standard", Qt::black, Qt::white, Qt::gray),
                          {{"tb_btn.bmp", Strip(49, 32, action)},
                           {"tb_btnh.bmp", Strip(49, 32, hot)},
                           {"menu.bmp", Strip(40, 16, menu)},
                           {"states.bmp", Strip(24, 16, state)},
                           {"messages.bmp", Strip(4, 32, message)},
                           {"about.bmp", Bitmap(60, 40, Qt::red)}}));
    PackDrawnSkin();
    StartHere();
    Form->resize(900, 500);
    Form->show();
    TestEnv::Spin(50);

    // The toolbar's and the menu's pictures of one command, normal and hot, from their own strips.
    QAction* start = Action("StartAction");
    EXPECT_EQ(Centre(start->icon(), 32), action(1));
    EXPECT_EQ(Centre(start->icon(), 32, QIcon::Active), hot(1));
    EXPECT_EQ(Centre(start->icon(), 16), menu(1));
    EXPECT_EQ(Form->findChild<QToolBar*>("ToolBar")->iconSize(), QSize(32, 32));
    // Newer commands in a skin of 49 pictures (the ten numbered ones after them do not count).
    EXPECT_EQ(Centre(Action("MoveToTopAction")->icon(), 32), action(44));
    // The On state is asked for because this command has a picture of its own while it is checked.
    EXPECT_EQ(Centre(Action("DropIndicatorAction")->icon(), 32, QIcon::Normal, QIcon::On), action(27));
    // The max-downloads button shows the numbered picture of the limit.
    const int limit = Form->Options()->MaxNumberSimultaneouslyDownloads;
    const TImageList& strip = Form->Skin()->Lists.ActionsImageList;
    // The skin's 49 pictures and the ten numbered ones; the index below counts back from this end.
    ASSERT_EQ(strip.Count(), 59);
    const QImage shown = Action("MaxNumberSimultaneouslyDownloadsAction")
                             ->icon()
                             .pixmap(QSize(32, 32), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The numbered pictures are the last ten, so limit 1 is 59 + 1 - 11 = 49 and limit 10 is 58,
    // the last. The sum is meant for limits from 1 to 10. Both images are brought to one format
    // first, since QImage does not treat images of different formats as equal.
    EXPECT_EQ(shown, strip.Images[strip.Count() + limit - 11].convertToFormat(QImage::Format_ARGB32));

    // Rows: the state's picture, scheduled ones from 9 on, and the resume picture in the state cell.
    TDownloadFileData* paused = Add("a.bin", dsPaused);
    TDownloadFileData* scheduled = Add("b.bin", dsPaused);
    // Apart from their names the records differ only in these two fields. Scheduling moves the
    // paused state's picture from tile 0 to tile 9, and resume mode 2 puts tile 16 into the state
    // cell.
    scheduled->Sheduled = 1;
    scheduled->ResumeMode = 2;
    Form->FillDownloadListView();
    QAbstractItemModel* model = View()->model();
    // The row is looked up by record, so the check does not depend on how the list is sorted. A
    // cell without a picture gives a null icon and so an invalid colour.
    const auto rowIcon = [&](TDownloadFileData* record, int column) {
        return Centre(model->data(model->index(RowOf(record), column), Qt::DecorationRole).value<QIcon>(),
                      16);
    };
    EXPECT_EQ(rowIcon(paused, TDownloadListModel::cFileName), state(0));
    EXPECT_EQ(rowIcon(scheduled, TDownloadListModel::cFileName), state(9));
    EXPECT_EQ(rowIcon(scheduled, TDownloadListModel::cState), state(16));
    EXPECT_FALSE(rowIcon(paused, TDownloadListModel::cState).isValid());
    // The message window's pictures of the four kinds.
    const QImage warning = TMessageForm::MessagePicture(1).toImage();
    EXPECT_EQ(warning.pixelColor(16, 16), message(1));
    SaveScreenshot("MainForm-skin-pictures", Form.get());

    // The about-skin item shows the skin's picture through the window the program block installs.
    QMenu* skins = Form->findChild<QMenu*>("SkinsMenuItem");
    // Raising the View menu's signal brings the skin items up to date, as opening the menu would;
    // their visibility is read only after it.
    emit Form->MainActionList()->Menu("ViewMenuItem")->aboutToShow();
    auto* about = Form->findChild<QAction*>("AboutSkinMenuItem");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->text(), "About the skin...");
    EXPECT_EQ(Form->findChild<QAction*>("OtherSkinsMenuItem")->text(), "Other skins...");
    QStringList shownAbout;
    // The runner notes caption and picture and opens nothing, so the trigger returns at once.
    Form->SetAboutSkinRunner(
        [&](QWidget*, const QString& caption, const QString& picture) { shownAbout << caption << picture; });
    about->trigger();
    EXPECT_EQ(shownAbout, QStringList({"About the skin...", Form->Skin()->WorkFile("about.bmp")}));

    // The skin that has the window draw the toolbar: buttons as high as its background, drawn framed.
    SkinItem("Drawn")->trigger();
    ASSERT_EQ(Form->SkinFileName, Program() + "Skins/Drawn.skn");
    emit Form->MainActionList()->Menu("ViewMenuItem")->aboutToShow();
    // The Drawn skin is packed without an about.bmp, so the same item has to disappear once the
    // menu is announced again.
    EXPECT_FALSE(about->isVisible());
    auto* button = Form->findChild<QToolButton*>("StartToolButton");
    ASSERT_NE(button, nullptr);
    // Both sides follow the height of tb_bgrn.bmp, which is 40.
    EXPECT_EQ(button->minimumSize(), QSize(40, 40));
    TestEnv::Spin(50);
    // The corner pixel belongs to the button's frame and lies outside the command's picture, so it
    // shows which frame was drawn.
    const QImage face = button->grab().toImage();
    EXPECT_EQ(face.pixelColor(1, 1), QColor(200, 200, 0)); // frame 0: normal
    SaveScreenshot("MainForm-skin-drawn-toolbar", Form.get());
    ASSERT_NE(skins, nullptr);
}

// OtherSkinsPage is static, so no fixture or window is needed. The host goes into a fixed address
// after the spaces around it are cut off, and an empty string means the value was refused: a slash
// or a question mark in it is enough.
TEST(TMainFormSkinPageTest, TheSkinsPageIsOnTheHostTheSettingNames)
{
    EXPECT_EQ(TMainForm::OtherSkinsPage("www.kelvane.example"),
              "http://www.kelvane.example/kv/index.phtml?page=skins&source=kv1");
    EXPECT_EQ(TMainForm::OtherSkinsPage(" skins.example "),
              "http://skins.example/kv/index.phtml?page=skins&source=kv1");
    // A value that is no host name opens nothing.
    EXPECT_EQ(TMainForm::OtherSkinsPage("evil.example/x?y"), QString());
    EXPECT_EQ(TMainForm::OtherSkinsPage(""), QString());
}

TEST_F(TMainFormSkinTest, MenusAreDrawnWithTheSkinsMenuPicturesAndHeadersWithItsSortMarks)
{
    // The five rules differ in the parts that do not count the tile, so a colour read from a menu
    // names both the strip and the tile.
    const auto action = [](int i) { return QColor(i * 5, 100, 200); };
    const auto menu = [](int i) { return QColor(i * 5, 200, 50); };
    const auto hot = [](int i) { return QColor(i * 5, 20, 200); };
    const auto disabled = [](int i) { return QColor(120, 120, i * 5); };
    const auto state = [](int i) { return QColor(250, i * 10, 0); };
    Pack("Standard",
         With(SkinFiles("Standard", Qt::black, Qt::white, Qt::gray), {{"tb_btn.bmp", Strip(49, 32, action)},
                                                                      {"menu.bmp", Strip(40, 16, menu)},
                                                                      {"menuh.bmp", Strip(40, 16, hot)},
                                                                      {"menud.bmp", Strip(40, 16, disabled)},
                                                                      {"states.bmp", Strip(24, 16, state)}}));
    StartHere();
    Form->resize(900, 500);
    Form->show();
    TestEnv::Spin(50);

    // The File menu: the add command's picture, hot while highlighted; the exit command has none.
    QMenu* file = Form->MainActionList()->Menu("FileMenuItem");
    // popup returns at once, where exec would wait for a choice. The menu has to be on the screen
    // for its rows to have their places and its style.
    file->popup(Form->mapToGlobal(QPoint(20, 40)));
    TestEnv::Spin(50);
    ASSERT_NE(dynamic_cast<TSkinMenuStyle*>(file->style()), nullptr);
    QAction* add = Action("AddDownloadAction");
    EXPECT_EQ(MenuPictureCentre(file, add), menu(0));
    // A row without a picture shows the menu's plain background in the picture square.
    EXPECT_EQ(MenuPictureCentre(file, Action("ExitAction")), file->palette().color(QPalette::Window));
    // Highlights the row as the mouse would; without it the normal strip's picture would stay.
    file->setActiveAction(add);
    TestEnv::Spin(20);
    EXPECT_EQ(MenuPictureCentre(file, add), hot(0));
    const QRect addRow = file->actionGeometry(add);
    // A pixel near the row's right end, away from picture and caption, shows that the highlight
    // covers the whole row and not just the picture.
    EXPECT_EQ(file->grab().toImage().pixelColor(addRow.right() - 3, addRow.top() + 2),
              file->palette().color(QPalette::Highlight));
    SaveScreenshot("MainForm-skin-menu", file);
    file->hide();

    // A disabled command shows the disabled strip's picture.
    QMenu* download = Form->MainActionList()->Menu("DownloadMenuItem");
    download->popup(Form->mapToGlobal(QPoint(60, 40)));
    TestEnv::Spin(50);
    // No download has been added yet, so there is nothing to start and the command is disabled by
    // itself.
    ASSERT_FALSE(Action("StartAction")->isEnabled());
    EXPECT_EQ(MenuPictureCentre(download, Action("StartAction")), disabled(1));
    download->hide();

    // The current skin's radio item carries the skin's check mark picture.
    emit Form->MainActionList()->Menu("ViewMenuItem")->aboutToShow();
    QMenu* skins = Form->findChild<QMenu*>("SkinsMenuItem");
    skins->popup(Form->mapToGlobal(QPoint(80, 40)));
    TestEnv::Spin(50);
    ASSERT_TRUE(SkinItem("Standard")->isChecked());
    // Tile 30 of the menu strip is the check mark, drawn where other rows have their command's
    // picture.
    EXPECT_EQ(MenuPictureCentre(skins, SkinItem("Standard")), menu(30));
    skins->hide();

    // The scheduler's picture: by its check mark, and its own while a scheduled start runs.
    QAction* scheduler = Action("ShedulerAction");
    EXPECT_EQ(Centre(scheduler->icon(), 32, QIcon::Normal, QIcon::Off), action(9));
    EXPECT_EQ(Centre(scheduler->icon(), 32, QIcon::Normal, QIcon::On), action(10));
    Form->StartedBySchedule = true;
    // Setting the flag alone does not change the icon; UpdateAll has the actions take their state
    // from the form again. The unchecked scheduler then shows tile 11 where it showed tile 9.
    Form->MainActionList()->UpdateAll();
    EXPECT_EQ(Centre(scheduler->icon(), 32, QIcon::Normal, QIcon::Off), action(11));
    Form->StartedBySchedule = false;

    // A click on a column sorts by it: its header shows the skin's ascending or descending picture.
    Form->Options()->NeedQueryOnSort = false;
    Add("a.bin", dsPaused);
    Add("b.bin", dsPaused);
    Form->FillDownloadListView();
    QHeaderView* header = View()->horizontalHeader();
    // Clicks 10 pixels into the first column and answers the new sort order with a picture of that
    // column's header only. The section is measured after the click, and cutting it out keeps the
    // other columns from affecting the colour search.
    const auto clickColumn = [&] {
        InputEvents::Click(header->viewport(), Qt::LeftButton,
                           QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        TestEnv::Spin(20);
        const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        return std::pair{header->sortIndicatorOrder(), header->viewport()->grab().toImage().copy(section)};
    };
    // The second click on the same column reverses the order. The order is taken from the header
    // and not assumed, so the test does not depend on which direction comes first.
    for (int click = 0; click < 2; ++click) {
        const auto [order, picture] = clickColumn();
        const bool ascending = order == Qt::AscendingOrder;
        // Tile 7 marks ascending and tile 8 descending, which are the colours 250, 70, 0 and 250,
        // 80, 0. The check that the other mark is absent guards against both being drawn.
        EXPECT_TRUE(HasColour(picture, picture.rect(), state(ascending ? 7 : 8))) << click;
        EXPECT_FALSE(HasColour(picture, picture.rect(), state(ascending ? 8 : 7))) << click;
        if (click == 0)
            SaveScreenshot("MainForm-skin-sort-mark", header);
    }
}

// Nothing is packed, so the Skins folder stays empty and the start finds no standard skin. The
// cast giving null shows that the menu kept a style other than the skin's.
TEST_F(TMainFormSkinTest, WithoutASkinMenusAndSortMarksAreTheDesktopStyles)
{
    StartHere();
    Form->show();
    QMenu* file = Form->MainActionList()->Menu("FileMenuItem");
    file->popup(Form->mapToGlobal(QPoint(20, 40)));
    TestEnv::Spin(50);
    EXPECT_EQ(dynamic_cast<TSkinMenuStyle*>(file->style()), nullptr);
    file->hide();
}

TEST_F(TMainFormSkinTest, ToolButtonCaptionsNeedASkinThatLeavesTheToolbarToTheStyle)
{
    AddSkin("Standard", Qt::black, Qt::white, Qt::gray);
    PackDrawnSkin();
    StartHere();
    Form->Options()->UseToolButtonCaption = true;
    // The option is changed after the start, so the tool bar's layout has to be restored for it to
    // take effect.
    Form->RestoreToolBarLayout();
    auto* toolBar = Form->findChild<QToolBar*>("ToolBar");
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The catalogue's names, not the commands' menu captions.
    auto* start = Form->findChild<QToolButton*>("StartToolButton");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), Form->InterfaceText(lsMainForm, 12301));
    EXPECT_EQ(Form->findChild<QToolButton*>("AddDownloadToolButton")->text(),
              Form->InterfaceText(lsMainForm, 12300));
    SkinItem("Drawn")->trigger();
    ASSERT_EQ(Form->SkinFileName, Program() + "Skins/Drawn.skn");
    // The option is still on, but this skin has the window draw the tool bar, and that takes
    // precedence over the captions.
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// The portal pane's tool bar is drawn as the main one under a skin that has the window draw it, and its
// buttons keep their own pictures across skin changes (the skin has none for them).
TEST_F(TMainFormSkinTest, ThePortalPanesToolBarTakesTheMainToolbarsSkin)
{
    AddSkin("Standard", Qt::black, Qt::white, Qt::gray);
    PackDrawnSkin();
    StartHere();
    Form->resize(900, 500);
    Form->show();
    // Pages of the window's own, as the list's pages are: the pane goes with the window.
    auto* pages = new QStackedWidget(Form.get());
    ASSERT_NE(Form->Portal(), nullptr);
    // The pane is made after the start, so it has to take up the skin already in use, and later
    // follow each change.
    Form->Portal()->CreatePortalPane(pages);
    TPortalPane* pane = Form->Portal()->Pane();
    ASSERT_NE(pane, nullptr);
    pages->resize(900, 400);
    pages->show();
    QAction* back = Action("BackAction");
    ASSERT_FALSE(back->icon().isNull());
    // Kept to show at the end that going back to the standard skin undoes the height the drawn
    // skin sets.
    const int standardHeight = pane->PortalTopPanel->height();

    SkinItem("Drawn")->trigger();
    ASSERT_EQ(Form->SkinFileName, Program() + "Skins/Drawn.skn");
    TestEnv::Spin(50);
    // The tool bar makes the button for the action itself, so it is found through the action and
    // not by an object name.
    QWidget* button = pane->PortalToolBar->widgetForAction(back);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->minimumSize(), QSize(40, 40));
    // The frame counts twice, above and below: with a frame 1 pixel wide the panel is 47 high. The
    // 45 leaves 5 pixels more than the 40 pixel buttons need.
    EXPECT_EQ(pane->PortalTopPanel->height(), 45 + 2 * pane->PortalTopPanel->frameWidth());
    EXPECT_EQ(button->grab().toImage().pixelColor(1, 1), QColor(200, 200, 0)); // frame 0: normal
    EXPECT_FALSE(back->icon().isNull());
    SaveScreenshot("PortalPane-skin-drawn-toolbar", pane->PortalTopPanel);

    SkinItem("Standard")->trigger();
    TestEnv::Spin(20);
    EXPECT_FALSE(back->icon().isNull());
    // The same button is looked at again: its corner must have lost the skin's frame colour, so
    // the drawing is taken back on a widget that lives through the change.
    EXPECT_NE(button->grab().toImage().pixelColor(1, 1), QColor(200, 200, 0));
    EXPECT_EQ(pane->PortalTopPanel->height(), standardHeight);
}
