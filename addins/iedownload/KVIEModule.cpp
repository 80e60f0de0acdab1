// The entry points of the automation object's and download manager's library.
#include "addins/common/ComModule.h"
#include "addins/iedownload/IEDownloadManager.h"
#include "addins/iedownload/MoveURL.h"

// The download manager is served only for its own class id. Any other id, and a null one, goes on
// to the MoveURL factory together with the id that factory stands for.
KV_COM_EXPORT HRESULT DllGetClassObject(const TIID* clsid, const TIID* iid, void** object)
{
    if (clsid && *clsid == KVIE::CLSID_IEDownloadManager)
        return ServeFactory<TIEDownloadManager>(KVIE::CLSID_IEDownloadManager, clsid, iid, object);
    return ServeFactory<TMoveURL>(KVIE::CLSID_MoveURL, clsid, iid, object);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return ModuleCanUnloadNow(2);
}

KV_COM_EXPORT HRESULT DllRegisterServer()
{
    // The address of a function inside this library finds the library's own path, not that of the
    // process that loaded it.
    const QString library = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    // The second class is registered only after the first succeeded; a failure there leaves the
    // first one registered.
    const bool ok =
        RegisterInprocServer(KVIE::CLSID_MoveURL, library, "MoveURL Object", KVIE::ProgID_MoveURL) &&
        RegisterInprocServer(KVIE::CLSID_IEDownloadManager, library, "KV Download catcher for IE6",
                             "KVIE.IEDownloadManager");
    return ok ? S_OK : E_FAIL;
}

KV_COM_EXPORT HRESULT DllUnregisterServer()
{
    const bool ok = UnregisterInprocServer(KVIE::CLSID_MoveURL, KVIE::ProgID_MoveURL) &&
                    UnregisterInprocServer(KVIE::CLSID_IEDownloadManager, "KVIE.IEDownloadManager");
    // Runs whatever the unregistration gave, and its outcome does not enter the result.
    RemoveHookKeys();
    return ok ? S_OK : E_FAIL;
}
