#pragma once

#include "addins/common/AddinClasses.h"

// The automation object: any client (the toolbar band, the download manager, a page's script) hands it
// one link or a list, and it passes them to the program.
class TMoveURL : public TComObject<IMoveURL> {
public:
    HRESULT AddURL(const QString& strURL, const QString& strREF) override;
    HRESULT AddURLs(const QVariantList& tmpLinksArray, const QString& tmpRef) override;

    HRESULT GetTypeInfoCount(quint32* count) override;
    HRESULT GetTypeInfo(quint32 index, void** info) override;
    HRESULT GetIDsOfNames(const QString& name, qint32* dispId) override;
    // Dispatch id 1 is AddURL (URL, referer), 2 is AddURLs (array, referer).
    HRESULT Invoke(qint32 dispId, TDispParams& params, QVariant* result) override;
};
