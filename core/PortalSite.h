#pragma once

#include <QString>

// The maker's download portal and the host the update check asks. Both are settings of the store
// ("PortalHost", a host name with an optional port; "UpdateSite", a scheme and host), so that a mirror or
// a test can point the program elsewhere; without them the makers' own hosts are used.
namespace PortalSite {

QString Host();
// "http://" + the host: the root of every portal page.
QString Root();
QString SearchAddress();         // root + "/search.php"
QString AdvancedSearchAddress(); // root + "/search/"
QString CommentsAddress();       // root + "/addcomment.php"
QString FilePageAddress();       // root + "/file.php"
QString NewsPageAddress();       // root + "/news/"
// The page a portal node of the category tree opens; empty for an ID that is no portal page.
QString NodeAddress(int nodeID);
// The URL with "?country=" + code appended, or "&country=" when it holds a query already.
QString WithCountry(const QString& url, const QString& countryCode);

// Scheme and host of the update check, without a trailing "/".
QString UpdateSite();
// The version script of the update host; portable installations ask their own.
QString UpdateAddress(bool portable);

} // namespace PortalSite
