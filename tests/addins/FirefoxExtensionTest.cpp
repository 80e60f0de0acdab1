// The extension's Firefox manifest in a real Firefox ESR (headless, its own profile): Firefox loads the
// extension and starts the program's host for it through the manifest the integration set-up installs.
// Firefox runs in a network namespace of its own, where only its loopback exists, so that none of its
// own connections leave the machine.
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

#include "AddinFixture.h"
#include "core/BrowserIntegrationSetup.h"
#include "core/ProgrammOptions.h"

using namespace AddinTest;

namespace {

// Firefox's own services are pointed at a closed port of the loopback, and unsigned extensions are let in.
const char* const UserPrefs = R"(user_pref("xpinstall.signatures.required", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("extensions.enabledScopes", 15);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("network.dns.disabled", true);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "");
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("app.update.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("services.settings.server", "http://127.0.0.1:9/");
)";

} // namespace

TEST(FirefoxExtensionTest, FirefoxLoadsTheExtensionAndStartsTheProgramsHostForIt)
{
    if (QStandardPaths::findExecutable("firefox-esr").isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed";
    // The integration page's Firefox box, for a Firefox the user ran once.
    QDir().mkpath(QDir::homePath() + "/.mozilla/firefox");
    AddinFolder = qEnvironmentVariable("KV_BINARY_DIR");
    TProgrammOptions options;
    options.LoadOptions();
    ASSERT_TRUE(SetupMozillaPlugins(options, true, false));

    const QString profile = QDir::tempPath() + "/firefox-profile";
    QDir().mkpath(profile + "/extensions");
    ASSERT_TRUE(QFile::copy(FirefoxExtensionFile(),
                            profile + "/extensions/" + ExtensionIdentity::FirefoxId + ".xpi"));
    ASSERT_TRUE(TestEnv::WriteFile(profile + "/user.js", UserPrefs));
    Store().WriteSetting("IEBarHandle", QString(), true);

    QProcess firefox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MOZ_HEADLESS", "1");
    firefox.setProcessEnvironment(environment);
    firefox.setProcessChannelMode(QProcess::MergedChannels);
    // Root may make the namespace; another user makes it inside a user namespace of its own.
    QStringList unshare{"--net"};
    if (geteuid() != 0)
        unshare.prepend("--map-root-user");
    firefox.start("unshare", unshare + QStringList{"sh", "-c",
                                                   "ip link set lo up 2>/dev/null; exec firefox-esr "
                                                   "--headless --no-remote --profile \"$0\" about:blank",
                                                   profile});
    ASSERT_TRUE(firefox.waitForStarted(10000));
    const bool hostStarted =
        TestEnv::WaitUntil([] { return !Store().ReadSetting("IEBarHandle", true).isEmpty(); }, 60000);
    firefox.terminate();
    if (!firefox.waitForFinished(15000)) {
        firefox.kill();
        firefox.waitForFinished(5000);
    }
    EXPECT_TRUE(hostStarted) << "Firefox never started the host: " << firefox.readAll().toStdString();
    AddinFolder.clear();
}
