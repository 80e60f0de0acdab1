#pragma once

#include <QString>

#include "core/MakerSite.h"
#include "core/PortalSite.h"

// The pages the band opens: the product's home page, and the portal (the program's setting
// "PortalHost") with its search.
namespace BandPages {

inline QString Home()
{
    return QString::fromLatin1(Maker::Site) + '/';
}
inline QString Portal()
{
    return PortalSite::Root() + '/';
}
// The search words follow this address.
inline QString PortalSearch()
{
    return PortalSite::SearchAddress() + "?source=bar&ss=";
}

} // namespace BandPages
