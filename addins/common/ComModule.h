#pragma once

#include "platform/Com.h"

// The part of an in-process server's entry points that every add-in module shares: handing out the
// factory of a served class, and whether the module may be unloaded.
// The module holds one reference to each factory from its first use on, so a factory is never freed
// while the library is loaded.
template <class T> IClassFactory* ModuleFactory()
{
    static IClassFactory* const factory = [] {
        auto* made = new TComFactory<T>;
        made->AddRef();
        return made;
    }();
    return factory;
}

// The factory of T when `clsid` names it.
template <class T> HRESULT ServeFactory(const TIID& served, const TIID* clsid, const TIID* iid, void** object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (*clsid != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return ModuleFactory<T>()->QueryInterface(*iid, object);
}

// S_OK while no object of the module lives but the factories it holds.
inline HRESULT ModuleCanUnloadNow(int factories)
{
    return ComObjectCount() <= factories ? S_OK : S_FALSE;
}
