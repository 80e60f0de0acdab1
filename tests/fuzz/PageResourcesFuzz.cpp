// The page-resource extraction on any saved page: every link it answers is an http, https or ftp address.
#include "FuzzSupport.h"
#include "engine/pages/ImgLinksEngine.h"
#include "engine/pages/TubeFunctions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::WriteFile(QStringLiteral("page.html"), Fuzz::Bytes(data, size));
    QStringList links;
    QString text;
    const int count =
        ExtractPageResourceLinks(path, QStringLiteral("http://site.test:81/a/b/p.html"), links, text);
    if (count != links.size())
        std::abort();
    for (const QString& link : links)
        if (!IsFollowableMediaURL(link))
            std::abort();
    return 0;
}
