/*
 * Turns a class id into a live object, first through factories that running code has put in a
 * table on the application object, then through the library path stored in the registry.
 * Registration writes that path, and CoCreateInstance reads it back, resolves the library's entry
 * point, and goes through a factory to the object. Resolved entry points are cached per path.
 * Registry and table lookups both key on the text from GuidText, so writers and readers have to
 * share that one spelling.
 */
#include "platform/Com.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QVariantMap>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "platform/Registry.h"

namespace {

const QString ClassesKey = QStringLiteral("\\Software\\Classes\\");

QString ClassKey(const TIID& clsid)
{
    return ClassesKey + "CLSID\\" + GuidText(clsid);
}

bool WriteKeyValues(const QString& key, const QList<QPair<QString, QString>>& values)
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    return registry.OpenKey(key, true) && registry.WriteStrings(values);
}

// A key that can't be opened reads as an empty string, which the callers take to mean "not
// registered".
QString ReadKeyValue(const QString& key, const QString& name)
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    return registry.OpenKeyReadOnly(key) ? registry.ReadString(name) : QString();
}

// Libraries stay loaded for the life of the process, as objects they made may outlive every caller's
// reference to the factory.
TDllGetClassObject ClassObjectEntry(const QString& path)
{
    static QMutex lock;
    static QHash<QString, TDllGetClassObject> loaded;
    // Destroying a QLibrary does not unload its library: these only end with the process.
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    // Held across the load as well as the lookup, so two threads asking for the same path can't
    // both load it and add it twice.
    QMutexLocker locker(&lock);
    if (const auto found = loaded.constFind(path); found != loaded.cend())
        return *found;
    auto library = std::make_unique<QLibrary>(path);
    const auto entry = reinterpret_cast<TDllGetClassObject>(library->resolve("DllGetClassObject"));
    // Null covers both a library that fails to load and one without the entry point. Neither is
    // cached, so a later call tries again.
    if (!entry)
        return nullptr;
    libraries.push_back(std::move(library));
    loaded.insert(path, entry);
    return entry;
}

constexpr const char* ClassObjectsProperty = "kvClassObjects";

QVariantMap ClassObjects()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application ? application->property(ClassObjectsProperty).toMap() : QVariantMap();
}

// The pointer is borrowed: no reference is added for the caller. A missing entry converts to 0 and
// so to a null pointer.
IClassFactory* RunningClassObject(const TIID& clsid)
{
    return reinterpret_cast<IClassFactory*>(ClassObjects().value(GuidText(clsid)).value<quintptr>());
}

} // namespace

std::atomic<int>& ComObjectCount()
{
    static std::atomic<int> count{0};
    return count;
}

QString GuidText(const TIID& id)
{
    // QUuid writes lower-case hex digits, so "{0002df01-..." becomes "{0002DF01-...".
    return id.toString(QUuid::WithBraces).toUpper();
}

bool RegisterInprocServer(const TIID& clsid, const QString& libraryPath, const QString& description,
                          const QString& progId)
{
    QList<QPair<QString, QString>> classValues = {{QString(), description}};
    if (!progId.isEmpty())
        classValues.append({QStringLiteral("ProgID"), progId});
    // The chain stops at the first failed write and leaves earlier keys in place;
    // UnregisterInprocServer can still clear them, as it checks each key separately.
    bool ok = WriteKeyValues(ClassKey(clsid), classValues) &&
              WriteKeyValues(ClassKey(clsid) + "\\InprocServer32",
                             {{QString(), libraryPath}, {QStringLiteral("ThreadingModel"), "Apartment"}});
    if (ok && !progId.isEmpty())
        ok = WriteKeyValues(ClassesKey + progId, {{QString(), description}}) &&
             WriteKeyValues(ClassesKey + progId + "\\CLSID", {{QString(), GuidText(clsid)}});
    return ok;
}

bool UnregisterInprocServer(const TIID& clsid, const QString& progId)
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    // A key that is already absent counts as removed.
    bool ok = !registry.KeyExists(ClassKey(clsid)) || registry.DeleteKey(ClassKey(clsid));
    if (!progId.isEmpty() && registry.KeyExists(ClassesKey + progId))
        ok = registry.DeleteKey(ClassesKey + progId) && ok;
    return ok;
}

TIID CLSIDFromProgID(const QString& progId)
{
    // Empty or malformed text parses to a null id.
    return TIID(ReadKeyValue(ClassesKey + progId + "\\CLSID", QString()));
}

QString InprocServerPath(const TIID& clsid)
{
    return ReadKeyValue(ClassKey(clsid) + "\\InprocServer32", QString());
}

bool CoRegisterClassObject(const TIID& clsid, IClassFactory* factory)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !factory)
        return false;
    // Overwriting an existing entry directly would lose the reference the table holds on the old
    // factory.
    CoRevokeClassObject(clsid);
    factory->AddRef();
    // The property hands out a copy of the map, so a change takes effect only once it is set
    // again.
    QVariantMap table = ClassObjects();
    table.insert(GuidText(clsid), QVariant::fromValue(reinterpret_cast<quintptr>(factory)));
    application->setProperty(ClassObjectsProperty, table);
    return true;
}

void CoRevokeClassObject(const TIID& clsid)
{
    QCoreApplication* application = QCoreApplication::instance();
    IClassFactory* factory = RunningClassObject(clsid);
    if (!application || !factory)
        return;
    QVariantMap table = ClassObjects();
    table.remove(GuidText(clsid));
    application->setProperty(ClassObjectsProperty, table);
    // Released after the table is stored, so a factory that deletes itself here can no longer be
    // looked up.
    factory->Release();
}

HRESULT CoCreateInstance(const TIID& clsid, IUnknown* outer, const TIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A running factory's answer is final: if it fails, the registry isn't tried.
    if (IClassFactory* running = RunningClassObject(clsid))
        return running->CreateInstance(outer, iid, object);
    const QString path = InprocServerPath(clsid);
    if (path.isEmpty())
        return REGDB_E_CLASSNOTREG;
    const TDllGetClassObject entry = ClassObjectEntry(path);
    if (!entry)
        return CLASS_E_CLASSNOTAVAILABLE;
    // Drops the factory reference on return; the created object lives on through its own.
    ComPtr<IClassFactory> factory;
    const HRESULT hr = entry(&clsid, &IClassFactory::IID, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

QString ModulePathOf(const void* address)
{
    Dl_info info{};
    // Unlike most C calls, dladdr reports failure with 0.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}
