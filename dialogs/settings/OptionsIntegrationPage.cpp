/*
 * Builds, fills and stores the sheet that ties the program to web browsers. Its controls work in
 * two ways. The three boxes for other browsers install or remove a plug-in through the host the
 * moment they are switched, and go back if that fails; the remaining settings wait for the store
 * steps. As filling a box looks like switching it, a tag shared by the handlers keeps them idle
 * until the page is filled. Construction runs in a fixed order: controls, then connections, then
 * the hooks into the dialog's steps. The clipboard switch is stored in the General step, apart
 * from the rest.
 */
#include "dialogs/settings/OptionsIntegrationPage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"
#include "platform/Registry.h"

using namespace OptionsPageLayout;

namespace {

// The class id that RegisterIEDownloadManager passes on as the download manager.
const QString DownloadManagerClassId = QStringLiteral("{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}");
// Names the subkey that Store creates under the other browser's list of helper objects.
const QString HelperObjectClassId = QStringLiteral("{3F5DF7EF-2B17-458F-8AB7-20AE86382562}");
// If this key exists, the other browser is taken to be present; Store creates nothing for it
// otherwise.
const QString OtherBrowserKey = QStringLiteral("\\SOFTWARE\\Stilesoft\\NetCaptor\\CurrentVersion");
// The browser plug-in's, the browser host's and the toolbar band's files beside the program.
const QString PluginFile = QStringLiteral("NPKV.so");
const QString HostFile = QStringLiteral("kvbrowserhost");
const QString ExtensionFolder = QStringLiteral("browser-extension");
const QString BandFile = QStringLiteral("kvbar.so");
// The integration handlers act only once the page is filled, so that filling starts no installation.
constexpr int FilledTag = 999;

// URLMonitoringCheckBox is not part of this table, as its value is stored in another step and
// takes effect there.
const std::initializer_list<TBoolSetting> IEBools = {
    {"IEIntegrCheckBox", &TProgrammOptions::IEInt},
    {"AdvancedIEIntCheckBox", &TProgrammOptions::AdvancedIEInt},
    {"OpenCanceledURLsInBrowserCheckBox", &TProgrammOptions::OpenCanceledURLsInBrowser},
    {"UseAltCtrlCheckBox", &TProgrammOptions::UseAltCtrlKeys}};

// The connections and store hooks keep a pointer to this object, so it has to live as long as the
// form can call them.
struct TIntegrationPage : TOptionsPage {
    TIntegrationPage(TOptionsForm& form, QWidget* sheet);

    // Zero while the page is being filled or a box is set quietly, FilledTag otherwise. Only the
    // handlers that install or remove plug-ins look at it.
    int Tag = 0;

    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(Sheet, name); }
    QPlainTextEdit* Memo(const char* name) const { return Find<QPlainTextEdit>(Sheet, name); }
    IOptionsDialogHost& Host() const { return Form.DialogHost(); }
    // The name is appended without a separator, so the program folder has to end with one. A
    // folder counts as existing just as a file does, which the check for ExtensionFolder relies
    // on.
    static bool BesideProgram(const QString& file)
    {
        return QFileInfo::exists(MainWindowServices()->ProgramFolder() + file);
    }
    // Sets a box from the program's side without its handler acting.
    void SetQuietly(QCheckBox* box, bool on)
    {
        // The signal is handled inside setChecked, so the handler sees 0 and returns. The former
        // tag is put back, not FilledTag, so a call made during a fill would not wake the handlers
        // early.
        const int tag = Tag;
        Tag = 0;
        box->setChecked(on);
        Tag = tag;
    }

    // Whether a recorded list of files ("|"-separated) still names one that exists.
    static bool AnyExists(const QString& files)
    {
        // Empty parts are dropped: "a||b" gives two paths, and an empty record gives none, for
        // which any_of answers false.
        const QStringList paths = files.split('|', Qt::SkipEmptyParts);
        return std::any_of(paths.cbegin(), paths.cend(),
                           [](const QString& path) { return QFileInfo::exists(path); });
    }
    void IEIntegrCheckBoxClick(bool byUser);
    void StoreToolbarButton();
    void PluginCheckBoxClick(const char* name, bool (IOptionsDialogHost::*setup)(bool, bool));
    void ChromeIntegrCheckBoxClick();
    void Fill() override;
    TStoreResult Store() override;
    void ApplyLanguageTexts() override;
    void Build();
    void Bind();
};

// Brings the dependent controls in line with the main box. Fill calls it with false to do only
// that; a click passes true, which also has the host unregister the plug-in extensions, whether
// the box went on or off.
void TIntegrationPage::IEIntegrCheckBoxClick(bool byUser)
{
    // Portable mode locks the browser controls. Fill calls this last, so the lock overrides what
    // Fill enabled for browsers it found.
    if (PortableMode) {
        Box("IEIntegrCheckBox")->setEnabled(false);
        for (const char* name : {"NMIntegrCheckBox", "OperaIntegrCheckBox", "ChromeIntegrCheckBox",
                                 "MoreFirefoxBitBtn", "OtherBrowsersButton"})
            Find<QWidget>(Sheet, name)->setEnabled(false);
    }
    const bool on = Box("IEIntegrCheckBox")->isChecked();
    for (const char* name :
         {"AdvancedIEIntCheckBox", "OpenCanceledURLsInBrowserCheckBox", "UseAltCtrlCheckBox",
          "AutoStartLabel", "IgnoreURLwithLabel", "ResetToDefaultExtSpeedButton"})
        Find<QWidget>(Sheet, name)->setEnabled(on);
    for (const char* name : {"DownloadExtensionsMemo", "IgnoreURLwithMemo"})
        OptionsControls::PaintUsable(Memo(name), on);
    if (!byUser)
        return;
    Host().UnregisterIEPluginExtensions();
    Form.ApplyBtnStateChange();
}

// A failed installation or removal puts the box back as it was; the set-up says why itself.
void TIntegrationPage::PluginCheckBoxClick(const char* name, bool (IOptionsDialogHost::*setup)(bool, bool))
{
    // The toggled signal comes from Fill as well; without this check, opening the page would start
    // an installation for each box that gets ticked.
    if (Tag != FilledTag)
        return;
    QCheckBox* box = Box(name);
    const bool install = box->isChecked();
    // The undo has to be quiet. After a failed installation, an ordinary untick would raise the
    // signal again and start a removal.
    if (!(Host().*setup)(install, true))
        SetQuietly(box, !install);
}

void TIntegrationPage::ChromeIntegrCheckBoxClick()
{
    if (Tag != FilledTag)
        return;
    QCheckBox* box = Box("ChromeIntegrCheckBox");
    const TProgrammOptions& o = *Form.Options;
    QString browsers;
    if (!box->isChecked()) {
        // If no recorded file exists any more, there is nothing to remove: the box stays off and
        // the host is not called. With both records empty, copyExists is false and the handler
        // ends here.
        const bool copyExists = AnyExists(o.Chrome_dllPath) || AnyExists(o.Safari_dllPath);
        if (!copyExists || Host().SetupChromeSafariPlugin(false, browsers))
            return;
        Host().ShowMessage(1, InterfaceText(3, 13053), FormatMessageText(InterfaceText(4, 14123), browsers),
                           &Form);
        // The removal failed, so the plug-in is still there and the box has to say so.
        SetQuietly(box, true);
        return;
    }
    // The call comes before the message is built, because browsers, which the host receives here,
    // is put into its text.
    if (Host().SetupChromeSafariPlugin(true, browsers)) {
        Host().ShowMessage(2, InterfaceText(3, 13051), FormatMessageText(InterfaceText(4, 14119), browsers),
                           &Form);
        return;
    }
    // This message names a fixed pair of browsers and does not use the host's list.
    Host().ShowMessage(1, InterfaceText(3, 13053),
                       FormatMessageText(InterfaceText(4, 14127), "Chromium | Google Chrome"), &Form);
    SetQuietly(box, false);
}

void TIntegrationPage::Fill()
{
    const TProgrammOptions& o = *Form.Options;
    // Has to come before the first setChecked on a plug-in box, since a second fill would
    // otherwise start with the tag still set.
    Tag = 0;
    FillBools(Sheet, o, IEBools);
    Box("AdvancedIEIntCheckBox")->setEnabled(o.IEInt);
    Box("OpenCanceledURLsInBrowserCheckBox")->setEnabled(o.IEInt);
    // Firefox and the Chromium browsers take the program through its extension and host; each box is
    // offered where the host lies beside the program and the browser's user folder exists.
    const bool host = BesideProgram(HostFile);
    Box("NMIntegrCheckBox")->setEnabled(host && !FindBrowserHostPlaces(false).isEmpty());
    // Depends on the plug-in file alone, not on the host or a user folder as its two neighbours
    // do.
    Box("OperaIntegrCheckBox")->setEnabled(BesideProgram(PluginFile));
    Box("ChromeIntegrCheckBox")->setEnabled(host && !FindBrowserHostPlaces(true).isEmpty());
    Box("NMIntegrCheckBox")->setChecked(!o.NM_dllsPath.isEmpty());
    Box("OperaIntegrCheckBox")->setChecked(!o.Opera_dllPath.isEmpty());
    // Here the recorded files must still exist, while the two boxes above need only a record that
    // is not empty. A record naming a deleted file therefore leaves this box off.
    Box("ChromeIntegrCheckBox")->setChecked(AnyExists(o.Chrome_dllPath));
    // From here on a change to a plug-in box counts as the user's. The controls set below have no
    // handler that looks at the tag.
    Tag = FilledTag;
    // The toolbar: the band where its file lies beside the program, else the extension's toolbar
    // button, which reaches the program through the host.
    const bool band = BesideProgram(BandFile) || (host && BesideProgram(ExtensionFolder));
    // StoreToolbarButton skips a disabled box, so where no toolbar can be offered its setting is
    // left alone.
    Box("ShowKVBarCheckBox")->setVisible(band);
    Box("ShowKVBarCheckBox")->setEnabled(band);
    Box("ShowKVBarCheckBox")->setChecked(o.IsToolbarInstalled);
    Find<QLabel>(Sheet, "ExtensionHowToLabel")
        ->setText(FormatMessageText(InterfaceText(5, 15035),
                                    QDir::toNativeSeparators(BrowserExtensionFolder()),
                                    QDir::toNativeSeparators(FirefoxExtensionFile())));
    Memo("DownloadExtensionsMemo")->setPlainText(o.DownloadExtensions);
    Memo("IgnoreURLwithMemo")->setPlainText(o.IgnoreURLFromSites);
    Box("URLMonitoringCheckBox")->setChecked(o.URLClipboardMonitoring);
    // Comes last, once IEIntegrCheckBox has its value and the plug-in boxes are enabled, so that
    // the portable lock has the final word.
    IEIntegrCheckBoxClick(false);
}

// The hook follows the two switches on every store, changed or not; a second browser that loads the
// helper object learns of it too.
TStoreResult TIntegrationPage::Store()
{
    TProgrammOptions& o = *Form.Options;
    StoreBools(Sheet, o, IEBools);
    // Tested after StoreBools, so these are the new values. Both switches must be on: with
    // AdvancedIEInt true and IEInt false the hook is removed.
    if (o.AdvancedIEInt && o.IEInt)
        RegisterIEDownloadManager();
    else
        UnregisterIEDownloadManager();
    TRegistry user;
    const QString helperKey = OtherBrowserKey + "\\Browser Helper Objects\\" + HelperObjectClassId;
    // The tests run from left to right: without the other browser nothing is created, an existing
    // helper key is left as it is, and only a failed creation makes the step fail.
    if (user.KeyExists(OtherBrowserKey) && !user.KeyExists(helperKey) && !user.CreateKey(helperKey))
        return TStoreResult::Failed;
    StoreToolbarButton();
    // Blanks and line breaks are cut at both ends only: " zip rar " is stored as "zip rar", and
    // breaks between entries stay.
    o.DownloadExtensions = Memo("DownloadExtensionsMemo")->toPlainText().trimmed();
    o.IgnoreURLFromSites = Memo("IgnoreURLwithMemo")->toPlainText().trimmed();
    return TStoreResult::Stored;
}

// The toolbar box switched: the extension's toolbar button hears the program through the host, so
// the host is set up for every browser found (or taken away from all).
void TIntegrationPage::StoreToolbarButton()
{
    QCheckBox* box = Box("ShowKVBarCheckBox");
    TProgrammOptions& o = *Form.Options;
    // Nothing is set up unless the box can be used, differs from the recorded state, and the host
    // file is there to be installed.
    if (!box->isEnabled() || box->isChecked() == o.IsToolbarInstalled || !BesideProgram(HostFile))
        return;
    const bool install = box->isChecked();
    QString browsers;
    Host().SetupChromeSafariPlugin(install, browsers);
    Host().SetupMozillaPlugins(install, false);
    // The new state comes from what the set-ups recorded, not from the box. If neither record
    // names the host's manifest after an installation, the value stays false, and the next store
    // finds the ticked box different and tries again. After a removal, one remaining manifest
    // keeps it true.
    o.IsToolbarInstalled = (o.NM_dllsPath + o.Chrome_dllPath).contains(HostManifestFileName);
}

QPlainTextEdit* AddMemo(QBoxLayout* layout, const char* name)
{
    auto* memo = new QPlainTextEdit;
    // Memo finds the field by this name, so it has to match the one used in the fill, store and
    // caption code.
    memo->setObjectName(QString::fromLatin1(name));
    layout->addWidget(memo);
    return memo;
}

void TIntegrationPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    QBoxLayout* ie = nullptr;
    AddGroup(layout, "IntegrationOptionsGroupBox", &ie);
    for (const char* name : {"IEIntegrCheckBox", "AdvancedIEIntCheckBox", "OpenCanceledURLsInBrowserCheckBox",
                             "UseAltCtrlCheckBox", "ShowKVBarCheckBox"})
        AddCheckBox(ie, name);
    auto* extensions = new QHBoxLayout;
    AddLabel(extensions, "AutoStartLabel");
    extensions->addStretch();
    auto* reset = new QPushButton;
    reset->setObjectName(QStringLiteral("ResetToDefaultExtSpeedButton"));
    // In a dialog, push buttons are auto-default: without this, Enter could press the button and
    // replace the user's list.
    reset->setAutoDefault(false);
    extensions->addWidget(reset);
    ie->addLayout(extensions);
    AddMemo(ie, "DownloadExtensionsMemo");
    AddLabel(ie, "IgnoreURLwithLabel");
    AddMemo(ie, "IgnoreURLwithMemo");
    QBoxLayout* others = nullptr;
    AddGroup(layout, "OtherBrowsersGroupBox", &others);
    auto* browsers = new QHBoxLayout;
    for (const char* name : {"NMIntegrCheckBox", "OperaIntegrCheckBox", "ChromeIntegrCheckBox"})
        AddCheckBox(browsers, name);
    others->addLayout(browsers);
    auto* pages = new QHBoxLayout;
    for (const char* name : {"MoreFirefoxBitBtn", "OtherBrowsersButton"}) {
        auto* button = new QPushButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        pages->addWidget(button);
    }
    pages->addStretch();
    others->addLayout(pages);
    // How the user adds the extension: a browser installs it only from the user's own hand.
    QLabel* howTo = AddLabel(others, "ExtensionHowToLabel");
    howTo->setWordWrap(true);
    // Lets the user copy the two paths shown in the text.
    howTo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddCheckBox(layout, "URLMonitoringCheckBox");
}

void TIntegrationPage::Bind()
{
    // Connected to clicked, so that ticking the box during a fill does not unregister anything.
    QObject::connect(Box("IEIntegrCheckBox"), &QCheckBox::clicked, &Form,
                     [this] { IEIntegrCheckBoxClick(true); });
    // The download-manager hook and handing cancelled links back to the browser exclude each other.
    const std::pair<const char*, const char*> exclusive[] = {
        {"AdvancedIEIntCheckBox", "OpenCanceledURLsInBrowserCheckBox"},
        {"OpenCanceledURLsInBrowserCheckBox", "AdvancedIEIntCheckBox"}};
    // Unticking the other box raises no clicked signal, so the two handlers never call each other;
    // both boxes may be off together. Ticking OpenCanceledURLsInBrowserCheckBox clears
    // AdvancedIEIntCheckBox, and the next store then removes the download-manager hook. The lambda
    // copies pointers to string literals, which stay valid after Bind returns.
    for (const auto& [name, other] : exclusive)
        QObject::connect(Box(name), &QCheckBox::clicked, &Form, [this, name = name, other = other] {
            if (Box(name)->isChecked())
                Box(other)->setChecked(false);
            Form.ApplyBtnStateChange();
        });
    BindApply(Form, Sheet, {"UseAltCtrlCheckBox", "URLMonitoringCheckBox", "ShowKVBarCheckBox"});
    for (const char* name : {"DownloadExtensionsMemo", "IgnoreURLwithMemo"})
        QObject::connect(Memo(name), &QPlainTextEdit::textChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    QObject::connect(Find<QPushButton>(Sheet, "ResetToDefaultExtSpeedButton"), &QPushButton::clicked, &Form,
                     [this] {
                         const QString builtIn = Form.Options->DefaultDownloadExtensions;
                         // setPlainText always reports a change, so the text is replaced only if
                         // it differs; a reset that alters nothing leaves Apply as it was.
                         if (Memo("DownloadExtensionsMemo")->toPlainText() != builtIn)
                             Memo("DownloadExtensionsMemo")->setPlainText(builtIn);
                     });
    // The web site's pages on the browsers, in the user's language.
    const std::pair<const char*, const char*> pages[] = {
        {"MoreFirefoxBitBtn", "/kv/index.phtml?page=firefox&source=kv&lng=%1"},
        {"OtherBrowsersButton", "/kv/index.phtml?page=faq&source=kv&lng=%1#browsers"}};
    for (const auto& [name, path] : pages)
        QObject::connect(Find<QPushButton>(Sheet, name), &QPushButton::clicked, &Form, [this, path = path] {
            // The language is read at the click, so the page follows a change made since the sheet
            // was built.
            Host().OpenProductPage(QString::fromLatin1(path).arg(Form.Options->Language));
        });
    // Connected to toggled, which also fires for changes made by the program; that is why these
    // three handlers depend on the tag.
    QObject::connect(Box("NMIntegrCheckBox"), &QCheckBox::toggled, &Form, [this] {
        PluginCheckBoxClick("NMIntegrCheckBox", &IOptionsDialogHost::SetupMozillaPlugins);
    });
    QObject::connect(Box("OperaIntegrCheckBox"), &QCheckBox::toggled, &Form, [this] {
        PluginCheckBoxClick("OperaIntegrCheckBox", &IOptionsDialogHost::SetupOperaPlugin);
    });
    QObject::connect(Box("ChromeIntegrCheckBox"), &QCheckBox::toggled, &Form,
                     [this] { ChromeIntegrCheckBoxClick(); });
}

void ApplyIntegrationTexts(QWidget* sheet)
{
    SetTexts(sheet, {{"IEIntegrCheckBox", 15014},
                     {"AdvancedIEIntCheckBox", 15019},
                     {"OpenCanceledURLsInBrowserCheckBox", 15024},
                     {"UseAltCtrlCheckBox", 15017},
                     {"AutoStartLabel", 15016},
                     {"ResetToDefaultExtSpeedButton", 13087, 3},
                     {"IgnoreURLwithLabel", 15027},
                     {"OtherBrowsersGroupBox", 15022},
                     {"NMIntegrCheckBox", 15020},
                     {"OperaIntegrCheckBox", 15021},
                     {"ChromeIntegrCheckBox", 15034},
                     {"URLMonitoringCheckBox", 15012},
                     {"MoreFirefoxBitBtn", 15025},
                     {"OtherBrowsersButton", 15022}});
    Find<QWidget>(sheet, "MoreFirefoxBitBtn")->setToolTip(InterfaceText(5, 15026));
    // Set apart from the table because the caption has a place for a name that must be filled in
    // first.
    Find<QCheckBox>(sheet, "ShowKVBarCheckBox")->setText(FormatMessageText(InterfaceText(5, 15015), "KV"));
    Find<QCheckBox>(sheet, "UseAltCtrlCheckBox")->setToolTip(InterfaceText(5, 15018));
    Find<QWidget>(sheet, "ResetToDefaultExtSpeedButton")->setToolTip(InterfaceText(3, 13088));
    Find<QWidget>(sheet, "IgnoreURLwithMemo")->setToolTip(InterfaceText(5, 15028));
}

TIntegrationPage::TIntegrationPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
{
    // Bind looks up the controls by name, so they have to be built before it runs.
    Build();
    Bind();
    Join(TOptionsFill::Integration, TOptionsStore::Integration);
}

void TIntegrationPage::ApplyLanguageTexts()
{
    ApplyIntegrationTexts(Sheet);
}

} // namespace

void RegisterIEDownloadManager()
{
    // Store calls this at every save with both switches on, so repeating it has to be harmless.
    BrowserValues()->SetDownloadUI(DownloadManagerClassId);
}

void UnregisterIEDownloadManager()
{
    // Also called when no hook was ever set, since Store runs it at each save with either switch
    // off.
    BrowserValues()->DeleteDownloadUI();
}

void BuildIntegrationPage(TOptionsForm& form, QWidget* sheet)
{
    // The constructor does the whole set-up; the pointer is needed here only for the extra store
    // hook below.
    auto* page = new TIntegrationPage(form, sheet);
    // The clipboard switch is stored with the general page's values, and acts at once.
    form.OnStore(TOptionsStore::General, [&form, page] {
        // This step runs ahead of Integration, so the clipboard switch is stored and passed to the
        // host even if the page's own store fails later.
        TProgrammOptions& o = *form.Options;
        o.URLClipboardMonitoring = page->Box("URLMonitoringCheckBox")->isChecked();
        page->Host().SetClipboardMonitoring(o.URLClipboardMonitoring);
        return TStoreResult::Stored;
    });
}
