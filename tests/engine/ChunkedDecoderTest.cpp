/*
 * Feeds HTTP chunked bodies to TChunkedDecoder in blocks and compares both the decoded bytes and
 * the final verdict. A table covers well-formed, cut-off and broken input, and a second test cuts
 * one message at every position. DecodeAll builds a new decoder per call, so nothing carries over
 * between cases; the last test keeps one decoder to see that a failure stays.
 */
#include "engine/http/ChunkedDecoder.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* Name;
    std::vector<QByteArray> Blocks;
    QByteArray Body;
    TChunkedDecoder::TResult Result;
};

TChunkedDecoder::TResult DecodeAll(const std::vector<QByteArray>& blocks, QByteArray& out)
{
    TChunkedDecoder decoder;
    TChunkedDecoder::TResult result = TChunkedDecoder::Continues;
    // Only the verdict on the last block is kept, while out collects the bytes of all of them.
    for (const QByteArray& block : blocks)
        result = decoder.Decode(block, out);
    return result;
}

TEST(ChunkedDecoderTest, DecodesBlocksAsTheyArrive)
{
    using R = TChunkedDecoder::TResult;
    // Sizes are hexadecimal: "1" and "0" from two blocks join to 10, which is 16 bytes. Bytes
    // decoded before a fault stay in the output, such as "hello" ahead of the line "zz".
    const TCase cases[] = {
        {"one block", {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}, "hello world", R::Ended},
        {"size line split across blocks",
         {"5\r\nhello\r\n1", "0\r\n0123456789abcdef\r\n0\r\n\r\n"},
         "hello0123456789abcdef",
         R::Ended},
        {"split inside CR LF", {"3\r", "\nabc\r", "\n0\r\n", "\r\n"}, "abc", R::Ended},
        {"extension read by its digits",
         {"a;name=value\r\n0123456789\r\n0;last\r\n\r\n"},
         "0123456789",
         R::Ended},
        {"upper-case hex and blanks",
         {" 1F \r\n", QByteArray(31, 'x') + "\r\n0\r\n\r\n"},
         QByteArray(31, 'x'),
         R::Ended},
        {"bare LF lines", {"4\nabcd\n0\n\n"}, "abcd", R::Ended},
        {"trailer fields after the last chunk", {"2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n"}, "ok", R::Ended},
        {"truncated body", {"10\r\nonly-part"}, "only-part", R::Continues},
        {"garbled size line", {"5\r\nhello\r\nzz\r\nrest"}, "hello", R::Garbled},
        {"empty size line", {"\r\n"}, "", R::Garbled},
        {"data longer than its size", {"3\r\nabcdef\r\n0\r\n\r\n"}, "abc", R::Garbled},
        {"size line that never ends", {QByteArray(5000, '1')}, "", R::Garbled},
    };
    for (const TCase& c : cases) {
        QByteArray out;
        EXPECT_EQ(DecodeAll(c.Blocks, out), c.Result) << c.Name;
        EXPECT_EQ(out, c.Body) << c.Name;
    }
}

TEST(ChunkedDecoderTest, EveryBlockSplitGivesTheSameBody)
{
    // The sizes are 7, 1 and B, that is 11, for "chunked", a blank and "body stream".
    const QByteArray wire = "7;x=1\r\nchunked\r\n1\r\n \r\nB\r\nbody stream\r\n0\r\n\r\n";
    for (int cut = 1; cut < wire.size(); ++cut) {
        QByteArray out;
        EXPECT_EQ(DecodeAll({wire.left(cut), wire.mid(cut)}, out), TChunkedDecoder::Ended) << cut;
        EXPECT_EQ(out, "chunked body stream") << cut;
    }
}

TEST(ChunkedDecoderTest, GarbledStaysBrokenAndNothingFollows)
{
    TChunkedDecoder decoder;
    QByteArray out;
    EXPECT_EQ(decoder.Decode("q\r\n", out), TChunkedDecoder::Garbled);
    // These bytes alone would be a valid end, but a decoder that has failed must not recover.
    EXPECT_EQ(decoder.Decode("0\r\n\r\n", out), TChunkedDecoder::Garbled);
    EXPECT_FALSE(decoder.HasEnded());
}

} // namespace
