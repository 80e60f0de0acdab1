#pragma once

#include <memory>

#include "addins/common/CatchRules.h"
#include "addins/common/LinkHandOff.h"
#include "addins/common/MyGetCookies.h"
#include "core/Reg3rk.h"
#include "platform/BrowserHost.h"

// The helper object a browser loads into each of its windows: it watches the window's navigations and
// takes download links away from the browser, handing them to the program with their referer and
// cookies. The browser sees it as a site object and, through the window's connection point, as the
// sink of the window's events.
class TKVIEHelper : public TComObject<IObjectWithSite, IDispatch> {
public:
    TKVIEHelper();

    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(const TIID& iid, void** site) override;

    HRESULT GetTypeInfoCount(quint32* count) override;
    HRESULT GetTypeInfo(quint32 index, void** info) override;
    HRESULT GetIDsOfNames(const QString& name, qint32* dispId) override;
    HRESULT Invoke(qint32 dispId, TDispParams& params, QVariant* result) override;

    // Hands the link over; false when the program refused it or could not be reached.
    bool PassURLToProgram(const QString& url, const QString& referer);

protected:
    ~TKVIEHelper() override;

private:
    void ConnectBrowser(bool connect);
    void CatchNavigation(TDispParams& params);
    // Stops the browser and hands the caught link over; a refusal lets the browser fetch it itself.
    void HandOver(const QString& url);
    TWindowHandle ReadApplicationHandle();

    quint32 ConnectionCookie = 0;
    ComPtr<IWebBrowser2> Browser;
    std::unique_ptr<T3RKRegistry> Store;
    TCatchRules Rules;
    TWindowHandle MainWindowHandle = 0;
    TMyGetCookies Cookies;
};
