#include "addins/iehelper/KVIEHelper.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "core/MakerSite.h"
#include "core/URL.h"

namespace {

// The product's pages: a browser that opens the home page before the program ever finished its first
// run is shown what the program does instead.
const QString HomePage = QString::fromLatin1(Maker::Site) + "/";
const QString HomePageFromProgram = QString::fromLatin1(Maker::Site) + "/?source=kv";
const QString FeaturesPage = QString::fromLatin1(Maker::Site) + "/features.htm";

constexpr int NoticeBrowserActivity = 1;
constexpr int ArgURL = 1;
constexpr int ArgPostData = 4;

// A failure inside the hand-off is the one the user is told of, in the browser's own process.
void ShowException(const char* what)
{
    const QString text = QStringLiteral("Exception raised: %1").arg(QString::fromLocal8Bit(what));
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QStringLiteral("KVIEHLP.DLL"), text);
    else
        fprintf(stderr, "KVIEHLP.DLL: %s\n", qPrintable(text));
}

// A setting as a switch; ok turns false for an empty or non-numeric value.
bool Switch(const QString& value, bool& ok)
{
    return value.trimmed().toInt(&ok) != 0;
}

} // namespace

TKVIEHelper::TKVIEHelper() : Store(std::make_unique<T3RKRegistry>("Kelvane"))
{
    RegisterWindowMessage("IE3RKNotify");
}

TKVIEHelper::~TKVIEHelper()
{
    // The last POST body seen belongs to this window's navigations only.
    if (!Store->ReadSetting("PostURL", true).isEmpty())
        Store->WriteSettings({{"PostURL", QString()}, {"PostData", QString()}}, true);
}

HRESULT TKVIEHelper::SetSite(IUnknown* site)
{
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
    const TWindowHandle handle = Store->ReadSetting("ApplicationHandle", true).toULongLong(&ok);
    return ok ? handle : 0;
}

void TKVIEHelper::ConnectBrowser(bool connect)
{
    PassOnce = false;
    DownloadExtensions = Store->ReadSetting("DownloadExtensions", true);
    MainWindowHandle = ReadApplicationHandle();
    IgnoreURLFromSitesIfNoPOST = Store->ReadSetting("IgnoreURLFromSitesIfNoPOST", true).trimmed();
    Store->WriteSetting("IEHlpWorkDll", "Yes", true);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (!Browser || FAILED(Browser->QueryInterface(IConnectionPointContainer::IID, container.PutVoid())) ||
        FAILED(container->FindConnectionPoint(DWebBrowserEvents2::IID, point.Put())))
        return;
    if (connect) {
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

QString TKVIEHelper::TakePostData(const QString& url, const QVariant& postData, bool altOverride,
                                  bool integration)
{
    const QByteArray body = postData.toByteArray();
    if (body.isEmpty()) {
        if (!Store->ReadSetting("PostURL", true).isEmpty())
            Store->WriteSettings({{"PostURL", QString()}, {"PostData", QString()}}, true);
        return altOverride ? QString() : IgnoreURLFromSitesIfNoPOST;
    }
    // A form's body may hold passwords: it is kept (owner-only, like every setting) only while the
    // program catches links and so may need it for the download.
    if (integration)
        Store->WriteSettings({{"PostURL", url}, {"PostData", QString::fromLatin1(body)}}, true);
    const QString passHost = Store->ReadSetting("PostPassHost", true).trimmed();
    if (!altOverride && !passHost.isEmpty() && url.contains(passHost, Qt::CaseInsensitive) &&
        QString::fromLatin1(body).toLower().contains("dl.start="))
        PassOnce = true;
    return IgnoreURLFromSitesIfNoPOST;
}

void TKVIEHelper::CatchNavigation(TDispParams& params)
{
    // Only BeforeNavigate2 carries the arguments of a navigation; a file download never is one.
    if (params.Args.size() <= DWebBrowserEvents2::BeforeNavigateCancel || !Browser)
        return;
    bool integrationOk = false, keysOk = false;
    IntegrationOn = Switch(Store->ReadSetting("IEInt", true), integrationOk);
    KeysOverride = Switch(Store->ReadSetting("UseAltCtrlKeys", true), keysOk);
    QString ignoring = Store->ReadSetting("IgnoringURL", true).trimmed();
    if (!integrationOk || !keysOk) {
        IntegrationOn = KeysOverride = false;
        ignoring.clear();
    }
    MainWindowHandle = ReadApplicationHandle();
    QString url = params.Args[ArgURL].toString();
    if ((url == HomePage || url == HomePageFromProgram) && Store->ReadSetting("ai", true).isEmpty()) {
        Browser->Stop();
        Browser->Navigate(FeaturesPage);
        return;
    }
    if (!ignoring.isEmpty() && ignoring == url) {
        PassOnce = true;
        Store->WriteSetting("IgnoringURL", QString(), true);
    }
    const bool altOverride = KeysOverride && IsAltPressed();
    const QString extraIgnored =
        TakePostData(url, params.Args[ArgPostData], altOverride, IntegrationOn || KeysOverride);
    QString replacement;
    const bool catchIt = (IntegrationOn || altOverride) && !PassOnce &&
                         ShouldCatchURL(url, DownloadExtensions, KeysOverride, extraIgnored, &replacement);
    if (!catchIt) {
        if (MainWindowHandle != 0)
            PostMessage(MainWindowHandle, RegisterWindowMessage("IE3RKNotify"), NoticeBrowserActivity, 0);
        PassOnce = false;
        return;
    }
    if (!replacement.isEmpty())
        url = replacement;
    params.Args[DWebBrowserEvents2::BeforeNavigateCancel] = true;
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
    browser->get_LocationURL(&referer);
    if (PassURLToProgram(url, referer)) {
        if (referer.isEmpty())
            browser->Quit();
        return;
    }
    PassOnce = true;
    browser->Navigate(url);
}

bool TKVIEHelper::PassURLToProgram(const QString& url, const QString& referer)
{
    TLinkHandOff handOff;
    return handOff.PassFromHelper(url, referer, Cookies.GetCookies(url));
}
