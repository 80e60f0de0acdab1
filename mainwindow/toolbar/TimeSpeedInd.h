#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <array>

class QPainter;

// Size, pictures and colours of the speed graph, from the paint box and the skin.
struct TSpeedGraphLook {
    int Width = 120, Height = 40;
    int ScaleStep = 5120;
    QString BackgroundFile, BarFile; // missing files leave plain colours
    QColor TransparentColor = Qt::white;
    QColor GraphColor = QColor(0x5A, 0x6E, 0x31);
    QColor TextColor = QColor(0x5A, 0x6E, 0x31);
    QColor TextHighlightColor = QColor(0xE5, 0xF4, 0xC7);
};

// The total download speed, one column per second, the newest at the left, under a scale that is always
// one whole step above the largest sample of the ring.
class TTimeSpeedIndicator {
public:
    static constexpr int MaxWidth = 120;

    explicit TTimeSpeedIndicator(const TSpeedGraphLook& look);

    // A new size or skin; the samples stay and the graph is drawn again.
    void Reconfigure(const TSpeedGraphLook& look);
    // Stores `value` at ring position `index` (taken modulo the ring's size) and draws it.
    void AddSample(int value, int index, bool force);
    void Paint(QPainter& target) const;

    const QImage& GetGraph(int& scale) const;
    int GetScale() const { return Scale; }
    int GetSample(int index) const;
    const QImage& GetPicture() const { return Picture; }
    // The number of columns, which is the ring's size.
    int GetGraphWidth() const { return GraphWidth; }

private:
    void BuildBitmaps(const TSpeedGraphLook& look);
    int LargestSampleIndex() const;
    void RedrawGraph();
    void DrawBar(int sample, int column);
    void Compose();

    std::array<int, 200> Samples{};
    int Scale = 0, ScaleStep = 0, MaxIndex = 0, LastIndex = 0;
    QImage Background, Bar, Graph, Picture;
    int Width = 0, Height = 0, LastColumn = 0, GraphHeight = 0, GraphWidth = 0;
    QColor TransparentColor, GraphColor, TextColor, TextHighlightColor;
    QFont TextFont;
    static constexpr int MarginX = 3, MarginY = 2;
};
