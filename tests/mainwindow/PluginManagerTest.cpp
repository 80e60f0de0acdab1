#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PluginFolder.h"
#include "core/Reg3rk.h"
#include "mainwindow/plugins/PluginManager.h"
#include "support/TestEnv.h"

namespace {

constexpr const char* HostVersion = "5.7.6.1233";

class TPluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        Store = std::make_unique<T3RKRegistry>("Kelvane");
    }
    void TearDown() override
    {
        Manager.reset();
        Store.reset();
    }
    // Loads the named plug-ins from a fresh folder with DisabledPluginIDs as given.
    TPluginManager& Load(const QStringList& names, const QString& disabled = {})
    {
        Store->WriteSetting("DisabledPluginIDs", disabled);
        Folder = PluginFolder::Make(Home.path() + "/program", names);
        Manager = std::make_unique<TPluginManager>(Store.get(), HostVersion);
        Manager->LoadPlugins(Folder);
        return *Manager;
    }
    int IndexOf(const QString& fileName) const
    {
        for (int index = 0; index < Manager->Count(); ++index)
            if (Manager->FileName(index) == fileName)
                return index;
        return -1;
    }
    PluginFolder::TLoaded Loaded(const QString& name) { return PluginFolder::TLoaded(Folder + name + ".so"); }

    QTemporaryDir Home;
    std::unique_ptr<T3RKRegistry> Store;
    std::unique_ptr<TPluginManager> Manager;
    QString Folder;
};

TEST(TPluginVersionRule, RequiredVersionsAgainstTheProgramsOwn)
{
    const struct {
        const char* Required;
        bool Met;
    } cases[] = {{"5.7.6", true},  {"5.6.9", true},  {"4.9.9", true}, {"5.7.7", false},
                 {"5.8.0", false}, {"6.0.0", false}, {"5.7", true},   {"5.7.6.1", true},
                 {"", false},      {"5.x.9", true},  {"7", true},     {"5.7.x", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TPluginManager::IsVersionMet(c.Required, HostVersion), c.Met) << c.Required;
    EXPECT_FALSE(TPluginManager::IsVersionMet("5.7.6", ""));
    EXPECT_FALSE(TPluginManager::IsVersionMet("5.7.6", "5"));
    EXPECT_FALSE(TPluginManager::IsVersionMet("5.7.6", "x.7.6.1"));
}

// Only plug-in libraries that are regular files load; a duplicate identifier, a library without the
// export, one that fails in GetId and files that are no library are passed over without a word.
TEST_F(TPluginManagerTest, LoadsEachPluginOnceAndSkipsWhatIsNoPlugin)
{
    const QString programFolder = Home.path() + "/program";
    const QString plugins = PluginFolder::Make(programFolder, {});
    QFile::link(PluginFolder::Built("recorder_b"), plugins + "link.so");
    QDir().mkpath(plugins + "folder.so");
    TestEnv::WriteFile(plugins + "broken.so", "not a library");

    Load({"recorder_a", "recorder_a_copy", "recorder_noexport", "faulty_id", "a_faulty", "recorder_b"});
    EXPECT_EQ(Manager->Count(), 3);
    EXPECT_EQ(IndexOf("a_faulty.so"), 0);
    EXPECT_EQ(IndexOf("recorder_a.so"), 1);
    EXPECT_EQ(IndexOf("recorder_b.so"), 2);
    EXPECT_EQ(Manager->PluginText(1, TPluginManager::piId), "{TEST-A}");
    EXPECT_EQ(Manager->PluginText(1, TPluginManager::piTitle), "recorder_a");
    EXPECT_EQ(Manager->PluginText(1, TPluginManager::piHomePageUrl), "http://127.0.0.1/");
    EXPECT_EQ(Manager->PluginText(7, TPluginManager::piId), "");
    EXPECT_EQ(Manager->GetPlugin(-1), nullptr);
}

TEST_F(TPluginManagerTest, APluginNeedingANewerProgramStaysDisabledAndIsRecorded)
{
    Load({"recorder_a", "recorder_b", "recorder_new", "recorder_empty"});
    ASSERT_EQ(Manager->Count(), 4);
    EXPECT_TRUE(Manager->IsEnabled(IndexOf("recorder_a.so")));      // "5.7"
    EXPECT_TRUE(Manager->IsEnabled(IndexOf("recorder_b.so")));      // "5.7.6.1"
    EXPECT_FALSE(Manager->IsEnabled(IndexOf("recorder_new.so")));   // "5.8.0"
    EXPECT_FALSE(Manager->IsEnabled(IndexOf("recorder_empty.so"))); // no version named
    EXPECT_EQ(Store->ReadSetting("DisabledPluginIDs"), "{TEST-EMPTY} {TEST-NEW}");

    // At the next start both stay off, and switching one on keeps the other recorded.
    Manager.reset();
    Manager = std::make_unique<TPluginManager>(Store.get(), HostVersion);
    Manager->LoadPlugins(Folder);
    const int newer = IndexOf("recorder_new.so");
    EXPECT_FALSE(Manager->IsEnabled(newer));
    Manager->EnablePlugin(newer);
    EXPECT_TRUE(Manager->IsEnabled(newer));
    Manager->SaveDisabledIds();
    EXPECT_EQ(Store->ReadSetting("DisabledPluginIDs"), "{TEST-EMPTY}");
}

// The disabled list holds whole identifiers: one that merely contains another's text disables nothing,
// and enabling removes only the first of two entries.
TEST_F(TPluginManagerTest, DisabledIdentifiersAreWholeWords)
{
    Load({"recorder_a", "recorder_b"}, "x{TEST-A} {TEST-B} {TEST-B}");
    const int a = IndexOf("recorder_a.so"), b = IndexOf("recorder_b.so");
    EXPECT_TRUE(Manager->IsEnabled(a));
    EXPECT_FALSE(Manager->IsEnabled(b));
    Manager->EnablePlugin(b);
    EXPECT_EQ(Manager->DisabledIDs(), "x{TEST-A} {TEST-B}");
    Manager->DisablePlugin(b);
    EXPECT_EQ(Manager->DisabledIDs(), "x{TEST-A} {TEST-B}");
    Manager->DisablePlugin(a);
    EXPECT_EQ(Manager->DisabledIDs(), "x{TEST-A} {TEST-B} {TEST-A}");
    EXPECT_EQ(Store->ReadSetting("DisabledPluginIDs"), "x{TEST-A} {TEST-B} {TEST-B}") << "not saved yet";
    Manager->SaveDisabledIds();
    EXPECT_EQ(Store->ReadSetting("DisabledPluginIDs"), "x{TEST-A} {TEST-B} {TEST-A}");
}

// Events reach the enabled plug-ins in list order with their data; a plug-in that throws is passed over
// and the next one still served; a disabled one hears nothing and is not detached.
TEST_F(TPluginManagerTest, EventsReachEveryEnabledPluginPastAFailingOne)
{
    Load({"a_faulty", "recorder_a", "recorder_new"});
    PluginFolder::TLoaded faulty = Loaded("a_faulty"), a = Loaded("recorder_a"),
                          newer = Loaded("recorder_new");
    Manager->BroadcastEvent("kv_download_state", "12 3");
    EXPECT_EQ(faulty.Function("KvTestNotified"), 1);
    EXPECT_EQ(a.Lines(), QStringList{"Notify|kv_download_state|12 3"});
    EXPECT_EQ(newer.Log(), "");

    const int ia = IndexOf("recorder_a.so");
    Manager->DisablePlugin(ia);
    Manager->BroadcastEvent("kv_download_added", "12");
    Manager->EnablePlugin(ia);
    Manager->BroadcastEvent("kv_timer_5", "");
    Manager->ShowSettings(ia, "english");
    Manager->ShowSettings(IndexOf("a_faulty.so"), "english");
    EXPECT_EQ(a.Lines(),
              (QStringList{"Notify|kv_download_state|12 3", "Notify|plugin_stop|", "Notify|plugin_start|",
                           "Notify|kv_timer_5|", "ShowSettings|<language>english</language>"}));

    // Unloading detaches every plug-in, the failing one too, and releases each reference.
    Manager->UnloadPlugins();
    EXPECT_EQ(a.Lines().last(), "Detach");
    EXPECT_EQ(a.Function("KvTestReferences"), 0);
    EXPECT_EQ(newer.Lines(), QStringList{"Detach"});
    EXPECT_EQ(Manager->Count(), 0);
    Manager->BroadcastEvent("kv_timer_5", "");
}

} // namespace
