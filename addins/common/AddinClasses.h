#pragma once

#include <QVariantList>

#include "platform/Com.h"

// The automation object of the KVIE module as its clients see it (its type library).
class IMoveURL : public IDispatch {
public:
    static inline const TIID IID{"{8F55C094-29F2-4A3D-B9D0-E6DD01357857}"};
    using Base = IDispatch;
    static constexpr qint32 DISPID_ADDURL = 1;
    static constexpr qint32 DISPID_ADDURLS = 2;
    // S_OK when the link was handed over, S_FALSE when the program could not be reached or started.
    virtual HRESULT AddURL(const QString& strURL, const QString& strREF) = 0;
    // Pairs of link address and link text from index 0; an odd last element is ignored.
    virtual HRESULT AddURLs(const QVariantList& tmpLinksArray, const QString& tmpRef) = 0;
};

namespace KVIE {
inline const TIID LIBID{"{C383E823-A619-4292-8E6F-2DA765C4AD28}"};
inline const TIID CLSID_MoveURL{"{4BE2F19A-F4D4-4980-B5C2-6F907293CD10}"};
inline const TIID CLSID_IEDownloadManager{"{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}"};
inline const char* const ProgID_MoveURL = "KVIE.MoveURL";
} // namespace KVIE

namespace KVIEHLP {
inline const TIID CLSID_KVIEHelper{"{3F5DF7EF-2B17-458F-8AB7-20AE86382562}"};
inline const char* const BHOKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";
} // namespace KVIEHLP
