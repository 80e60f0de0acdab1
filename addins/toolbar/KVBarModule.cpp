// The entry points of the toolbar band's library, and its registration, which also makes the browser
// show the band.
#include "addins/common/ComModule.h"
#include "addins/toolbar/BandPages.h"
#include "addins/toolbar/ToolBandObj.h"
#include "platform/Registry.h"

namespace {

const QString ClassesKey = QStringLiteral("\\Software\\Classes\\");
const QString TypeLibraryKey = ClassesKey + "TypeLib\\" + GuidText(KVBar::LIBID);

QString ClassKey()
{
    return ClassesKey + "CLSID\\" + GuidText(KVBar::CLSID_ToolBandObj);
}

bool WriteDefault(TRegistry& registry, const QString& key, const QString& value)
{
    return registry.OpenKey(key, true) && registry.WriteString(QString(), value);
}

// What the class registration leaves out: the version-independent name, the programmable mark and the
// type library.
bool RegisterBandClassExtras(TRegistry& registry)
{
    const QString title = QString::fromLatin1(KVBar::Title);
    const QString independent = ClassesKey + KVBar::VersionIndependentProgID;
    return WriteDefault(registry, independent, title) &&
           WriteDefault(registry, independent + "\\CLSID", GuidText(KVBar::CLSID_ToolBandObj)) &&
           WriteDefault(registry, independent + "\\CurVer", QString::fromLatin1(KVBar::ProgID)) &&
           registry.OpenKey(ClassKey(), false) &&
           registry.WriteString(QStringLiteral("VersionIndependentProgID"),
                                KVBar::VersionIndependentProgID) &&
           registry.CreateKey(ClassKey() + "\\Programmable") &&
           WriteDefault(registry, ClassKey() + "\\TypeLib", GuidText(KVBar::LIBID)) &&
           WriteDefault(registry, TypeLibraryKey + "\\1.0", QStringLiteral("KVBar 1.0 Type Library"));
}

bool DeleteKeyIfPresent(TRegistry& registry, const QString& key)
{
    return !registry.KeyExists(key) || registry.DeleteKey(key);
}

// A new browser window with the band shown, on the product's home page; nothing when no browser serves
// its window class.
void OpenBrowserWithBand()
{
    ComPtr<IWebBrowser2> browser;
    if (FAILED(CoCreateInstance(CLSID_InternetExplorer, nullptr, IWebBrowser2::IID, browser.PutVoid())))
        return;
    browser->put_Visible(true);
    browser->ShowBrowserBar(KVBar::CLSID_ToolBandObj, true);
    browser->Navigate(BandPages::Home());
}

bool RegisterBandExtras()
{
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    const bool ok =
        machine.OpenKey(KVBar::ToolbarKey, true) &&
        machine.WriteString(GuidText(KVBar::CLSID_ToolBandObj), QString::fromLatin1(KVBar::Title));
    OpenBrowserWithBand();
    return ok;
}

} // namespace

KV_COM_EXPORT HRESULT DllGetClassObject(const TIID* clsid, const TIID* iid, void** object)
{
    // Both factories live from the first call on, so that DllCanUnloadNow counts them right.
    ModuleFactory<CToolBandObj>();
    ModuleFactory<CDragClass>();
    if (clsid && *clsid == KVBar::CLSID_DragClass)
        return ServeFactory<CDragClass>(KVBar::CLSID_DragClass, clsid, iid, object);
    return ServeFactory<CToolBandObj>(KVBar::CLSID_ToolBandObj, clsid, iid, object);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow()
{
    return ModuleCanUnloadNow(2);
}

KV_COM_EXPORT HRESULT DllRegisterServer()
{
    const QString library = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    // The class key is replaced whole.
    const bool ok = DeleteKeyIfPresent(machine, ClassKey()) &&
                    RegisterInprocServer(KVBar::CLSID_ToolBandObj, library, QString::fromLatin1(KVBar::Title),
                                         QString::fromLatin1(KVBar::ProgID)) &&
                    RegisterBandClassExtras(machine) && RegisterBandExtras();
    return ok ? S_OK : E_FAIL;
}

KV_COM_EXPORT HRESULT DllUnregisterServer()
{
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    bool ok = true;
    if (machine.OpenKey(KVBar::ToolbarKey, false) && machine.ValueExists(GuidText(KVBar::CLSID_ToolBandObj)))
        ok = machine.DeleteValue(GuidText(KVBar::CLSID_ToolBandObj));
    machine.CloseKey();
    ok = UnregisterInprocServer(KVBar::CLSID_ToolBandObj, QString::fromLatin1(KVBar::ProgID)) && ok;
    ok = DeleteKeyIfPresent(machine, ClassesKey + KVBar::VersionIndependentProgID) && ok;
    ok = DeleteKeyIfPresent(machine, TypeLibraryKey) && ok;
    return ok ? S_OK : E_FAIL;
}
