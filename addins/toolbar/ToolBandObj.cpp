/*
 * Connects the browser's band interfaces to a Qt toolbar. SetSite does the real work: it takes the
 * parent window and the browser from the site, builds the band window with the toolbar inside, and
 * keeps the site for focus notices. The size, focus and key calls then go to the toolbar and have
 * fallback answers while there is none. The persistence and dispatch methods give fixed answers,
 * as the band stores nothing and offers no scripting.
 */
#include "addins/toolbar/ToolBandObj.h"

#include <QVBoxLayout>

#include "addins/toolbar/BandToolbar.h"

namespace {

constexpr int BandHeight = 22;
constexpr int MinimumWidth = 70;
constexpr quint32 ModeFlags =
    TDeskBandInfo::DBIMF_VARIABLEHEIGHT | TDeskBandInfo::DBIMF_USECHEVRON | TDeskBandInfo::DBIMF_BREAK;

} // namespace

CToolBandObj::CToolBandObj() = default;

CToolBandObj::~CToolBandObj()
{
    DestroyBandWindow();
}

HRESULT CToolBandObj::SetSite(IUnknown* site)
{
    // Dropped before anything else, so that after a null site or a failure below no focus notice
    // reaches the old site.
    Site.Reset();
    if (!site)
        return S_OK;
    ComPtr<IOleWindow> window;
    QWidget* parent = nullptr;
    if (FAILED(site->QueryInterface(IOleWindow::IID, window.PutVoid())) ||
        FAILED(window->GetWindow(&parent)) || !parent)
        return E_FAIL;
    ParentWindow = parent;
    ComPtr<IServiceProvider> services;
    Browser.Reset();
    if (SUCCEEDED(site->QueryInterface(IServiceProvider::IID, services.PutVoid())))
        services->QueryService(SID_SWebBrowserApp, IWebBrowser2::IID, Browser.PutVoid());
    // Without the browser the band could do nothing: the browser then shows no band.
    if (!Browser || !CreateBandWindow())
        return E_FAIL;
    // The focus site comes last: until it is set, NotifyFocusChange drops what the new toolbar
    // reports and GetSite fails.
    return SUCCEEDED(site->QueryInterface(IInputObjectSite::IID, Site.PutVoid())) ? S_OK : E_FAIL;
}

HRESULT CToolBandObj::GetSite(const TIID& iid, void** site)
{
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return Site ? Site->QueryInterface(iid, site) : E_FAIL;
}

bool CToolBandObj::CreateBandWindow()
{
    // A repeated SetSite replaces the earlier window instead of adding a second one to the parent.
    DestroyBandWindow();
    BandWindow = new QWidget(ParentWindow);
    BandWindow->setObjectName(QStringLiteral("BandToolBarReflectorCtrl"));
    BandWindow->setGeometry(ParentWindow->rect());
    auto* layout = new QVBoxLayout(BandWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    BandToolbar =
        new CBandToolbar(BandWindow, Browser.Get(), [this](bool focus) { NotifyFocusChange(focus); });
    layout->addWidget(BandToolbar);
    layout->addStretch();
    BandWindow->show();
    return BandToolbar != nullptr;
}

void CToolBandObj::DestroyBandWindow()
{
    // The toolbar is a child and goes with the window. Both pointers are QPointers that clear
    // themselves, so this also works when the parent has already deleted the window or none was
    // built.
    delete BandWindow.data();
}

HRESULT CToolBandObj::GetBandInfo(quint32 bandId, quint32 viewMode, TDeskBandInfo* info)
{
    BandId = bandId;
    ViewMode = viewMode;
    if (!info)
        return S_OK;
    // Only the fields asked for in the mask are filled; the others keep the caller's values.
    if (info->Mask & TDeskBandInfo::DBIM_MINSIZE)
        info->MinSize = QPoint(MinimumWidth, BandHeight);
    if (info->Mask & TDeskBandInfo::DBIM_MAXSIZE)
        info->MaxSize = QPoint(0, BandHeight);
    if (info->Mask & TDeskBandInfo::DBIM_INTEGRAL)
        info->Integral = QPoint(1, 1);
    if (info->Mask & TDeskBandInfo::DBIM_ACTUAL)
        info->Actual = QPoint(BandToolbar ? BandToolbar->sizeHint().width() : 0, BandHeight);
    if (info->Mask & TDeskBandInfo::DBIM_TITLE)
        info->Title = QString::fromLatin1(KVBar::Title);
    if (info->Mask & TDeskBandInfo::DBIM_MODEFLAGS)
        info->ModeFlags = ModeFlags;
    // The browser's own background shows behind the band.
    info->Mask &= ~TDeskBandInfo::DBIM_BKCOLOR;
    return S_OK;
}

HRESULT CToolBandObj::GetWindow(QWidget** window)
{
    // The browser gets the toolbar, not the window around it, and ShowDW shows or hides that same
    // widget. Before a site is set the answer is a null window with S_OK.
    if (!window)
        return E_INVALIDARG;
    *window = BandToolbar.data();
    return S_OK;
}

HRESULT CToolBandObj::ContextSensitiveHelp(bool enterMode)
{
    ContextHelp = enterMode;
    return S_OK;
}

HRESULT CToolBandObj::ShowDW(bool show)
{
    Shown = show;
    if (BandToolbar)
        BandToolbar->setVisible(show);
    return S_OK;
}

HRESULT CToolBandObj::CloseDW(quint32)
{
    return S_OK;
}

HRESULT CToolBandObj::ResizeBorderDW(const void*, IUnknown*, bool)
{
    return E_NOTIMPL;
}

HRESULT CToolBandObj::UIActivateIO(bool activate, QKeyEvent*)
{
    if (activate && BandToolbar)
        BandToolbar->FocusSearchBox();
    return S_OK;
}

HRESULT CToolBandObj::HasFocusIO()
{
    return BandToolbar && BandToolbar->HasFocusInside() ? S_OK : S_FALSE;
}

HRESULT CToolBandObj::TranslateAcceleratorIO(QKeyEvent* message)
{
    // S_FALSE means the key was not used here, so the browser may handle it.
    return BandToolbar ? BandToolbar->TranslateKey(message) : S_FALSE;
}

HRESULT CToolBandObj::GetClassID(TIID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = KVBar::CLSID_ToolBandObj;
    return S_OK;
}

HRESULT CToolBandObj::IsDirty()
{
    // S_FALSE means unchanged, which fits Load and Save succeeding without touching the stream.
    return S_FALSE;
}

HRESULT CToolBandObj::Load(IStream*)
{
    return S_OK;
}

HRESULT CToolBandObj::Save(IStream*, bool)
{
    return S_OK;
}

HRESULT CToolBandObj::GetSizeMax(quint64*)
{
    return E_NOTIMPL;
}

HRESULT CToolBandObj::GetTypeInfoCount(quint32* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT CToolBandObj::GetTypeInfo(quint32, void**)
{
    return E_NOTIMPL;
}

HRESULT CToolBandObj::GetIDsOfNames(const QString&, qint32*)
{
    return E_NOTIMPL;
}

HRESULT CToolBandObj::Invoke(qint32, TDispParams&, QVariant*)
{
    return E_NOTIMPL;
}

void CToolBandObj::NotifyFocusChange(bool focus)
{
    // Several bases lead to IUnknown, so the cast picks one of them; without it the conversion
    // would be ambiguous.
    if (Site)
        Site->OnFocusChangeIS(static_cast<IDeskBand*>(this), focus);
}

CBandToolbar* CToolBandObj::Toolbar() const
{
    return BandToolbar.data();
}
