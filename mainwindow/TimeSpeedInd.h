#pragma once

#include <vector>

// The speed graph's samples: one total speed per second, written round-robin. Drawing it is not built
// yet; the samples already serve the toolbar bands and the drop basket.
class TTimeSpeedIndicator {
public:
    // `sampleCount` is the graph's width in samples; `scale` the speed of a full-height bar.
    TTimeSpeedIndicator(int sampleCount, int scale);

    // Writes the speed at position modulo the sample count.
    void AddSample(int position, int bytesPerSecond);
    int SampleCount() const { return int(Samples.size()); }
    int Sample(int index) const;
    int Scale() const { return ScaleValue; }

private:
    std::vector<int> Samples;
    int ScaleValue;
};
