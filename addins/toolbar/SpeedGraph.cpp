/*
 * Keeps the last 60 speed samples and paints them as one-pixel-wide bars under a full-scale label.
 * AddSample stores a sample with its scale and requests a repaint; paintEvent later reads both, so
 * one scale applies to old and new bars alike.
 */
#include "addins/toolbar/SpeedGraph.h"

#include <QPainter>

#include "addins/toolbar/BandTexts.h"

namespace {

const QColor Background(198, 224, 148);
const QColor Bar(90, 110, 49);
const QColor LabelShadow(229, 244, 199);
// Tenths of a point; Qt scales a point size by the device's pixels per inch.
constexpr int LabelFontTenths = 65;

void DrawLabel(QPainter& painter, const QString& label, int right, int top, const QColor& colour)
{
    painter.setPen(colour);
    painter.drawText(QRect(right - 200, top, 200, CSpeedGraph::GraphHeight), Qt::AlignRight | Qt::AlignTop,
                     label);
}

} // namespace

CSpeedGraph::CSpeedGraph(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SpeedGraph"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFixedSize(SampleCount, GraphHeight);
    setToolTip(BandTexts::Text(BandTexts::GraphHint));
}

void CSpeedGraph::AddSample(qint64 code, qint64 bytesPerSecond)
{
    Scale = code - SampleCode;
    // The ranges overlap, so the copy runs from the back; the oldest sample falls off the end and
    // slot 0 comes free.
    std::copy_backward(SampleValues.begin(), SampleValues.end() - 1, SampleValues.end());
    SampleValues[0] = bytesPerSecond;
    update();
}

void CSpeedGraph::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, SampleCount, GraphHeight), Background);
    // Whole division: a scale of 105000 gives 5000 per pixel, so a sample of 52000 draws 10
    // pixels. A scale below 21 gives 0, and no bars are drawn.
    const qint64 perPixel = ValuePerPixel();
    if (perPixel > 0) {
        painter.setPen(Bar);
        for (int i = 0; i < SampleCount; ++i) {
            const qint64 height = std::clamp<qint64>(SampleValues[size_t(i)] / perPixel, 0, GraphHeight);
            if (height > 0)
                painter.drawLine(i, GraphHeight - 1, i, int(GraphHeight - height));
        }
    }
    if (Scale > 0) {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSizeF(LabelFontTenths / 10.0);
        painter.setFont(font);
        const QString label = QStringLiteral("%1 KB/s").arg(Scale / 1024);
        DrawLabel(painter, label, SampleCount - 1, 0, LabelShadow);
        DrawLabel(painter, label, SampleCount - 2, -1, Bar);
    }
    // Ended first because the base class opens its own painter on this widget; its frame then lies
    // over the bars.
    painter.end();
    QFrame::paintEvent(event);
}
