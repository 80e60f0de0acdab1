#pragma once

#include "core/MainWindowServices.h"

#include <QList>
#include <QString>
#include <span>

// Column layouts of the list views, stored as settings values: the numbers of an array in slot order,
// each followed by "#" ("1#1#1#0#..."). Slots are addressed by a column's Tag, not by its position.
namespace ColumnLayouts {

struct TFlagsLayout {
    const char* Name;
    std::span<const int> Defaults;
    std::span<const int> AlwaysOn; // slots shown in every case
};

struct TWidthsLayout {
    const char* Name;
    std::span<const int> Defaults;
    std::span<const int> LowerBounds; // empty: no bound
    int MinTakenWidth;                // a view width is taken back only above this
};

extern const TFlagsLayout ListFlags, HistoryFlags, FTPExplorerFlags;
extern const TWidthsLayout ListWidths, HistoryWidths, LogWidths, FTPExplorerWidths;

// Reads a stored value into the array. Any number that does not convert, or too few numbers, gives
// the whole array its built-in default (for flags: every slot that is not always on); always-on slots
// are set in every case and widths below their bound are raised. An empty value gives the defaults.
void ReadFlags(const QString& text, std::span<bool> flags, const TFlagsLayout& layout);
void ReadWidths(const QString& text, std::span<int> widths, const TWidthsLayout& layout);
void SetDefaultFlags(std::span<bool> flags, const TFlagsLayout& layout);
void SetDefaultWidths(std::span<int> widths, const TWidthsLayout& layout);

QString FlagsText(std::span<const bool> flags);
QString WidthsText(std::span<const int> widths);

// Takes the widths back from a view whose columns show the visible slots in slot order; each view
// column's width lands in the slot its Tag names, when above `minTakenWidth`.
void TakeWidths(const QList<TViewColumn>& view, std::span<const bool> visible, std::span<int> widths,
                int minTakenWidth);

} // namespace ColumnLayouts
