/*
 * Converts column visibility and widths between arrays, stored text and the columns of a view.
 * Loading passes the stored text through ReadFlags and ReadWidths, which fall back to the layout's
 * defaults. Saving first takes the current widths from the view, then writes flags and widths as
 * text; either half can be switched off. The layout constants tie each setting name to its
 * defaults and limits, and their arrays must match the settings object's arrays slot by slot.
 */
#include "core/ColumnLayouts.h"

#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"

#include <algorithm>
#include <climits>

namespace ColumnLayouts {

namespace {

// One entry per slot, in the same order as the width tables below. Adding a column means extending
// the flags, widths and bounds together, because the readers index them all by slot.
constexpr int listFlagDefaults[] = {1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1};
constexpr int listAlwaysOn[] = {0, 1};
constexpr int historyFlagDefaults[] = {1, 1, 1, 1, 1, 1, 1};
constexpr int ftpFlagDefaults[] = {1, 1, 1, 1, 1};
// Shared by the history and FTP explorer layouts, whose first column cannot be hidden.
constexpr int slotZero[] = {0};

constexpr int listWidthDefaults[] = {150, 80, 80, 80, 70, 70, 70, 70, 120, 120, 130};
// These bounds apply when a stored value is read: a stored 100 for slot 0 becomes 120. The
// defaults bypass them, so each default must itself be no lower than its bound.
constexpr int listWidthBounds[] = {120, 80, 50, 50, 50, 40, 50, 50, 50, 50, 80};
constexpr int historyWidthDefaults[] = {135, 130, 80, 80, 70, 100, 100};
constexpr int logWidthDefaults[] = {37, 117, 335};
constexpr int logWidthBounds[] = {10, 10, 10};
constexpr int ftpWidthDefaults[] = {100, 50, 80, 100, 185};
constexpr int ftpWidthBounds[] = {100, 50, 50, 50, 50};

// The numbers of a stored value, exactly `count` of them; false on a malformed number or too few.
bool ReadNumbers(const QString& text, std::span<int> numbers)
{
    qsizetype from = 0;
    // For two slots "1#0#" gives 1 and 0, while "1#0" fails because the last number lacks its "#".
    // Text after the needed numbers is ignored. On failure the earlier slots are already
    // overwritten, so callers read into a scratch array.
    for (int& number : numbers) {
        const qsizetype end = text.indexOf('#', from);
        if (end < 0 || !SettingsStrToInt(text.mid(from, end - from), number))
            return false;
        from = end + 1;
    }
    return true;
}

} // namespace

const TFlagsLayout ListFlags{"ListViewCVisible", listFlagDefaults, listAlwaysOn};
const TFlagsLayout HistoryFlags{"ListViewHCVisible", historyFlagDefaults, slotZero};
const TFlagsLayout FTPExplorerFlags{"ListViewFTPExpCVisible", ftpFlagDefaults, slotZero};
const TWidthsLayout ListWidths{"ListViewCWidth", listWidthDefaults, listWidthBounds, 10};
// The empty bounds leave stored history widths as they are, and INT_MIN lets practically any view
// width be taken back.
const TWidthsLayout HistoryWidths{"ListViewHCWidth", historyWidthDefaults, {}, INT_MIN};
const TWidthsLayout LogWidths{"LogListViewCWidth", logWidthDefaults, logWidthBounds, INT_MIN};
const TWidthsLayout FTPExplorerWidths{"ListViewFTPExpCWidth", ftpWidthDefaults, ftpWidthBounds, 10};

// The layout needs at least as many defaults as there are flags.
void SetDefaultFlags(std::span<bool> flags, const TFlagsLayout& layout)
{
    for (size_t slot = 0; slot < flags.size(); ++slot)
        flags[slot] = layout.Defaults[slot] != 0;
}

// Copies the whole default table, so `widths` must have room for all of it.
void SetDefaultWidths(std::span<int> widths, const TWidthsLayout& layout)
{
    std::copy(layout.Defaults.begin(), layout.Defaults.end(), widths.begin());
}

void ReadFlags(const QString& text, std::span<bool> flags, const TFlagsLayout& layout)
{
    // Read into a scratch array, so a value that breaks off halfway never mixes stored flags with
    // defaults.
    std::vector<int> numbers(flags.size());
    if (ReadNumbers(text, numbers)) {
        for (size_t slot = 0; slot < flags.size(); ++slot)
            flags[slot] = numbers[slot] != 0;
    } else {
        SetDefaultFlags(flags, layout);
    }
    // Runs after both branches, so a stored "0#" for such a slot cannot hide the column.
    for (int slot : layout.AlwaysOn)
        flags[slot] = true;
}

void ReadWidths(const QString& text, std::span<int> widths, const TWidthsLayout& layout)
{
    std::vector<int> numbers(widths.size());
    if (!ReadNumbers(text, numbers)) {
        SetDefaultWidths(widths, layout);
        return;
    }
    // The bound is looked up only when the layout has one; an empty span must not be indexed.
    for (size_t slot = 0; slot < widths.size(); ++slot)
        widths[slot] =
            layout.LowerBounds.empty() ? numbers[slot] : std::max(numbers[slot], layout.LowerBounds[slot]);
}

QString FlagsText(std::span<const bool> flags)
{
    QString text;
    for (bool flag : flags)
        text += flag ? "1#" : "0#";
    return text;
}

QString WidthsText(std::span<const int> widths)
{
    QString text;
    for (int width : widths)
        text += QString::number(width) + '#';
    return text;
}

void TakeWidths(const QList<TViewColumn>& view, std::span<const bool> visible, std::span<int> widths,
                int minTakenWidth)
{
    // Counts the view's columns separately from the slots, since hidden slots have no column
    // there. With slots 0, 1 and 4 visible, at most three view columns are read, and each one's
    // Tag, not its position, picks the slot to fill.
    qsizetype viewColumn = 0;
    for (size_t slot = 0; slot < visible.size(); ++slot) {
        if (!visible[slot] || viewColumn >= view.size())
            continue;
        const TViewColumn& column = view[viewColumn++];
        // The Tag is checked before it is used as an index. A width at or below the limit keeps
        // the previous value: with a limit of 10, a column dragged to 10 is ignored and one of 11
        // is taken.
        if (column.Tag >= 0 && column.Tag < static_cast<int>(widths.size()) && column.Width > minTakenWidth)
            widths[column.Tag] = column.Width;
    }
}

} // namespace ColumnLayouts

// --- Column layouts of the settings object --------------------------------------------------------

using namespace ColumnLayouts;

namespace {

// An empty text makes the readers use the defaults, so skipping the store and having no registry
// both amount to a reset to the built-in layout.
QString StoredLayout(T3RKRegistry* registry, const char* name, bool skipStore)
{
    return (skipStore || !registry) ? QString() : registry->ReadSetting(name);
}

} // namespace

void TProgrammOptions::LoadListColumns(bool skipStore)
{
    ReadFlags(StoredLayout(Registry.get(), ListFlags.Name, skipStore), ListColumnVisible, ListFlags);
    ReadWidths(StoredLayout(Registry.get(), ListWidths.Name, skipStore), ListColumnWidth, ListWidths);
}

void TProgrammOptions::LoadHistoryColumns(bool skipStore)
{
    ReadFlags(StoredLayout(Registry.get(), HistoryFlags.Name, skipStore), HistoryColumnVisible, HistoryFlags);
    ReadWidths(StoredLayout(Registry.get(), HistoryWidths.Name, skipStore), HistoryColumnWidth,
               HistoryWidths);
}

void TProgrammOptions::LoadLogColumns(bool skipStore)
{
    ReadWidths(StoredLayout(Registry.get(), LogWidths.Name, skipStore), LogColumnWidth, LogWidths);
}

void TProgrammOptions::LoadFTPExplorerColumns(bool skipStore)
{
    ReadFlags(StoredLayout(Registry.get(), FTPExplorerFlags.Name, skipStore), FTPExplorerColumnVisible,
              FTPExplorerFlags);
    ReadWidths(StoredLayout(Registry.get(), FTPExplorerWidths.Name, skipStore), FTPExplorerColumnWidth,
               FTPExplorerWidths);
}

// List and history widths come from the same ListViewColumns(), so `kind` must match the columns
// the view is showing; otherwise the widths land in the wrong array.
void TProgrammOptions::TakeLayoutWidths(TLayoutKind kind)
{
    IMainWindowServices* mainWindow = MainWindowServices();
    switch (kind) {
    case TLayoutKind::List:
        TakeWidths(mainWindow->ListViewColumns(), ListColumnVisible, ListColumnWidth,
                   ListWidths.MinTakenWidth);
        break;
    case TLayoutKind::History:
        TakeWidths(mainWindow->ListViewColumns(), HistoryColumnVisible, HistoryColumnWidth,
                   HistoryWidths.MinTakenWidth);
        break;
    case TLayoutKind::Log: {
        // The log view shows all three columns, so its widths are taken unconditionally.
        const QList<int> widths = mainWindow->LogViewColumnWidths();
        // No minimum applies here; a width below 10 is raised by LogWidths' bounds at the next
        // load.
        for (qsizetype slot = 0; slot < widths.size() && slot < 3; ++slot)
            LogColumnWidth[slot] = widths[slot];
        break;
    }
    }
}

void TProgrammOptions::LayoutValues(TLayoutKind kind, QList<QPair<QString, QString>>& values) const
{
    switch (kind) {
    case TLayoutKind::List:
        values.append({ListFlags.Name, FlagsText(ListColumnVisible)});
        values.append({ListWidths.Name, WidthsText(ListColumnWidth)});
        // The grid line switch has no layout of its own and is saved along with the list's
        // columns.
        values.append({"UseListViewGridLines", QString(UseListViewGridLines ? "1" : "0")});
        break;
    case TLayoutKind::History:
        values.append({HistoryFlags.Name, FlagsText(HistoryColumnVisible)});
        values.append({HistoryWidths.Name, WidthsText(HistoryColumnWidth)});
        break;
    case TLayoutKind::Log:
        values.append({LogWidths.Name, WidthsText(LogColumnWidth)});
        break;
    }
}

// `noRead` saves the arrays as they are without asking the view; `noWrite` only brings the arrays
// up to date. Without a registry neither happens.
void TProgrammOptions::SaveLayout(TLayoutKind kind, bool noWrite, bool noRead)
{
    if (!Registry)
        return;
    if (!noRead)
        TakeLayoutWidths(kind);
    if (noWrite)
        return;
    QList<QPair<QString, QString>> values;
    LayoutValues(kind, values);
    Registry->WriteSettings(values);
}

void TProgrammOptions::SaveListColumns(bool noWrite, bool noRead)
{
    SaveLayout(TLayoutKind::List, noWrite, noRead);
}

void TProgrammOptions::SaveHistoryColumns(bool noWrite, bool noRead)
{
    SaveLayout(TLayoutKind::History, noWrite, noRead);
}

void TProgrammOptions::SaveLogColumns(bool noWrite, bool noRead)
{
    SaveLayout(TLayoutKind::Log, noWrite, noRead);
}

// Follows the same steps as SaveLayout, but the caller hands in the columns, because this view is
// not reached through the main window services.
void TProgrammOptions::SaveFTPExplorerColumns(const QList<TViewColumn>& listView, bool noWrite, bool noRead)
{
    if (!Registry)
        return;
    if (!noRead)
        TakeWidths(listView, FTPExplorerColumnVisible, FTPExplorerColumnWidth,
                   FTPExplorerWidths.MinTakenWidth);
    if (noWrite)
        return;
    Registry->WriteSettings({{FTPExplorerFlags.Name, FlagsText(FTPExplorerColumnVisible)},
                             {FTPExplorerWidths.Name, WidthsText(FTPExplorerColumnWidth)}});
}
