// The entry points of the helper object's library.
#include "addins/common/AddinClasses.h"
#include "addins/common/ComModule.h"
#include "addins/iehelper/KVIEHelper.h"
#include "platform/Registry.h"

namespace {

QString HelperKey()
{
    return KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper);
}

} // namespace

KV_COM_EXPORT HRESULT DllGetClassObject(const TIID* clsid, const TIID* iid, void** object)
{
    return ServeFactory<TKVIEHelper>(KVIEHLP::CLSID_KVIEHelper, clsid, iid, object);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return ModuleCanUnloadNow(1);
}

// The class registration, and the key that makes the browser load the helper into its windows.
KV_COM_EXPORT HRESULT DllRegisterServer()
{
    const QString library = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    const bool ok = RegisterInprocServer(KVIEHLP::CLSID_KVIEHelper, library, "IE 4.x-6.x BHO for Kelvane") &&
                    machine.CreateKey(HelperKey());
    return ok ? S_OK : E_FAIL;
}

KV_COM_EXPORT HRESULT DllUnregisterServer()
{
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    const bool keyGone = !machine.KeyExists(HelperKey()) || machine.DeleteKey(HelperKey());
    return UnregisterInprocServer(KVIEHLP::CLSID_KVIEHelper) && keyGone ? S_OK : E_FAIL;
}
