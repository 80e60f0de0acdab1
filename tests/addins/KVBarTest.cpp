// The toolbar band loaded as the browser loads it, inside a played band site and browser window: its
// buttons, menus, search box, drop area and speed graph driven through the real widgets, and against the
// real program that takes its links, notices and speed samples.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>

#include "AddinFixture.h"
#include "addins/toolbar/ToolBandIds.h"
#include "platform/Registry.h"
#include "support/InputEvents.h"

using namespace AddinTest;

namespace {

// Each value under this key is one search text, with its place in the list as its number, 1 for
// the newest. SetUp deletes the key, so a test finds only the history it writes itself.
const QString HistoryKey = "\\software\\toolband\\sample\\all\\History";

// TPage::item makes one of these for each request and fills both fields before handing it out.
class TAnchor : public TComObject<IHTMLAnchorElement, IHTMLElement> {
public:
    QString Href, Text;
    // An empty address is still answered with S_OK, so a caller has to look at the text, not the
    // result, to notice a link without one.
    HRESULT get_href(QString* href) override
    {
        *href = Href;
        return S_OK;
    }
    HRESULT get_innerText(QString* text) override
    {
        *text = Text;
        return S_OK;
    }
};

// The page's document: its "a" elements are the links given.
class TPage : public TComObject<IDispatch, IHTMLDocument2, IHTMLElementCollection> {
public:
    // Address first, link text second. The list is read afresh on every call, so a test may fill
    // it after the band is attached; until then the page has no links.
    QList<QPair<QString, QString>> Links;
    // One object plays the document, its collection of all elements and the result of tags(), so
    // get_length counts the same links whichever way the caller came.
    HRESULT get_all(IHTMLElementCollection** all) override { return Self(all); }
    HRESULT tags(const QString& tag, IHTMLElementCollection** collection) override
    {
        // Asking for another tag fails outright instead of giving an empty collection.
        return tag == "a" ? Self(collection) : E_FAIL;
    }
    HRESULT get_length(qint32* length) override
    {
        *length = qint32(Links.size());
        return S_OK;
    }
    // There is no range check: QList::value gives an empty pair for an index outside the list, so
    // the caller then gets an anchor with empty address and text, not an error.
    HRESULT item(qint32 index, IUnknown** element) override
    {
        auto* anchor = new TAnchor;
        anchor->Href = Links.value(index).first;
        anchor->Text = Links.value(index).second;
        return anchor->QueryInterface(IUnknown::IID, reinterpret_cast<void**>(element));
    }
    HRESULT GetTypeInfoCount(quint32* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(quint32, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const QString&, qint32*) override { return E_NOTIMPL; }
    // The dispatch methods do no work; the interface is there because get_Document hands the page
    // out as IDispatch, and the caller must query that for IHTMLDocument2.
    HRESULT Invoke(qint32, TDispParams&, QVariant*) override { return E_NOTIMPL; }

private:
    HRESULT Self(IHTMLElementCollection** collection)
    {
        // By the COM rules the caller releases what it is given. Without this reference that
        // release would use up the one TPageBrowser holds on its page.
        AddRef();
        *collection = this;
        return S_OK;
    }
};

class TPageBrowser : public TFakeBrowser {
public:
    ComPtr<TPage> Page{new TPage};
    HRESULT get_Document(IDispatch** document) override
    {
        // QueryInterface picks the right base of the page, which implements several interfaces,
        // and counts the reference for the caller.
        return Page->QueryInterface(IDispatch::IID, reinterpret_cast<void**>(document));
    }
};

// The place in a browser window where a band lives: its window, the browser service and the focus
// notices.
class TBandSite : public TComObject<IOleWindow, IServiceProvider, IInputObjectSite> {
public:
    // The window is a member, so it lives exactly as long as the site; GetWindow lends out its
    // address and the caller must not delete it.
    QWidget Window;
    ComPtr<TPageBrowser> Browser{new TPageBrowser};
    // Set to false before SetSite to play a site that has a window but no browser behind it.
    bool OffersBrowser = true;
    // The focus notices in the order they came, true for gained and false for lost; tests look at
    // the last one or search the list.
    QList<bool> Focus;

    HRESULT GetWindow(QWidget** window) override
    {
        *window = &Window;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return S_OK; }
    HRESULT QueryService(const TIID& service, const TIID& iid, void** object) override
    {
        // The service must be the browser application, while the interface wanted is passed on
        // unchecked, so the browser itself decides whether it has it.
        if (service != SID_SWebBrowserApp || !OffersBrowser)
            return E_NOINTERFACE;
        return Browser->QueryInterface(iid, object);
    }
    HRESULT OnFocusChangeIS(IUnknown*, bool focus) override
    {
        Focus << focus;
        return S_OK;
    }
};

// A band attached to its own site, as the browser attaches one to each of its windows.
struct TBand {
    // Members are destroyed in reverse order, so the band is released before its site and the
    // site's window go. Keep Site declared first.
    ComPtr<TBandSite> Site{new TBandSite};
    ComPtr<IDeskBand> Band;
    QWidget* Toolbar = nullptr;

    // GoogleTest's ASSERT macros can't be used in a constructor, hence the EXPECT and the early
    // return. Toolbar then stays null, which a test can check with ASSERT_NE before it goes on.
    TBand()
    {
        Site->Window.resize(900, 26);
        ComPtr<IObjectWithSite> object;
        EXPECT_EQ(CoCreateInstance(KVBar::CLSID_ToolBandObj, nullptr, IObjectWithSite::IID, object.PutVoid()),
                  S_OK);
        if (!object)
            return;
        // The site has several interfaces, each with its own path to IUnknown, so the compiler
        // needs to be told which one to convert through.
        EXPECT_EQ(object->SetSite(static_cast<IOleWindow*>(Site.Get())), S_OK);
        object->QueryInterface(IDeskBand::IID, Band.PutVoid());
        // Asked for only after SetSite, since the toolbar is built inside the window that the site
        // supplies.
        Band->GetWindow(&Toolbar);
    }
    ~TBand()
    {
        // An object with a site customarily keeps a reference to it until it is given a null site.
        // Detaching here, while both members are still alive, lets band and site go in turn.
        if (Band) {
            ComPtr<IObjectWithSite> object;
            Band->QueryInterface(IObjectWithSite::IID, object.PutVoid());
            object->SetSite(nullptr);
        }
    }
    QToolButton* Button(int id) const
    {
        // Found by object name, so id 7 means "Button7". An unknown id gives null, which the
        // helpers below use without a check.
        return Toolbar->findChild<QToolButton*>(QString("Button%1").arg(id));
    }
    // A click on the button itself: on a drop-down button the arrow at its right opens the menu.
    void Press(int id)
    {
        InputEvents::Click(Button(id), Qt::LeftButton, QPoint(4, Button(id)->height() / 2));
    }
    QComboBox* SearchBox() const { return Toolbar->findChild<QComboBox*>("SearchBox"); }
    QComboBox* CategoryBox() const { return Toolbar->findChild<QComboBox*>("CategoryBox"); }
    QFrame* Child(const char* name) const { return Toolbar->findChild<QFrame*>(name); }
    // Opens a drop-down button's menu and chooses the item.
    void Choose(int button, int item)
    {
        // popup() returns at once, unlike exec(), and announces the opening first, so a menu that
        // is brought up to date on opening is ready before the item is looked for.
        QMenu* menu = Button(button)->menu();
        menu->popup(Button(button)->mapToGlobal(QPoint(0, Button(button)->height())));
        QAction* action = menu->findChild<QAction*>(QString("Item%1").arg(item));
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // with the failure recorded.
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        menu->hide();
    }
    // Opens the menu first for the same reason as Choose. An item that doesn't exist counts as not
    // checked.
    bool Checked(int button, int item)
    {
        QMenu* menu = Button(button)->menu();
        menu->popup(QPoint(0, 0));
        const QAction* action = menu->findChild<QAction*>(QString("Item%1").arg(item));
        const bool checked = action && action->isChecked();
        menu->hide();
        return checked;
    }
    // A key as the browser hands it to the band first; what the band leaves goes to the focus widget.
    HRESULT Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = QString())
    {
        // The result is the band's own answer: S_OK when it took the key, S_FALSE when it left it.
        // Whether the focus widget then used a key left to it is not reported.
        ComPtr<IInputObject> input;
        Band->QueryInterface(IInputObject::IID, input.PutVoid());
        QKeyEvent event(type, key, modifiers, text);
        const HRESULT hr = input->TranslateAcceleratorIO(&event);
        if (hr == S_FALSE && QApplication::focusWidget())
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        return hr;
    }
    void Type(const QString& text)
    {
        // The character travels in the event's text. The key code is the character's own number,
        // so a small k arrives as 107 while Qt::Key_K is 75.
        for (QChar c : text) {
            Key(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            Key(QEvent::KeyRelease, c.unicode(), Qt::NoModifier, QString(c));
        }
    }
    // This is a copy of the whole record since the site was made, so tests compare its end, or the
    // part after a size they noted earlier.
    QStringList Calls() const { return Site->Browser->Calls; }
    // True activates the band, as the browser does when the user tabs into it. False does not
    // deactivate anything; it only asks whether the band has the focus, S_OK for yes and S_FALSE
    // for no.
    HRESULT Input(bool activate)
    {
        ComPtr<IInputObject> input;
        Band->QueryInterface(IInputObject::IID, input.PutVoid());
        return activate ? input->UIActivateIO(true, nullptr) : input->HasFocusIO();
    }
};

// QIcon can't be compared, so this and the overload below draw icons at one size, 16 by 16, and
// the tests compare the pixels.
QImage PictureOf(QStyle::StandardPixmap picture)
{
    return QApplication::style()->standardIcon(picture).pixmap(16, 16).toImage();
}

QImage PictureOf(QToolButton* button)
{
    return button->icon().pixmap(16, 16).toImage();
}

void Drop(QWidget* target, const QString& text)
{
    // The data lives on this stack frame, which is enough because sendEvent returns only when the
    // widget has dealt with the event.
    QMimeData data;
    data.setText(text);
    const QPointF at(target->width() / 2, target->height() / 2);
    // Qt delivers a drop only to a widget that accepted the drag before it, so the enter event
    // goes first. Copy and move are both offered, and the widget has to settle on copy.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void SaveScreenshot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(dir);
    // The result of save() is ignored: a picture that can't be written doesn't fail the test.
    window.grab().save(dir + "/" + name + ".png");
}

class KVBarTest : public ::testing::Test {
protected:
    // The settings outlive a single test, so the ones the bands read or write are put back here.
    // An empty value stands for a setting never chosen, and the handle "0" for no program running.
    void SetUp() override
    {
        ASSERT_EQ(CallModule("kvbar", "DllRegisterServer"), S_OK);
        // Stands in for the program: it notes the arguments it is started with, and
        // RecordedArguments reads them back.
        Recorder = RecordingProgram(QDir::tempPath());
        Store().WriteSettings({{"ApplicationHandle", "0"},
                               {"ExeFile", Recorder},
                               {"BtnText", ""},
                               {"IEInt", ""},
                               {"SpeedMode", ""},
                               {"URLClipboardMonitoring", ""},
                               {"IEBarHandle", ""}},
                              true);
        // Left in place, entries from an earlier test would upset the exact counts and places the
        // search box test expects.
        TRegistry user;
        if (user.KeyExists(HistoryKey))
            user.DeleteKey(HistoryKey);
    }
    QString Recorder;
};

// The browser's own window class, as the browser serves it: the registration opens a window of it.
class TBrowserFactory : public TComObject<IClassFactory> {
public:
    // Keeps the browser alive after the registration has let go of it, so its calls can be read.
    // Still null if no window was asked for.
    ComPtr<TFakeBrowser> Made;
    HRESULT CreateInstance(IUnknown*, const TIID& iid, void** object) override
    {
        Made = ComPtr<TFakeBrowser>(new TFakeBrowser);
        return Made->QueryInterface(iid, object);
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

} // namespace

TEST_F(KVBarTest, RegistrationShowsTheBandInANewBrowserWindowAndTheBandAnswersTheBrowser)
{
    ComPtr<TBrowserFactory> browsers(new TBrowserFactory);
    // SetUp has already registered the module without this factory. The second registration finds
    // it and opens a window; it is revoked straight afterwards so that nothing later gets this
    // fake browser.
    ASSERT_TRUE(CoRegisterClassObject(CLSID_InternetExplorer, browsers.Get()));
    ASSERT_EQ(CallModule("kvbar", "DllRegisterServer"), S_OK);
    CoRevokeClassObject(CLSID_InternetExplorer);
    ASSERT_TRUE(browsers->Made);
    const QString clsid = GuidText(KVBar::CLSID_ToolBandObj);
    // The whole list is compared, so the order counts as well: window visible, band switched on,
    // then the start page, and no further calls.
    EXPECT_EQ(browsers->Made->Calls, (QStringList{"Visible", "ShowBrowserBar " + clsid + " on",
                                                  "Navigate http://www.kelvane.example/"}));
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKeyReadOnly(KVBar::ToolbarKey));
    EXPECT_EQ(machine.ReadString(clsid), "KV Bar");
    EXPECT_EQ(CLSIDFromProgID("KVBar.ToolBandObj.1"), KVBar::CLSID_ToolBandObj);
    EXPECT_EQ(CLSIDFromProgID("KVBar.ToolBandObj"), KVBar::CLSID_ToolBandObj);
    EXPECT_EQ(InprocServerPath(KVBar::CLSID_ToolBandObj), ModulePath("kvbar"));

    TBand band;
    ASSERT_NE(band.Toolbar, nullptr);
    TDeskBandInfo info;
    // All seven low bits ask for every field. The band answers with 0x3F, clearing 0x40, which
    // tells the caller to disregard that field.
    info.Mask = 0x7F;
    EXPECT_EQ(band.Band->GetBandInfo(3, 0, &info), S_OK);
    EXPECT_EQ(info.Mask, 0x3Fu) << "the browser's background is used";
    EXPECT_EQ(info.MinSize, QPoint(70, 22));
    EXPECT_EQ(info.MaxSize.y(), 22);
    EXPECT_EQ(info.Integral, QPoint(1, 1));
    EXPECT_GT(info.Actual.x(), 300);
    EXPECT_EQ(info.Title, "KV Bar");
    EXPECT_EQ(info.ModeFlags, 392u);
    // The two methods treat null differently: a missing info structure is accepted, a missing
    // window pointer is an error.
    EXPECT_EQ(band.Band->GetBandInfo(3, 0, nullptr), S_OK);
    EXPECT_EQ(band.Band->GetWindow(nullptr), E_INVALIDARG);
    EXPECT_EQ(band.Band->ResizeBorderDW(nullptr, nullptr, false), E_NOTIMPL);
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(band.Band->QueryInterface(IPersistStream::IID, persist.PutVoid()), S_OK);
    TIID id;
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, KVBar::CLSID_ToolBandObj);
    // S_FALSE means there is nothing to save.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(persist->GetSizeMax(nullptr), E_NOTIMPL);

    // Hidden through the browser's menu and shown again, the toolbar still works.
    band.Site->Window.show();
    band.Band->ShowDW(false);
    EXPECT_FALSE(band.Toolbar->isVisible());
    band.Band->ShowDW(true);
    // A child widget is visible only if its window is too, which is why the site's window was
    // shown before the band was hidden and shown again.
    ASSERT_TRUE(band.Toolbar->isVisible());
    band.Press(cmdHome);
    EXPECT_TRUE(band.Calls().contains("Navigate http://www.kelvane.example/"));

    // A site without a window or without the browser service gets no band.
    auto* lonely = new TBandSite;
    ComPtr<TBandSite> held(lonely);
    lonely->OffersBrowser = false;
    ComPtr<IObjectWithSite> object;
    ASSERT_EQ(CoCreateInstance(KVBar::CLSID_ToolBandObj, nullptr, IObjectWithSite::IID, object.PutVoid()),
              S_OK);
    EXPECT_EQ(object->SetSite(static_cast<IOleWindow*>(lonely)), E_FAIL);
    // A refused site must be left as it was: no half-built toolbar may remain in its window.
    EXPECT_TRUE(lonely->Window.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(object->SetSite(nullptr), S_OK);
    // Starts as a non-null value to prove that a failing GetSite clears the pointer and doesn't
    // merely leave it alone.
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->GetSite(IUnknown::IID, &site), E_FAIL);
    EXPECT_EQ(site, nullptr);

    ComPtr<IClassFactory> dragFactory;
    // The drag class is reached through the module's own entry point. QLibrary's destructor leaves
    // the module loaded, so dragFactory, declared earlier and released later, still has its code.
    QLibrary library(ModulePath("kvbar"));
    const auto entry = reinterpret_cast<TDllGetClassObject>(library.resolve("DllGetClassObject"));
    ASSERT_EQ(entry(&KVBar::CLSID_DragClass, &IClassFactory::IID, dragFactory.PutVoid()), S_OK);
    ComPtr<IUnknown> drag;
    EXPECT_EQ(dragFactory->CreateInstance(nullptr, KVBar::IID_IDragClass, drag.PutVoid()), S_OK);

    object.Reset();
    EXPECT_EQ(CallModule("kvbar", "DllUnregisterServer"), S_OK);
    // The toolbar key itself must survive, since other toolbars list themselves there; only the
    // band's own value goes.
    ASSERT_TRUE(machine.OpenKeyReadOnly(KVBar::ToolbarKey));
    EXPECT_FALSE(machine.ValueExists(clsid));
    EXPECT_TRUE(CLSIDFromProgID("KVBar.ToolBandObj.1").isNull());
    EXPECT_TRUE(CLSIDFromProgID("KVBar.ToolBandObj").isNull());
}

TEST_F(KVBarTest, ButtonsFollowTheSettingsAndChangesReachTheOtherBands)
{
    // Removed before the band is made, so that the band starts out without a program. The block
    // then ends that band before the setting returns.
    Store().DeleteSetting("ExeFile");
    {
        TBand missing;
        for (int id : {cmdLaunch, cmdAddPage, cmdIntegration, cmdAddAllLinks, cmdSpeedMode})
            EXPECT_FALSE(missing.Button(id)->isEnabled()) << id;
        for (int id : {cmdHome, cmdSearch})
            EXPECT_TRUE(missing.Button(id)->isEnabled()) << id;
        missing.Press(cmdSearch);
        EXPECT_TRUE(missing.Calls().contains("Stop"));
    }
    // The handle list is emptied again so that the count below covers just the two new bands, each
    // of which adds its window handle and a "#".
    Store().WriteSettings({{"ExeFile", Recorder}, {"IEBarHandle", ""}}, true);
    TBand first, second;
    ASSERT_TRUE(first.Button(cmdLaunch)->isEnabled());
    EXPECT_EQ(Store().ReadSetting("IEBarHandle", true).count('#'), 2);

    // Captions: every button but the integration button shows its text; then none does.
    EXPECT_EQ(first.Button(cmdLaunch)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The choice toggles: the unset value becomes "1", captions shown, and the next choice "2",
    // captions hidden. Unset and "2" look the same.
    first.Choose(cmdIntegration, cmdCaptions);
    EXPECT_EQ(Store().ReadSetting("BtnText", true), "1");
    EXPECT_EQ(first.Button(cmdLaunch)->text(), "Launch KV");
    EXPECT_EQ(first.Button(cmdAddPage)->text(), "Add URL");
    EXPECT_EQ(first.Button(cmdSearch)->text(), "Search");
    for (int id : {cmdLaunch, cmdAddPage, cmdAddAllLinks, cmdHome, cmdSearch, cmdSpeedMode})
        EXPECT_EQ(first.Button(id)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << id;
    EXPECT_EQ(first.Button(cmdIntegration)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(first.Checked(cmdIntegration, cmdCaptions));
    SaveScreenshot(first.Site->Window, "KVBarCaptions");
    first.Choose(cmdIntegration, cmdCaptions);
    EXPECT_EQ(Store().ReadSetting("BtnText", true), "2");
    EXPECT_TRUE(first.Button(cmdLaunch)->text().isEmpty());
    EXPECT_EQ(first.Button(cmdLaunch)->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // With no program running, a change in one window refreshes the band of the other.
    EXPECT_EQ(PictureOf(second.Button(cmdIntegration)), PictureOf(QStyle::SP_DialogYesButton));
    // An unset value counts as integration on, so the first press writes "0". This band changes at
    // once; the other hears of it by a message, hence the wait.
    first.Press(cmdIntegration);
    EXPECT_EQ(Store().ReadSetting("IEInt", true), "0");
    EXPECT_EQ(PictureOf(first.Button(cmdIntegration)), PictureOf(QStyle::SP_DialogNoButton));
    EXPECT_TRUE(TestEnv::WaitUntil(
        [&] { return PictureOf(second.Button(cmdIntegration)) == PictureOf(QStyle::SP_DialogNoButton); },
        5000));
    EXPECT_FALSE(second.Checked(cmdIntegration, cmdIntegrationMenu));
    second.Choose(cmdIntegration, cmdIntegrationMenu);
    EXPECT_EQ(Store().ReadSetting("IEInt", true), "1");
    second.Choose(cmdIntegration, cmdClipboard);
    EXPECT_EQ(Store().ReadSetting("URLClipboardMonitoring", true), "1");

    // The speed button walks the five modes; the menu picks one; the other band follows.
    EXPECT_EQ(second.Button(cmdSpeedMode)->toolTip(), "Maximum speed");
    QStringList modes;
    // The unset mode counts as 0, so five presses give 1, 2, 3, 4 and then wrap round to 0.
    for (int press = 0; press < 5; ++press) {
        first.Press(cmdSpeedMode);
        modes << Store().ReadSetting("SpeedMode", true);
    }
    EXPECT_EQ(modes, (QStringList{"1", "2", "3", "4", "0"}));
    first.Choose(cmdSpeedMode, cmdSpeedLow);
    EXPECT_EQ(Store().ReadSetting("SpeedMode", true), "2");
    EXPECT_TRUE(first.Checked(cmdSpeedMode, cmdSpeedLow));
    EXPECT_EQ(PictureOf(first.Button(cmdSpeedMode)), PictureOf(QStyle::SP_MediaSeekBackward));
    EXPECT_TRUE(
        TestEnv::WaitUntil([&] { return second.Button(cmdSpeedMode)->toolTip() == "Low speed"; }, 5000));
    // Written behind the bands' backs. A press going by the remembered mode 2 would store 3, and
    // one wrapping 7 round would store another value too; the press must read the setting and
    // leave it.
    Store().WriteSetting("SpeedMode", "7", true);
    first.Press(cmdSpeedMode);
    EXPECT_EQ(Store().ReadSetting("SpeedMode", true), "7") << "an unknown mode stays";

    // Status texts of the hot buttons and the menu items; the pages of the home menu.
    QEvent enter(QEvent::Enter);
    // The event is sent by hand because no pointer moves over the button in a test.
    QApplication::sendEvent(first.Button(cmdLaunch), &enter);
    EXPECT_EQ(first.Calls().last(), "StatusText Launch Kelvane");
    QMenu* menu = first.Button(cmdIntegration)->menu();
    menu->popup(QPoint(0, 0));
    menu->findChild<QAction*>("Item32805")->hover();
    EXPECT_EQ(first.Calls().last(), "StatusText Option11");
    menu->findChild<QAction*>("Item32811")->hover();
    // An item without a text of its own still sends an empty status, so the previous item's text
    // doesn't linger.
    EXPECT_EQ(first.Calls().last(), "StatusText ");
    menu->hide();
    first.Choose(cmdHome, cmdPortal);
    EXPECT_EQ(first.Calls().last(), "Navigate http://www.velmora.example/");

    first.Press(cmdLaunch);
    EXPECT_EQ(RecordedArguments(Recorder), QStringList{});
}

TEST_F(KVBarTest, TheSearchBoxKeepsItsHistorySearchesTheEncodedTextAndTakesTheEditingKeys)
{
    TRegistry user;
    // SetUp deleted the key, so it is created here, and filled before the band is made, which
    // loads its list from it.
    ASSERT_TRUE(user.OpenKey(HistoryKey, true));
    // Listed by their places, the newest first.
    user.WriteInteger("kittens", 1);
    user.WriteInteger("cats", 2);
    user.WriteInteger("dogs", 3);
    TBand band;
    band.Site->Window.show();
    // Qt gives the keyboard focus only to widgets of the active window; without this hasFocus()
    // below would stay false.
    QApplication::setActiveWindow(&band.Site->Window);
    QComboBox* box = band.SearchBox();
    EXPECT_EQ(band.Input(true), S_OK);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return box->lineEdit()->hasFocus(); }, 2000))
        << "the search box has it";
    EXPECT_EQ(band.Input(false), S_OK);
    EXPECT_TRUE(band.Site->Focus.contains(true));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "kittens");

    // Completion from the history, with the completed tail selected; Backspace takes the tail away.
    band.Type("ki");
    // Typing "ki" fills in "kittens" and selects "ttens", so the next character typed replaces the
    // tail: "t" gives "kit" and completes again, "z" gives "kitz", which no entry begins with.
    EXPECT_EQ(box->currentText(), "kittens");
    EXPECT_EQ(box->lineEdit()->selectedText(), "ttens");
    EXPECT_EQ(band.Key(QEvent::KeyPress, Qt::Key_Backspace), S_OK);
    // The release is sent as well because completing on it would bring back the tail just deleted.
    EXPECT_EQ(band.Key(QEvent::KeyRelease, Qt::Key_Backspace), S_OK);
    EXPECT_EQ(box->currentText(), "ki") << "not completed again";
    band.Type("t");
    EXPECT_EQ(box->currentText(), "kittens");
    EXPECT_EQ(box->lineEdit()->selectedText(), "tens");
    band.Type("z");
    EXPECT_EQ(box->currentText(), "kitz") << "nothing fits";
    // S_OK means the band keeps the key for its text box and the browser must not act on it. F5,
    // which the box has no use for, is left to the browser.
    for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Delete})
        EXPECT_EQ(band.Key(QEvent::KeyPress, key), S_OK) << key;
    EXPECT_EQ(band.Key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier), S_OK);
    EXPECT_EQ(band.Key(QEvent::KeyPress, Qt::Key_F5), S_FALSE);

    // Enter released searches: the text is encoded, the category word follows; no word for files.
    box->setEditText("a b&c=d");
    band.CategoryBox()->setCurrentIndex(3);
    EXPECT_EQ(band.Key(QEvent::KeyRelease, Qt::Key_Return), S_OK);
    const QString search = "http://www.velmora.example/search.php?source=bar&ss=";
    // Unencoded, the "&" and "=" of the text would start a parameter of their own in the address.
    // Category 3 adds its word; category 0 adds no parameter at all.
    EXPECT_EQ(band.Calls().mid(band.Calls().size() - 2),
              (QStringList{"Stop", "Navigate " + search + "a%20b%26c%3Dd&category=music"}));
    band.CategoryBox()->setCurrentIndex(0);
    box->setEditText("cats");
    band.Press(cmdSearch);
    EXPECT_EQ(band.Calls().last(), "Navigate " + search + "cats");
    EXPECT_EQ(box->itemText(0), "cats");
    EXPECT_EQ(box->count(), 4) << "moved to the top, not doubled";

    // An eleventh entry pushes the oldest out; the key holds the list in order.
    for (int i = 1; i <= 6; ++i) {
        box->setEditText(QString("word %1").arg(i));
        band.Press(cmdSearch);
    }
    // Four entries and six new ones make ten: word 6 down to word 1, then cats, "a b&c=d", kittens
    // and dogs. Dogs is last, so word 7 pushes it out.
    ASSERT_EQ(box->count(), 10);
    EXPECT_EQ(box->itemText(0), "word 6");
    EXPECT_EQ(box->itemText(9), "dogs");
    box->setEditText("word 7");
    // The keypad's Enter has a key code of its own and must search just like Return.
    band.Key(QEvent::KeyRelease, Qt::Key_Enter);
    EXPECT_EQ(box->count(), 10);
    EXPECT_EQ(box->itemText(0), "word 7");
    EXPECT_EQ(box->findText("dogs"), -1);
    ASSERT_TRUE(user.OpenKeyReadOnly(HistoryKey));
    // The value of the entry pushed out has to be deleted, not just left behind with an old
    // number.
    ASSERT_EQ(user.GetValueNames().size(), 10);
    for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(user.ReadInteger(box->itemText(i)), i + 1) << i;

    // A text dropped on the box joins the history without a search; an empty search only stops.
    const qsizetype calls = band.Calls().size();
    Drop(box->lineEdit(), "dropped words");
    EXPECT_EQ(box->itemText(0), "dropped words");
    EXPECT_EQ(band.Calls().size(), calls);
    box->setEditText("");
    band.Press(cmdSearch);
    // Only the calls after the noted size are compared: a Stop, and no Navigate after it.
    EXPECT_EQ(band.Calls().mid(calls), QStringList{"Stop"});
    // The portal's host is the program's setting.
    Store().WriteSetting("PortalHost", "portal.test:8080", true);
    box->setEditText("x");
    // The band was made before the host was written, so the search must read the setting each
    // time. It is deleted before the check so that it can't reach a later test.
    band.Press(cmdSearch);
    Store().DeleteSetting("PortalHost");
    EXPECT_EQ(band.Calls().last(), "Navigate http://portal.test:8080/search.php?source=bar&ss=x");
    SaveScreenshot(band.Site->Window, "KVBar");

    // Focus on another control of the band is still the band's; outside it is not.
    band.CategoryBox()->setFocus();
    // The site's notices follow the search box, which has just lost the focus, while HasFocusIO
    // answers for the band as a whole. The two therefore differ here on purpose.
    EXPECT_EQ(band.Site->Focus.last(), false);
    EXPECT_EQ(band.Input(false), S_OK);
    band.Site->Window.setFocus();
    EXPECT_EQ(band.Input(false), S_FALSE);
    EXPECT_EQ(band.Key(QEvent::KeyPress, Qt::Key_Backspace), S_FALSE) << "the browser's key then";
}

TEST_F(KVBarTest, TheDropAreaHandsTheDroppedLinkToTheProgramAndTheGraphDrawsTheSamples)
{
    TBand band;
    QFrame* area = band.Child("DropArea");
    ASSERT_NE(area, nullptr);
    Drop(area, "http://localhost:9/file.zip");
    EXPECT_EQ(area->windowTitle(), "http://localhost:9/file.zip");
    // The link goes inside one tagged argument after "-addurl". That is why the "-uninstall"
    // dropped next stays plain text and can't be read as a switch.
    EXPECT_EQ(RecordedArguments(Recorder),
              (QStringList{"-addurl", "<url>http://localhost:9/file.zip</url><referer></referer>"}));
    // A dropped text is only ever the link to add, never an option or a setting of the program.
    Drop(area, "-uninstall");
    EXPECT_EQ(RecordedArguments(Recorder),
              (QStringList{"-addurl", "<url>-uninstall</url><referer></referer>"}));
    Store().DeleteSetting("ExeFile");
    Drop(area, "http://localhost:9/none.zip");
    // Nothing can be waited for when nothing should happen, so a program started by mistake is
    // given time to leave its record.
    TestEnv::Spin(300);
    EXPECT_FALSE(QFile::exists(Recorder + ".args"));

    QFrame* graph = band.Child("SpeedGraph");
    ASSERT_NE(graph, nullptr);
    const QColor background(198, 224, 148), bar(90, 110, 49);
    // Grabs the graph anew on each call, so it shows what has been drawn by then.
    auto pixel = [&](int x, int y) { return graph->grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(pixel(10, 10), background);
    EXPECT_EQ(pixel(50, 5), background) << "no label before a full scale";
    const quint32 notify = RegisterWindowMessage("IE3RKNotify");
    // SetUp emptied the list and only this band has joined it, so the part before the first "#" is
    // its window.
    const TWindowHandle window = Store().ReadSetting("IEBarHandle", true).section('#', 0, 0).toULongLong();
    // Full scale 21000 bytes per second: 1000 a pixel. The first sample ends up in column 4.
    PostMessage(window, notify, 1000 + 21000, 21000);
    // Each new sample pushes the older ones one column to the right, so these four move the first
    // from column 0 to 4. At 1000 a pixel they are about 10 pixels high, half of 21.
    for (int i = 0; i < 4; ++i)
        PostMessage(window, notify, 1000 + 21000, 10500);
    // Posted messages are handled only once the event loop runs.
    TestEnv::Spin(300);
    EXPECT_EQ(pixel(4, 3), bar);
    EXPECT_EQ(pixel(2, 5), background);
    EXPECT_EQ(pixel(2, 15), bar) << "half height";
    // Five samples fill columns 0 to 4; beyond them the graph is still empty.
    EXPECT_EQ(pixel(20, 15), background);
}

namespace {

class KVBarProgramTest : public TProgramFixture {
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        // Set before both modules are registered. The variable belongs to the whole process, so
        // TearDown removes it again for the tests that follow.
        qputenv("KV_WINDOWS_MAJOR", "5");
        ASSERT_EQ(CallModule("KVIE", "DllRegisterServer"), S_OK);
        ASSERT_EQ(CallModule("kvbar", "DllRegisterServer"), S_OK);
        // The program learns of the registered band when it reads its settings again.
        ReloadSettings();
    }
    void TearDown() override { qunsetenv("KV_WINDOWS_MAJOR"); }
};

} // namespace

TEST_F(KVBarProgramTest, TheProgramFeedsTheGraphTakesTheNoticesAndDownloadsWhatTheButtonsHandOver)
{
    TBand band;
    ASSERT_NE(band.Toolbar, nullptr);
    band.Site->Window.show();
    QFrame* graph = band.Child("SpeedGraph");
    // Samples arrive once a second; the label then shows the program's full scale.
    const QImage empty = graph->grab().toImage();
    // Any change from the picture taken before counts, since the program's figures can't be known
    // in advance.
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return graph->grab().toImage() != empty; }, 10000))
        << Log.toStdString();
    SaveScreenshot(band.Site->Window, "KVBarWithProgram");

    // Each press of the speed button reaches the program as a settings notice.
    const qsizetype mark = Log.size();
    band.Press(cmdSpeedMode);
    band.Press(cmdSpeedMode);
    // Only the log after the mark is searched, and more than two notices are allowed, because
    // others may arrive meanwhile.
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return Log.mid(mark).count("notice 100 0") >= 2; }, 10000))
        << Log.mid(mark).toStdString();
    // Two presses leave mode 2, which the button calls low speed; the downloads below would
    // otherwise run under it.
    Store().WriteSetting("SpeedMode", "0", true);
    ReloadSettings();

    // The page itself, and all links of a page, go to the program through the automation object.
    const QByteArray page(30000, 'p'), first(40000, 'a'), second(50000, 'b');
    // The address is set just before the press, so the band has to ask the browser for it at that
    // moment.
    band.Site->Browser->Location = Serve("bandpage.zip", page);
    band.Press(cmdAddPage);
    EXPECT_FALSE(Downloaded("bandpage.zip", page).isEmpty()) << Log.toStdString();
    const QStringList requests = Requests().filter("/bandpage.zip|");
    // Must be an ASSERT, since first() on an empty list is not allowed.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.first().contains("|" + Web->Url("bandpage.zip"))) << "its own referer";

    // A link dropped on the drop area starts the program, which hands it to the running one.
    const QByteArray dropped(20000, 'd');
    Drop(band.Child("DropArea"), Serve("dropped.zip", dropped));
    EXPECT_FALSE(Downloaded("dropped.zip", dropped).isEmpty()) << Log.toStdString();

    const qsizetype before = Log.size();
    band.Press(cmdAddAllLinks);
    TestEnv::Spin(500);
    // indexOf gives -1 when the text is not found, so a negative result means no window was logged
    // after this press.
    EXPECT_LT(Log.indexOf("caught-links window", before), 0) << "a page without links adds nothing";
    // The same page object now has two links; the band must ask it again on the next press and not
    // reuse the earlier empty answer.
    band.Site->Browser->Page->Links = {{Serve("link1.zip", first), "First"},
                                       {Serve("link2.zip", second), "Second"}};
    band.Press(cmdAddAllLinks);
    EXPECT_TRUE(TestEnv::WaitUntil([&] { return Log.indexOf("caught-links window", before) >= 0; }, 10000))
        << Log.mid(before).toStdString();
}
