#include "core/ColumnLayouts.h"
#include "core/ProgrammOptions.h"

#include "SettingsTestSupport.h"

using namespace ColumnLayouts;

namespace {

class ColumnLayoutsTest : public SettingsFixture {};

TEST_F(ColumnLayoutsTest, StoredValuesReadWithBoundsAndFallBackWhole)
{
    std::array<bool, 11> flags{};
    ReadFlags("1#1#0#", flags, ListFlags);
    EXPECT_EQ(FlagsText(flags), "1#1#1#0#1#1#0#0#0#0#1#");
    ReadFlags("0#0#0#0#0#0#0#0#0#0#0#", flags, ListFlags);
    EXPECT_EQ(FlagsText(flags), "1#1#0#0#0#0#0#0#0#0#0#") << "slots 0 and 1 are always shown";

    std::array<int, 11> widths{};
    ReadWidths("150#80#80#80#70#30#70#70#120#120#130#", widths, ListWidths);
    EXPECT_EQ(widths[5], 40);
    ReadWidths("150#80#80#80#70#x#70#70#120#120#130#", widths, ListWidths);
    EXPECT_EQ(WidthsText(widths), "150#80#80#80#70#70#70#70#120#120#130#");
    std::array<int, 7> history{};
    ReadWidths("1#2#3#4#5#6#7#", history, HistoryWidths);
    EXPECT_EQ(WidthsText(history), "1#2#3#4#5#6#7#") << "history widths have no bound";
}

TEST_F(ColumnLayoutsTest, WidthsComeBackFromTheViewByTag)
{
    std::array<bool, 11> visible{1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<int, 11> widths{};
    SetDefaultWidths(widths, ListWidths);
    TakeWidths({{0, 160}, {1, 8}, {2, 90}, {5, 77}, {10, 140}}, visible, widths, ListWidths.MinTakenWidth);
    EXPECT_EQ(WidthsText(widths), "160#80#90#80#70#77#70#70#120#120#140#") << "8 pixels keep the old width";
    std::array<bool, 7> historyVisible{1, 1, 1, 1, 1, 1, 1};
    std::array<int, 7> history{};
    TakeWidths({{0, 8}}, historyVisible, history, HistoryWidths.MinTakenWidth);
    EXPECT_EQ(history[0], 8);
}

TEST_F(ColumnLayoutsTest, LayoutsRoundTripThroughTheStore)
{
    TProgrammOptions options;
    options.ListColumnVisible[3] = true;
    options.ListColumnWidth[4] = 99;
    options.FTPExplorerColumnWidth[1] = 66;
    options.SaveListColumns(false, true);
    options.SaveFTPExplorerColumns({}, false, true);
    TProgrammOptions loaded;
    loaded.LoadListColumns();
    loaded.LoadFTPExplorerColumns();
    EXPECT_TRUE(loaded.ListColumnVisible[3]);
    EXPECT_EQ(loaded.ListColumnWidth[4], 99);
    EXPECT_EQ(loaded.FTPExplorerColumnWidth[1], 66);
    loaded.LoadListColumns(true);
    EXPECT_EQ(loaded.ListColumnWidth[4], 70) << "skip-store gives the built-in layout";
}

} // namespace
