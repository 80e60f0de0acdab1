/*
 * Keeps cookies as registry values under one key per host. Storing writes to the URL's exact host,
 * while a query walks from that host up through its parent domains and gathers the values found.
 * The plain and extended queries share that walk and differ only in whether the HttpOnly sub-keys
 * are read.
 */
#include "platform/WinInet.h"

#include <QStringList>
#include <QUrl>

#include "platform/Registry.h"

namespace {

const QString CookiesKey =
    QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cookies\\");

// The stored hosts whose cookies the URL's host receives: the host itself and each parent domain.
QStringList CookieHosts(const QString& url)
{
    QString host = QUrl(url).host().toLower();
    QStringList hosts;
    while (!host.isEmpty()) {
        hosts << host;
        const qsizetype dot = host.indexOf('.');
        host = dot < 0 ? QString() : host.mid(dot + 1);
    }
    return hosts;
}

bool QueryCookies(const QString& url, const QString& name, QString* cookies, bool withHttpOnly)
{
    QStringList found;
    TRegistry registry;
    QStringList keys;
    for (const QString& host : CookieHosts(url)) {
        keys << host;
        if (withHttpOnly)
            keys << host + "\\HttpOnly";
    }
    for (const QString& key : keys) {
        if (!registry.OpenKeyReadOnly(CookiesKey + key))
            continue;
        const QStringList names = registry.GetValueNames();
        for (const QString& cookie : names)
            if (name.isEmpty() || cookie == name)
                found << cookie + "=" + registry.ReadString(cookie);
    }
    // A caller may pass null to ask only whether a cookie exists; when none is found, the text
    // becomes empty.
    if (cookies)
        *cookies = found.join("; ");
    return !found.isEmpty();
}

bool GetCookieEx(const QString& url, const QString& name, QString* cookies, quint32 flags)
{
    return QueryCookies(url, name, cookies, (flags & INTERNET_COOKIE_HTTPONLY) != 0);
}

} // namespace

bool InternetSetCookie(const QString& url, const QString& name, const QString& value, bool httpOnly)
{
    // Lower case here matches the lower-cased hosts a query looks up.
    const QString host = QUrl(url).host().toLower();
    if (host.isEmpty() || name.isEmpty())
        return false;
    TRegistry registry;
    return registry.OpenKey(CookiesKey + host + (httpOnly ? "\\HttpOnly" : ""), true) &&
           registry.WriteString(name, value);
}

bool InternetGetCookie(const QString& url, const QString& name, QString* cookies)
{
    return QueryCookies(url, name, cookies, false);
}

TInternetGetCookieEx LookupInternetGetCookieEx()
{
    return qEnvironmentVariableIsSet("KV_NO_COOKIE_EX") ? nullptr : &GetCookieEx;
}
