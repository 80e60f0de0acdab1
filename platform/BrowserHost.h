#pragma once

#include <QPoint>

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

// ---- what a toolbar band uses of the browser, and what the browser asks of a band ----

class QWidget;
class QKeyEvent;
class IStream;

// The class of a new browser window, served by the browser's own (local) server.
inline const TIID CLSID_InternetExplorer{"{0002DF01-0000-0000-C000-000000000046}"};
// The service a band asks its site for to reach the browser window.
inline const TIID SID_SWebBrowserApp{"{0002DF05-0000-0000-C000-000000000046}"};

// A window here is a widget: the host places the band's widget in its own.
class IOleWindow : public IUnknown {
public:
    static inline const TIID IID{"{00000114-0000-0000-C000-000000000046}"};
    virtual HRESULT GetWindow(QWidget** window) = 0;
    virtual HRESULT ContextSensitiveHelp(bool enterMode) = 0;
};

class IDockingWindow : public IOleWindow {
public:
    static inline const TIID IID{"{012DD920-7B26-11D0-8CA9-00A0C92DBFE8}"};
    using Base = IOleWindow;
    virtual HRESULT ShowDW(bool show) = 0;
    virtual HRESULT CloseDW(quint32 reserved) = 0;
    virtual HRESULT ResizeBorderDW(const void* border, IUnknown* site, bool reserved) = 0;
};

// What a band tells the host about itself; only the parts named in Mask are asked for and filled.
struct TDeskBandInfo {
    static constexpr quint32 DBIM_MINSIZE = 0x1, DBIM_MAXSIZE = 0x2, DBIM_INTEGRAL = 0x4, DBIM_ACTUAL = 0x8,
                             DBIM_TITLE = 0x10, DBIM_MODEFLAGS = 0x20, DBIM_BKCOLOR = 0x40;
    static constexpr quint32 DBIMF_VARIABLEHEIGHT = 0x8, DBIMF_USECHEVRON = 0x80, DBIMF_BREAK = 0x100;
    quint32 Mask = 0;
    QPoint MinSize, MaxSize, Integral, Actual;
    QString Title;
    quint32 ModeFlags = 0;
};

class IDeskBand : public IDockingWindow {
public:
    static inline const TIID IID{"{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}"};
    using Base = IDockingWindow;
    virtual HRESULT GetBandInfo(quint32 bandId, quint32 viewMode, TDeskBandInfo* info) = 0;
};

// Focus and keys of a band's input controls. A key message is the key press or release the browser
// took from its queue.
class IInputObject : public IUnknown {
public:
    static inline const TIID IID{"{68284FAA-6A48-11D0-8C78-00C04FD918B4}"};
    virtual HRESULT UIActivateIO(bool activate, QKeyEvent* message) = 0;
    virtual HRESULT HasFocusIO() = 0;
    // S_OK: the band handled the key; S_FALSE: the browser goes on with it.
    virtual HRESULT TranslateAcceleratorIO(QKeyEvent* message) = 0;
};

class IInputObjectSite : public IUnknown {
public:
    static inline const TIID IID{"{F1DB8392-7331-11D0-8C99-00A0C92DBFE8}"};
    virtual HRESULT OnFocusChangeIS(IUnknown* object, bool focus) = 0;
};

class IServiceProvider : public IUnknown {
public:
    static inline const TIID IID{"{6D5140C1-7436-11CE-8034-00AA006009FA}"};
    virtual HRESULT QueryService(const TIID& service, const TIID& iid, void** object) = 0;
};

class IPersist : public IUnknown {
public:
    static inline const TIID IID{"{0000010C-0000-0000-C000-000000000046}"};
    virtual HRESULT GetClassID(TIID* clsid) = 0;
};

class IPersistStream : public IPersist {
public:
    static inline const TIID IID{"{00000109-0000-0000-C000-000000000046}"};
    using Base = IPersist;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, bool clearDirty) = 0;
    virtual HRESULT GetSizeMax(quint64* size) = 0;
};

// The page's object model, as far as a band reads its links.
class IHTMLElementCollection : public IUnknown {
public:
    static inline const TIID IID{"{3050F21F-98B5-11CF-BB82-00AA00BDCE0B}"};
    virtual HRESULT get_length(qint32* length) = 0;
    // The sub-collection of the elements with that tag name.
    virtual HRESULT tags(const QString& tagName, IHTMLElementCollection** collection) = 0;
    virtual HRESULT item(qint32 index, IUnknown** element) = 0;
};

// Reached from IWebBrowser2::get_Document by QueryInterface.
class IHTMLDocument2 : public IUnknown {
public:
    static inline const TIID IID{"{332C4425-26CB-11D0-B483-00C04FD90119}"};
    virtual HRESULT get_all(IHTMLElementCollection** all) = 0;
};

class IHTMLElement : public IUnknown {
public:
    static inline const TIID IID{"{3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}"};
    virtual HRESULT get_innerText(QString* text) = 0;
};

class IHTMLAnchorElement : public IUnknown {
public:
    static inline const TIID IID{"{3050F1DA-98B5-11CF-BB82-00AA00BDCE0B}"};
    virtual HRESULT get_href(QString* href) = 0;
};
