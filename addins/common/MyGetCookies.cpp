/*
 * Gathers the cookies for a URL from two WinInet queries: the plain one for each URL and, for URLs
 * of one configured service, the extended one that also returns HTTP-only cookies. The setting is
 * read once in the constructor, so a changed setting reaches only objects built later.
 */
#include "addins/common/MyGetCookies.h"

#include "core/Reg3rk.h"

TMyGetCookies::TMyGetCookies() : GetCookieEx(LookupInternetGetCookieEx())
{
    T3RKRegistry store("Kelvane");
    HttpOnlyService = store.ReadSetting("HttpOnlyCookieService", true).trimmed();
}

QString TMyGetCookies::GetCookies(const QString& url)
{
    QString cookies;
    if (!InternetGetCookie(url, QString(), &cookies))
        cookies.clear();
    // The empty test comes first because contains() is true for an empty word, which would match
    // each URL.
    if (HttpOnlyService.isEmpty() || !url.contains(HttpOnlyService, Qt::CaseInsensitive))
        return cookies;
    const QString session = GetHttpOnlyCookie(url, "GX");
    return session.isEmpty() ? cookies : session + ";" + cookies;
}

QString TMyGetCookies::GetHttpOnlyCookie(const QString& url, const QString& name)
{
    QString cookie;
    if (!GetCookieEx || !GetCookieEx(url, name, &cookie, INTERNET_COOKIE_HTTPONLY))
        return QString();
    return cookie;
}
