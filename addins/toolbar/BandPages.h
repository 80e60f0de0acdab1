#pragma once

#include <QString>

#include "core/MakerSite.h"

// The pages the band opens: the product's home page and the portal with its search.
namespace BandPages {

inline QString Home()
{
    return QString::fromLatin1(Maker::Site) + '/';
}
inline QString Portal()
{
    return QString::fromLatin1(Maker::Site) + "/portal/";
}
// The search words follow this address.
inline QString PortalSearch()
{
    return Portal() + "search.php?source=bar&ss=";
}

} // namespace BandPages
