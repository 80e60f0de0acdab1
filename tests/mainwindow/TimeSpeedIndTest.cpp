// The speed graph's scale, bars, ring order and picture.
#include "mainwindow/toolbar/TimeSpeedInd.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// BarHeight stops at the first pixel of this colour, so the bars need a different one or they
// would all measure zero.
const QColor Transparent(255, 255, 255);
const QColor BarColor(0x5A, 0x6E, 0x31);

// The size is that of the whole picture. The graph inside is 6 pixels narrower and 4 lower, so 120
// by 40 leaves 114 by 36.
TSpeedGraphLook Look(int width = 120, int height = 40)
{
    TSpeedGraphLook look;
    look.Width = width;
    look.Height = height;
    look.TransparentColor = Transparent;
    look.GraphColor = BarColor;
    return look;
}

// The bar height of a graph column, counted from the bottom.
int BarHeight(const TTimeSpeedIndicator& graph, int column)
{
    int scale = 0;
    const QImage& image = graph.GetGraph(scale);
    int h = 0;
    for (int y = image.height() - 1; y >= 0 && image.pixelColor(column, y) != Transparent; --y)
        ++h;
    return h;
}

// Column 0 holds the newest sample, so the heights come back newest first.
QList<int> Bars(const TTimeSpeedIndicator& graph)
{
    QList<int> bars;
    for (int c = 0; c < graph.GetGraphWidth(); ++c)
        bars << BarHeight(graph, c);
    return bars;
}

} // namespace

TEST(TTimeSpeedIndicatorTest, TheScaleIsAlwaysOneStepAboveTheLargestSampleOfTheRing)
{
    TTimeSpeedIndicator graph(Look());
    EXPECT_EQ(graph.GetGraphWidth(), 114);
    EXPECT_EQ(graph.GetScale(), 5120);
    EXPECT_EQ(graph.GetPicture().size(), QSize(120, 40));
    graph.AddSample(0, 1, false);
    EXPECT_EQ(graph.GetScale(), 5120);
    // A sample equal to a step already needs the next one: 5120 gives 10240, while 20000 lies
    // between 15360 and 20480 and gives 20480.
    graph.AddSample(5120, 2, false);
    EXPECT_EQ(graph.GetScale(), 10240);
    graph.AddSample(20000, 3, false);
    EXPECT_EQ(graph.GetScale(), 20480);
    // A small sample in another slot leaves 20000 the largest, so the scale must stay.
    graph.AddSample(100, 4, false);
    EXPECT_EQ(graph.GetScale(), 20480);
    // The largest sample's slot is overwritten: the scale falls to the step above the next largest.
    graph.AddSample(0, 3, false);
    EXPECT_EQ(graph.GetScale(), 10240);
    // With slots 2 and 3 cleared the largest sample left is the 100 in slot 4, which brings back
    // the lowest scale.
    graph.AddSample(0, 2, false);
    EXPECT_EQ(graph.GetScale(), 5120);
    // An index beyond the ring wraps round it instead of reaching the unused part of the store.
    graph.AddSample(7000, 114 + 5, false);
    EXPECT_EQ(graph.GetSample(5), 7000);
    EXPECT_EQ(graph.GetScale(), 10240);
}

TEST(TTimeSpeedIndicatorTest, BarsAreRoundedAndShiftedAsARedrawWouldDrawThem)
{
    TTimeSpeedIndicator graph(Look());
    graph.AddSample(5120, 0, false); // scale 10240, graph 36 high
    graph.AddSample(7000, 1, false);
    EXPECT_EQ(BarHeight(graph, 0), 25); // round(7000 / 10240 * 36)
    EXPECT_EQ(BarHeight(graph, 1), 18);
    // The largest value, 10000, still fits the scale of 10240, so the bars drawn earlier keep
    // their heights while they move. Of 36 rows, 300 gives 1, 9000 gives 32, 2500 gives 9 and
    // 10000 gives 35.
    const int samples[] = {300, 9000, 0, 2500, 10000};
    for (int k = 0; k < 5; ++k)
        graph.AddSample(samples[k], 2 + k, false);
    // Read before Reconfigure, so that the columns shifted sample by sample can be compared with
    // those drawn afterwards.
    const QList<int> shifted = Bars(graph);
    graph.Reconfigure(Look());
    EXPECT_EQ(Bars(graph), shifted);
    EXPECT_EQ(shifted.mid(0, 7), QList<int>({35, 9, 0, 32, 1, 25, 18}));
}

TEST(TTimeSpeedIndicatorTest, ReconfiguringKeepsTheSamplesAndFindsTheLargest)
{
    TTimeSpeedIndicator graph(Look());
    // The largest sample sits in slot 0, which the narrower ring of 54 still covers, so the scale
    // of 30720 (6 times 5120) must survive.
    graph.AddSample(30000, 0, false);
    graph.AddSample(10, 1, false);
    graph.Reconfigure(Look(60, 30)); // a narrower, lower paint box
    EXPECT_EQ(graph.GetGraphWidth(), 54);
    EXPECT_EQ(graph.GetScale(), 30720);
    EXPECT_EQ(graph.GetPicture().size(), QSize(60, 30));
    EXPECT_EQ(graph.GetSample(0), 30000);
    graph.Reconfigure(Look(500, 40)); // never wider than its store allows
    EXPECT_EQ(graph.GetPicture().width(), TTimeSpeedIndicator::MaxWidth);
}

TEST(TTimeSpeedIndicatorTest, TheSkinsPicturesAreUsedAndTheExportIsA120By40Bitmap)
{
    QTemporaryDir dir;
    QImage background(120, 40, QImage::Format_RGB32);
    background.fill(QColor(10, 20, 30));
    // BMP stores the colours without loss, so the exact pixel comparisons below hold.
    ASSERT_TRUE(background.save(dir.filePath("spd_ind.bmp"), "BMP"));
    QImage bar(1, 40, QImage::Format_RGB32);
    bar.fill(QColor(200, 0, 0));
    ASSERT_TRUE(bar.save(dir.filePath("spd_indl.bmp"), "BMP"));
    TSpeedGraphLook look = Look();
    look.BackgroundFile = dir.filePath("spd_ind.bmp");
    look.BarFile = dir.filePath("spd_indl.bmp");
    TTimeSpeedIndicator graph(look);
    // At scale 5120 this bar is round(4000 / 5120 * 36) = 28 rows high: row 37 lies in it, row 5
    // above it shows the background.
    graph.AddSample(4000, 0, false);
    const QImage& picture = graph.GetPicture();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(picture.pixelColor(3, 37), QColor(200, 0, 0)); // column 0 at the graph's margin
    EXPECT_EQ(picture.pixelColor(3, 5), QColor(10, 20, 30));
    const QString exported = dir.filePath("indicator.bmp");
    ASSERT_TRUE(picture.save(exported, "BMP"));
    EXPECT_EQ(QImage(exported).size(), QSize(120, 40));
}
