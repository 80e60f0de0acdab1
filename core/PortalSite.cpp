/*
 * Builds the addresses of the download portal and of the update check as plain text. The page
 * addresses build on Root or UpdateSite, which open the settings store anew on every call; nothing
 * is kept here between calls.
 */
#include "core/PortalSite.h"

#include "core/Reg3rk.h"

namespace {

const char* const DefaultPortalHost = "www.velmora.example";
const char* const DefaultUpdateSite = "https://update.kelvane.example";

QString StoredOr(const char* name, const char* fallback)
{
    T3RKRegistry store(QStringLiteral("Kelvane"), IniFileName, PortableMode);
    QString value = store.ReadSetting(QString::fromLatin1(name)).trimmed();
    while (value.endsWith('/'))
        value.chop(1);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

namespace PortalSite {

QString Host()
{
    return StoredOr("PortalHost", DefaultPortalHost);
}

QString Root()
{
    return "http://" + Host();
}

QString SearchAddress()
{
    return Root() + "/search.php";
}

QString AdvancedSearchAddress()
{
    return Root() + "/search/";
}

QString CommentsAddress()
{
    return Root() + "/addcomment.php";
}

QString FilePageAddress()
{
    return Root() + "/file.php";
}

QString NewsPageAddress()
{
    return Root() + "/news/";
}

QString NodeAddress(int nodeID)
{
    // The sections of the portal under its root; search results and news have pages of their own.
    static const struct {
        int ID;
        const char* Path;
    } pages[] = {{70000, ""},           {70001, "/programs/"}, {70002, "/music/"}, {70003, "/games/"},
                 {70004, "/archives/"}, {70005, "/search/"},   {70006, "/news/"}};
    // Node 70000 has an empty path and so gives the root itself, while an unknown ID gives an
    // empty text.
    for (const auto& page : pages)
        if (page.ID == nodeID)
            return Root() + QString::fromLatin1(page.Path);
    return {};
}

QString WithCountry(const QString& url, const QString& countryCode)
{
    return url + (url.contains('?') ? "&country=" : "?country=") + countryCode;
}

QString UpdateSite()
{
    return StoredOr("UpdateSite", DefaultUpdateSite);
}

QString UpdateAddress(bool portable)
{
    return UpdateSite() + (portable ? "/kv/kvver_portable.php" : "/kv/kvver.php");
}

} // namespace PortalSite
