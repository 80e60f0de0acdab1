/*
 * Turns the browser's download request into a URL and gives it to the automation object, which is
 * created through COM by its class id. Only S_OK from that object counts as taken. A separate
 * cleanup function deletes the two registry values that switch the hook on.
 */
#include "addins/iedownload/IEDownloadManager.h"

#include "addins/common/AddinClasses.h"
#include "platform/Registry.h"

// The headers and the other arguments are ignored, so the link travels with an empty referer.
HRESULT TIEDownloadManager::Download(IMoniker* moniker, IBindCtx* context, quint32, qint32, void*,
                                     const QString&, const QString&, quint32)
{
    QString url;
    if (!moniker || FAILED(moniker->GetDisplayName(context, nullptr, &url)) || url.isEmpty())
        return E_FAIL;
    ComPtr<IMoveURL> mover;
    if (FAILED(CoCreateInstance(KVIE::CLSID_MoveURL, nullptr, IMoveURL::IID, mover.PutVoid())))
        return E_FAIL;
    // S_FALSE from the mover means nothing reached the program: the browser must not drop the download.
    return mover->AddURL(url, QString()) == S_OK ? S_OK : E_FAIL;
}

void RemoveHookKeys()
{
    TRegistry user;
    if (user.OpenKey("\\Software\\Microsoft\\Internet Explorer", false))
        user.DeleteValue("DownloadUI");
    if (user.OpenKey("\\Software\\3RK\\Kelvane", false))
        user.DeleteValue("AdvancedIEInt");
}
