#pragma once

#include <QByteArray>
#include <QtGlobal>

// Decodes a body sent with "Transfer-Encoding: chunked", block by block as it arrives. A size line may be
// split across blocks; it is completed from the next one and none of its characters reach the output.
class TChunkedDecoder {
public:
    enum TResult {
        Continues, // the body goes on
        Ended,     // the last (zero-size) chunk arrived
        Garbled,   // a size line that is no hexadecimal number: the transfer is broken, not finished
    };

    // Appends the data carried by block to out; answers how the body stands after it.
    TResult Decode(QByteArrayView block, QByteArray& out);
    void Reset();

    bool HasEnded() const { return Finished; }
    qint64 ChunkLeft() const { return Left; }

private:
    QByteArray Pending;     // a size line or chunk trailer not complete yet
    qint64 Left = 0;        // bytes of the current chunk still to come
    bool AfterData = false; // the CR LF behind a chunk's data is still to be skipped
    bool InTrailer = false; // after the zero-size chunk: trailer lines up to the empty one
    bool Finished = false;
    bool Broken = false;

    // Longest size or trailer line taken; a longer one is garbage, not a line still arriving.
    static constexpr qsizetype MaxLineBytes = 4096;

    // Collects a line across blocks; true once its line feed arrived (line then holds it without CR LF).
    bool TakeLine(QByteArrayView& block, QByteArray& line);
    // Size line without its line feed: the chunk size (extensions after ";" ignored), or -1 when it holds
    // no hexadecimal number.
    static qint64 ParseSizeLine(QByteArrayView line);
    TResult Step(QByteArrayView& block, QByteArray& out);
};
