/*
 * Keeps a fixed ring of speed samples for readers by index.
 */
#include "mainwindow/TimeSpeedInd.h"

TTimeSpeedIndicator::TTimeSpeedIndicator(int sampleCount, int scale)
    : Samples(sampleCount > 0 ? sampleCount : 1, 0), ScaleValue(scale)
{
}

void TTimeSpeedIndicator::AddSample(int position, int bytesPerSecond)
{
    const int count = SampleCount();
    // The second modulo lifts negative positions into range: -1 with 60 samples gives 59.
    Samples[((position % count) + count) % count] = bytesPerSecond;
}

int TTimeSpeedIndicator::Sample(int index) const
{
    return index >= 0 && index < SampleCount() ? Samples[index] : 0;
}
