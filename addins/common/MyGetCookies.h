#pragma once

#include <QString>

#include "platform/WinInet.h"

// The cookie text the browser would send with a URL, so that a handed-over link keeps the browser's
// session.
class TMyGetCookies {
public:
    // Looks up the extended cookie query once; it stays empty where the library has none.
    TMyGetCookies();

    // "" when the browser has no cookie for the URL. For a URL holding `HttpOnlyService` the service's
    // HTTP-only session cookie "GX" comes first, joined by ";" without a blank.
    QString GetCookies(const QString& url);
    // That cookie as the browser keeps it ("name=value"); "" without the extended query or on failure.
    QString GetHttpOnlyCookie(const QString& url, const QString& name);

    // The word in a URL that names the service whose session cookie is HTTP-only (the setting
    // "HttpOnlyCookieService"); empty: no such service.
    QString HttpOnlyService;

private:
    TInternetGetCookieEx GetCookieEx = nullptr;
};
