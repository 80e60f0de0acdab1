// The header helpers of the HTTP reply analysis on any reply header a server may send.
#include "FuzzSupport.h"
#include "core/URL.h"
#include "engine/CompleteDownload.h"
#include "engine/DownloadHTTPFile.h"
#include "engine/DownloadHTTPSection.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QByteArray raw = Fuzz::Bytes(data, size);
    const QString header = QString::fromLatin1(raw);
    (void)HTTPStatusCode(raw);
    (void)ContentTypeOf(header);
    const QString name = DispositionFileName(header);
    if (name.contains(QLatin1Char('/')) || name == "." || name == "..")
        std::abort(); // a server's name never leaves the target folder
    (void)ReplySizeOf(header, true);
    (void)ReplySizeOf(header, false);
    const QString location = HeaderFieldValue(header, QStringLiteral("Location:"));
    (void)ResolveLocation(TURL(QStringLiteral("http://127.0.0.1:8080/a/b/file.bin?x=1")), location);
    (void)SanitiseServerFileName(header);
    (void)ParseHTTPFileTime(HeaderFieldValue(header, QStringLiteral("Last-Modified:")));
    return 0;
}
