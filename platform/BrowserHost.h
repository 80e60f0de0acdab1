#pragma once

#include "platform/Com.h"

// The interfaces through which a browser hosts the add-ins, with just the operations they use. The
// browser itself is outside the program; tests play it.

class IObjectWithSite : public IUnknown {
public:
    static inline const TIID IID{"{FC4801A3-2BA9-11CF-A229-00AA003D7352}"};
    // A null site ends the attachment.
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(const TIID& iid, void** site) = 0;
};

class IConnectionPoint : public IUnknown {
public:
    static inline const TIID IID{"{B196B286-BAB4-101A-B69C-00AA00341D07}"};
    virtual HRESULT Advise(IUnknown* sink, quint32* cookie) = 0;
    virtual HRESULT Unadvise(quint32 cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    static inline const TIID IID{"{B196B284-BAB4-101A-B69C-00AA00341D07}"};
    virtual HRESULT FindConnectionPoint(const TIID& iid, IConnectionPoint** point) = 0;
};

// The browser window's events reach a sink through IDispatch::Invoke with these dispatch ids.
struct DWebBrowserEvents2 {
    static inline const TIID IID{"{34A715A0-6587-11D0-924A-0020AFC7AC4D}"};
    static constexpr qint32 DISPID_QUIT = 103;
    static constexpr qint32 DISPID_PROGRESSCHANGE = 108;
    // Arguments: disp, URL, flags, target frame, POST data (QByteArray), headers, Cancel (bool, by
    // reference).
    static constexpr qint32 DISPID_BEFORENAVIGATE2 = 250;
    static constexpr qint32 DISPID_ONQUIT = 253;
    // Arguments: ActiveDocument, Cancel (by reference).
    static constexpr qint32 DISPID_FILEDOWNLOAD = 270;
    static constexpr int BeforeNavigateCancel = 6;
};

class IHTMLDocument2;

class IWebBrowser2 : public IDispatch {
public:
    static inline const TIID IID{"{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}"};
    using Base = IDispatch;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Navigate(const QString& url) = 0;
    virtual HRESULT Navigate2(const QString& url) = 0;
    virtual HRESULT get_LocationURL(QString* url) = 0;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_Document(IDispatch** document) = 0;
    virtual HRESULT put_StatusText(const QString& text) = 0;
    virtual HRESULT put_Visible(bool visible) = 0;
    virtual HRESULT ShowBrowserBar(const TIID& clsid, bool show) = 0;
};

class IBindCtx;

class IMoniker : public IUnknown {
public:
    static inline const TIID IID{"{0000000F-0000-0000-C000-000000000046}"};
    virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, QString* name) = 0;
};

class IDownloadManager : public IUnknown {
public:
    static inline const TIID IID{"{988934A4-064B-11D3-BB80-00104B35E7F9}"};
    // S_OK: the download is taken and the browser does not fetch the file itself.
    virtual HRESULT Download(IMoniker* moniker, IBindCtx* context, quint32 bindVerb, qint32 bindFlags,
                             void* bindInfo, const QString& headers, const QString& redirect,
                             quint32 codePage) = 0;
};
