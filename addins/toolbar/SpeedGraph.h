#pragma once

#include <QFrame>
#include <array>

// The band's small graph of the program's download speed, fed by the program's samples once a second:
// the newest sample in column 0, the full-scale value in KB/s as its label.
class CSpeedGraph : public QFrame {
public:
    static constexpr int SampleCount = 60;
    static constexpr int GraphHeight = 21;
    // A notice above this code carries a sample; the code minus this is the full-scale value.
    static constexpr qint64 SampleCode = 1000;

    explicit CSpeedGraph(QWidget* parent = nullptr);

    void AddSample(qint64 code, qint64 bytesPerSecond);
    const std::array<qint64, SampleCount>& Samples() const { return SampleValues; }
    qint64 FullScale() const { return Scale; }
    qint64 ValuePerPixel() const { return Scale / GraphHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<qint64, SampleCount> SampleValues{};
    qint64 Scale = 0;
};
