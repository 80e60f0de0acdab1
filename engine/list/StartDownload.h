#pragma once

// Starting a download: the proxy of this run (the download's own, the site manager's, the system's or the
// settings' proxies, with the bypass rules), the engine for its scheme, and the hand-over of URL, proxy and
// target to the engine. The functions of TDownloadFileData it defines are StartEngine and Start.

#include <QString>

class TDownloadFileData;
struct TProxySettings;

// The proxy list of the settings dialogs: an entry by its ID (port 3128 when the entry has none).
class IProxyList {
public:
    virtual ~IProxyList() = default;
    // False when the ID is not in the list.
    virtual bool GetProxy(int id, TProxySettings& proxy) const = 0;
};

// The installed list of the settings dialogs (core/ServiceHost.h); null means every proxy ID is unknown.
IProxyList* ProxyList();

// True when the proxy is to be used for hostWithPort ("host:port"), false when a mask of the blank-separated
// bypass list matches its start (case-insensitive, "*" any text) or "<local>" meets a host without a dot.
bool TestProxyBypass(const QString& hostWithPort, const QString& bypassList);
