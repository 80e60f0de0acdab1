// The site explorer's tool bar: a table of 20 slots, the buttons the user chose and ordered (the setting
// ToolButtonsFTPExp) or the default ones, and their look.
#include "dialogs/download/SiteExplorerF.h"

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/FTPExpImages.h"
#include "mainwindow/toolbar/ToolBarSkinPainter.h"
#include "mainwindow/toolbar/ToolbarPictures.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr int kSlots = 20;
// Added to a slot number in the setting to mark the button as shown: 104 is slot 4 shown, 4 is
// slot 4 hidden.
constexpr int kShown = 100;
constexpr int kButtonSide = 24;
// Ties an action on the tool bar to its slot, so that ToolbarLayoutText can read the order back
// from the bar.
const char* const SlotProperty = "toolbarSlot";
// The picture an action shows where the skin has none for it.
const char* const BuiltInPicture = "builtInPicture";

} // namespace

// Has to run after the actions are created and before BuildToolbar. The style's icon is kept on
// the action itself, so ApplyToolbarPictures can return to it when a skin has no picture.
void TSiteExplorerForm::CreateToolbarSlots()
{
    struct TSlot {
        QAction* Action;
        int TextId;
        bool Shown;
        QStyle::StandardPixmap Icon;
    };
    // A row's position is its slot number, and saved settings refer to it: inserting or moving
    // rows would change the meaning of stored layouts. A row without an action is a separator.
    const TSlot table[14] = {
        {AddURLsAction, 31929, true, QStyle::SP_ArrowDown},
        {CopyURLAction, 31930, false, QStyle::SP_FileDialogContentsView},
        {OpenInBrowserAction, 31931, false, QStyle::SP_DesktopIcon},
        {nullptr, 0, false, {}},
        {RefreshAction, 31932, true, QStyle::SP_BrowserReload},
        {StopAction, 31933, true, QStyle::SP_BrowserStop},
        {OpenAllSubfoldersAction, 31934, false, QStyle::SP_FileDialogDetailedView},
        {nullptr, 0, true, {}},
        {FilterAction, 31935, true, QStyle::SP_FileDialogListView},
        {OptionsAction, 31936, false, QStyle::SP_ComputerIcon},
        {SiteManagerAction, 31937, true, QStyle::SP_DriveNetIcon},
        {nullptr, 0, true, {}},
        {AboutAction, 31938, false, QStyle::SP_MessageBoxInformation},
        {ExitAction, 31939, true, QStyle::SP_DialogCloseButton},
    };
    for (int slot = 0; slot < kSlots; ++slot) {
        TTBButton& button = ToolbarSlots[size_t(slot)];
        button = {};
        if (slot >= 14)
            continue;
        const TSlot& row = table[slot];
        button = {slot, row.Shown, row.Action, row.TextId};
        if (row.Action)
            row.Action->setProperty(BuiltInPicture, QApplication::style()->standardIcon(row.Icon));
    }
}

// Rebuilds the bar from the setting. Unknown slots, hidden ones and repetitions are passed over.
void TSiteExplorerForm::BuildToolbar()
{
    ToolBar->clear();
    QList<int> shown;
    const QString value = ProgrammOptions() && ProgrammOptions()->Registry
                              ? ProgrammOptions()->Registry->ReadSetting("ToolButtonsFTPExp")
                              : QString();
    // Written from the last button to the first; a word that is not a number ends the value.
    for (const QString& word : value.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int token = word.toInt(&ok);
        if (!ok)
            break;
        const int slot = token - kShown;
        // Prepending undoes the reversed order: "112 105 104 2" gives slots 4, 5, 12, while 2
        // becomes -98 and is dropped.
        if (slot >= 0 && slot < kSlots && ToolbarSlots[size_t(slot)].Index >= 0 && !shown.contains(slot))
            shown.prepend(slot);
    }
    // This also applies when the setting exists but names no shown button, so the bar does not
    // stay empty.
    if (shown.isEmpty())
        for (const TTBButton& button : ToolbarSlots)
            if (button.Index >= 0 && button.ShownByDefault)
                shown << button.Index;
    // A slot without an action becomes a new separator; both kinds carry their slot number.
    for (const int slot : shown) {
        QAction* action = ToolbarSlots[size_t(slot)].Action;
        if (action)
            ToolBar->addAction(action);
        (action ? action : ToolBar->addSeparator())->setProperty(SlotProperty, slot);
    }
    ApplyToolbarLook();
}

// The counterpart of BuildToolbar's reading: shown slots from last to first with 100 added, then
// the hidden ones as plain numbers. A bar of slots 4, 5, 12 starts with "112 105 104", followed by
// 0, 1, 2, 3, 6 and so on.
QString TSiteExplorerForm::ToolbarLayoutText() const
{
    QList<int> shown;
    for (QAction* action : ToolBar->actions())
        shown << action->property(SlotProperty).toInt();
    QStringList words;
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        words << QString::number(shown[i] + kShown);
    for (const TTBButton& button : ToolbarSlots)
        if (button.Index >= 0 && !shown.contains(button.Index))
            words << QString::number(button.Index);
    return words.join(' ');
}

// The commands the main window has as well (named alike) show the skin's pictures of them.
void TSiteExplorerForm::ApplyToolbarPictures()
{
    for (const TTBButton& button : ToolbarSlots) {
        if (!button.Action)
            continue;
        // The action's object name is the key to the main window's picture; a null icon means
        // there is none.
        const QIcon skinned = MainWindow ? MainWindow->CommandPicture(button.Action->objectName()) : QIcon();
        button.Action->setIcon(skinned.isNull() ? button.Action->property(BuiltInPicture).value<QIcon>()
                                                : skinned);
    }
}

// The main toolbar's skin: its pictures, captions only while the skin leaves the toolbar to the desktop
// style, and, when the skin has the window draw it, its background and button frames with buttons as
// high as that background.
void TSiteExplorerForm::ApplyToolbarLook()
{
    ApplyToolbarPictures();
    const IToolbarPictures* pictures = MainWindow ? MainWindow->ToolbarPictures() : nullptr;
    // Without a main window the user's option alone decides.
    const bool captions = ProgrammOptions() && ProgrammOptions()->UseFTPExplorerToolButtonCaption &&
                          (!MainWindow || MainWindow->ToolCaptionsAllowed());
    for (const TTBButton& button : ToolbarSlots)
        if (button.Action && button.TextId > 0)
            button.Action->setIconText(captions ? InterfaceText(lsOtherForms, button.TextId) : QString());
    ToolBar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // With no valid size from the main window the pictures are 18 by 18, from 24 less 6.
    const QSize strip = MainWindow ? MainWindow->CommandPictureSize() : QSize();
    ToolBar->setIconSize(strip.isValid() ? strip : QSize(kButtonSide - 6, kButtonSide - 6));
    // Zero is set as well, not skipped: it lifts the minimum size an earlier skin gave the
    // buttons.
    const int side = !captions && pictures && pictures->PanelHeight() > 0 ? pictures->ButtonSize() : 0;
    for (QAction* action : ToolBar->actions())
        if (QWidget* button = action->isSeparator() ? nullptr : ToolBar->widgetForAction(action))
            button->setMinimumSize(side, side);
    // The old painter goes before a new one is made, so two never work on the same bar, and a skin
    // that needs none leaves the pointer null.
    delete ToolbarPainter;
    ToolbarPainter = nullptr;
    if (pictures && !pictures->ToolbarImages() && !pictures->Background().isNull())
        ToolbarPainter = new TToolBarSkinPainter(ToolBar, *pictures);
    ToolBar->adjustSize();
    // Done last, because captions, picture size and button size all change the height the bar asks
    // for.
    Panel1->setFixedHeight(ToolBar->sizeHint().height() + 5);
}

// The tree images are replaced first: the folder nodes, the sort arrows and the list rows all take
// their pictures from FTPExpTreeImage afterwards. The file list is refilled because its rows hold
// icons already fetched.
void TSiteExplorerForm::ApplySkin()
{
    SetFTPExpTreeImages(MainWindow ? MainWindow->FolderPictures() : QList<QIcon>());
    ApplyToolbarLook();
    RepaintTree();
    SetSortIcons();
    FillFileList(CurrentFolder, false);
}
