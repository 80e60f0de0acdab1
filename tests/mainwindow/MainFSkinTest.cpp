// The main window under a skin: applied at start-up and from the Skins menu to the speed graph, the tree
// and the toolbar's pictures; and the speed graph while a download runs from nginx.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>

#include "ActionsFixture.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/IndicatorPaintBox.h"
#include "mainwindow/MySkin.h"
#include "mainwindow/TimeSpeedInd.h"
#include "mainwindow/TreeViewImages.h"
#include "peers/NginxPeer.h"

namespace {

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

void SaveScreenshot(const QString& name, QWidget* widget)
{
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    widget->grab().save(dir + "/" + name + ".png");
}

class TMainFormSkinTest : public TActionsFixture {
protected:
    QString Program() const { return Home.path() + "/program/"; }
    void SetUp() override
    {
        FakeEngines = false;
        TActionsFixture::SetUp();
        QDir().mkpath(Program() + "Skins");
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
            ASSERT_TRUE(QFile::copy(built + file, Program() + file));
    }
    // A skin in the program's skins folder, packed by Python's zipfile module.
    void AddSkin(const QString& name, const QColor& background, const QColor& bar, const QColor& category)
    {
        const QString stage = Home.path() + "/stage-" + name + "/";
        QDir().mkpath(stage);
        const QList<QPair<QString, QByteArray>> files = {
            {name.toLower() + ".cfg", "TransparentColor=$FF00FF\nIndicatorTextColor=clWhite\n"},
            {"tb_btn.bmp", Bitmap(16 * 40, 16, QColor(0, 0, 200))},
            {"category.bmp", Bitmap(16 * 40, 16, category)},
            {"states.bmp", Bitmap(16 * 24, 16, QColor(200, 200, 0))},
            {"spd_ind.bmp", Bitmap(120, 40, background)},
            {"spd_indl.bmp", Bitmap(1, 40, bar)},
        };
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
    TMainForm& StartHere()
    {
        TMainFormParameters parameters;
        parameters.ProgramFolder = Program();
        parameters.StartTimer = false;
        Form = std::make_unique<TMainForm>(parameters);
        return *Form;
    }
    static QString Stored(const QString& name)
    {
        T3RKRegistry store("Kelvane");
        return store.ReadSetting(name, true);
    }
    QColor GraphBackground() const { return Form->SpeedGraph()->GetPicture().pixelColor(1, 20); }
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
    TestEnv::WriteFile(Program() + "Skins/Broken.skn", "no archive at all");
    StartHere();
    Form->resize(900, 500);
    Form->show();
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Standard.skn");
    EXPECT_EQ(GraphBackground(), QColor(0, 0, 120));
    EXPECT_EQ(TreeViewImages().value(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(200, 0, 0));
    ASSERT_NE(Form->ToolbarPictures(), nullptr);
    ASSERT_NE(Form->ToolbarPictures()->ToolbarImages(), nullptr);
    EXPECT_EQ(Form->ToolbarPictures()->ToolbarImages()->Count(), 50);
    auto* box = Form->findChild<TIndicatorPaintBox*>("IndicatorPaintBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->size(), QSize(120, 40));
    EXPECT_EQ(box->parentWidget()->objectName(), "ToolBarPanel");
    TestEnv::Spin(50);
    SaveScreenshot("MainForm-skin-Standard", Form.get());

    int applied = 0;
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

    // A skin that does not apply leaves the name of the current one, in the menu and in the settings.
    SkinItem("Broken")->trigger();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Form->SkinFileName, Program() + "Skins/Night.skn");
    EXPECT_EQ(Stored("SkinFileName1"), Program() + "Skins/Night.skn");
    EXPECT_TRUE(SkinItem("Night")->isChecked());

    // The next start applies the skin the settings name, already unpacked.
    Form.reset();
    StartHere();
    EXPECT_EQ(GraphBackground(), QColor(20, 20, 20));
}

TEST_F(TMainFormSkinTest, TheGraphFollowsADownloadAndIsExportedWhenAsked)
{
    AddSkin("Standard", QColor(0, 0, 120), QColor(255, 200, 0), QColor(200, 0, 0));
    Peers::TNginx nginx;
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
    parameters.MaxSections = 1;
    List().AddDownload(parameters);
    QElapsedTimer clock;
    clock.start();
    int busyTicks = 0;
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
    EXPECT_EQ(graph->GetScale(), 5120 * (largest / 5120 + 1));
    EXPECT_EQ(graph->GetPicture().pixelColor(3, 37), QColor(255, 200, 0));
    SaveScreenshot("IndicatorPaintBox-download", Form->findChild<TIndicatorPaintBox*>("IndicatorPaintBox"));
    const QImage exported(Form->TempFolder() + "indicator.bmp");
    EXPECT_EQ(exported.size(), QSize(120, 40));
}
