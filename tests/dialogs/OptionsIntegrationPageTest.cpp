// The browser integration page with the real main window as the settings dialog's host: the browser's
// download-manager hook follows the two switches in the user's registry, the lists are stored trimmed,
// and a browser plug-in that could not be installed leaves its box cleared.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsF.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "platform/Registry.h"

namespace {

const QString HookKey = "\\Software\\Microsoft\\Internet Explorer";
const QString OtherBrowserKey = "\\SOFTWARE\\Stilesoft\\NetCaptor\\CurrentVersion";

class TOptionsIntegrationPageTest : public TMainFormHarness {
protected:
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
    o.IEInt = true;
    o.AdvancedIEInt = false;
    o.OpenCanceledURLsInBrowser = true;
    o.URLClipboardMonitoring = true;
    RunDialog([&](TOptionsForm& form) {
        Box(form, "AdvancedIEIntCheckBox")->click();
        EXPECT_FALSE(Box(form, "OpenCanceledURLsInBrowserCheckBox")->isChecked())
            << "the two exclude each other";
        form.findChild<QPlainTextEdit*>("DownloadExtensionsMemo")->setPlainText("  ZIP RAR \n");
        Box(form, "URLMonitoringCheckBox")->click();
        EXPECT_TRUE(Box(form, "ShowKVBarCheckBox")->isHidden()) << "no toolbar band beside the program";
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
    ASSERT_TRUE(user.CreateKey(OtherBrowserKey));
    RunDialog([&](TOptionsForm& form) {
        Box(form, "IEIntegrCheckBox")->click();
        EXPECT_FALSE(Box(form, "AdvancedIEIntCheckBox")->isEnabled());
        EXPECT_TRUE(Box(form, "AdvancedIEIntCheckBox")->isChecked());
        form.OkSpeedButton->click();
    });
    EXPECT_EQ(Hook(), "");
    EXPECT_EQ(Stored("IEInt"), "0");
    EXPECT_TRUE(
        user.KeyExists(OtherBrowserKey + "\\Browser Helper Objects\\{3F5DF7EF-2B17-458F-8AB7-20AE86382562}"));
}

TEST_F(TOptionsIntegrationPageTest, APluginThatCouldNotBeInstalledLeavesItsBoxCleared)
{
    Start();
    Options().DownloadExtensions = "EXE";
    QList<TSeenBox> seen;
    RunDialog([&](TOptionsForm& form) {
        QCheckBox* mozilla = Box(form, "NMIntegrCheckBox");
        ASSERT_TRUE(mozilla->isEnabled()) << "the plug-in lies beside the program";
        EXPECT_FALSE(mozilla->isChecked());
        mozilla->click();
        EXPECT_FALSE(mozilla->isChecked());
        ClickCaptionOnNextModal("OK", &seen);
        Box(form, "ChromeIntegrCheckBox")->click();
        EXPECT_FALSE(Box(form, "ChromeIntegrCheckBox")->isChecked());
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
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Text.contains("Google Chrome | Apple Safari")) << seen[0].Text.toStdString();
    EXPECT_EQ(Options().DownloadExtensions, "EXE") << "cancelled";
}

TEST_F(TOptionsIntegrationPageTest, PortableModeOffersNoBrowserBoxes)
{
    Start();
    Options().IEInt = true;
    Options().AdvancedIEInt = true;
    PortableMode = true;
    RunDialog([&](TOptionsForm& form) {
        for (const char* name : {"IEIntegrCheckBox", "NMIntegrCheckBox", "OperaIntegrCheckBox",
                                 "ChromeIntegrCheckBox", "MoreFirefoxBitBtn", "OtherBrowsersButton"})
            EXPECT_FALSE(form.findChild<QWidget*>(name)->isEnabled()) << name;
        form.OkSpeedButton->click();
    });
    PortableMode = false;
    EXPECT_EQ(Hook(), "{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}")
        << "the unchangeable boxes still set the hook";
}

} // namespace
