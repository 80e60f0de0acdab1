// The first run of a new version with fake browsers in a temporary home: the browsers' plug-in copies are
// refreshed, a plug-in whose files changed size is installed again, and an open browser is told.
#include <QDir>
#include <QFile>

#include "MainFormHarness.h"
#include "ModalAnswers.h"
#include "core/BrowserIntegrationSetup.h"
#include "platform/FileWriteQueue.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

namespace {

class TMainFormBrowserPluginsTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        ProgramFolder = Home.path() + "/program/";
        QDir().mkpath(ProgramFolder);
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg", "NPKV.so"})
            ASSERT_TRUE(QFile::copy(built + file, ProgramFolder + file));
        ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "kelvane-FF.xpi", "abc"));
        ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "kvbar.xpi", "abcd"));
        ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "kvremote.xpi", "abcde"));
        Plugin = TestEnv::ReadFile(ProgramFolder + "NPKV.so");
        // A Firefox that names its plug-in folder and holds an old copy, and a Chrome without one.
        Firefox = Home.path() + "/firefox/plugins/";
        QDir().mkpath(Firefox);
        TRegistry registry;
        registry.OpenKey("\\SOFTWARE\\Mozilla\\Mozilla Firefox\\Extensions", true);
        registry.WriteString("Plugins", Firefox);
        ASSERT_TRUE(TestEnv::WriteFile(Firefox + "npkv.so", "old"));
        Chrome = GetSpecialFolder(28) + "Google/Chrome/Application/";
        QDir().mkpath(Chrome);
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
    T3RKRegistry Store() const { return T3RKRegistry("Kelvane", IniFileName, PortableMode); }
    void Seed(const QList<QPair<QString, QString>>& values) { ASSERT_TRUE(Store().WriteSettings(values)); }
    QString Read(const QString& name) const { return Store().ReadSetting(name); }
    // The settings object starts from its defaults in a new home: the recorded copies are set after it.
    void StartAndTick(const QString& mozillaCopies, const QString& operaCopy = {})
    {
        Start();
        Options().NM_dllsPath = mozillaCopies;
        Options().Opera_dllPath = operaCopy;
        Form->TimerTimer();
        FileWriteQueue().WaitForIdle();
    }
    QString PluginSize() const { return QString::number(Plugin.size()); }
    // Nothing of the browsers changed and the stored sizes stay.
    void ExpectBrowsersUntouched()
    {
        EXPECT_EQ(TestEnv::ReadFile(Firefox + "npkv.so"), "old");
        EXPECT_EQ(TestEnv::ReadFile(Opera + "npkv.so"), "old");
        EXPECT_FALSE(QFile::exists(Chrome + "Plugins/npkv.so"));
        EXPECT_EQ(Read("ffpluginsize"), "1");
        EXPECT_EQ(Read("chpluginsize"), "");
    }

    QByteArray Plugin;
    QString Firefox, Chrome, Opera;
};

} // namespace

TEST_F(TMainFormBrowserPluginsTest, ChangedSizesInstallAgainSilentlyAndAnOpenBrowserIsTold)
{
    // Firefox's size changed, Chrome's was never taken, and Opera's plug-in was removed by the user.
    Seed({{"ffpluginsize", "1"}, {"oppluginsize", "7"}});
    const TMessageWindow browser("MozillaUIWindowClass");
    QList<TSeenBox> seen;
    ClickCaptionOnNextModal("OK", &seen);
    StartAndTick(Firefox + "npkv.so");

    EXPECT_EQ(TestEnv::ReadFile(Firefox + "npkv.so"), Plugin);
    EXPECT_EQ(Options().NM_dllsPath, Firefox + "npkv.so");
    EXPECT_EQ(Read("ffpluginsize"), PluginSize() + "345");
    EXPECT_EQ(TestEnv::ReadFile(Chrome + "Plugins/npkv.so"), Plugin);
    EXPECT_EQ(Read("chpluginsize"), PluginSize());
    EXPECT_EQ(Options().Opera_dllPath, "");
    EXPECT_EQ(Read("oppluginsize"), "7") << "a removed plug-in stays removed";
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Title, "Information");
    EXPECT_TRUE(seen[0].Text.contains("Firefox")) << seen[0].Text.toStdString();
    TRegistry menu;
    EXPECT_TRUE(menu.OpenKeyReadOnly(
        QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\Закачать при помощи Kelvane")));
    EXPECT_EQ(menu.ReadString(QString()), ProgramFolder + "kvie.htm");
}

TEST_F(TMainFormBrowserPluginsTest, UnchangedSizesInstallNothingButTheCopiesGetTheNewPlugin)
{
    const QString precious = Home.path() + "/precious.txt";
    ASSERT_TRUE(TestEnv::WriteFile(precious, "keep"));
    const QString copies = precious + "|" + Firefox + "npkv.so";
    Seed({{"ffpluginsize", PluginSize() + "345"},
          {"chpluginsize", PluginSize()},
          {"oppluginsize", PluginSize()}});
    StartAndTick(copies, Opera + "npkv.so");

    EXPECT_EQ(TestEnv::ReadFile(Firefox + "npkv.so"), Plugin);
    EXPECT_EQ(TestEnv::ReadFile(Opera + "npkv.so"), Plugin);
    EXPECT_EQ(TestEnv::ReadFile(precious), "keep") << "a setting naming another file never overwrites it";
    EXPECT_FALSE(QFile::exists(Firefox + "npkv.so.new"));
    EXPECT_EQ(Options().NM_dllsPath, copies) << "not installed again";
    EXPECT_FALSE(QFile::exists(Chrome + "Plugins/npkv.so"));
    EXPECT_EQ(Read("chpluginsize"), PluginSize());
}

TEST_F(TMainFormBrowserPluginsTest, ALaterStartOfTheSameVersionLeavesTheBrowsersAlone)
{
    Seed({{"ai", "1"}, {"Version", TMainForm::VersionText}, {"ffpluginsize", "1"}});
    StartAndTick(Firefox + "npkv.so", Opera + "npkv.so");
    ExpectBrowsersUntouched();
}

TEST_F(TMainFormBrowserPluginsTest, APortableProgramLeavesTheBrowsersAlone)
{
    PortableMode = true;
    IniFileName = ProgramFolder + "kelvane.ini";
    PortableRoot = Home.path();
    Seed({{"ffpluginsize", "1"}});
    StartAndTick(Firefox + "npkv.so", Opera + "npkv.so");
    EXPECT_EQ(Read("Version"), TMainForm::VersionText) << "the first run of the version happened";
    ExpectBrowsersUntouched();
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt"));
}
