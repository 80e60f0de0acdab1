// The helper object loaded as the browser loads it, watching a played browser window, against the real
// program that downloads the caught links from nginx.
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <stdexcept>

#include "AddinFixture.h"
#include "addins/common/AddinClasses.h"
#include "mainwindow/ModalAnswers.h"
#include "platform/Registry.h"
#include "platform/WinInet.h"

using namespace AddinTest;

namespace {

// Plays clicks to the registered helper object and checks whether a navigation is cancelled and
// who then fetches the link. The fixture registers the module, writes the settings, creates the
// object by its class id and gives it the browser as its site, which leaves a sink in the browser.
// Navigate2Event returns true when the navigation was cancelled, and Calls lists what the helper
// told the browser to do. The settings are shared through Store(), so a test writes them before
// the navigation they should affect. The tests outside this fixture do their own setup and
// release, with no program running.
class KVIEHelperTest : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ASSERT_EQ(CallModule("KVIEHLP", "DllRegisterServer"), S_OK);
        // The extension list is split at blanks, so .zip and .exe links are caught while .htm and
        // .php pages pass.
        Store().WriteSettings({{"IEInt", "1"},
                               {"UseAltCtrlKeys", "0"},
                               {"DownloadExtensions", "zip exe"},
                               {"IgnoringURL", ""},
                               {"IgnoreURLFromSitesIfNoPOST", ""}},
                              true);
        Browser = new TFakeBrowser;
        // This reference belongs to the fixture. It keeps the raw pointer usable until the Release
        // in TearDown, whatever the helper does with its own references.
        Browser->AddRef();
        Browser->Location = Web->Url("page.htm");
        ASSERT_EQ(
            CoCreateInstance(KVIEHLP::CLSID_KVIEHelper, nullptr, IObjectWithSite::IID, Helper.PutVoid()),
            S_OK);
        ASSERT_EQ(Helper->SetSite(static_cast<IWebBrowser2*>(Browser)), S_OK);
        ASSERT_TRUE(Browser->Sink) << "the helper listens to the window";
    }
    void TearDown() override
    {
        // The order counts: the window announces its end while the helper still exists, then the
        // helper goes, and the browser's own reference is given up last so that the helper can
        // still reach it while being destroyed.
        Browser->Fire(DWebBrowserEvents2::DISPID_QUIT);
        Helper.Reset();
        Browser->Release();
    }

    TFakeBrowser* Browser = nullptr;
    ComPtr<IObjectWithSite> Helper;
};

// The keyboard as the window system reports it to every module of the process.
class THeldKey {
public:
    // Holds the key for the life of the object, so the enclosing scope decides which navigations
    // see it pressed.
    explicit THeldKey(Qt::Key key) : Key(key)
    {
        Window.show();
        QTest::keyPress(&Window, Key, Modifier());
    }
    // The release passes no modifier, which leaves neither Alt nor Ctrl set for the navigations
    // that follow.
    ~THeldKey() { QTest::keyRelease(&Window, Key); }

private:
    // Reads Key, so it may run only once that member is set; the constructor calls it in its body.
    // A key other than Alt is pressed with the Control modifier.
    Qt::KeyboardModifier Modifier() const
    {
        return Key == Qt::Key_Alt ? Qt::AltModifier : Qt::ControlModifier;
    }
    QWindow Window;
    Qt::Key Key;
};

// A browser window whose navigation fails inside the hand-off.
class TBrokenBrowser : public TFakeBrowser {
public:
    // Throws instead of returning a failed HRESULT, so the error reaches the helper as a C++
    // exception from the middle of its work.
    HRESULT Navigate(const QString&) override { throw std::runtime_error("the window is gone"); }
};

} // namespace

TEST_F(KVIEHelperTest, WithTheKeyOverrideAltCatchesAnyLinkAndCtrlLetsOneThrough)
{
    const QByteArray data(2000, 'a');
    const QString url = Serve("alt.zip", data);
    // With integration off the extension alone catches nothing, which leaves the held key as the
    // only reason for a catch.
    Store().WriteSettings({{"IEInt", "0"}, {"UseAltCtrlKeys", "1"}}, true);
    EXPECT_FALSE(Browser->Navigate2Event(url)) << "integration off, no key held";
    {
        THeldKey alt(Qt::Key_Alt);
        EXPECT_TRUE(Browser->Navigate2Event(url)) << "Alt held";
    }
    EXPECT_FALSE(Downloaded("alt.zip", data).isEmpty()) << Log.toStdString();
    EXPECT_FALSE(Browser->Navigate2Event(url)) << "Alt released";

    Store().WriteSetting("IEInt", "1", true);
    {
        // Integration is on and .zip is a caught extension, so only the held key can let this link
        // through.
        THeldKey ctrl(Qt::Key_Control);
        EXPECT_FALSE(Browser->Navigate2Event(Web->Url("ctrl.zip"))) << "Ctrl held: the browser gets it";
    }
    Store().WriteSetting("UseAltCtrlKeys", "0", true);
    // The page has no listed extension, so nothing but Alt could have it caught, and the override
    // is off by now.
    THeldKey alt(Qt::Key_Alt);
    EXPECT_FALSE(Browser->Navigate2Event(Web->Url("page.htm"))) << "Alt means nothing without the override";
}

TEST_F(KVIEHelperTest, RegistersAsTheBrowsersHelperAndAnswersItsSiteCalls)
{
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    const QString key = KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper);
    EXPECT_TRUE(machine.KeyExists(key));
    EXPECT_EQ(InprocServerPath(KVIEHLP::CLSID_KVIEHelper), ModulePath("KVIEHLP"));
    EXPECT_EQ(Store().ReadSetting("IEHlpWorkDll", true), "Yes");
    EXPECT_EQ(Helper->SetSite(nullptr), E_FAIL);
    // Starts as a non-null value, so the null found afterwards proves that GetSite cleared the
    // pointer even though it failed.
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(Helper->GetSite(IUnknown::IID, &site), E_FAIL);
    EXPECT_EQ(site, nullptr);

    EXPECT_EQ(CallModule("KVIEHLP", "DllUnregisterServer"), S_OK);
    EXPECT_FALSE(machine.KeyExists(key));
    EXPECT_TRUE(InprocServerPath(KVIEHLP::CLSID_KVIEHelper).isEmpty());
}

TEST_F(KVIEHelperTest, ACaughtClickIsCancelledAndTheProgramDownloadsItWithRefererAndCookies)
{
    const QByteArray data(300000, 'k');
    const QString url = Serve("caught.zip", data);
    // The cookie has to be stored before the click, because the hand-off happens during the
    // navigation.
    ASSERT_TRUE(InternetSetCookie(url, "session", "abc"));
    EXPECT_TRUE(Browser->Navigate2Event(url));
    EXPECT_EQ(Browser->Calls, QStringList{"Stop"}) << "the browser stays on its page";
    EXPECT_FALSE(Downloaded("caught.zip", data).isEmpty()) << Log.toStdString();
    // A request line is path, referer and cookies joined by bars. The referer is the browser's
    // Location and the cookie comes from the call above, so both must have travelled with the link
    // to the program.
    EXPECT_TRUE(Requests().contains("/caught.zip|" + Web->Url("page.htm") + "|session=abc"))
        << Requests().join('\n').toStdString();
}

TEST_F(KVIEHelperTest, WhatIsNotCaughtGoesOnInTheBrowser)
{
    const QString page = Web->Url("other.htm");
    EXPECT_FALSE(Browser->Navigate2Event(page)) << "not a download extension";
    // The event needs no answer here; the check of the empty Calls further down shows that the
    // helper left the browser alone.
    Browser->Fire(DWebBrowserEvents2::DISPID_FILEDOWNLOAD, {QVariant(true), QVariant(false)});
    Store().WriteSetting("IEInt", "0", true);
    EXPECT_FALSE(Browser->Navigate2Event(Web->Url("off.zip"))) << "integration off";
    Store().WriteSetting("IEInt", "yes", true);
    EXPECT_FALSE(Browser->Navigate2Event(Web->Url("off.zip"))) << "a setting that is no number is off";
    Store().WriteSetting("IEInt", "1", true);

    const QString ignored = Web->Url("once.zip");
    Store().WriteSetting("IgnoringURL", ignored, true);
    EXPECT_FALSE(Browser->Navigate2Event(ignored)) << "the program sent it back";
    // The passing navigation uses the entry up. If it stayed, the same link could never be caught
    // again.
    EXPECT_TRUE(Store().ReadSetting("IgnoringURL", true).isEmpty());
    EXPECT_TRUE(Browser->Calls.isEmpty()) << Browser->Calls.join(',').toStdString();
    // Served only now, since the first navigation is not handed to the program and this one is.
    Serve("once.zip", "x");
    EXPECT_TRUE(Browser->Navigate2Event(ignored)) << "only once";
}

TEST_F(KVIEHelperTest, PostBodiesAreKeptWhileIntegrationIsOnAndDroppedAfter)
{
    const QString form = Web->Url("form.php");
    EXPECT_FALSE(Browser->Navigate2Event(form, "user=a&pass=b"));
    EXPECT_EQ(Store().ReadSetting("PostURL", true), form);
    EXPECT_EQ(Store().ReadSetting("PostData", true), "user=a&pass=b");
    // A navigation without a body empties both values, so an old form body cannot be paired with a
    // later link.
    Browser->Navigate2Event(Web->Url("plain.htm"));
    EXPECT_TRUE(Store().ReadSetting("PostURL", true).isEmpty());
    EXPECT_TRUE(Store().ReadSetting("PostData", true).isEmpty());
    Store().WriteSetting("IEInt", "0", true);
    Browser->Navigate2Event(Web->Url("search.htm"), "q=secret");
    EXPECT_TRUE(Store().ReadSetting("PostData", true).isEmpty()) << "not kept while nothing is caught";
}

TEST_F(KVIEHelperTest, ALinkInANewWindowClosesItAndARefusalLetsTheBrowserDownload)
{
    const QByteArray data(1000, 'n');
    // An empty location plays a window opened just for the link. Once the link is caught nothing
    // is left to show in it, hence Quit after Stop.
    Browser->Location.clear();
    EXPECT_TRUE(Browser->Navigate2Event(Serve("new.zip", data)));
    EXPECT_EQ(Browser->Calls, (QStringList{"Stop", "Quit"}));
    EXPECT_FALSE(Downloaded("new.zip", data).isEmpty());

    Browser->Calls.clear();
    Browser->Location = Web->Url("page.htm");
    Store().WriteSettings({{"IShowAddDialog", "1"}, {"OpenCanceledURLsInBrowser", "1"}});
    // The running program has to take over the two settings before the refused link reaches it.
    ReloadSettings();
    const QString refused = Serve("refused.zip", "r");
    // The navigation does not return until the add-download window is answered, so it runs on a
    // second thread while this one closes the window. The future's destructor waits for that
    // thread, even when an assertion ends the test early.
    auto cancelled = std::async(std::launch::async, [&] { return Browser->Navigate2Event(refused); });
    // The user closes the add-download window: every one the program shows, until the answer is back.
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            for (const TWindowInfo& window : EnumWindows())
                if (window.ClassName == "TFileInfoForm")
                    SendMessage(window.Handle, WM_CLOSE, 0, 0, 10000);
            // The wait of 100 ms also paces the loop, so the windows are searched again about ten
            // times a second until the answer arrives.
            return cancelled.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
        },
        20000))
        << Log.toStdString();
    EXPECT_TRUE(cancelled.get());
    EXPECT_EQ(Browser->Calls, (QStringList{"Stop", "Navigate " + refused})) << "the browser fetches it";
    Browser->Calls.clear();
    EXPECT_FALSE(Browser->Navigate2Event(refused)) << "that one navigation passes";
    Store().WriteSettings({{"IShowAddDialog", "0"}, {"OpenCanceledURLsInBrowser", "0"}});
    ReloadSettings();
    EXPECT_TRUE(Browser->Navigate2Event(Serve("next.zip", "n"))) << "the next link is judged again";
}

TEST(KVIEHelperAloneTest, WithoutTheProgramItStartsTheProgramFileWithTheLinkAsOneArgument)
{
    ASSERT_EQ(CallModule("KVIEHLP", "DllRegisterServer"), S_OK);
    const QString program = RecordingProgram(QDir::tempPath());
    // A handle of 0 means that no program is running, which leaves starting ExeFile as the only
    // way to pass the link.
    Store().WriteSettings({{"IEInt", "1"},
                           {"UseAltCtrlKeys", "0"},
                           {"DownloadExtensions", "zip"},
                           {"ApplicationHandle", "0"},
                           {"OpenCanceledURLsInBrowser", "0"},
                           {"ExeFile", program}},
                          true);
    auto* browser = new TFakeBrowser;
    browser->AddRef();
    browser->Location = "http://localhost:9/a b.htm";
    ComPtr<IObjectWithSite> helper;
    ASSERT_EQ(CoCreateInstance(KVIEHLP::CLSID_KVIEHelper, nullptr, IObjectWithSite::IID, helper.PutVoid()),
              S_OK);
    helper->SetSite(static_cast<IWebBrowser2*>(browser));
    // The quotes in the link and the blank in the referer must arrive unchanged inside one
    // argument; splitting or quoting the command line as text would break them apart.
    EXPECT_TRUE(browser->Navigate2Event("http://localhost:9/x \"y\".zip"));
    EXPECT_EQ(RecordedArguments(program),
              (QStringList{"-addurl", "<url>http://localhost:9/x \"y\".zip</url>"
                                      "<referer>http://localhost:9/a b.htm</referer>"}));
    // The start fails now, and the link goes back to the browser although
    // OpenCanceledURLsInBrowser is 0. That setting is not needed for this case.
    Store().WriteSetting("ExeFile", QDir::tempPath() + "/missing", true);
    browser->Calls.clear();
    EXPECT_TRUE(browser->Navigate2Event("http://localhost:9/y.zip"));
    EXPECT_EQ(browser->Calls, (QStringList{"Stop", "Navigate http://localhost:9/y.zip"}))
        << "no program: the browser downloads it";
    browser->Fire(DWebBrowserEvents2::DISPID_ONQUIT);
    EXPECT_FALSE(browser->Sink) << "the sink leaves a window that quits";
    helper.Reset();
    browser->Release();
}

TEST(KVIEHelperAloneTest, AnExceptionInTheHandOffIsShownInAMessageBox)
{
    ASSERT_EQ(CallModule("KVIEHLP", "DllRegisterServer"), S_OK);
    Store().WriteSettings({{"IEInt", "1"},
                           {"UseAltCtrlKeys", "0"},
                           {"DownloadExtensions", "zip"},
                           {"ApplicationHandle", "0"},
                           {"ExeFile", QDir::tempPath() + "/missing"}},
                          true);
    // The missing program file makes the helper turn to Navigate, and that is where this browser
    // throws.
    auto* browser = new TBrokenBrowser;
    browser->AddRef();
    browser->Location = "http://localhost:9/page.htm";
    ComPtr<IObjectWithSite> helper;
    ASSERT_EQ(CoCreateInstance(KVIEHLP::CLSID_KVIEHelper, nullptr, IObjectWithSite::IID, helper.PutVoid()),
              S_OK);
    helper->SetSite(static_cast<IWebBrowser2*>(browser));
    QString title, text;
    // Must be set up before the navigation: the message box is modal, and Navigate2Event returns
    // only after the box is closed.
    OnNextModal([&](QWidget* box) {
        title = box->windowTitle();
        // Qt gives this object name to the label that holds a message box's text.
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            text = label->text();
        box->grab().save(ScreenshotPath("KVIEHLPException"));
        box->close();
    });
    // The navigation stays cancelled even though the hand-off ended in an exception.
    EXPECT_TRUE(browser->Navigate2Event("http://localhost:9/y.zip"));
    EXPECT_EQ(title, "KVIEHLP.DLL");
    EXPECT_EQ(text, "Exception raised: the window is gone");
    browser->Fire(DWebBrowserEvents2::DISPID_ONQUIT);
    helper.Reset();
    browser->Release();
}
