#pragma once

#include <QPointer>

#include "addins/toolbar/ToolBandIds.h"
#include "platform/BrowserHost.h"

class CBandToolbar;

// The band's own dual interface; it has no methods of its own.
class IToolBandObj : public IDispatch {
public:
    static inline const TIID IID = KVBar::IID_IToolBandObj;
    using Base = IDispatch;
};

// The band object the browser makes for each of its windows that shows "KV Bar": it builds the band
// window and its toolbar when the browser gives it a site, and answers the browser's questions about
// size, focus and keys.
class CToolBandObj
    : public TComObject<IDeskBand, IObjectWithSite, IPersistStream, IInputObject, IToolBandObj> {
public:
    CToolBandObj();

    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(const TIID& iid, void** site) override;

    HRESULT GetBandInfo(quint32 bandId, quint32 viewMode, TDeskBandInfo* info) override;
    HRESULT GetWindow(QWidget** window) override;
    HRESULT ContextSensitiveHelp(bool enterMode) override;
    HRESULT ShowDW(bool show) override;
    HRESULT CloseDW(quint32 reserved) override;
    HRESULT ResizeBorderDW(const void* border, IUnknown* site, bool reserved) override;

    HRESULT UIActivateIO(bool activate, QKeyEvent* message) override;
    HRESULT HasFocusIO() override;
    HRESULT TranslateAcceleratorIO(QKeyEvent* message) override;

    HRESULT GetClassID(TIID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, bool clearDirty) override;
    HRESULT GetSizeMax(quint64* size) override;

    HRESULT GetTypeInfoCount(quint32* count) override;
    HRESULT GetTypeInfo(quint32 index, void** info) override;
    HRESULT GetIDsOfNames(const QString& name, qint32* dispId) override;
    HRESULT Invoke(qint32 dispId, TDispParams& params, QVariant* result) override;

    // Tells the site that the band's input controls gained or lost the focus.
    void NotifyFocusChange(bool focus);
    CBandToolbar* Toolbar() const;

protected:
    ~CToolBandObj() override;

private:
    bool CreateBandWindow();
    void DestroyBandWindow();

    QPointer<QWidget> ParentWindow;
    ComPtr<IInputObjectSite> Site;
    ComPtr<IWebBrowser2> Browser;
    quint32 BandId = 0;
    quint32 ViewMode = 0;
    bool Shown = false;
    bool ContextHelp = false;
    QPointer<QWidget> BandWindow;
    QPointer<CBandToolbar> BandToolbar;
};

// A class the type library declares, with no behaviour.
class IDragClass : public IUnknown {
public:
    static inline const TIID IID = KVBar::IID_IDragClass;
};

class CDragClass : public TComObject<IDragClass> {};
