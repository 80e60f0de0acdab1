/*
 * Checks that stream data and playing time are worked out from the first bytes of an audio file
 * and its total size, and that a time in seconds is turned into text. Mp3Frames builds silent
 * frames with a fixed header, and the tests cut them to a head or put a tag before them.
 */
#include "engine/archives/MpegAudioInfo.h"

#include "tests/engine/PeerProcess.h"

#include <gtest/gtest.h>

namespace {

// MPEG-1 Layer III frames at 128 kbit/s and 44100 Hz: 417 bytes each without padding.
QByteArray Mp3Frames(int count)
{
    // A frame has 144 * 128000 / 44100 = 417.96 bytes, rounded down when no padding is set.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += frame;
    return data;
}

TEST(MpegAudioInfoTest, FrameHeaderGivesLayerRatesAndDurationOfTheWholeFile)
{
    // The cut falls inside the 24th frame, so the last frame of a head may be incomplete.
    const QByteArray head = Mp3Frames(30).left(10000);
    const qint64 totalSize = 128000 / 8 * 245; // 245 seconds at 128 kbit/s
    const TMpegAudioInfo info = AnalyseMpegAudio(head, totalSize);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.Layer, 3);
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.SampleRate, 44100);
    // 3,920,000 bytes at 16,000 a second give 245 seconds. The head alone would last under one, so
    // the time has to come from the total size.
    EXPECT_EQ(info.Duration, 245);
}

// A tagged file's head starts with its ID3v2 tag (here one text frame); the audio follows it.
TEST(MpegAudioInfoTest, AnID3v2TagBeforeTheFramesIsSkipped)
{
    const QByteArray text = QByteArray("\x03") + "Title";
    QByteArray frame = "TIT2" + QByteArray(3, '\0') + char(text.size()) + QByteArray(2, '\0') + text;
    // The text has 6 bytes, the frame 16 and the tag 26, as a size field leaves out its own
    // 10-byte header. Each size fits into the last byte of its field.
    const QByteArray tag =
        "ID3" + QByteArray("\x03\x00\x00", 3) + QByteArray(3, '\0') + char(frame.size()) + frame;
    const QByteArray head = (tag + Mp3Frames(30)).left(10000);
    // The total includes the tag, as a file's size does; the time must cover the audio.
    const TMpegAudioInfo info = AnalyseMpegAudio(head, tag.size() + 128000 / 8 * 10);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.Duration, 10);
}

TEST(MpegAudioInfoTest, BytesWithoutFrameHeaderAreNoAudio)
{
    EXPECT_FALSE(AnalyseMpegAudio(QByteArray(10000, 'a'), 1000000).Valid);
    EXPECT_FALSE(AnalyseMpegAudio(QByteArray(), 1000000).Valid);
}

TEST(MpegAudioInfoTest, DurationText)
{
    // Hours appear from 3600 seconds on, and only then are minutes padded: 7384 is 2 hours, 3
    // minutes and 4 seconds.
    EXPECT_EQ(FormatMediaDuration(245), QStringLiteral("4:05"));
    EXPECT_EQ(FormatMediaDuration(3599), QStringLiteral("59:59"));
    EXPECT_EQ(FormatMediaDuration(3600), QStringLiteral("1:00:00"));
    EXPECT_EQ(FormatMediaDuration(7384), QStringLiteral("2:03:04"));
}

} // namespace
