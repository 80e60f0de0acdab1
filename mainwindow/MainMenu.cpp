/*
 * Fills the main window's menus and gives menus and actions their texts, both driven by static
 * tables. BuildMainMenu passes the rows of MenuTable to the action list; ApplyMainMenuTexts then
 * looks up the texts and sets titles, captions and tool tips on whatever exists at that moment, so
 * the menus have to be built before it runs. It can be called again with other texts, since it
 * sets them all anew. Names are the only link between the tables and the Qt objects, and a name
 * that finds nothing is passed over silently.
 */
#include "mainwindow/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include "core/Language.h"
#include "mainwindow/MainActionList.h"

namespace {

// One menu of the main menu. Name serves twice: AddToMenu fills the menu under it, and
// ApplyMainMenuTexts finds the menu by it again to set the title.
struct TMenuEntry {
    const char* Name;
    // The id also decides the text section, through its thousands (SectionOfId).
    int CaptionId;
    QStringList Actions; // an empty name is a separator
};

// Rows are added from top to bottom, and the names within a row are passed on in the order
// written. A new command needs its name here to be passed to a menu, and a row in ActionTexts to
// get its caption from this code.
const TMenuEntry MenuTable[] = {
    {"FileMenuItem",
     11020,
     {"AddDownloadAction", "AddGroupAction", "", "NewDListAction", "LoadListAction", "SaveListAsAction", "",
      "ExportSelectedAction", "ExportAllAction", "ImportAction", "ImportKVFFilesAction", "",
      "ExportDataAction", "ImportDataAction", "", "DropIndicatorAction", "ShowMinimizeAction", "ExitAction"}},
    {"DownloadMenuItem",
     11270,
     {"StartAction", "PauseAction", "DeleteAction", "DeleteWithFileAction", "SheduleFileAction", "",
      "NormalPriorityAction", "HighPriorityAction", "LowPriorityAction", "", "MoveUPAction", "MoveDownAction",
      "MoveToTopAction", "MoveToBottomAction", "TemporaryStartStopAction", "", "CopyURLAction",
      "OpenFileAction", "OpenFolderAction", "AntiVirusAction", "DownloadScreenAction", "RedownloadAction",
      "CopyFileAction", "MoveFileAction", "RestoreDeletedAction", "GetSizeAction", "ZIPPreviewAction", "",
      "AddNewSectionAction", "RemoveSectionAction", "", "OpenWithFTPExplorerAction", "SitePropertiesAction",
      "WinMenuAction", "", "PropertiesAction"}},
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
      "FontDialogAction", "", "AntiVirusCheckWhenDownloadAction", "BrwIntAction"}},
    {"SearchMenuItem",
     11070,
     {"SearchFilesAction", "SearchProgramsAction", "SearchArchivesAction", "SearchMusicAction",
      "SearchGamesAction", "SearchDocumentsAction"}},
    {"HelpMenuItems",
     11080,
     {"ContentsAction", "HomePageAction", "EmailAction", "OnlineSupportAction", "BugReportAction",
      "ForumPageAction", "FastUpdateAction", "", "AboutAction"}},
};

// How a caption is made of its text.
enum TCaptionForm { cfText, cfTitleAfter, cfTitleArgument, cfEllipsis };

// An action's caption and hint, or a sub-menu's title (a name ending in "MenuItem" or "MenuItems").
struct TActionText {
    // The ending of the name decides how it is looked up: as a sub-menu below the window or as an
    // action of the list (IsMenuName).
    const char* Name;
    int CaptionId;
    int HintId; // 0: the caption
    // Used only with a HintId other than 0, because otherwise the tool tip is the bare caption.
    // That is why PropertiesAction repeats its caption id 11030 as the hint: its " (Alt-Enter)"
    // would be lost with 0.
    const char* HintSuffix = "";
    // With the title "KV", cfTitleAfter turns "Show" into "Show KV", cfTitleArgument turns "Update
    // %1" into "Update KV", and cfEllipsis turns "Music" into "Music...". The form shapes the
    // caption, not a hint that has its own id.
    TCaptionForm Form = cfText;
};

// Several rows may share one text, such as PriorityMainMenuItem and PriorityMenuItem with 11227,
// because each name is a separate object. A row whose action or menu does not exist has no effect.
// The order matters only if a name occurs twice: the later row would win.
const TActionText ActionTexts[] = {
    // File menu
    {"AddDownloadAction", 11011, 0},
    {"AddGroupAction", 11019, 0},
    {"DListMenuItem", 11012, 0},
    {"NewDListAction", 11013, 0},
    {"LoadListAction", 11014, 0},
    {"SaveListAsAction", 11015, 0},
    {"ExportMenuItem", 11031, 0},
    {"ExportSelectedAction", 11032, 0},
    {"ExportAllAction", 11033, 0},
    {"ImportMenuItem", 11034, 0},
    {"ImportAction", 11035, 0},
    {"ImportKVFFilesAction", 11092, 0},
    {"ExportDataAction", 11094, 0},
    {"ImportDataAction", 11094, 0},
    {"ExitAction", 11016, 0},
    {"ShowMinimizeAction", 11017, 0, "", cfTitleAfter},
    // Download menu
    {"StartAction", 11021, 11121},
    {"PauseAction", 11022, 11122},
    {"DeleteAction", 11023, 11123, " (Del)"},
    {"DeleteWithFileAction", 11291, 11292, " (Shift+Del)"},
    {"WinMenuAction", 11293, 0},
    {"SheduleFileAction", 11024, 0},
    {"PriorityMainMenuItem", 11227, 0},
    {"PriorityMenuItem", 11227, 0},
    {"NormalPriorityAction", 11228, 0},
    {"HighPriorityAction", 11229, 0},
    {"LowPriorityAction", 11248, 0},
    {"CopyURLAction", 11025, 0},
    {"MoveUPAction", 11230, 0},
    {"MoveDownAction", 11231, 0},
    {"MoveToTopAction", 11232, 0},
    {"MoveToBottomAction", 11233, 0},
    {"TemporaryStartStopAction", 11240, 0},
    {"OpenFileAction", 11026, 0},
    {"OpenFolderAction", 11027, 0},
    {"OpenNodeFolderAction", 11027, 0},
    {"FTPExplorerAction", 11243, 0},
    {"VelmoraAction", 12160, 0},
    {"OpenWithFTPExplorerAction", 11244, 0},
    {"AntiVirusAction", 11028, 0},
    {"RedownloadAction", 11029, 0},
    {"PropertiesAction", 11030, 11030, " (Alt-Enter)"},
    {"CopyFileAction", 11220, 0},
    {"CopyFileActionTB", 11220, 0},
    {"MoveFileAction", 11221, 0},
    {"MoveFileActionTB", 11221, 0},
    {"RestoreDeletedAction", 11222, 0},
    {"GetSizeAction", 11224, 0},
    {"SiteManagerAction", 11281, 0},
    {"ARCHIVEMenuItem", 11235, 0},
    {"ARCHIVEMainMenuItem", 11235, 0},
    {"ZIPPreviewAction", 11226, 0},
    {"ZIPPreviewActionTB", 11226, 0},
    {"TestZIPAction", 11234, 0},
    {"TestRARAction", 11242, 0},
    {"UnZIPToAction", 11237, 0},
    {"UnZIPToHereAction", 11239, 0},
    // Their captions name the folder once an archive is selected (the archive actions' update rule).
    {"UnZIPToFolderAction", 11238, 0},
    {"UnZIPToFolderAndOpenAction", 11255, 0},
    {"DownloadScreenAction", 17012, 0},
    {"MarkAsReadAction", 11296, 0},
    {"MarkAsUnreadAction", 11297, 0},
    {"SitePropertiesAction", 11249, 0},
    // Action menu
    {"StartAllAction", 11041, 11141},
    {"StopAllAction", 11042, 11142},
    {"DeleteAllDownloadedAction", 11043, 11143},
    {"SortByDateAddedAction", 11044, 0},
    {"SortByExtensionsAction", 11086, 0},
    {"SortMenuItem", 11087, 0},
    {"NeedQueryOnSortAction", 11089, 0},
    {"SortByPriorityAction", 11095, 0},
    {"ShedulerAction", 11045, 0},
    {"OptionsAction", 11046, 0},
    {"SpeedModeAction", 11047, 0},
    {"FindAction", 11048, 0},
    {"FindNextAction", 11049, 0},
    // View menu
    {"ColumnsMenuItem", 11051, 0},
    {"DropIndicatorAction", 11052, 0},
    {"ToolBarAdjustAction", 11053, 0},
    {"UseSoundsAction", 11054, 0},
    {"UseCategoryAction", 11055, 0},
    {"OtherSkinsMenuItem", 11057, 0},
    {"AboutSkinMenuItem", 11058, 0},
    {"UseLogAction", 11059, 0},
    {"AdjustListViewMenuItem", 11210, 0},
    {"LVColorModeAction", 11211, 0},
    {"ColorsLVColorModeMenuItem", 11214, 0},
    {"AlternateLVColorModeMenuItem", 11213, 0},
    {"DisabledLVColorModeMenuItem", 11212, 0},
    {"UseLVGridLinesAction", 12025, 0},
    {"FontDialogAction", 11079, 0},
    {"MaxNumberSimultaneouslyDownloadsAction", 15103, 0},
    // Tools menu
    {"AutomationMenuItem", 11060, 0},
    {"AutoReconnectAction", 11066, 0},
    {"AutoHangUpAction", 11061, 0},
    {"AutoShutDownAction", 11062, 0},
    {"AntiVirusCheckWhenDownloadAction", 11063, 0},
    {"FastUpdateAction", 11064, 0, "", cfTitleArgument},
    {"DialAction", 11245, 0},
    {"PluginsAction", 15550, 0},
    {"PluginsMainMenuAction", 11282, 0},
    {"HistoryAction", 12110, 0},
    {"AutoStartAllAction", 11065, 0},
    {"AutoStartAllOnInetFireAction", 11067, 0},
    {"AutoStartAllOnTimeAction", 11068, 0},
    // Search menu
    {"SearchMenuItem", 11070, 0},
    {"SearchFilesAction", 11071, 0, "", cfEllipsis},
    {"SearchProgramsAction", 11072, 0, "", cfEllipsis},
    {"SearchArchivesAction", 11073, 0, "", cfEllipsis},
    {"SearchMusicAction", 11074, 0, "", cfEllipsis},
    {"SearchGamesAction", 11075, 0, "", cfEllipsis},
    {"SearchDocumentsAction", 11076, 0, "", cfEllipsis},
    // Help menu
    {"ContentsAction", 11081, 0},
    {"HomePageAction", 11082, 0},
    {"OnlineSupportAction", 11093, 0},
    {"EmailAction", 11305, 0},
    {"BugReportAction", 11083, 0},
    {"ForumPageAction", 11084, 0, "", cfTitleAfter},
    {"AboutAction", 11085, 0},
    // Portal menu
    {"KVTopCommentsMenuItem", 11261, 0},
    {"KVTopCommentsMenuItemLV", 11261, 0},
    {"KVTopCommentsHistoryMenuItemLV", 11261, 0},
    {"AddCommentToKVTopAction", 11262, 0},
    {"ReadCommentsOnKVTopAction", 11263, 0},
    {"FindMirrorsAction", 30353, 0},
    // Portal pane
    {"BackAction", 12170, 0},
    {"ForwardAction", 12171, 0},
    {"RefreshAction", 12172, 0},
    {"StopAction", 12173, 0},
    {"HomeAction", 12174, 0},
    {"AdvSearchAction", 12175, 0},
    // Speed modes
    {"UnlimitedSMAction", 15061, 0},
    {"AverageSMAction", 15062, 0},
    {"SlowSMAction", 15063, 0},
    {"SmartSMAction", 15064, 15068},
    {"ManualSMAction", 15069, 0},
    // Log panel
    {"AddNewSectionAction", 12136, 0},
    {"RemoveSectionAction", 12137, 0},
    {"ClearMaxSectionsLimitAction", 12138, 0},
};

// The comparison is case-sensitive and looks at the end only: "PluginsMainMenuAction" is an action
// although it contains "Menu", while "KVTopCommentsMenuItemLV" is a menu. An action given one of
// these endings would be searched for as a menu and stay without its text.
bool IsMenuName(const char* name)
{
    const QString text = QString::fromLatin1(name);
    return text.endsWith(QLatin1String("MenuItem")) || text.endsWith(QLatin1String("MenuItems")) ||
           text.endsWith(QLatin1String("MenuItemLV"));
}

// The section of the main window's texts follows from the id's range.
int SectionOfId(int id)
{
    // The division drops the last three digits: 11264 gives 11 and so the main menu's section,
    // 17012 gives 17. An id outside the listed ranges, such as 30353, falls to lsOtherForms. A
    // text from a new range needs its own case unless it belongs there.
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
    // Only names are passed on here; the titles are set by ApplyMainMenuTexts.
    for (const TMenuEntry& entry : MenuTable)
        actions.AddToMenu(entry.Name, entry.Actions);
}

void ApplyMainMenuTexts(TMainActionList& actions, const TTextLookup& text, const QString& title)
{
    // It holds references to the arguments of this call, so it must not be kept beyond it.
    const auto lookup = [&](int id) { return text(SectionOfId(id), id); };
    // These titles come from MenuTable and do not pass through the caption forms. SearchMenuItem
    // also has a row in ActionTexts, with the same id 11070, so both tables have to be changed
    // together.
    for (const TMenuEntry& entry : MenuTable)
        if (QMenu* menu = actions.Menu(entry.Name))
            menu->setTitle(lookup(entry.CaptionId));
    // Sub-menus are searched among all descendants of the action list's parent. Without a parent
    // their rows are skipped, while the actions still get their texts.
    QObject* window = actions.parent();
    for (const TActionText& entry : ActionTexts) {
        QString caption = lookup(entry.CaptionId);
        if (entry.Form == cfTitleAfter)
            caption += ' ' + title;
        else if (entry.Form == cfTitleArgument)
            caption.replace(QLatin1String("%1"), title);
        else if (entry.Form == cfEllipsis)
            caption += QLatin1String("...");
        // Decided before the action lookup, so a menu name never reaches it, even when no such
        // menu exists yet. A sub-menu made after this call has no title from here until the texts
        // are applied again.
        if (IsMenuName(entry.Name)) {
            // Sub-menus are made by the parts that fill them; the one of that name takes the title.
            if (QMenu* menu = window ? window->findChild<QMenu*>(QString::fromLatin1(entry.Name)) : nullptr)
                menu->setTitle(caption);
            continue;
        }
        QAction* action = actions.Action(entry.Name);
        if (!action)
            continue;
        // The caption has to be set first, because the tool tip below falls back on the action's
        // text when HintId is 0.
        action->setText(caption);
        // For DeleteAction this gives text 11123 followed by " (Del)". The key is only shown in
        // the hint; nothing here binds it to the action.
        action->setToolTip(entry.HintId ? lookup(entry.HintId) + entry.HintSuffix : action->text());
    }
    // DeleteAction's tool tip gets a second line. This has to follow the loop, which sets the tool
    // tip from the table on each call: the line is therefore added to a fresh text and does not
    // pile up when the texts are applied again.
    if (QAction* action = actions.Action("DeleteAction"))
        action->setToolTip(action->toolTip() + "\r\n" + lookup(11264));
}
