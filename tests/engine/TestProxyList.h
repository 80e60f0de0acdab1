#pragma once

#include "core/XMLFunc.h"
#include "engine/list/StartDownload.h"

#include <map>

// The proxy list of a test: entries by ID.
class TTestProxyList : public IProxyList {
public:
    std::map<int, TProxySettings> Entries;
    bool GetProxy(int id, TProxySettings& proxy) const override
    {
        const auto it = Entries.find(id);
        if (it == Entries.end())
            return false;
        proxy = it->second;
        return true;
    }
};
