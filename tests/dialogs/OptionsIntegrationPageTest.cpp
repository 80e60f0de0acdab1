// The browser integration page with the real main window as the settings dialog's host: the browser's
// download-manager hook follows the two switches in the user's registry, the lists are stored trimmed,
// and a browser plug-in that could not be installed leaves its box cleared.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsF.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "platform/Registry.h"

namespace {

// Checks what the browser integration page leaves outside the dialog: registry values, host
// manifests, a copied plug-in and a browser's menu file. Two kinds of controls behave differently.
// The catching switches and the extension list take effect on OK, while the Firefox, Opera and
// Chromium boxes install or remove at the click and report in message boxes. Those messages open
// inside the dialog's own modal loop, so each answer is queued before the click that brings it up,
// and the order in `seen` is the order of the clicks.
const QString HookKey = "\\Software\\Microsoft\\Internet Explorer";
// Its presence stands for a second installed browser. The test creates it and then expects the
// helper object's subkey below it.
const QString OtherBrowserKey = "\\SOFTWARE\\Stilesoft\\NetCaptor\\CurrentVersion";

class TOptionsIntegrationPageTest : public TMainFormHarness {
protected:
    // Opens page 1 with a new host and dialog on each call, so a second call shows what the first
    // one stored. The handler is queued before Execute, which returns only after `act` has closed
    // the dialog.
    void RunDialog(const std::function<void(TOptionsForm&)>& act)
    {
        TMainFormOptionsHost host(*Form);
        TOptionsForm dialog(host, Form.get());
        OnNextModal([&](QWidget*) { act(dialog); });
        dialog.Execute(Options(), 1);
    }
    static QCheckBox* Box(TOptionsForm& form, const char* name)
    {
        QCheckBox* box = form.findChild<QCheckBox*>(name);
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    // Answers the folder browser with `folder`, once the question before it is answered.
    static void ChooseFolderOnNextModal(const QString& folder, const std::function<void()>& then,
                                        int attempts = 100)
    {
        // The modal box found may still be the question that came before. In that case the handler
        // queues itself again with one attempt fewer and gives up at zero, so a folder browser
        // that never opens does not keep it going for ever. The captures are copies because this
        // function returns before the handler runs.
        OnNextModal([folder, then, attempts](QWidget* box) {
            auto* dialog = qobject_cast<QFileDialog*>(box);
            if (!dialog) {
                if (attempts > 0)
                    ChooseFolderOnNextModal(folder, then, attempts - 1);
                return;
            }
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder);
            // Runs before accept(), because closing the folder browser can bring up the next
            // message at once and its answer must already be queued.
            then();
            // The cast is needed because accept() is protected in QFileDialog but public in
            // QDialog. The call is virtual, so the file dialog's version still runs.
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own check of the folder
        });
    }
    // The add-in files as the program folder holds them: the old plug-in (for Opera) and the browser host.
    QString AddinFiles()
    {
        const QString folder = Home.path() + "/program/";
        QDir().mkpath(folder);
        // QFile::copy does not overwrite and fails when the target exists, so this can be done
        // once per home folder.
        for (const char* name : {"NPKV.so", "kvbrowserhost"})
            EXPECT_TRUE(QFile::copy(qEnvironmentVariable("KV_BINARY_DIR") + "/" + name, folder + name));
        return folder;
    }
    // A key that cannot be opened gives an empty string, so expecting "" covers a missing key as
    // well as a removed value.
    static QString Hook()
    {
        TRegistry browser;
        return browser.OpenKeyReadOnly(HookKey) ? browser.ReadString("DownloadUI") : QString();
    }
};

TEST_F(TOptionsIntegrationPageTest, TheDownloadManagerHookFollowsBothSwitchesOnEveryStore)
{
    Start();
    TProgrammOptions& o = Options();
    // Catching is on and the hook off, with the option that excludes the hook switched on, so one
    // click shows both the hook being set and the other box being cleared.
    o.IEInt = true;
    o.AdvancedIEInt = false;
    o.OpenCanceledURLsInBrowser = true;
    o.URLClipboardMonitoring = true;
    RunDialog([&](TOptionsForm& form) {
        Box(form, "AdvancedIEIntCheckBox")->click();
        EXPECT_FALSE(Box(form, "OpenCanceledURLsInBrowserCheckBox")->isChecked())
            << "the two exclude each other";
        // Only the outer blanks and the line break go: this is stored as "ZIP RAR", with the space
        // between the two kept.
        form.findChild<QPlainTextEdit*>("DownloadExtensionsMemo")->setPlainText("  ZIP RAR \n");
        Box(form, "URLMonitoringCheckBox")->click();
        EXPECT_FALSE(Box(form, "ShowKVBarCheckBox")->isHidden())
            << "offered where the band or the extension's host lies beside the program";
        form.grab().save(ScreenshotPath("OptionsIntegrationPage"));
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(Hook(), "{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}");
    EXPECT_EQ(Stored("AdvancedIEInt"), "1");
    EXPECT_EQ(Stored("OpenCanceledURLsInBrowser"), "0");
    EXPECT_EQ(Stored("DownloadExtensions"), "ZIP RAR");
    EXPECT_EQ(Stored("URLClipboardMonitoring"), "0");

    // Catching switched off with the hook's box still ticked: the hook goes; a second browser that loads
    // the helper object gets its key.
    TRegistry user;
    // Created before the dialog runs, since storing on OK is what adds the subkey.
    ASSERT_TRUE(user.CreateKey(OtherBrowserKey));
    RunDialog([&](TOptionsForm& form) {
        Box(form, "IEIntegrCheckBox")->click();
        // The hook's box keeps its tick while disabled, so its own setting does not tell whether
        // the hook is set. That takes both switches.
        EXPECT_FALSE(Box(form, "AdvancedIEIntCheckBox")->isEnabled());
        EXPECT_TRUE(Box(form, "AdvancedIEIntCheckBox")->isChecked());
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(Hook(), "");
    EXPECT_EQ(Stored("IEInt"), "0");
    EXPECT_TRUE(
        user.KeyExists(OtherBrowserKey + "\\Browser Helper Objects\\{3F5DF7EF-2B17-458F-8AB7-20AE86382562}"));
}

TEST_F(TOptionsIntegrationPageTest, ABrowserThatCouldNotBeSetUpLeavesItsBoxCleared)
{
    Start();
    Options().DownloadExtensions = "EXE";
    // Each browser was run once, but its folder for host manifests cannot be made.
    const QString chromium =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/chromium";
    QDir().mkpath(chromium);
    // A plain file takes the name the manifest folder needs, so the folder cannot be created and
    // the installation fails. The browser's own folder above still makes it count as present.
    ASSERT_TRUE(TestEnv::WriteFile(chromium + "/NativeMessagingHosts", "in the way"));
    QDir().mkpath(QDir::homePath() + "/.mozilla/firefox");
    ASSERT_TRUE(TestEnv::WriteFile(QDir::homePath() + "/.mozilla/native-messaging-hosts", "in the way"));
    QList<TSeenBox> seen;
    RunDialog([&](TOptionsForm& form) {
        QCheckBox* firefox = Box(form, "NMIntegrCheckBox");
        ASSERT_TRUE(firefox->isEnabled()) << "the host lies beside the program, Firefox was found";
        EXPECT_FALSE(firefox->isChecked());
        // One answer serves one message, so it is queued anew before the second browser's box is
        // clicked.
        ClickCaptionOnNextModal("OK", &seen);
        firefox->click();
        EXPECT_FALSE(firefox->isChecked());
        ClickCaptionOnNextModal("OK", &seen);
        Box(form, "ChromeIntegrCheckBox")->click();
        EXPECT_FALSE(Box(form, "ChromeIntegrCheckBox")->isChecked());
        EXPECT_FALSE(form.findChild<QLabel*>("ExtensionHowToLabel")->text().isEmpty());
        // The reset changes only the text on the page. The dialog is left with Cancel, so the
        // stored list is still "EXE" at the end.
        form.findChild<QPushButton*>("ResetToDefaultExtSpeedButton")->click();
        EXPECT_EQ(form.findChild<QPlainTextEdit*>("DownloadExtensionsMemo")->toPlainText(),
                  Options().DefaultDownloadExtensions);
        form.findChild<QPushButton*>("OtherBrowsersButton")->click();
        form.CancelSpeedButton->click();
    });
    ASSERT_EQ(Launcher.Opened.size(), 1);
    EXPECT_TRUE(Launcher.Opened[0].toString().endsWith(
        "/kv/index.phtml?page=faq&source=kv&lng=" + Options().Language + "#browsers"))
        << Launcher.Opened[0].toString().toStdString();
    ASSERT_EQ(seen.size(), 2);
    // The expected text is built from the language file with the browser's name filled in, so the
    // test follows changes of wording.
    EXPECT_EQ(seen[0].Text, FormatMessageText(Language()->GetText(4, 14127), "Firefox"));
    EXPECT_TRUE(seen[1].Text.contains("Chromium | Google Chrome")) << seen[1].Text.toStdString();
    EXPECT_EQ(Options().DownloadExtensions, "EXE") << "cancelled";
}

TEST_F(TOptionsIntegrationPageTest, TheBrowserBoxesInstallAndRemoveTheHostManifestsAtOnce)
{
    Start();
    // Must be set before the dialog opens, as installing takes the files from this folder. It is
    // emptied again at the end of the test.
    AddinFolder = AddinFiles();
    const QString chromium =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/chromium";
    QDir().mkpath(chromium);
    QDir().mkpath(QDir::homePath() + "/.mozilla/firefox");
    const QString firefoxManifest = QDir::homePath() + "/.mozilla/native-messaging-hosts/kelvane.host.json";
    const QString chromiumManifest = chromium + "/NativeMessagingHosts/kelvane.host.json";
    const QString opera = Home.path() + "/opera/";
    QDir().mkpath(opera + "ui");
    // Opera is recognised by the folder the user picks, so the folder gets a program file and a
    // menu file for the installation to extend.
    ASSERT_TRUE(TestEnv::WriteFile(opera + "opera", "#!"));
    ASSERT_TRUE(TestEnv::WriteFile(opera + "ui/standard_menu.ini", "[Link Popup Menu]\nItem, 1\n\n[End]\n"));

    QList<TSeenBox> seen;
    RunDialog([&](TOptionsForm& form) {
        ClickCaptionOnNextModal("OK", &seen);
        Box(form, "NMIntegrCheckBox")->click();
        // Opera recorded no command line: the user is asked and chooses its folder.
        OnNextModal(
            [&](QWidget* question) {
                // Three boxes follow one another here: the question, the folder browser and the
                // success message. The folder browser's handler is queued before the button is
                // pressed, and it queues the answer to the last message in turn.
                ChooseFolderOnNextModal(opera, [&] { ClickCaptionOnNextModal("OK", &seen); });
                question->findChild<QPushButton*>("BitBtn1")->click();
            },
            &seen);
        Box(form, "OperaIntegrCheckBox")->click();
        ClickCaptionOnNextModal("OK", &seen);
        Box(form, "ChromeIntegrCheckBox")->click();
        for (const char* name : {"NMIntegrCheckBox", "OperaIntegrCheckBox", "ChromeIntegrCheckBox"})
            EXPECT_TRUE(Box(form, name)->isChecked()) << name;
        form.grab().save(ScreenshotPath("OptionsIntegrationPageInstalled"));
        form.OkSpeedButton->click();
    });
    // Firefox, Opera's question, Opera's success and Chromium make four. The folder browser is not
    // recorded.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].Text, FormatMessageText(Language()->GetText(4, 14119), "Firefox"));
    EXPECT_EQ(seen[1].Text, Language()->GetText(4, 14120));
    EXPECT_EQ(seen[2].Text, FormatMessageText(Language()->GetText(4, 14124), "Opera"));
    EXPECT_EQ(seen[3].Text, FormatMessageText(Language()->GetText(4, 14119), "Chromium"));
    EXPECT_EQ(Stored("NM_dllsPath"), firefoxManifest);
    EXPECT_EQ(Stored("Chrome_dllPath"), chromiumManifest);
    // The plug-in is copied under a lower-case name: NPKV.so in the program folder becomes npkv.so
    // here, which matters where file names are case-sensitive.
    EXPECT_EQ(Stored("Opera_dllPath"), opera + "Plugins/npkv.so");
    // The manifest must name the host program by its full path, as the browser starts it from
    // there.
    EXPECT_TRUE(TestEnv::ReadFile(firefoxManifest).contains(AddinFolder.toUtf8() + "kvbrowserhost"));
    EXPECT_TRUE(TestEnv::ReadFile(chromiumManifest).contains("chrome-extension://"));

    RunDialog([&](TOptionsForm& form) {
        for (const char* name : {"NMIntegrCheckBox", "OperaIntegrCheckBox", "ChromeIntegrCheckBox"}) {
            ASSERT_TRUE(Box(form, name)->isChecked()) << name;
            // No answer is queued, as removing an integration shows no message.
            Box(form, name)->click();
            EXPECT_FALSE(Box(form, name)->isChecked()) << name;
        }
        form.OkSpeedButton->click();
    });
    for (const char* setting : {"NM_dllsPath", "Opera_dllPath", "Chrome_dllPath"})
        EXPECT_EQ(Stored(setting), "") << setting;
    for (const QString& file : {firefoxManifest, chromiumManifest, opera + "Plugins/npkv.so"})
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // The menu file belongs to the browser and is not deleted with the plug-in, so its content is
    // checked for leftover entries.
    EXPECT_FALSE(TestEnv::ReadFile(opera + "ui/standard_menu.ini").contains("Kelvane"));
    AddinFolder.clear();
}

TEST_F(TOptionsIntegrationPageTest, PortableModeOffersNoBrowserBoxes)
{
    Start();
    Options().IEInt = true;
    Options().AdvancedIEInt = true;
    PortableMode = true;
    RunDialog([&](TOptionsForm& form) {
        // Looked up as plain widgets because the names cover both check boxes and buttons.
        for (const char* name : {"IEIntegrCheckBox", "NMIntegrCheckBox", "OperaIntegrCheckBox",
                                 "ChromeIntegrCheckBox", "MoreFirefoxBitBtn", "OtherBrowsersButton"})
            EXPECT_FALSE(form.findChild<QWidget*>(name)->isEnabled()) << name;
        form.OkSpeedButton->click();
    });
    PortableMode = false;
    // Both switches were on before the dialog opened, and OK writes the hook from their values
    // even though the user cannot change them here.
    EXPECT_EQ(Hook(), "{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}")
        << "the unchangeable boxes still set the hook";
}

} // namespace
