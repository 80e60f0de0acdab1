#include "mainwindow/toolbar/ActionPictures.h"

#include <QHash>

namespace ActionPictures {

namespace {

constexpr int ManualMode = 4;
// Strips above this size carry the newer commands' own pictures.
constexpr int OlderStripMax = 39;
// Strips above this size carry the pictures of the move and automation commands as well.
constexpr int MidStripMax = 41;
constexpr int NumberedPictures = 10;
// The menu strips hold the action strips' first pictures at the same places; their later pictures are
// others (the check mark, the manual speed mode).
constexpr int LastSharedMenuPicture = 17;

// The commands whose pictures stay where they are in every strip.
const QHash<QString, int>& FixedPictures()
{
    static const QHash<QString, int> pictures = {
        {"AddDownloadAction", 0},    {"StartAction", 1},        {"PauseAction", 2},
        {"DeleteAction", 3},         {"SheduleFileAction", 4},  {"CopyURLAction", 5},
        {"OpenFileAction", 6},       {"OpenFolderAction", 7},   {"AntiVirusAction", 8},
        {"ShedulerAction", 9},       {"StartAllAction", 12},    {"StopAllAction", 13},
        {"SpeedModeAction", 14},     {"OptionsAction", 18},     {"FTPExplorerAction", 25},
        {"DropIndicatorAction", 26}, {"SearchFilesAction", 28}, {"SearchProgramsAction", 29},
        {"SearchGamesAction", 30},   {"SearchMusicAction", 31}, {"ContentsAction", 32},
        {"HomePageAction", 33},      {"ForumPageAction", 34},   {"AboutAction", 35},
    };
    return pictures;
}

struct TVersioned {
    const char* Action;
    int Older, Mid, Newer; // strips of up to 39, of 40 or 41, and of more than 41 pictures; -1: none
};

const TVersioned VersionedPictures[] = {
    {"MaxNumberSimultaneouslyDownloadsAction", 22, 37, 37},
    {"SiteManagerAction", 19, 38, 38},
    {"CopyFileActionTB", 20, 39, 39},
    {"MoveFileActionTB", 21, 40, 40},
    {"ZIPPreviewActionTB", 23, 41, 41},
    {"MoveUPAction", 14, 42, 42},
    {"MoveDownAction", 15, 43, 43},
    {"MoveToTopAction", 14, 42, 44},
    {"MoveToBottomAction", 15, 43, 45},
    {"AutoHangUpAction", -1, -1, 46},
    {"AutoShutDownAction", -1, -1, 47},
    {"TemporaryStartStopAction", -1, 43, 48},
};

} // namespace

int ForAction(const QString& action, int count)
{
    for (const TVersioned& entry : VersionedPictures)
        if (action == QLatin1String(entry.Action))
            return count <= OlderStripMax ? entry.Older : count <= MidStripMax ? entry.Mid : entry.Newer;
    return FixedPictures().value(action, -1);
}

int ForCheckedAction(const QString& action, int count)
{
    if (count <= 0)
        return -1;
    if (action == QLatin1String("DropIndicatorAction"))
        return 27;
    return action == QLatin1String("ShedulerAction") ? 10 : -1;
}

int ForScheduledStart()
{
    return 11;
}

int MenuPicture(int actionPicture)
{
    return actionPicture <= LastSharedMenuPicture ? actionPicture : -1;
}

int ForSpeedMode(int mode, int count)
{
    if (mode == ManualMode)
        return count > 36 ? 36 : 14;
    return 14 + qBound(0, mode, 3);
}

int ForModeAction(int mode, int count)
{
    if (mode == ManualMode)
        return count > 36 ? 31 : 14;
    return ForSpeedMode(mode, count);
}

int ForDownloadLimit(int limit, int count)
{
    if (count < NumberedPictures)
        return -1;
    return count + qBound(1, limit, NumberedPictures) - 1 - NumberedPictures;
}

} // namespace ActionPictures
