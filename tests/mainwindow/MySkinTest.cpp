// Skins packed by Python's zipfile module: unpacking (and what a skin may not unpack), the configuration's
// colours, the image lists cut from the strips, and the main window under a skin.
#include "mainwindow/skins/MySkin.h"

#include "core/SkinDllIcons.h"

#include "support/IconDllWriter.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QColor Magenta(255, 0, 255);

// A strip of `tiles` square tiles of side `h`, each a filled square on the transparent colour.
QByteArray Strip(int tiles, int h, int extraWidth = 0, const QColor& fill = QColor(0, 128, 0))
{
    QImage image(tiles * h + extraWidth, h, QImage::Format_RGB32);
    image.fill(Magenta);
    for (int t = 0; t < tiles; ++t)
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < h - 2; ++x)
                image.setPixelColor(t * h + x, y, fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

class MySkinTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Work() const { return Dir.filePath("work/"); }

    // Packs `entries` (archive name, bytes) into a ZIP; a name starting with "link:" is a symbolic link
    // to the rest of the entry's bytes.
    QString Zip(const QString& name, const QList<QPair<QString, QByteArray>>& entries)
    {
        const QString stage = Dir.filePath("stage-" + name);
        QDir().mkpath(stage);
        QStringList args{"-c",
                         "import sys, zipfile, os\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                         "for i in range(2, len(sys.argv), 2):\n"
                         "    n, f = sys.argv[i], sys.argv[i + 1]\n"
                         "    data = open(f, 'rb').read()\n"
                         "    if n.startswith('link:'):\n"
                         "        info = zipfile.ZipInfo(n[5:])\n"
                         "        info.external_attr = (0o120777 << 16)\n"
                         "        z.writestr(info, data)\n"
                         "    else:\n"
                         "        z.writestr(n, data)\n"
                         "z.close()\n",
                         Dir.filePath(name)};
        int k = 0;
        for (const auto& [entry, bytes] : entries) {
            const QString file = stage + "/" + QString::number(k++);
            TestEnv::WriteFile(file, bytes);
            args << entry << file;
        }
        QProcess python;
        python.start("/usr/bin/python3", args);
        EXPECT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0)
            << python.readAllStandardError().constData();
        return Dir.filePath(name);
    }
    // A skin named `name` with its configuration and the usual strips.
    QString Skin(const QString& name, const QByteArray& config, int toolbarTiles = 40)
    {
        return Zip(name + ".skn", {{name.toLower() + ".cfg", config},
                                   {"tb_btn.bmp", Strip(toolbarTiles, 16)},
                                   {"tb_btnh.bmp", Strip(toolbarTiles, 16)},
                                   {"category.bmp", Strip(12, 16)},
                                   {"states.bmp", Strip(10, 16)},
                                   {"messages.bmp", Strip(4, 32)}});
    }
};

} // namespace

TEST_F(MySkinTest, AZipSkinGivesItsColoursAndImageLists)
{
    const QString file = Skin("Blue", "// a comment line\n"
                                      "TransparentColor = $FF00FF\n"
                                      "IndicatorInfoColor=clRed // bars in red\n"
                                      "MaxDownloadsIndXDisp[2]=20\n"
                                      "UnknownKey=whatever\n");
    TMySkin skin(Work());
    ASSERT_TRUE(skin.Apply(file, true));
    EXPECT_EQ(skin.TransparentColor, Magenta);
    EXPECT_EQ(skin.IndicatorInfoColor, QColor(255, 0, 0));
    EXPECT_EQ(skin.MaxDownloadsIndXDisp, 20);
    EXPECT_EQ(skin.IndicatorTextColor, QColor(0x5A, 0x6E, 0x31)); // a default
    EXPECT_EQ(skin.Lists.TreeViewImageList.Count(), 12);
    EXPECT_EQ(skin.Lists.MessagesImageList.Count(), 4);
    EXPECT_EQ(skin.Lists.MessagesImageList.Width, 32);
    // Fewer than 76 toolbar icons: the ten numbered max-downloads icons follow, on the hot list too.
    EXPECT_EQ(skin.Lists.ActionsImageList.Count(), 50);
    EXPECT_EQ(skin.Lists.HotActionsImageList.Count(), 50);
    EXPECT_EQ(skin.Lists.DisabledActionsImageList.Count(), 0);
    // The transparent colour is cleared, the rest of a tile kept.
    const QImage& tile = skin.Lists.ActionsImageList.Images[0];
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);
    EXPECT_EQ(tile.pixelColor(5, 5), QColor(0, 128, 0));
    const int fewStates[] = {7, 8, 2, 4};
    EXPECT_TRUE(std::equal(fewStates, fewStates + 4, skin.LogIcons));
    EXPECT_EQ(skin.Lists.FTPExpTreeViewImageList.Count(), 5); // images 1, 0, the last, 9 and 4 of twelve
    ASSERT_NE(skin.ToolbarImages(), nullptr);
    EXPECT_EQ(skin.ToolbarImages()->Count(), 50);
    EXPECT_NE(skin.ToolbarHotImages(), nullptr);
}

TEST_F(MySkinTest, ReadingStopsAtAValueThatDoesNotConvert)
{
    const QString file =
        Skin("Half", "IndicatorInfoColor=clRed\nMaxDownloadsIndXDisp=abc\nIndicatorTextColor=clBlue\n");
    TMySkin skin(Work());
    ASSERT_TRUE(skin.Apply(file, true));
    EXPECT_EQ(skin.IndicatorInfoColor, QColor(255, 0, 0));
    EXPECT_EQ(skin.MaxDownloadsIndXDisp, 18);
    EXPECT_EQ(skin.IndicatorTextColor, QColor(0x5A, 0x6E, 0x31));
}

TEST_F(MySkinTest, AnUnpackedSkinIsNotUnpackedAgainAndAnotherReplacesIt)
{
    TMySkin skin(Work());
    const QString red = Skin("Red", "IndicatorInfoColor=clRed\n", 76);
    ASSERT_TRUE(skin.Apply(red, true));
    EXPECT_EQ(skin.Lists.ActionsImageList.Count(), 76); // no numbered icons
    // The unpacked configuration is what counts while it is there.
    TestEnv::WriteFile(Work() + "red.cfg", "IndicatorInfoColor=clLime\n");
    ASSERT_TRUE(skin.Apply(red, false));
    EXPECT_EQ(skin.IndicatorInfoColor, QColor(0, 255, 0));

    ASSERT_TRUE(skin.Apply(Skin("Green", "IndicatorInfoColor=clGreen\n"), false));
    EXPECT_FALSE(QFileInfo::exists(Work() + "red.cfg"));
    EXPECT_EQ(skin.IndicatorInfoColor, QColor(0, 128, 0));

    // Neither ZIP nor RAR: false, and nothing of the previous skin is left to count as unpacked.
    const QString text = Dir.filePath("Text.skn");
    TestEnv::WriteFile(text, "this is no archive");
    EXPECT_FALSE(skin.Apply(text, false));
    EXPECT_TRUE(QDir(Work()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(skin.Apply(Dir.filePath("Missing.skn"), false));
}

TEST_F(MySkinTest, ASkinUnpacksOnlyRegularFilesInsideItsFolderWithinTheCaps)
{
    TMySkin skin(Work());
    const QByteArray config = "IndicatorInfoColor=clRed\n";
    const QString outside = Dir.filePath("outside.bmp");
    const struct {
        const char* what;
        QList<QPair<QString, QByteArray>> entries;
    } refused[] = {
        {"a climbing name", {{"bad.cfg", config}, {"tb_btn.bmp", Strip(4, 16)}, {"../outside.bmp", "x"}}},
        {"an absolute name", {{"bad.cfg", config}, {"tb_btn.bmp", Strip(4, 16)}, {outside, "x"}}},
        {"a file above the cap", {{"bad.cfg", config}, {"tb_btn.bmp", QByteArray(9 << 20, 'B')}}},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(skin.Apply(Zip("Bad.skn", c.entries), false)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
        EXPECT_TRUE(QDir(Work()).entryList(QDir::Files).isEmpty()) << c.what;
    }
    // A link is skipped; a DLL is unpacked but never loaded, so the bitmaps give the pictures.
    const QString linked = Zip("Linked.skn", {{"linked.cfg", config},
                                              {"tb_btn.bmp", Strip(4, 16)},
                                              {"link:menu.bmp", "/etc/passwd"},
                                              {"skin.dll", "MZ not really a library"},
                                              {"skin_dll.cfg", "tb_btn;16;0;3\n"}});
    ASSERT_TRUE(skin.Apply(linked, false));
    EXPECT_FALSE(QFileInfo(Work() + "menu.bmp").exists());
    EXPECT_FALSE(skin.LoadedFromDll);
    EXPECT_EQ(skin.Lists.ActionsImageList.Count(), 14);
}

TEST_F(MySkinTest, ASkinsLibraryGivesTheIconsItsConfigurationNamesAndTheBitmapsTheRest)
{
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    const QByteArray dll = MakeIconDll(colours, 16);
    const QByteArray config = "tb_btn;32;1;3\n"
                              "menu;16;2;99\n"   // beyond the last icon: up to it
                              "states;x;;\n"     // bad numbers: 32, 0 and 0
                              "folder;16;3;4\n"  // not masked
                              "tb_btn;16;0;0\n"; // only the first line of a name counts
    const auto skinWith = [&](const QString& name, const QByteArray& library) {
        return Zip(name + ".skn", {{name.toLower() + ".cfg", "TransparentColor=$FF00FF\n"},
                                   {"tb_btn.bmp", Strip(4, 16)},
                                   {"category.bmp", Strip(12, 16)},
                                   {"states.bmp", Strip(10, 16)},
                                   {"skin.dll", library},
                                   {"skin_dll.cfg", config}});
    };
    TMySkin skin(Work());
    ASSERT_TRUE(skin.Apply(skinWith("Icons", dll), false));
    EXPECT_TRUE(skin.LoadedFromDll);
    const TImageList& actions = skin.Lists.ActionsImageList;
    ASSERT_EQ(skin.OwnActionPictures, 3);
    EXPECT_EQ(actions.Width, 32);
    EXPECT_EQ(actions.Images[0].size(), QSize(32, 32));
    EXPECT_EQ(actions.Images[0].pixelColor(16, 16), colours[1]);
    EXPECT_EQ(actions.Images[2].pixelColor(3, 3), colours[3]);
    const TImageList& menu = skin.Lists.ListViewPopupMenuImageList;
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.Images[2].pixelColor(8, 8), colours[4]);
    ASSERT_EQ(skin.Lists.StatesImageList.Count(), 1);
    EXPECT_EQ(skin.Lists.StatesImageList.Width, 32);
    EXPECT_EQ(skin.Lists.FTPExpTreeViewImageList.Count(), 2);
    EXPECT_FALSE(skin.Lists.FTPExpTreeViewImageList.Masked);
    // A list the library's configuration does not name keeps its bitmap.
    EXPECT_EQ(skin.Lists.TreeViewImageList.Count(), 12);
    EXPECT_EQ(skin.Lists.TreeViewImageList.Images[0].pixelColor(5, 5), QColor(0, 128, 0));

    // A library that wrestool cannot read, one above the size cap, or no wrestool at all: the bitmaps.
    QByteArray damaged = dll;
    damaged.truncate(0x280);
    const QByteArray path = qgetenv("PATH");
    const struct {
        const char* what;
        QByteArray library;
        QByteArray path;
    } kept[] = {
        {"Damaged", damaged, path},
        {"Nolibrary", "MZ not really a library", path},
        {"Large", dll + QByteArray(TSkinDllIcons::MaxLibrarySize, '\0'), path},
        {"Notool", dll, QByteArray("/nonexistent")},
    };
    for (const auto& c : kept) {
        qputenv("PATH", c.path);
        const bool applied = skin.Apply(skinWith(c.what, c.library), false);
        qputenv("PATH", path);
        ASSERT_TRUE(applied) << c.what;
        EXPECT_FALSE(skin.LoadedFromDll) << c.what;
        EXPECT_EQ(skin.OwnActionPictures, 4) << c.what;
        EXPECT_EQ(skin.Lists.ActionsImageList.Images[0].pixelColor(5, 5), QColor(0, 128, 0)) << c.what;
        EXPECT_EQ(skin.Lists.StatesImageList.Count(), 10) << c.what;
    }
}

TEST(ImageListTest, StripsAreCutIntoSquaresOfTheirHeight)
{
    QTemporaryDir dir;
    TImageList list;
    const QString even = dir.filePath("even.bmp"), odd = dir.filePath("odd.bmp");
    TestEnv::WriteFile(even, Strip(10, 16));
    TestEnv::WriteFile(odd, Strip(10, 16, 10)); // 170 x 16
    ASSERT_TRUE(LoadImageListFromFile(list, even, Magenta, true));
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.BkColor, Magenta);
    ASSERT_TRUE(LoadImageListFromFile(list, odd, Magenta, false));
    EXPECT_EQ(list.Count(), 10);
    EXPECT_FALSE(list.BkColor.isValid());
    // A bitmap header that claims no rows gives no list (its tiles would have no side).
    QByteArray flat = Strip(1, 16);
    flat.replace(22, 4, QByteArray(4, '\0'));
    const QString zero = dir.filePath("zero.bmp");
    TestEnv::WriteFile(zero, flat);
    EXPECT_FALSE(LoadImageListFromFile(list, zero, Magenta, true));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(LoadImageListFromFile(list, dir.filePath("missing.bmp"), Magenta, true));
}
