#pragma once

#include "platform/BrowserHost.h"

// The hook the browser calls for every download once the program named it as the browser's download
// user interface: the download goes to the program through the automation object.
class TIEDownloadManager : public TComObject<IDownloadManager> {
public:
    // S_OK when the program took the link; a failure lets the browser download the file itself.
    HRESULT Download(IMoniker* moniker, IBindCtx* context, quint32 bindVerb, qint32 bindFlags, void* bindInfo,
                     const QString& headers, const QString& redirect, quint32 codePage) override;
};

// Leaving the hook's registration also takes the browser's setting that names it, and the program's
// switch for it.
void RemoveHookKeys();
