#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>
#include <atomic>
#include <vector>

// A small component object model for the browser add-ins: reference-counted interfaces found by
// interface id, class factories exported by in-process servers (shared libraries), and the class
// registrations that say which library serves a class, kept in the local machine's registry under
// "Software\Classes" as the system keeps them.
using HRESULT = qint32;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

using TIID = QUuid;

class IUnknown {
public:
    static inline const TIID IID{"{00000000-0000-0000-C000-000000000046}"};
    virtual HRESULT QueryInterface(const TIID& iid, void** object) = 0;
    virtual quint32 AddRef() = 0;
    virtual quint32 Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static inline const TIID IID{"{00000001-0000-0000-C000-000000000046}"};
    virtual HRESULT CreateInstance(IUnknown* outer, const TIID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// The arguments of a call through IDispatch, in the order the method declares them (not reversed).
// Arguments declared by reference are changed in place by the callee.
struct TDispParams {
    std::vector<QVariant> Args;
};

class IDispatch : public IUnknown {
public:
    static inline const TIID IID{"{00020400-0000-0000-C000-000000000046}"};
    virtual HRESULT GetTypeInfoCount(quint32* count) = 0;
    virtual HRESULT GetTypeInfo(quint32 index, void** info) = 0;
    virtual HRESULT GetIDsOfNames(const QString& name, qint32* dispId) = 0;
    virtual HRESULT Invoke(qint32 dispId, TDispParams& params, QVariant* result) = 0;
};

// Holds one reference; copying adds one, destruction releases it.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* object) : Object(object)
    {
        if (Object)
            Object->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.Object) {}
    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr copy(other);
        std::swap(Object, copy.Object);
        return *this;
    }
    ~ComPtr() { Reset(); }
    void Reset()
    {
        if (Object)
            Object->Release();
        Object = nullptr;
    }
    // The slot an out parameter fills with a reference of its own.
    T** Put()
    {
        Reset();
        return &Object;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Get() const { return Object; }
    T* operator->() const { return Object; }
    explicit operator bool() const { return Object != nullptr; }

private:
    T* Object = nullptr;
};

// The reference count and QueryInterface of an object that implements the interfaces Is...; the object
// deletes itself when the last reference goes. Every live object counts for the module's
// DllCanUnloadNow.
std::atomic<int>& ComObjectCount();

template <class... Is> class TComObject : public Is... {
public:
    TComObject() { ++ComObjectCount(); }
    HRESULT QueryInterface(const TIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::IID)
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        else
            (Offer<Is>(iid, object) || ...);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    quint32 AddRef() override { return ++References; }
    quint32 Release() override
    {
        const quint32 left = --References;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ~TComObject() override { --ComObjectCount(); }

private:
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    // An interface answers for its own id and for the ids of the interfaces it derives from.
    template <class I> bool Offer(const TIID& iid, void** object)
    {
        if (!Answers<I>(iid))
            return false;
        *object = static_cast<I*>(this);
        return true;
    }
    template <class I> static bool Answers(const TIID& iid)
    {
        if (iid == I::IID)
            return true;
        if constexpr (requires { typename I::Base; })
            return Answers<typename I::Base>(iid);
        return false;
    }
    std::atomic<quint32> References{0};
};

// A factory that makes objects of class T (default-constructible, deriving from TComObject).
template <class T> class TComFactory : public TComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, const TIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        T* made = new T;
        made->AddRef();
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

// Braced upper-case text of a class or interface id, as the registry keeps it.
QString GuidText(const TIID& id);

// Class registrations: "Software\Classes\CLSID\{id}" with the description as default value, the
// library in "InprocServer32" (default value, and "ThreadingModel" = "Apartment"), and the program
// identifier under both the class key ("ProgID") and "Software\Classes\<progId>\CLSID".
bool RegisterInprocServer(const TIID& clsid, const QString& libraryPath, const QString& description,
                          const QString& progId = QString());
bool UnregisterInprocServer(const TIID& clsid, const QString& progId = QString());
// The class a program identifier names; a null id when none is registered.
TIID CLSIDFromProgID(const QString& progId);
// The registered library of a class; empty when the class is not registered.
QString InprocServerPath(const TIID& clsid);

// Loads the class's registered library (once per process), asks its DllGetClassObject for the factory
// and the factory for the object. Answers REGDB_E_CLASSNOTREG for an unregistered class.
HRESULT CoCreateInstance(const TIID& clsid, IUnknown* outer, const TIID& iid, void** object);

// Class objects that servers running in this process offer (the browser serves its own window class
// so). The table lives on the application object, so that every library of the process that carries
// this layer sees the same one; it holds a reference to each factory until revoked. CoCreateInstance
// asks it before the registrations. False without an application object.
bool CoRegisterClassObject(const TIID& clsid, IClassFactory* factory);
void CoRevokeClassObject(const TIID& clsid);

// The entry points an in-process server exports.
extern "C" {
using TDllGetClassObject = HRESULT (*)(const TIID* clsid, const TIID* iid, void** object);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
}

// The path of the shared library (or program) that holds `address`; empty when unknown.
QString ModulePathOf(const void* address);

// Marks an in-process server's entry points, the only names its library shows.
#define KV_COM_EXPORT extern "C" __attribute__((visibility("default")))
