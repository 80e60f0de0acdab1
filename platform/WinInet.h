#pragma once

#include <QString>

// The browser's cookie store as its internet library offers it to code running in the browser: the
// cookies of a host are kept in the current user's registry under
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings\Cookies\<host>", HTTP-only ones in its
// sub-key "HttpOnly". A cookie set for "example.org" is sent to that host and to its sub-domains.

// Stores a cookie for the URL's host; false for a URL without a host or a name.
bool InternetSetCookie(const QString& url, const QString& name, const QString& value, bool httpOnly = false);
// The cookies (not HTTP-only) the browser sends with the URL, "name=value" joined by "; "; with a
// name, that cookie alone. False when there is none.
bool InternetGetCookie(const QString& url, const QString& name, QString* cookies);

// The HTTP-only flag of the extended query.
constexpr quint32 INTERNET_COOKIE_HTTPONLY = 8192;
// The extended query: with the HTTP-only flag it also finds HTTP-only cookies.
using TInternetGetCookieEx = bool (*)(const QString& url, const QString& name, QString* cookies,
                                      quint32 flags);
// The extended query as a library lookup finds it; null where the library has none
// (KV_NO_COOKIE_EX set).
TInternetGetCookieEx LookupInternetGetCookieEx();
