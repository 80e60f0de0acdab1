#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"

#include "SettingsTestSupport.h"

namespace {

class ConnectionTypesTest : public SettingsFixture {};

TEST_F(ConnectionTypesTest, LinesParseStrictly)
{
    TConnectionType type;
    ASSERT_TRUE(ParseConnectionTypeLine("Modem#56000 bps#3#2#10000#3500#2#1500#1", type));
    EXPECT_EQ(type.Name, "Modem");
    EXPECT_EQ(type.SpeedText, "56000 bps");
    EXPECT_EQ(type.MinSectionSize, 10000);
    EXPECT_EQ(type.SlowSections, 1);
    for (const char* bad :
         {"Modem#56000 bps#3#2#10000#3500#2#1500", "Modem#56000 bps#3#2#10000#3500#2#1500#1#",
          "Modem#56000 bps#3#2#10000#35x0#2#1500#1", "Modem#56000 bps#3#2#10000# 3500#2#1500#1", ""})
        EXPECT_FALSE(ParseConnectionTypeLine(bad, type)) << bad;
    EXPECT_EQ(ReadConnectionTypesFile(TestEnv::SourceDir() + "/resources/typeconn.cfg").size(), 9u);
    EXPECT_TRUE(ReadConnectionTypesFile(ProgramDir.path() + "/none.cfg").empty());
}

TEST_F(ConnectionTypesTest, SpeedTextGivesConnectionSpeed)
{
    const QList<QPair<QString, int>> table = {{"56000 bps", 7000}, {"4096 bps", 1024}, {"4104 bps", 513},
                                              {"fast", 256000},    {"", 256000},       {"lots bps", -1}};
    for (const auto& [text, speed] : table)
        EXPECT_EQ(ConnectionSpeedOfText(text), speed) << text.toStdString();
}

TEST_F(ConnectionTypesTest, ConnectionSpeedCapsTheManualLimit)
{
    TProgrammOptions options;
    options.ConnectionType = 2; // "56000 bps"
    options.ManualSpeedLimit = 100000;
    options.UpdateConnectionSpeed();
    EXPECT_EQ(options.ConnectionSpeed, 7000);
    EXPECT_EQ(options.ManualSpeedLimit, 7000);
    options.ConnectionType = 0; // the fourth entry
    ASSERT_TRUE(options.ApplyConnectionType());
    EXPECT_EQ(options.SpeedModePar10, 16000);
}

// The window itself is driven in the dialogs' tests; here the rule of its list and what the settings keep.
TEST_F(ConnectionTypesTest, FirstRunChoiceIsStoredAndAClosedWindowKeepsTheType)
{
    EXPECT_EQ(ConnectionTypeOfItem(0, 9), 4) << "the prompt stands for the fourth type";
    EXPECT_EQ(ConnectionTypeOfItem(7, 9), 7);
    EXPECT_EQ(ConnectionTypeOfItem(0, 2), 2) << "or for the last of a short list";
    EXPECT_EQ(ConnectionTypeOfItem(0, 0), 4);

    TProgrammOptions options;
    options.ConnectionType = 6;
    ChosenIndex = 2;
    EXPECT_EQ(options.ChooseConnectionType(), 1);
    EXPECT_EQ(options.ConnectionType, 2);
    ChosenIndex = -1;
    EXPECT_EQ(options.ChooseConnectionType(), 0);
    EXPECT_EQ(options.ConnectionType, 2);
}

// With fewer than four types and none chosen the fourth entry does not exist: start-up treats that like
// an empty list instead of failing.
TEST_F(ConnectionTypesTest, ShortListDoesNotBreakTheFirstStart)
{
    InstallTypes("A#56000 bps#3#2#10000#3500#2#1500#1\nB#128000 bps#4#2#20000#8000#2#4000#1\n");
    TProgrammOptions options;
    {
        TNoMainWindowServices none; // nobody answers the window
        TServiceScope withoutMainWindow({.MainWindow = &none});
        options.LoadOptions();
    }
    EXPECT_EQ(options.ConnectionType, 0);
    EXPECT_EQ(options.ConnectionSpeed, 7000);
    EXPECT_EQ(options.MaxNumberSections, 5);
    TProgrammOptions again;
    again.LoadOptions();
    EXPECT_EQ(again.MaxNumberSections, 5);
    EXPECT_EQ(again.ConnectionType, 2) << "the window was answered with the prompt, clamped to the last type";
}

TEST_F(ConnectionTypesTest, MissingFileLeavesTheParametersAndStoresTypeFour)
{
    QFile::remove(Fake.Program + "typeconn.cfg");
    TProgrammOptions options;
    EXPECT_TRUE(options.ConnectionTypes.empty());
    options.SpeedModePar10 = 1234;
    EXPECT_TRUE(options.ApplyConnectionType());
    EXPECT_EQ(options.SpeedModePar10, 1234);
    options.UpdateConnectionSpeed();
    EXPECT_EQ(options.ConnectionSpeed, 7000);
    EXPECT_EQ(options.ChooseConnectionType(), 1);
    EXPECT_EQ(options.ConnectionType, 4);
}

} // namespace
