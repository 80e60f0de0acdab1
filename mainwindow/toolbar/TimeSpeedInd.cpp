/*
 * Keeps speed samples in a ring and turns them into a finished picture of bars under a scale.
 * AddSample drives everything: it stores the value, settles the scale, then either shifts the
 * graph one column or redraws it, and ends in Compose, which lays the graph and the scale text
 * over the background. Paint only copies that picture. BuildBitmaps leaves the images blank, so
 * the constructor and Reconfigure both follow it with a forced AddSample. Callers should pass
 * consecutive indexes, because a redraw walks back through the ring from the last one.
 */
#include "mainwindow/toolbar/TimeSpeedInd.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

const QColor PlainBackground(0xC5, 0xDD, 0x94);

QImage Filled(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The file's picture when it loads, else the plain fill.
QImage Loaded(const QString& file, const QImage& fill)
{
    QImage image;
    // The picture keeps its own size, which may differ from the graph's; DrawBar therefore checks
    // the bar's height.
    if (!file.isEmpty() && QFileInfo(file).isFile() && image.load(file))
        return image.convertToFormat(QImage::Format_RGB32);
    return fill;
}

} // namespace

TTimeSpeedIndicator::TTimeSpeedIndicator(const TSpeedGraphLook& look)
{
    BuildBitmaps(look);
    Scale = ScaleStep;
    AddSample(0, 0, true);
}

void TTimeSpeedIndicator::Reconfigure(const TSpeedGraphLook& look)
{
    BuildBitmaps(look);
    AddSample(GetSample(LastIndex), LastIndex, true);
}

void TTimeSpeedIndicator::BuildBitmaps(const TSpeedGraphLook& look)
{
    // The ring never outgrows the sample store, and a graph keeps at least one column and one row.
    Width = qBound(MarginX * 2 + 1, look.Width, MaxWidth);
    Height = qMax(MarginY * 2 + 1, look.Height);
    // At least 1, because AddSample divides by it; the next line keeps Scale above zero for the
    // division in DrawBar.
    ScaleStep = qMax(1, look.ScaleStep);
    Scale = qMax(Scale, ScaleStep);
    TransparentColor = look.TransparentColor;
    GraphColor = look.GraphColor;
    TextColor = look.TextColor;
    TextHighlightColor = look.TextHighlightColor;
    GraphWidth = Width - 2 * MarginX;
    GraphHeight = Height - 2 * MarginY;
    LastColumn = Width - 1;
    Background = Loaded(look.BackgroundFile, Filled(Width, Height, PlainBackground));
    Bar = Loaded(look.BarFile, Filled(1, Height, GraphColor));
    Graph = Filled(GraphWidth, GraphHeight, TransparentColor);
    Picture = Filled(Width, Height, TransparentColor);
    TextFont = QFont(QStringLiteral("Tahoma"));
    TextFont.setPixelSize(11);
    // A narrower ring pulls both positions inside. Going from a width of 120 to 60 cuts the
    // columns from 114 to 54, so a last index of 80 becomes 53.
    LastIndex = qBound(0, LastIndex, GraphWidth - 1);
    MaxIndex = qBound(0, MaxIndex, GraphWidth - 1);
}

int TTimeSpeedIndicator::GetSample(int index) const
{
    return index >= 0 && index < GraphWidth ? Samples[size_t(index)] : 0;
}

const QImage& TTimeSpeedIndicator::GetGraph(int& scale) const
{
    scale = Scale;
    return Graph;
}

int TTimeSpeedIndicator::LargestSampleIndex() const
{
    int best = 0;
    for (int k = 1; k < GraphWidth; ++k)
        if (Samples[size_t(k)] > Samples[size_t(best)])
            best = k;
    return best;
}

void TTimeSpeedIndicator::AddSample(int value, int index, bool force)
{
    // The second modulo brings negative positions into the ring: with 114 columns, -1 becomes 113.
    const int i = (index % GraphWidth + GraphWidth) % GraphWidth;
    Samples[size_t(i)] = qMax(0, value);
    LastIndex = i;
    bool redrawn = false;
    // Overwriting the slot of the largest sample may lower the maximum, so the ring is searched; a
    // new value above the maximum simply takes its place.
    if (MaxIndex == i || Samples[size_t(i)] > Samples[size_t(MaxIndex)] || force) {
        // A forced redraw after a new size or skin searches too: the last sample need not be the largest.
        MaxIndex = MaxIndex == i || force ? LargestSampleIndex() : i;
        // With a step of 5120 a largest sample of 12000 gives 2 + 1 steps, 15360. An exact 10240
        // gives 15360 as well, so a bar doesn't fill the whole scale. The 64-bit product can't
        // overflow before it is capped.
        const qint64 scale = qint64(ScaleStep) * (Samples[size_t(MaxIndex)] / ScaleStep + 1);
        if (force || scale != Scale) {
            Scale = int(qMin<qint64>(scale, INT_MAX));
            RedrawGraph();
            redrawn = true;
        }
    }
    if (!redrawn) {
        // Copies all but the oldest column one pixel to the right, which frees column 0 for the
        // new bar.
        QImage shifted = Filled(GraphWidth, GraphHeight, TransparentColor);
        QPainter p(&shifted);
        p.drawImage(1, 0, Graph, 0, 0, GraphWidth - 1, GraphHeight);
        p.end();
        Graph = shifted;
        DrawBar(Samples[size_t(i)], 0);
    }
    Compose();
}

void TTimeSpeedIndicator::RedrawGraph()
{
    Graph.fill(TransparentColor);
    // Column 0 is the newest sample, then backwards round the ring.
    for (int c = 0; c < GraphWidth; ++c)
        DrawBar(Samples[size_t((LastIndex - c + GraphWidth) % GraphWidth)], c);
}

void TTimeSpeedIndicator::DrawBar(int sample, int column)
{
    // At a scale of 15360 and 36 rows, a sample of 7680 gives a bar of 18 rows.
    const int bar = int(std::nearbyint(double(sample) / Scale * GraphHeight));
    const int top = qBound(0, GraphHeight - bar, GraphHeight);
    // The bar picture stays fixed to the rows: a higher bar shows more of it.
    for (int y = top; y < GraphHeight && y < Bar.height(); ++y)
        Graph.setPixel(column, y, Bar.pixel(0, y));
}

void TTimeSpeedIndicator::Compose()
{
    Picture = Background.copy(0, 0, Width, Height);
    if (Picture.size() != QSize(Width, Height)) {
        QImage full = Filled(Width, Height, PlainBackground);
        QPainter(&full).drawImage(0, 0, Picture);
        Picture = full;
    }
    // The transparent colour acts as a key: graph pixels of exactly this colour let the background
    // show through.
    const QRgb transparent = TransparentColor.rgb();
    for (int y = 0; y < GraphHeight; ++y)
        for (int x = 0; x < GraphWidth; ++x)
            if (Graph.pixel(x, y) != transparent)
                Picture.setPixel(x + MarginX, y + MarginY, Graph.pixel(x, y));
    const QString text = QStringLiteral(" %1 KB/s ").arg(qRound64(Scale / 1024.0));
    QPainter p(&Picture);
    p.setFont(TextFont);
    const int w = QFontMetrics(TextFont).horizontalAdvance(text);
    // The highlight is drawn first, one pixel right of and below the main text, which then covers
    // most of it and looks raised.
    p.setPen(TextHighlightColor);
    p.drawText(QRect(Width - w, 2, w, Height), Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(TextColor);
    p.drawText(QRect(Width - 1 - w, 1, w, Height), Qt::AlignLeft | Qt::AlignTop, text);
}

void TTimeSpeedIndicator::Paint(QPainter& target) const
{
    target.drawImage(0, 0, Picture);
}
