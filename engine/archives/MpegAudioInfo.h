#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the first bytes of an MPEG audio file tell about the whole of it.
struct TMpegAudioInfo {
    bool Valid = false; // a frame header (followed by another one) was found
    int Layer = 0;
    int BitRate = 0;    // kbit/s
    int SampleRate = 0; // Hz
    int Duration = 0;   // seconds of the whole file
};

// Analyses the head of a file of totalSize bytes: the first valid frame gives layer, bit rate and sample
// rate; the duration comes from a VBR header when the file has one, else from the size at that bit rate.
TMpegAudioInfo AnalyseMpegAudio(const QByteArray& head, qint64 totalSize);

// "n:ss", or "h:nn:ss" from an hour on.
QString FormatMediaDuration(int seconds);
