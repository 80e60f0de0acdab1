#pragma once

#include <QList>
#include <QString>
#include <vector>

// The catalogue of the main window's toolbar buttons and the stored layout they are arranged by. The
// site explorer has a catalogue of its own; this one lives in its own namespace so the two never meet.
namespace MainToolBar {

struct TTBButton {
    int ID = 0;                   // also the button's place in the default order
    bool Default = false;         // shown in the default layout
    const char* Action = nullptr; // the action's object name; null for a separator
    int TextID = 0;               // the button's name, shown by the adjust window
};

constexpr int ButtonCount = 53;
// A layout word of this or more is an entry shown on the toolbar.
constexpr int ShownOffset = 100;
const char* const CurrentVersion = "7";

// The 53 entries, by ID.
const std::vector<TTBButton>& Catalogue();

// What reading "ToolButtons" and "ToolButtonsVersion" leaves: the layout to build from, whether the
// stored layout or version must be rewritten, and whether the old layout was dropped (the user is told).
struct TLayoutUpgrade {
    QString Layout;
    bool WriteLayout = false;
    bool WriteVersion = false;
    bool Dropped = false;
};
TLayoutUpgrade UpgradeLayout(const QString& layout, const QString& version);

// The entries the layout shows, from the left end of the toolbar to the right. `stopped` is set when a
// word that is not a number ended the reading: the buttons before it stay and no default applies.
// Words naming no entry are skipped, and an entry shows once.
QList<int> ShownButtons(const QString& layout, bool* stopped = nullptr);
// The default layout's entries, left to right.
QList<int> DefaultButtons();

} // namespace MainToolBar
