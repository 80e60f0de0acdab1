#include "mainwindow/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include "core/Language.h"
#include "mainwindow/MainActionList.h"

namespace {

struct TMenuEntry {
    const char* Name;
    int CaptionId;
    QStringList Actions; // an empty name is a separator
};

const TMenuEntry MenuTable[] = {
    {"FileMenuItem",
     11020,
     {"AddDownloadAction", "AddGroupAction", "", "NewDListAction", "LoadListAction", "SaveListAsAction", "",
      "ExportSelectedAction", "ExportAllAction", "ImportAction", "ImportKVFFilesAction", "",
      "DropIndicatorAction", "ShowMinimizeAction", "ExitAction"}},
    {"DownloadMenuItem",
     11270,
     {"StartAction", "PauseAction", "DeleteAction", "DeleteWithFileAction", "SheduleFileAction", "",
      "NormalPriorityAction", "HighPriorityAction", "LowPriorityAction", "", "MoveUPAction", "MoveDownAction",
      "MoveToTopAction", "MoveToBottomAction", "TemporaryStartStopAction", "", "CopyURLAction",
      "OpenFileAction", "OpenFolderAction", "DownloadScreenAction", "RedownloadAction", "CopyFileAction",
      "MoveFileAction", "RestoreDeletedAction", "GetSizeAction", "ZIPPreviewAction", "", "AddNewSectionAction",
      "RemoveSectionAction", "", "OpenWithFTPExplorerAction", "SitePropertiesAction", "WinMenuAction", "",
      "PropertiesAction"}},
    {"ActionMenuItem",
     11040,
     {"StartAllAction", "StopAllAction", "DeleteAllDownloadedAction", "", "SortByExtensionsAction",
      "SortByPriorityAction", "NeedQueryOnSortAction", "", "ShedulerAction", "OptionsAction"}},
    {"ViewMenuItem", 11050, {"ToolBarAdjustAction", "UseSoundsAction", "MaxNumberSimultaneouslyDownloadsAction", ""}},
    {"ToolsMenuItem",
     11280,
     {"AutoStartAllAction", "AutoStartAllOnInetFireAction", "AutoStartAllOnTimeAction", "AutoReconnectAction", "",
      "AutoHangUpAction", "AutoShutDownAction", "AutoHibernateAction", "AutoStandByAction", "AutoQuitAction", "",
      "DialAction", "", "FTPExplorerAction", "SiteManagerAction", "OpenNodeFolderAction", "HistoryAction", "PluginsMainMenuAction",
      "FontDialogAction"}},
    {"HelpMenuItems",
     11080,
     {"HomePageAction", "EmailAction", "OnlineSupportAction", "BugReportAction", "", "AboutAction"}},
};

struct TActionText {
    const char* Name;
    int CaptionId;
    int HintId; // 0: the caption
    const char* HintSuffix;
};

const TActionText ActionTexts[] = {
    {"AddDownloadAction", 11011, 0, ""},
    {"AddGroupAction", 11019, 0, ""},
    {"DropIndicatorAction", 11052, 0, ""},
    {"ExportSelectedAction", 11032, 0, ""},
    {"ExportAllAction", 11033, 0, ""},
    {"ImportAction", 11035, 0, ""},
    {"ImportKVFFilesAction", 11092, 0, ""},
    {"NewDListAction", 11013, 0, ""},
    {"LoadListAction", 11014, 0, ""},
    {"SaveListAsAction", 11015, 0, ""},
    {"ExitAction", 11016, 0, ""},
    {"StartAction", 11021, 11121, ""},
    {"PauseAction", 11022, 11122, ""},
    {"DeleteAction", 11023, 11123, " (Del)"},
    {"DeleteWithFileAction", 11291, 11292, " (Shift+Del)"},
    {"CopyURLAction", 11025, 0, ""},
    {"OpenFileAction", 11026, 0, ""},
    {"OpenFolderAction", 11027, 0, ""},
    {"DownloadScreenAction", 17012, 0, ""},
    {"RedownloadAction", 11029, 0, ""},
    {"PropertiesAction", 11030, 11030, " (Alt-Enter)"},
    {"CopyFileAction", 11220, 0, ""},
    {"MoveFileAction", 11221, 0, ""},
    {"RestoreDeletedAction", 11222, 0, ""},
    {"StartAllAction", 11041, 11141, ""},
    {"StopAllAction", 11042, 11142, ""},
    {"DeleteAllDownloadedAction", 11043, 11143, ""},
    {"OptionsAction", 11046, 0, ""},
    {"SpeedModeAction", 11047, 0, ""},
    {"ToolBarAdjustAction", 11053, 0, ""},
    {"UnlimitedSMAction", 15061, 0, ""},
    {"AverageSMAction", 15062, 0, ""},
    {"SlowSMAction", 15063, 0, ""},
    {"SmartSMAction", 15064, 0, ""},
    {"ManualSMAction", 15069, 0, ""},
    {"HomePageAction", 11082, 0, ""},
    {"EmailAction", 11093, 0, ""},
    {"BugReportAction", 11083, 0, ""},
    {"AboutAction", 11085, 0, ""},
    {"AddNewSectionAction", 12136, 0, ""},
    {"ClearMaxSectionsLimitAction", 12138, 0, ""},
    {"NormalPriorityAction", 11228, 0, ""},
    {"HighPriorityAction", 11229, 0, ""},
    {"LowPriorityAction", 11248, 0, ""},
    {"MoveUPAction", 11230, 0, ""},
    {"MoveDownAction", 11231, 0, ""},
    {"MoveToTopAction", 11232, 0, ""},
    {"MoveToBottomAction", 11233, 0, ""},
    {"GetSizeAction", 11224, 0, ""},
    {"CopyFileActionTB", 11220, 0, ""},
    {"MoveFileActionTB", 11221, 0, ""},
    {"SortByExtensionsAction", 11086, 0, ""},
    {"SortByPriorityAction", 11095, 0, ""},
    {"NeedQueryOnSortAction", 11089, 0, ""},
    {"UseSoundsAction", 11054, 0, ""},
    {"AutoReconnectAction", 11066, 0, ""},
    {"MaxNumberSimultaneouslyDownloadsAction", 15103, 0, ""},
    {"TemporaryStartStopAction", 11240, 0, ""},
    {"AutoStartAllAction", 11065, 0, ""},
    {"AutoStartAllOnInetFireAction", 11067, 0, ""},
    {"AutoStartAllOnTimeAction", 11068, 0, ""},
    {"MarkAsReadAction", 11296, 0, ""},
    {"ZIPPreviewAction", 11226, 0, ""},
    {"ZIPPreviewActionTB", 11226, 0, ""},
    {"MarkAsUnreadAction", 11297, 0, ""},
    {"RemoveSectionAction", 12137, 0, ""},
    {"TestZIPAction", 11234, 0, ""},
    {"TestRARAction", 11242, 0, ""},
    {"UnZIPToAction", 11237, 0, ""},
    {"UnZIPToHereAction", 11239, 0, ""},
    // Their captions name the folder once an archive is selected (the archive actions' update rule).
    {"UnZIPToFolderAction", 11238, 0, ""},
    {"UnZIPToFolderAndOpenAction", 11255, 0, ""},
    {"FTPExplorerAction", 11300, 0, " (F7)"},
    {"OpenWithFTPExplorerAction", 11301, 0, ""},
    {"SitePropertiesAction", 11249, 0, ""},
    {"SiteManagerAction", 11302, 0, ""},
    {"OpenNodeFolderAction", 11303, 0, ""},
    {"WinMenuAction", 11304, 0, ""},
    {"OnlineSupportAction", 11305, 0, ""},
    {"FontDialogAction", 11306, 0, ""},
    {"HistoryAction", 12110, 0, ""},
    {"PluginsAction", 15550, 0, ""},
    {"PluginsMainMenuAction", 11282, 0, ""},
};

// The section of the main window's texts follows from the id's range.
int SectionOfId(int id)
{
    switch (id / 1000) {
    case 11:
        return lsMainMenu;
    case 12:
        return lsMainForm;
    case 13:
        return lsGeneralMessages;
    case 14:
        return lsUserMessages;
    case 15:
        return lsOptionsForm;
    case 17:
        return lsDownloadProgressForm;
    default:
        return lsOtherForms;
    }
}

} // namespace

void BuildMainMenu(TMainActionList& actions)
{
    for (const TMenuEntry& entry : MenuTable)
        actions.AddToMenu(entry.Name, entry.Actions);
}

void ApplyMainMenuTexts(TMainActionList& actions, const TTextLookup& text, const QString& title)
{
    const auto lookup = [&](int id) { return text(SectionOfId(id), id); };
    for (const TMenuEntry& entry : MenuTable)
        if (QMenu* menu = actions.Menu(entry.Name))
            menu->setTitle(lookup(entry.CaptionId));
    for (const TActionText& entry : ActionTexts) {
        QAction* action = actions.Action(entry.Name);
        if (!action)
            continue;
        action->setText(lookup(entry.CaptionId));
        action->setToolTip(entry.HintId ? lookup(entry.HintId) + entry.HintSuffix : action->text());
    }
    if (QAction* action = actions.Action("DeleteAction"))
        action->setToolTip(action->toolTip() + "\r\n" + lookup(11264));
    if (QAction* action = actions.Action("ShowMinimizeAction")) {
        action->setText(lookup(11017) + ' ' + title);
        action->setToolTip(action->text());
    }
}
