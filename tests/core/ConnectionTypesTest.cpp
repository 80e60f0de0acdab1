#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"

#include "SettingsTestSupport.h"

#include <QLabel>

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

TEST_F(ConnectionTypesTest, FirstRunWindowStoresTheChoice)
{
    struct TCase {
        int Pick; // list item; 0 the prompt; -1 closes the window
        int Stored;
        int Result;
    };
    for (const TCase& c : QList<TCase>{{0, 4, 1}, {2, 2, 1}, {9, 9, 1}, {-1, 6, 0}}) {
        SCOPED_TRACE(c.Pick);
        TProgrammOptions options;
        options.ConnectionType = 6;
        ChosenIndex = c.Pick;
        EXPECT_EQ(options.ChooseConnectionType(), c.Result);
        EXPECT_EQ(options.ConnectionType, c.Stored);
    }
}

TEST_F(ConnectionTypesTest, WindowShowsThePromptAndHidesTheLanguage)
{
    TConnectionTypeForm form;
    std::vector<TConnectionType> types(2);
    types[0].Name = "A";
    types[1].Name = "B";
    form.SetConnectionTypes(types);
    form.show();
    EXPECT_EQ(form.TypeSpeedComboBox->count(), 3);
    EXPECT_EQ(form.TypeSpeedComboBox->currentText(), TConnectionTypeForm::PromptText());
    EXPECT_FALSE(form.LanguageLabel->isVisible());
    EXPECT_FALSE(form.LanguageComboBox->isEnabled());
    EXPECT_TRUE(form.OkSpeedButton->isDefault());
    form.OkSpeedButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedConnectionType(), 2) << "the prompt stands for the last of a short list";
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
