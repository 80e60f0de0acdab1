// The reply header parser and the header helpers of the HTTP reply analysis on any reply header a server
// may send.
#include "FuzzSupport.h"
#include "core/URL.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/http/HTTPReplyHeader.h"
#include "engine/list/CompleteDownload.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QByteArray raw = Fuzz::Bytes(data, size);
    (void)HTTPStatusCode(raw);
    const THTTPReplyHeader header(raw);
    (void)header.Text();
    (void)header.RangeStart();
    (void)header.ValueHas(u"Connection", u"close");
    (void)header.ExactValue(u"Content-Length");
    (void)ContentTypeOf(header);
    const QString name = DispositionFileName(header);
    if (name.contains(QLatin1Char('/')) || name == "." || name == "..")
        std::abort(); // a server's name never leaves the target folder
    (void)ReplySizeOf(header, true);
    (void)ReplySizeOf(header, false);
    (void)ResolveLocation(TURL(QStringLiteral("http://127.0.0.1:8080/a/b/file.bin?x=1")), header.Value(u"Location"));
    (void)SanitiseServerFileName(header.Text());
    (void)ParseHTTPFileTime(header.Value(u"Last-Modified"));
    return 0;
}
