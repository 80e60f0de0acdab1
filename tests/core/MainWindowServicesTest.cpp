/*
 * Checks the access point through which other code reaches the main window. MainWindowServices()
 * answers with a default object until a TFakeMainWindowScope puts a fake in its place, and goes
 * back to the default when the scope ends. The fake answers message boxes from a prepared list and
 * records what it was asked.
 */
#include "core/MainWindowServices.h"
#include "FakeMainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindowServices, StandInAnswersWhileNoMainWindowIsSet)
{
    // The pointer is set even without a main window, so callers can use it directly and ask
    // IsPresent when it matters.
    IMainWindowServices* services = MainWindowServices();
    ASSERT_NE(services, nullptr);
    EXPECT_FALSE(services->IsPresent());
    EXPECT_FALSE(services->IsHistoryShown());
    EXPECT_FALSE(services->RegisterHotKey(1, 6, 79));
    EXPECT_TRUE(services->ListViewColumns().isEmpty());
    // The closing slash lets callers append a file name directly.
    EXPECT_TRUE(services->ProgramFolder().endsWith('/'));
    // A message box without a main window takes its default answer, as when its countdown runs out.
    EXPECT_EQ(services->ShowMessageDialog({.Kind = mkQuestion,
                                           .Title = "t",
                                           .Text = "x",
                                           .Seconds = 30,
                                           .Buttons = "YES NO",
                                           .DefaultButton = "NO"}),
              mrNo);
}

TEST(MainWindowServices, ButtonWordsGiveTheirResults)
{
    // REPLACE counts as yes and RENAME as no. Case is ignored, and an empty or unknown word gives
    // mrNone.
    const QList<QPair<QString, int>> table = {{"OK", mrOk},         {"YES", mrYes},   {"REPLACE", mrYes},
                                              {"NO", mrNo},         {"RENAME", mrNo}, {"CANCEL", mrCancel},
                                              {"cancel", mrCancel}, {"", mrNone},     {"MAYBE", mrNone}};
    for (const auto& [word, result] : table)
        EXPECT_EQ(MessageButtonResult(word), result) << word.toStdString();
}

TEST(MainWindowServices, FakeIsAnsweredWhileItsScopeLasts)
{
    TFakeMainWindow fake;
    // One answer for two questions: the first box takes mrYes, the second finds the list empty and
    // falls back to its default button, NO.
    fake.MessageAnswers = {mrYes};
    {
        // The fake is declared outside this block, so it outlives the scope and its records can be
        // read afterwards.
        TFakeMainWindowScope scope(fake);
        EXPECT_TRUE(MainWindowServices()->IsPresent());
        EXPECT_EQ(
            MainWindowServices()->ShowMessageDialog(
                {.Kind = mkWarning, .Title = "a", .Text = "b", .Buttons = "YES NO", .DefaultButton = "NO"}),
            mrYes);
        EXPECT_EQ(
            MainWindowServices()->ShowMessageDialog(
                {.Kind = mkWarning, .Title = "a", .Text = "b", .Buttons = "YES NO", .DefaultButton = "NO"}),
            mrNo);
        MainWindowServices()->BroadcastSettingsChanged();
    }
    EXPECT_FALSE(MainWindowServices()->IsPresent());
    EXPECT_EQ(fake.Messages.size(), 2);
    // Message boxes are kept in Messages and do not appear among the calls.
    EXPECT_EQ(fake.Calls, QStringList{"BroadcastSettingsChanged"});
}
