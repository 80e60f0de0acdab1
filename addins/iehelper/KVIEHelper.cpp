/*
 * Listens to one browser window and takes over the navigations that the catch rules claim. SetSite
 * stores the browser and subscribes to its events, which then arrive in Invoke. For a navigation,
 * CatchNavigation asks the rules for a verdict; a caught link is cancelled in the event's own
 * arguments and goes to HandOver. If the program refuses it, the browser is sent to the link again
 * with the rules told to let it pass. The quit event ends the subscription and releases the
 * browser.
 */
#include "addins/iehelper/KVIEHelper.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "core/URL.h"

namespace {

constexpr int NoticeBrowserActivity = 1;
// Positions in the argument list of BeforeNavigate2, counted from 0 in declared order: the browser
// object is 0, the URL 1, the post data 4.
constexpr int ArgURL = 1;
constexpr int ArgPostData = 4;

// A failure inside the hand-off is the one the user is told of, in the browser's own process.
void ShowException(const char* what)
{
    const QString text = QStringLiteral("Exception raised: %1").arg(QString::fromLocal8Bit(what));
    // A message box needs a QApplication; with no application object, or only a core one, the text
    // goes to stderr.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QStringLiteral("KVIEHLP.DLL"), text);
    else
        fprintf(stderr, "KVIEHLP.DLL: %s\n", qPrintable(text));
}

} // namespace

TKVIEHelper::TKVIEHelper() : Store(std::make_unique<T3RKRegistry>("Kelvane"))
{
    // Registering the same message name again gives the same id, so the result is dropped here and
    // asked for anew at each post.
    RegisterWindowMessage("IE3RKNotify");
}

TKVIEHelper::~TKVIEHelper()
{
    Rules.Detach();
}

HRESULT TKVIEHelper::SetSite(IUnknown* site)
{
    // A null site changes nothing: the subscription is ended by the quit event, not from here.
    if (!site)
        return E_FAIL;
    ComPtr<IWebBrowser2> browser;
    if (FAILED(site->QueryInterface(IWebBrowser2::IID, browser.PutVoid())))
        return E_FAIL;
    Browser = browser;
    ConnectBrowser(true);
    return S_OK;
}

HRESULT TKVIEHelper::GetSite(const TIID&, void** site)
{
    if (site)
        *site = nullptr;
    return E_FAIL;
}

HRESULT TKVIEHelper::GetTypeInfoCount(quint32* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT TKVIEHelper::GetTypeInfo(quint32, void**)
{
    return E_NOTIMPL;
}

HRESULT TKVIEHelper::GetIDsOfNames(const QString&, qint32*)
{
    return E_NOTIMPL;
}

TWindowHandle TKVIEHelper::ReadApplicationHandle()
{
    bool ok = false;
    // Text that is not a number gives 0, which the posting code takes as no window to notify.
    const TWindowHandle handle = Store->ReadSetting("ApplicationHandle", true).toULongLong(&ok);
    return ok ? handle : 0;
}

void TKVIEHelper::ConnectBrowser(bool connect)
{
    Rules.Attach();
    MainWindowHandle = ReadApplicationHandle();
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (!Browser || FAILED(Browser->QueryInterface(IConnectionPointContainer::IID, container.PutVoid())) ||
        FAILED(container->FindConnectionPoint(DWebBrowserEvents2::IID, point.Put())))
        return;
    if (connect) {
        // The cast picks the interface that the connection point calls for events. Advise fills in
        // the cookie that Unadvise needs later to end this same subscription.
        point->Advise(static_cast<IDispatch*>(this), &ConnectionCookie);
    } else {
        point->Unadvise(ConnectionCookie);
        ConnectionCookie = 0;
        // The sink held the browser alive; the window is gone.
        Browser.Reset();
    }
}

HRESULT TKVIEHelper::Invoke(qint32 dispId, TDispParams& params, QVariant*)
{
    switch (dispId) {
    case DWebBrowserEvents2::DISPID_QUIT:
    case DWebBrowserEvents2::DISPID_ONQUIT:
        ConnectBrowser(false);
        break;
    case DWebBrowserEvents2::DISPID_PROGRESSCHANGE:
        if (MainWindowHandle != 0)
            PostMessage(MainWindowHandle, RegisterWindowMessage("IE3RKNotify"), NoticeBrowserActivity, 0);
        break;
    case DWebBrowserEvents2::DISPID_BEFORENAVIGATE2:
    case DWebBrowserEvents2::DISPID_FILEDOWNLOAD:
        CatchNavigation(params);
        break;
    default:
        break;
    }
    return S_OK;
}

void TKVIEHelper::CatchNavigation(TDispParams& params)
{
    // Only BeforeNavigate2 carries the arguments of a navigation; a file download never is one.
    if (params.Args.size() <= DWebBrowserEvents2::BeforeNavigateCancel || !Browser)
        return;
    // Read again for each navigation, so that a program started after this window was opened is
    // notified too.
    MainWindowHandle = ReadApplicationHandle();
    TNavigation navigation{params.Args[ArgURL].toString(), params.Args[ArgPostData].toByteArray(),
                           TCatchKeys::Current()};
    const TCatchVerdict verdict = Rules.Judge(navigation);
    if (verdict.Action == TCatchVerdict::ShowFeatures) {
        Browser->Stop();
        Browser->Navigate(verdict.URL);
        return;
    }
    if (verdict.Action == TCatchVerdict::Pass) {
        if (MainWindowHandle != 0)
            PostMessage(MainWindowHandle, RegisterWindowMessage("IE3RKNotify"), NoticeBrowserActivity, 0);
        return;
    }
    const QString url = verdict.URL;
    // Set before the hand-off, so the browser drops the navigation even when the hand-off throws.
    // If the program refuses, HandOver starts a new navigation instead of taking this cancel back.
    params.Args[DWebBrowserEvents2::BeforeNavigateCancel] = true;
    // Invoke is called by the browser through COM, and a C++ exception must not travel out through
    // that call.
    try {
        HandOver(url);
    } catch (const std::exception& error) {
        ShowException(error.what());
    }
}

void TKVIEHelper::HandOver(const QString& url)
{
    // The hand-off may wait for the user; the browser window may quit meanwhile.
    const ComPtr<IWebBrowser2> browser = Browser;
    browser->Stop();
    QString referer;
    // The page the window shows now serves as the referer. An empty address means that the window
    // has no page yet, as when it was opened just for this link, so it is closed once the link is
    // taken.
    browser->get_LocationURL(&referer);
    if (PassURLToProgram(url, referer)) {
        if (referer.isEmpty())
            browser->Quit();
        return;
    }
    // Must come before Navigate, which raises BeforeNavigate2 for the same URL again; otherwise
    // the rules could catch the refused link once more and the two would go round in a circle.
    Rules.PassNext();
    browser->Navigate(url);
}

bool TKVIEHelper::PassURLToProgram(const QString& url, const QString& referer)
{
    TLinkHandOff handOff;
    return handOff.PassFromHelper(url, referer, Cookies.GetCookies(url));
}
