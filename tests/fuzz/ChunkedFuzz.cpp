// The chunked-body decoder on any body, cut into blocks at places the input chooses. A body that ends
// must decode to the same bytes however it was cut.
#include "FuzzSupport.h"
#include "engine/http/ChunkedDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray body = Fuzz::Bytes(data + 2, size - 2);
    TChunkedDecoder whole;
    QByteArray wholeOut;
    const TChunkedDecoder::TResult wholeResult = whole.Decode(body, wholeOut);

    TChunkedDecoder pieces;
    QByteArray piecesOut;
    TChunkedDecoder::TResult result = TChunkedDecoder::Continues;
    const int step = 1 + data[0] % 16;
    const int stride = 1 + data[1];
    for (qsizetype at = 0, n = 0; at < body.size() && result == TChunkedDecoder::Continues; ++n) {
        const qsizetype length = n % 2 ? step : stride;
        result =
            pieces.Decode(QByteArrayView(body).sliced(at, std::min(length, body.size() - at)), piecesOut);
        at += length;
    }
    if (wholeResult == TChunkedDecoder::Ended && result == TChunkedDecoder::Ended && wholeOut != piecesOut)
        std::abort();
    return 0;
}
