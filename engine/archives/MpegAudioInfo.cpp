/*
 * Estimates the properties of an MPEG audio file from its first bytes and formats a duration as
 * text. The head is wrapped in a memory stream for TagLib, so no file is opened. Results without a
 * usable first frame stay at their defaults, with Valid false.
 */
#include "engine/archives/MpegAudioInfo.h"

#include "core/CaughtException.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/xingheader.h>

#include <cmath>

TMpegAudioInfo AnalyseMpegAudio(const QByteArray& head, qint64 totalSize)
{
    TMpegAudioInfo info;
    if (head.isEmpty())
        return info;
    try {
        TagLib::ByteVectorStream stream(TagLib::ByteVector(head.constData(), unsigned(head.size())));
        // The frame factory must be given: TagLib dereferences it when the head starts with an ID3v2 tag.
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                                TagLib::AudioProperties::Fast);
        const TagLib::MPEG::Properties* properties = file.audioProperties();
        // The offset is asked for only when the file is valid; -1 leads to the early return below.
        const long first = file.isValid() ? file.firstFrameOffset() : -1;
        if (!properties || first < 0 || properties->sampleRate() <= 0)
            return info;
        info.Valid = true;
        info.Layer = properties->layer();
        info.BitRate = properties->bitrate();
        info.SampleRate = properties->sampleRate();
        const TagLib::MPEG::XingHeader* xing = properties->xingHeader();
        if (xing && xing->totalFrames() > 0) {
            // The VBR header counts the frames of the whole file, not of the head analysed here.
            const TagLib::MPEG::Header header(&file, first, false);
            // For example, 10000 frames of 1152 samples at 44100 Hz give 261 seconds.
            info.Duration =
                int(std::llround(double(xing->totalFrames()) * header.samplesPerFrame() / info.SampleRate));
        } else if (info.BitRate > 0) {
            // Bytes before the first frame, such as a tag, are left out: 4800000 remaining bytes
            // at 128 kbit/s give 300 seconds.
            info.Duration = int(std::llround(double(totalSize - first) * 8.0 / (info.BitRate * 1000.0)));
        }
    } catch (...) {
        ReportCaughtException(nullptr, "the MPEG audio analysis");
        // A fresh result is returned because info may already be partly filled and marked valid.
        return TMpegAudioInfo();
    }
    return info;
}

// 65 gives "1:05", 3599 gives "59:59" and 3725 gives "1:02:05".
QString FormatMediaDuration(int seconds)
{
    const auto two = [](int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    if (seconds > 3599)
        return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) +
               QLatin1Char(':') + two(seconds % 60);
    return QString::number(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}
