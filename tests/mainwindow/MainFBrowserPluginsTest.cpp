// The first run of a new version with browsers' folders in a temporary home: the recorded host manifests
// and plug-in copies are refreshed, a set-up whose files changed size is installed again, and an open
// browser is told.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/BrowserIntegrationSetup.h"
#include "platform/FileWriteQueue.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

namespace {

// Runs one timer tick of the real main window against browser folders built in a temporary home.
// SetUp lays out a program folder and three browsers in different states: an old Firefox manifest,
// a Chromium folder without one and an old Opera copy. A test seeds the stored sizes first, then
// StartAndTick starts the window, sets the recorded files and ticks once, and the checks read
// files, options and stored sizes back. TearDown clears the portable settings.
class TMainFormBrowserPluginsTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        ProgramFolder = Home.path() + "/program/";
        QDir().mkpath(ProgramFolder + "browser-extension");
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg", "NPKV.so", "kvbrowserhost"})
            ASSERT_TRUE(QFile::copy(built + file, ProgramFolder + file));
        // Its length of three bytes matters: the expected Firefox size is HostSize() + "3", two
        // strings joined and not added, so a host of 1000 bytes gives "10003".
        ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "browser-extension/kelvane-firefox.xpi", "abc"));
        Plugin = TestEnv::ReadFile(ProgramFolder + "NPKV.so");
        // A Firefox with the manifest of an older version, a Chromium without one, and an old Opera copy.
        QDir().mkpath(QDir::homePath() + "/.mozilla/firefox");
        Firefox = QDir::homePath() + "/.mozilla/native-messaging-hosts/kelvane.host.json";
        QDir().mkpath(QFileInfo(Firefox).path());
        ASSERT_TRUE(TestEnv::WriteFile(Firefox, "old"));
        const QString chromium =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/chromium";
        // Only the chromium folder is made, not NativeMessagingHosts below it, so a manifest found
        // there later shows that the subfolder was created too.
        QDir().mkpath(chromium);
        Chromium = chromium + "/NativeMessagingHosts/kelvane.host.json";
        Opera = Home.path() + "/opera/Plugins/";
        QDir().mkpath(Opera);
        ASSERT_TRUE(TestEnv::WriteFile(Opera + "npkv.so", "old"));
    }
    void TearDown() override
    {
        TMainFormHarness::TearDown();
        PortableMode = false;
        IniFileName.clear();
        PortableRoot.clear();
    }
    // Built anew on each call from the current IniFileName and PortableMode, so a portable test
    // has to set both before it seeds or reads.
    T3RKRegistry Store() const { return T3RKRegistry("Kelvane", IniFileName, PortableMode); }
    void Seed(const QList<QPair<QString, QString>>& values) { ASSERT_TRUE(Store().WriteSettings(values)); }
    QString Read(const QString& name) const { return Store().ReadSetting(name); }
    // The settings object starts from its defaults in a new home: the recorded files are set after it.
    void StartAndTick(const QString& firefoxFiles, const QString& operaCopy = {})
    {
        Start();
        Options().NM_dllsPath = firefoxFiles;
        Options().Opera_dllPath = operaCopy;
        Form->TimerTimer();
        // Queued writes have to be on disk before the checks read the files.
        FileWriteQueue().WaitForIdle();
    }
    QString HostSize() const { return QString::number(QFileInfo(ProgramFolder + "kvbrowserhost").size()); }
    QString PluginSize() const { return QString::number(Plugin.size()); }
    bool NamesThisHost(const QString& manifest) const
    {
        return TestEnv::ReadFile(manifest).contains((ProgramFolder + "kvbrowserhost").toUtf8());
    }
    // Nothing of the browsers changed and the stored sizes stay.
    void ExpectBrowsersUntouched()
    {
        EXPECT_EQ(TestEnv::ReadFile(Firefox), "old");
        EXPECT_EQ(TestEnv::ReadFile(Opera + "npkv.so"), "old");
        EXPECT_FALSE(QFile::exists(Chromium));
        // Holds only if the test seeded "ffpluginsize" with "1" and left "chpluginsize" out.
        EXPECT_EQ(Read("ffpluginsize"), "1");
        EXPECT_EQ(Read("chpluginsize"), "");
    }

    QByteArray Plugin;
    QString Firefox, Chromium, Opera;
};

} // namespace

TEST_F(TMainFormBrowserPluginsTest, ChangedSizesInstallAgainSilentlyAndAnOpenBrowserIsTold)
{
    // Firefox's size changed, Chromium's was never taken, and Opera's plug-in was removed by the user.
    Seed({{"ffpluginsize", "1"}, {"oppluginsize", "7"}});
    // Must stay in scope until the tick is over: the message expected below names Firefox because
    // a window of this class exists.
    const TMessageWindow browser("MozillaUIWindowClass");
    QList<TSeenBox> seen;
    // Set up before the start, because a modal box blocks the tick until something answers it.
    ClickCaptionOnNextModal("OK", &seen);
    StartAndTick(Firefox);

    EXPECT_TRUE(NamesThisHost(Firefox)) << TestEnv::ReadFile(Firefox).toStdString();
    EXPECT_EQ(Options().NM_dllsPath, Firefox);
    EXPECT_EQ(Read("ffpluginsize"), HostSize() + "3");
    EXPECT_TRUE(NamesThisHost(Chromium));
    EXPECT_EQ(Read("chpluginsize"), HostSize());
    EXPECT_EQ(Options().Opera_dllPath, "");
    EXPECT_EQ(Read("oppluginsize"), "7") << "a removed plug-in stays removed";
    // Firefox and Chromium were both set up, yet one box is expected, for the browser with an open
    // window.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "Information");
    EXPECT_TRUE(seen[0].Text.contains("Firefox")) << seen[0].Text.toStdString();
    TRegistry menu;
    EXPECT_TRUE(menu.OpenKeyReadOnly(
        QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\Закачать при помощи Kelvane")));
    EXPECT_EQ(menu.ReadString(QString()), ProgramFolder + "kvie.htm");
}

TEST_F(TMainFormBrowserPluginsTest, UnchangedSizesInstallNothingButTheRecordedFilesGetThisVersion)
{
    const QString precious = Home.path() + "/precious.txt";
    ASSERT_TRUE(TestEnv::WriteFile(precious, "keep"));
    const QString recorded = precious + "|" + Firefox;
    // All three sizes match the program folder, so no installation is due and a rewritten file
    // comes from the refresh of the recorded files.
    Seed({{"ffpluginsize", HostSize() + "3"}, {"chpluginsize", HostSize()}, {"oppluginsize", PluginSize()}});
    StartAndTick(recorded, Opera + "npkv.so");

    EXPECT_TRUE(NamesThisHost(Firefox));
    EXPECT_EQ(TestEnv::ReadFile(Opera + "npkv.so"), Plugin);
    EXPECT_EQ(TestEnv::ReadFile(precious), "keep") << "a setting naming another file never overwrites it";
    EXPECT_EQ(Options().NM_dllsPath, recorded) << "not installed again";
    EXPECT_FALSE(QFile::exists(Chromium));
    EXPECT_EQ(Read("chpluginsize"), HostSize());
}

TEST_F(TMainFormBrowserPluginsTest, ALaterStartOfTheSameVersionLeavesTheBrowsersAlone)
{
    // The stored version equals the running one while the Firefox size is out of date, so the
    // version alone holds the installation back.
    Seed({{"ai", "1"}, {"Version", TMainForm::VersionText}, {"ffpluginsize", "1"}});
    StartAndTick(Firefox, Opera + "npkv.so");
    ExpectBrowsersUntouched();
}

TEST_F(TMainFormBrowserPluginsTest, APortableProgramLeavesTheBrowsersAlone)
{
    // The mode and the ini path come before Seed, which writes to the store they select.
    PortableMode = true;
    IniFileName = ProgramFolder + "kelvane.ini";
    PortableRoot = Home.path();
    Seed({{"ffpluginsize", "1"}});
    StartAndTick(Firefox, Opera + "npkv.so");
    EXPECT_EQ(Read("Version"), TMainForm::VersionText) << "the first run of the version happened";
    ExpectBrowsersUntouched();
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt"));
}
