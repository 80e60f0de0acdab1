// The URL model and its helpers on any text a browser, the clipboard or a list file may hand in.
#include "FuzzSupport.h"
#include "core/URL.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    const QString text = QString::fromUtf8(Fuzz::Bytes(data, size));
    const TURL url(text);
    if (url.Valid) {
        if (url.FileName.contains(QLatin1Char('/')))
            std::abort(); // a file name never holds a folder
        (void)IsIgnoredSite(url, QStringLiteral("*.example ad."));
    }
    (void)PercentDecode(text);
    (void)EscapeURLForRequest(text);
    (void)PercentEncode(text);
    (void)URLToFolderPath(text, true);
    (void)URLToFolderPath(text, false);
    (void)RemoveInvalidPathChars(text);
    QString inner;
    (void)ShouldCatchURL(text, QStringLiteral("ZIP EXE RAR"), false, QString(), &inner);
    return 0;
}
