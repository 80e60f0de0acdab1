// The integration set-up installs and removes the add-ins' registrations and plug-in copies, with the
// modules built beside the program.
#include "core/BrowserIntegrationSetup.h"
#include "AddinFixture.h"
#include "addins/common/AddinClasses.h"
#include "core/ExtFunc.h"
#include "core/ProgrammOptions.h"
#include "platform/Registry.h"

using namespace AddinTest;

namespace {

class BrowserIntegrationSetupTest : public ::testing::Test {
protected:
    void SetUp() override { AddinFolder = qEnvironmentVariable("KV_BINARY_DIR"); }
    void TearDown() override { AddinFolder.clear(); }

    // A Mozilla-family browser that names its plug-in folder.
    static QString MozillaBrowser(const QString& name)
    {
        const QString folder = QDir::tempPath() + "/" + name + "/plugins";
        QDir().mkpath(folder);
        TRegistry registry;
        registry.OpenKey("\\SOFTWARE\\Mozilla\\" + name + "\\Extensions", true);
        registry.WriteString("Plugins", folder);
        return folder;
    }
};

} // namespace

TEST_F(BrowserIntegrationSetupTest, TheIEModulesRegisterAndUnregisterByTheirFullPath)
{
    ASSERT_TRUE(SetupIEModules(true));
    EXPECT_EQ(InprocServerPath(KVIEHLP::CLSID_KVIEHelper), ModulePath("KVIEHLP"));
    EXPECT_EQ(InprocServerPath(KVIE::CLSID_MoveURL), ModulePath("KVIE"));
    EXPECT_EQ(CLSIDFromProgID("KVIE.MoveURL"), KVIE::CLSID_MoveURL);
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(machine.KeyExists(KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper)));

    ASSERT_TRUE(SetupIEModules(false));
    EXPECT_TRUE(InprocServerPath(KVIEHLP::CLSID_KVIEHelper).isEmpty());
    EXPECT_TRUE(InprocServerPath(KVIE::CLSID_MoveURL).isEmpty());
    EXPECT_FALSE(machine.KeyExists(KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper)));
    AddinFolder = QDir::tempPath() + "/no-modules";
    EXPECT_FALSE(SetupIEModules(true)) << "nothing to register";
}

TEST_F(BrowserIntegrationSetupTest, MozillaCopiesAreRecordedAndOnlyThePluginsOwnFilesDeleted)
{
    TProgrammOptions options;
    const QString netscape = MozillaBrowser("Netscape 9");
    const QString mozilla = MozillaBrowser("Mozilla Firefox");
    TRegistry().OpenKey("\\SOFTWARE\\Mozilla\\Other\\Extensions", true);
    ASSERT_TRUE(SetupMozillaPlugins(options, true, false));
    const QStringList copies = options.NM_dllsPath.split('|');
    EXPECT_EQ(copies.size(), 2);
    EXPECT_TRUE(copies.contains(netscape + "/npkv.so"));
    EXPECT_TRUE(copies.contains(mozilla + "/npkv.so"));
    EXPECT_EQ(TestEnv::ReadFile(netscape + "/npkv.so"), TestEnv::ReadFile(ModulePath("NPKV")));

    // A setting edited by hand may name any file: only plug-in copies are deleted.
    const QString precious = QDir::tempPath() + "/precious.txt";
    ASSERT_TRUE(TestEnv::WriteFile(precious, "keep"));
    options.NM_dllsPath = precious + "|" + copies.join('|');
    ASSERT_TRUE(SetupMozillaPlugins(options, false, false));
    EXPECT_TRUE(QFile::exists(precious));
    EXPECT_FALSE(QFile::exists(netscape + "/npkv.so"));
    EXPECT_FALSE(QFile::exists(mozilla + "/npkv.so"));
    EXPECT_EQ(options.NM_dllsPath, "");
    EXPECT_FALSE(IsOwnPluginFile(precious));
    EXPECT_TRUE(IsOwnPluginFile("/x/NPKV.DLL"));
}

TEST_F(BrowserIntegrationSetupTest, TheContextMenuEntriesPointIntoTheProgramFolder)
{
    EXPECT_FALSE(AddIEContextMenuEntries(false));
    ASSERT_TRUE(AddIEContextMenuEntries(true));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(QStringLiteral(
        "\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\Закачать ВСЕ при помощи Kelvane")));
    EXPECT_EQ(registry.ReadString(QString()), IncludeBackslash(AddinFolder) + "kvieall.htm");
    EXPECT_EQ(registry.ReadInteger("contexts"), 243);
}
