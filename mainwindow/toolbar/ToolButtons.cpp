/*
 * Turns the stored toolbar layout text into the list of buttons to show, and holds the table of
 * entries it refers to. The text is a row of numbers running from the toolbar's right end to its
 * left: an ID alone is a hidden entry, an ID plus 100 a shown one. UpgradeLayout judges the text
 * by its version, and ShownButtons reads the layout it returns.
 */
#include "mainwindow/toolbar/ToolButtons.h"

#include <QStringList>

namespace MainToolBar {

// Built on the first call and kept, so the reference stays valid. The IDs run from 0 without gaps
// and equal the row's index; a new row at the end also needs a higher ButtonCount, or ShownButtons
// would skip it.
const std::vector<TTBButton>& Catalogue()
{
    static const std::vector<TTBButton> catalogue = {
        {0, true, "AddDownloadAction", 12300},
        {1, true, nullptr, 0},
        {2, true, "StartAction", 12301},
        {3, true, "PauseAction", 12302},
        {4, true, "DeleteAction", 12303},
        {5, false, "SheduleFileAction", 12304},
        {6, false, nullptr, 0},
        {7, false, "CopyURLAction", 12305},
        {8, false, "MoveUPAction", 12306},
        {9, false, "MoveDownAction", 12307},
        {10, false, "MoveToTopAction", 12308},
        {11, false, "MoveToBottomAction", 12309},
        {12, false, "OpenFileAction", 12310},
        {13, false, "OpenFolderAction", 12311},
        {14, false, "AntiVirusAction", 12312},
        {15, false, "RedownloadAction", 12313},
        {16, false, "PropertiesAction", 12314},
        {17, false, "CopyFileActionTB", 12315},
        {18, false, "MoveFileActionTB", 12316},
        {19, false, "ZIPPreviewActionTB", 12317},
        {20, true, nullptr, 0},
        {21, true, "StartAllAction", 12318},
        {22, true, "StopAllAction", 12319},
        {23, false, "TemporaryStartStopAction", 12321},
        {24, true, "SpeedModeAction", 12322},
        {25, true, "MaxNumberSimultaneouslyDownloadsAction", 12323},
        {26, false, "DeleteAllDownloadedAction", 12324},
        {27, false, "SortByDateAddedAction", 12325},
        {28, true, nullptr, 0},
        {29, false, "OptionsAction", 12326},
        {30, false, "SiteManagerAction", 12327},
        {31, false, "ShedulerAction", 12328},
        {32, true, "FTPExplorerAction", 12329},
        {33, false, "DropIndicatorAction", 12330},
        {34, false, nullptr, 0},
        {35, false, "AutoHangUpAction", 12331},
        {36, false, "AutoShutDownAction", 12332},
        {37, false, nullptr, 0},
        {38, false, "SearchFilesAction", 12333},
        {39, false, "SearchProgramsAction", 12334},
        {40, false, "SearchGamesAction", 12335},
        {41, false, "SearchMusicAction", 12336},
        {42, false, nullptr, 0},
        {43, false, "ContentsAction", 12337},
        {44, false, "HomePageAction", 12338},
        {45, false, "BugReportAction", 12339},
        {46, true, "ForumPageAction", 12340},
        {47, false, nullptr, 0},
        {48, false, "AboutAction", 12341},
        {49, false, "ExitAction", 12342},
        {50, false, nullptr, 0},
        {51, false, "DialAction", 12343},
        {52, false, "PluginsAction", 12344},
    };
    return catalogue;
}

namespace {

// Whether the layout lists the entry, shown or not.
bool Lists(const QString& layout, int id)
{
    for (const QString& word : layout.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = word.toInt(&ok);
        // For entry 52 both "52" and "152" match. A word that is no number is passed over here,
        // while ShownButtons stops at one.
        if (ok && (value == id || value == id + ShownOffset))
            return true;
    }
    return false;
}

} // namespace

// Versions 5 and 6 knew fewer entries: the new ones join as listed but hidden; older layouts cannot be
// read any more.
TLayoutUpgrade UpgradeLayout(const QString& layout, const QString& version)
{
    TLayoutUpgrade result;
    result.Layout = layout;
    // The current version "7" is not in this range, so its layout is returned unchanged below. A
    // layout stored without a version counts as an old one.
    const bool known = version.isEmpty() || (version.size() == 1 && version[0] >= '2' && version[0] <= '6');
    if (layout.isEmpty() || !known) {
        // With neither a layout nor a version stored, only the version is to be written.
        result.WriteVersion = layout.isEmpty() && version.isEmpty();
        return result;
    }
    result.WriteVersion = true;
    if (version == "6" || version == "5") {
        if (!Lists(layout, 52)) {
            // The new words go in front, at the toolbar's right end, and without the 100 they stay
            // hidden: "149 100" of version 5 becomes "52 51 149 100".
            result.Layout = (version == "6" ? QStringLiteral("52 ") : QStringLiteral("52 51 ")) + layout;
            result.WriteLayout = true;
        }
        return result;
    }
    result.Layout.clear();
    // Storing the empty layout together with the version keeps the old words from being read later
    // as a current layout.
    result.WriteLayout = true;
    result.Dropped = true;
    return result;
}

QList<int> ShownButtons(const QString& layout, bool* stopped)
{
    if (stopped)
        *stopped = false;
    QList<int> shown;
    for (const QString& word : layout.trimmed().split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = word.trimmed().toInt(&ok);
        // A number outside the range of int fails as well and ends the reading.
        if (!ok) {
            if (stopped)
                *stopped = true;
            break;
        }
        // Hidden entries turn negative and drop out: 52 gives -48, while 152 gives 52.
        const int id = value - ShownOffset;
        // Prepending turns the stored right-to-left order round: "149 120 100" gives 0, 20, 49. Of
        // repeated words the first one read counts.
        if (id >= 0 && id < ButtonCount && !shown.contains(id))
            shown.prepend(id);
    }
    return shown;
}

QList<int> DefaultButtons()
{
    // The catalogue is already in left-to-right order, so this list is appended to, not reversed.
    QList<int> shown;
    for (const TTBButton& button : Catalogue())
        if (button.Default)
            shown << button.ID;
    return shown;
}

} // namespace MainToolBar
