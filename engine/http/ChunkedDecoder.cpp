/*
 * Takes a chunked body apart with a small state machine that survives block borders. Decode calls
 * Step until the block is used up; each Step either copies data of the current chunk or completes
 * one line, whose meaning depends on AfterData and InTrailer. "5", "hello", an empty line, "0" and
 * an empty line lead through all states to Finished.
 */
#include "engine/http/ChunkedDecoder.h"

#include <algorithm>
#include <cctype>

void TChunkedDecoder::Reset()
{
    *this = TChunkedDecoder();
}

bool TChunkedDecoder::TakeLine(QByteArrayView& block, QByteArray& line)
{
    const qsizetype feed = block.indexOf('\n');
    Pending += block.first(feed < 0 ? block.size() : feed);
    block = feed < 0 ? QByteArrayView() : block.sliced(feed + 1);
    if (feed < 0)
        return false;
    line = Pending.endsWith('\r') ? Pending.chopped(1) : Pending;
    Pending.clear();
    return true;
}

qint64 TChunkedDecoder::ParseSizeLine(QByteArrayView line)
{
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = line.first(extension < 0 ? line.size() : extension).trimmed().toByteArray();
    // Fifteen hex digits stay well inside a signed 64-bit size.
    if (digits.isEmpty() || digits.size() > 15)
        return -1;
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    // The conversion alone would also take a sign or a "0x" prefix, so each character is checked
    // too: "1A" gives 26, "-5" and "0x5" give -1.
    const bool allHex =
        std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); });
    return ok && allHex ? size : -1;
}

TChunkedDecoder::TResult TChunkedDecoder::Step(QByteArrayView& block, QByteArray& out)
{
    if (Left > 0) {
        const qsizetype n = qsizetype(std::min<qint64>(Left, block.size()));
        out.append(block.first(n));
        block = block.sliced(n);
        Left -= n;
        AfterData = Left == 0;
        return Continues;
    }
    QByteArray line;
    if (!TakeLine(block, line))
        return Pending.size() > MaxLineBytes ? Garbled : Continues;
    if (AfterData) {
        // The CR LF that closes a chunk's data; anything else means the sizes and the data disagree.
        AfterData = false;
        return line.isEmpty() ? Continues : Garbled;
    }
    if (InTrailer) {
        Finished = line.isEmpty();
        return Finished ? Ended : Continues;
    }
    const qint64 size = ParseSizeLine(line);
    if (size < 0)
        return Garbled;
    Left = size;
    InTrailer = size == 0;
    return Continues;
}

TChunkedDecoder::TResult TChunkedDecoder::Decode(QByteArrayView block, QByteArray& out)
{
    // Garbled is final until Reset, because after a wrong size no later chunk border can be found.
    // Bytes behind the end of the body are ignored.
    if (Broken)
        return Garbled;
    while (!Finished && !block.isEmpty()) {
        if (Step(block, out) == Garbled) {
            Broken = true;
            return Garbled;
        }
    }
    return Finished ? Ended : Continues;
}
