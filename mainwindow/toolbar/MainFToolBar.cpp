// The main window's toolbar: built from the catalogue and the stored layout "ToolButtons", with the
// upgrades of older layouts, the skin's pictures (the desktop style's where the skin has none), and the
// adjust window that rearranges it.
#include "mainwindow/MainF.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalPane.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/toolbar/ActionPictures.h"
#include "mainwindow/toolbar/ToolBarAdjustF.h"
#include "mainwindow/toolbar/ToolBarSkinPainter.h"
#include "mainwindow/toolbar/ToolButtons.h"

using namespace MainToolBar;

namespace {

constexpr int ButtonSide = 39;
constexpr int IconSide = 32;
constexpr int SeparatorWidth = 4;
// Dynamic property that holds an action's catalogue ID, or -1 on a separator.
// SetToolButtonCaptions and ToolBarTags read it back to learn what the bar contains.
const char* const TagProperty = "toolButtonTag";
// No member points to the portal bar's painter; ApplySkinToPortalPane finds the old one by this
// object name in order to replace it.
const char* const PortalPainterName = "PortalToolBarSkinPainter";

// The picture each entry shows where the skin has none.
QIcon DefaultPicture(const QString& action)
{
    // The table is built once, at the first call, but it holds only pixmap numbers: the icon
    // itself is asked of the application's current style each time.
    static const QHash<QString, QStyle::StandardPixmap> pictures = {
        {"AddDownloadAction", QStyle::SP_FileDialogNewFolder},
        {"StartAction", QStyle::SP_MediaPlay},
        {"PauseAction", QStyle::SP_MediaPause},
        {"DeleteAction", QStyle::SP_TrashIcon},
        {"SheduleFileAction", QStyle::SP_FileDialogDetailedView},
        {"CopyURLAction", QStyle::SP_FileLinkIcon},
        {"MoveUPAction", QStyle::SP_ArrowUp},
        {"MoveDownAction", QStyle::SP_ArrowDown},
        {"MoveToTopAction", QStyle::SP_MediaSkipBackward},
        {"MoveToBottomAction", QStyle::SP_MediaSkipForward},
        {"OpenFileAction", QStyle::SP_FileIcon},
        {"OpenFolderAction", QStyle::SP_DirOpenIcon},
        {"AntiVirusAction", QStyle::SP_MessageBoxWarning},
        {"RedownloadAction", QStyle::SP_BrowserReload},
        {"PropertiesAction", QStyle::SP_FileDialogInfoView},
        {"CopyFileActionTB", QStyle::SP_DialogSaveButton},
        {"MoveFileActionTB", QStyle::SP_DirLinkIcon},
        {"ZIPPreviewActionTB", QStyle::SP_FileDialogContentsView},
        {"StartAllAction", QStyle::SP_MediaSeekForward},
        {"StopAllAction", QStyle::SP_MediaStop},
        {"TemporaryStartStopAction", QStyle::SP_MediaVolumeMuted},
        {"SpeedModeAction", QStyle::SP_MediaVolume},
        {"DeleteAllDownloadedAction", QStyle::SP_DialogDiscardButton},
        {"SortByDateAddedAction", QStyle::SP_FileDialogListView},
        {"OptionsAction", QStyle::SP_ComputerIcon},
        {"SiteManagerAction", QStyle::SP_DriveNetIcon},
        {"ShedulerAction", QStyle::SP_FileDialogDetailedView},
        {"FTPExplorerAction", QStyle::SP_DirHomeIcon},
        {"DropIndicatorAction", QStyle::SP_TitleBarShadeButton},
        {"AutoHangUpAction", QStyle::SP_DialogNoButton},
        {"AutoShutDownAction", QStyle::SP_TitleBarCloseButton},
        {"SearchFilesAction", QStyle::SP_FileDialogStart},
        {"SearchProgramsAction", QStyle::SP_DesktopIcon},
        {"SearchGamesAction", QStyle::SP_DriveCDIcon},
        {"SearchMusicAction", QStyle::SP_MediaVolume},
        {"ContentsAction", QStyle::SP_DialogHelpButton},
        {"HomePageAction", QStyle::SP_DirHomeIcon},
        {"BugReportAction", QStyle::SP_MessageBoxCritical},
        {"ForumPageAction", QStyle::SP_MessageBoxQuestion},
        {"AboutAction", QStyle::SP_MessageBoxInformation},
        {"ExitAction", QStyle::SP_DialogCloseButton},
        {"DialAction", QStyle::SP_DriveNetIcon},
        {"PluginsAction", QStyle::SP_DriveFDIcon},
    };
    // An action that isn't listed gets a null icon, which leaves the button without a picture.
    const auto found = pictures.constFind(action);
    return found == pictures.constEnd() ? QIcon() : QApplication::style()->standardIcon(*found);
}

// The digit picture of the simultaneous-downloads button.
QIcon DigitPicture(int value)
{
    QPixmap picture(IconSide, IconSide);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setBold(true);
    // Two digits need the smaller font to fit the 32-pixel square; the caller passes 1 to 10, so
    // this concerns 10 alone.
    font.setPixelSize(value >= 10 ? 18 : 24);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::ButtonText));
    // The one-pixel outline extends one pixel past the rectangle's width and height, so taking 2
    // off the right and bottom leaves an even margin of one pixel on each side.
    painter.drawRoundedRect(picture.rect().adjusted(1, 1, -2, -2), 4, 4);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(value));
    return QIcon(picture);
}

// The buttons' side: the skin's background height when the window draws the toolbar.
int ButtonSideOf(const IToolbarPictures* pictures)
{
    return pictures && pictures->PanelHeight() > 0 ? pictures->ButtonSize() : ButtonSide;
}

// Mouse handling of one widget without a class of its own.
class TEventHook : public QObject {
public:
    using THandler = std::function<bool(QEvent*)>;
    // The hook is a child of the widget it watches and is deleted with it, so callers create it
    // with new and keep no pointer.
    TEventHook(QObject* target, THandler handler) : QObject(target), Handler(std::move(handler))
    {
        target->installEventFilter(this);
    }
    // A handler that returns true swallows the event; false lets it go on to the widget.
    bool eventFilter(QObject*, QEvent* event) override { return Handler(event); }

private:
    THandler Handler;
};

} // namespace

void TMainForm::RegisterToolBarActions()
{
    ActionList->Add(QStringLiteral("ToolBarAdjustAction"),
                    [this](TMainActionList::TSender) { ToolBarAdjustActionExecute(); });
}

// Creates the empty bar and its popup menu; RestoreToolBarLayout puts the buttons in.
// RegisterToolBarActions has to run first, since the popup takes its entry from the action list by
// name.
void TMainForm::CreateToolButtons()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(IconSide, IconSide));
    // Right-button presses and releases then arrive as ordinary mouse events, which the hook below
    // needs, and the main window's own menu of toolbars doesn't open here.
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    ToolbarPopupMenu = new QMenu(this);
    ToolbarPopupMenu->setObjectName(QStringLiteral("ToolbarPopupMenu"));
    ToolbarPopupMenu->addAction(ActionList->Action(QStringLiteral("ToolBarAdjustAction")));
    new TEventHook(ToolBar, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            ActionList->Execute(QStringLiteral("ToolBarAdjustAction"), TMainActionList::ByUser);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            ToolbarPopupMenu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        return false;
    });
}

// An entry whose action no part of the window registers yet gets a disabled stand-in of that name.
QAction* TMainForm::ToolButtonAction(const TTBButton& entry)
{
    const QString name = QString::fromLatin1(entry.Action);
    if (QAction* action = ActionList->Action(name))
        return action;
    auto* standIn = new QAction(ToolBarItems);
    standIn->setObjectName(name);
    standIn->setEnabled(false);
    standIn->setText(InterfaceText(lsMainForm, entry.TextID));
    return standIn;
}

void TMainForm::AddToolButton(const TTBButton& entry)
{
    if (!entry.Action) {
        auto* separator = new QAction(ToolBarItems);
        separator->setSeparator(true);
        ToolBar->addAction(separator);
        separator->setProperty(TagProperty, -1);
        // The bar makes a widget for an action only when the action is added, so the width can't
        // be set before addAction.
        if (QWidget* widget = ToolBar->widgetForAction(separator))
            widget->setFixedWidth(SeparatorWidth);
        return;
    }
    QAction* action = ToolButtonAction(entry);
    // A picture the action already has, from the skin or an earlier build of the bar, is kept; the
    // default fills only a gap.
    if (action->icon().isNull())
        action->setIcon(DefaultPicture(action->objectName()));
    action->setProperty(TagProperty, entry.ID);
    ToolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action));
    // An action that brings a widget of another kind stays on the bar, but gets no button name,
    // minimum side or right-button hook.
    if (!button)
        return;
    QString name = action->objectName();
    // Each occurrence of the word is taken out before the suffix goes on: StartAction gives
    // StartToolButton, and CopyFileActionTB gives CopyFileTBToolButton.
    name.replace(QLatin1String("Action"), QString());
    button->setObjectName(name + "ToolButton");
    const int side = ButtonSideOf(ToolbarPictures());
    // A minimum and not a fixed size, so that a caption under the picture can widen the button.
    button->setMinimumSize(side, side);
    // The hooks live on the button and not on the action. Since each rebuild of the bar makes new
    // buttons, they have to be set here every time.
    if (action->objectName() == QLatin1String("SpeedModeAction"))
        HookRightButton(button, [this] { SpeedModeToolButtonMouseUp(Qt::RightButton); });
    else if (action->objectName() == QLatin1String("PluginsAction"))
        HookRightButton(button, [this] { PluginsToolButtonMouseUp(); });
}

// The button keeps its right button to itself, so that the toolbar's own menu does not open over it.
void TMainForm::HookRightButton(QToolButton* button, std::function<void()> onRelease)
{
    // Press and release of the right button are both swallowed, but only the release runs the
    // command. Other events return false, so left clicks work as usual.
    new TEventHook(button, [onRelease = std::move(onRelease)](QEvent* event) {
        const bool right =
            (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        if (right && event->type() == QEvent::MouseButtonRelease)
            onRelease();
        return right;
    });
}

// Rebuilds the bar from the stored layout: empty it, upgrade the setting, add the shown buttons,
// then apply captions, menu titles and skin to what is there. It can run again at any time after
// CreateToolButtons, and the adjust window relies on that to show its result.
void TMainForm::RestoreToolBarLayout()
{
    if (!ToolBar)
        return;
    ToolBar->clear();
    delete ToolBarItems;
    ToolBarItems = new QObject(ToolBar);
    const TLayoutUpgrade upgrade =
        UpgradeLayout(SettingsStore->ReadSetting(QStringLiteral("ToolButtons")),
                      SettingsStore->ReadSetting(QStringLiteral("ToolButtonsVersion")));
    if (upgrade.Dropped)
        ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                           .Text = InterfaceText(lsUserMessages, 14251),
                           .Seconds = 30});
    // Layout and version are written separately and only when the upgrade asks for it, so a layout
    // that needs no upgrade causes no write.
    if (upgrade.WriteLayout)
        SettingsStore->WriteSetting(QStringLiteral("ToolButtons"), upgrade.Layout);
    if (upgrade.WriteVersion)
        SettingsStore->WriteSetting(QStringLiteral("ToolButtonsVersion"), CurrentVersion);
    bool stopped = false;
    QList<int> shown = ShownButtons(upgrade.Layout, &stopped);
    // Nothing to show brings the default buttons, unless ShownButtons reports that it stopped; in
    // that case the bar stays empty.
    if (shown.isEmpty() && !stopped)
        shown = DefaultButtons();
    // The ID serves directly as an index into the catalogue, so each entry must stand at the
    // position of its own ID and the lists above must hold only IDs within the catalogue.
    for (int id : shown)
        AddToolButton(Catalogue()[size_t(id)]);
    ApplyToolButtonCaptions();
    ApplyToolBarMenuTexts();
    ApplySkinToToolBar();
}

// The skin's pictures on the buttons and, when the skin asks the window to draw the toolbar, its
// background and button frames.
void TMainForm::ApplySkinToToolBar()
{
    if (!ToolBar)
        return;
    // The actions get their skin pictures before the sizes are set, and the simultaneous-downloads
    // button is redrawn afterwards, so its number is the last picture put on it.
    ApplySkinToActions();
    const TImageList* strip = SkinActionCount() > 0 ? &SkinObject->Lists.ActionsImageList : nullptr;
    ToolBar->setIconSize(strip ? QSize(strip->Width, strip->Height) : QSize(IconSide, IconSide));
    const IToolbarPictures* pictures = ToolbarPictures();
    const int side = ButtonSideOf(pictures);
    // Separators are passed over and keep their width of 4 pixels.
    for (QAction* action : ToolBar->actions())
        if (QWidget* button = action->isSeparator() ? nullptr : ToolBar->widgetForAction(action))
            button->setMinimumSize(side, side);
    // The old painter goes before a new one is made, and the pointer is cleared because the new
    // skin may need none.
    delete ToolBarSkinPainter;
    ToolBarSkinPainter = nullptr;
    if (pictures && !pictures->ToolbarImages() && !pictures->Background().isNull())
        ToolBarSkinPainter = new TToolBarSkinPainter(ToolBar, *pictures);
    // The limit lies between 1 and 10, so 0 never matches it. Without this reset
    // UpdateToolBarPictures would take the number as already drawn and keep the previous skin's
    // picture.
    if (QToolButton* limit = ToolButtonOf(QStringLiteral("MaxNumberSimultaneouslyDownloadsAction")))
        limit->defaultAction()->setProperty("digit", 0);
    UpdateToolBarPictures();
    ToolBar->update();
    // Comes last because the portal bar copies the icon size that was set on the main bar above.
    ApplySkinToPortalPane();
}

// The portal pane's tool bar looks as the main one: the pictures' size, the buttons' side with the panel
// 5 pixels higher, and the skin's background and frames when the skin has the window draw the toolbar.
void TMainForm::ApplySkinToPortalPane()
{
    // Without a portal or its pane there is nothing to dress, so the main bar's skin can be
    // applied before the pane exists.
    TPortalPane* pane = PortalObject ? PortalObject->Pane() : nullptr;
    if (!pane || !ToolBar)
        return;
    QToolBar* bar = pane->PortalToolBar;
    bar->setIconSize(ToolBar->iconSize());
    const IToolbarPictures* pictures = ToolbarPictures();
    const int side = ButtonSideOf(pictures);
    for (QAction* action : bar->actions())
        if (QWidget* button = action->isSeparator() ? nullptr : bar->widgetForAction(action))
            button->setMinimumSize(side, side);
    // With the plain side of 39 and a frame of 1 pixel the panel is 39 + 5 + 2 = 46 pixels high.
    pane->PortalTopPanel->setFixedHeight(side + 5 + 2 * pane->PortalTopPanel->frameWidth());
    // The first call finds no painter, and deleting null does nothing. Later calls remove the old
    // one first, so that two never draw on the same bar.
    delete bar->findChild<QObject*>(PortalPainterName, Qt::FindDirectChildrenOnly);
    if (pictures && !pictures->ToolbarImages() && !pictures->Background().isNull())
        (new TToolBarSkinPainter(bar, *pictures))->setObjectName(PortalPainterName);
    bar->update();
}

// The toolbar cannot be hidden; its menus are titled after the actions that open them.
void TMainForm::ApplyToolBarMenuTexts()
{
    ToolBar->toggleViewAction()->setVisible(false);
    ToolbarPopupMenu->setTitle(ActionList->Action(QStringLiteral("ToolBarAdjustAction"))->text());
    // The speed action and both of its menus are used without a test, so they must exist before
    // the first RestoreToolBarLayout.
    const QString speedMode = ActionList->Action(QStringLiteral("SpeedModeAction"))->text();
    SpeedModePopupMenu->setTitle(speedMode);
    SpeedModeMenuItem->setTitle(speedMode);
}

// Captions need the setting and a skin that leaves the drawing of the toolbar to the desktop style.
bool TMainForm::ToolCaptionsShown() const
{
    // Without a skin the setting alone decides; before the options are loaded the answer is no.
    return OptionsObject && OptionsObject->UseToolButtonCaption &&
           (!SkinObject || SkinObject->AllowsToolCaptions());
}

void TMainForm::ApplyToolButtonCaptions()
{
    if (!ToolBar || !OptionsObject)
        return;
    const bool shown = ToolCaptionsShown();
    ToolBar->setToolButtonStyle(shown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // With captions off the icon texts are left as they are, since the icon-only style doesn't
    // show them.
    if (shown)
        SetToolButtonCaptions();
    UpdateToolBarPictures();
}

// Each button is captioned with its catalogue name, whatever its command's menu caption says now.
void TMainForm::SetToolButtonCaptions()
{
    for (QAction* action : ToolBar->actions()) {
        const int tag = action->isSeparator() ? -1 : action->property(TagProperty).toInt();
        // The caption goes into the icon text, which the button shows, so the action's own text
        // stays as it is for the menus. Separators carry -1 and are skipped.
        if (tag >= 0 && tag < ButtonCount)
            action->setIconText(InterfaceText(lsMainForm, Catalogue()[size_t(tag)].TextID));
    }
}

// The simultaneous-downloads button shows the current limit as its picture.
void TMainForm::UpdateToolBarPictures()
{
    QToolButton* button = ToolButtonOf(QStringLiteral("MaxNumberSimultaneouslyDownloadsAction"));
    if (!button || !OptionsObject)
        return;
    // The picture covers 1 to 10 only: a limit of 0 is drawn as 1 and a limit of 25 as 10, while
    // the option keeps its value.
    const int value = qBound(1, OptionsObject->MaxNumberSimultaneouslyDownloads, 10);
    QAction* action = button->defaultAction();
    // The property remembers the number drawn last, so frequent calls cost nothing while the limit
    // stands. A new action has no such property, which reads as 0 and forces the first drawing.
    if (action->property("digit").toInt() == value)
        return;
    action->setProperty("digit", value);
    // The skin's numbered pictures look the same when the button is disabled.
    const int numbered =
        SkinObject ? ActionPictures::ForDownloadLimit(value, SkinObject->Lists.ActionsImageList.Count()) : -1;
    // A negative index, from a missing skin or one without such a picture, means that the number
    // is drawn here.
    if (numbered < 0) {
        action->setIcon(DigitPicture(value));
        return;
    }
    const QPixmap picture = QPixmap::fromImage(SkinObject->Lists.ActionsImageList.Images[numbered]);
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Disabled);
    action->setIcon(icon);
}

// Returns null when the user's layout leaves the button out, so callers have to test the result.
QToolButton* TMainForm::ToolButtonOf(const QString& actionName) const
{
    if (!ToolBar)
        return nullptr;
    for (QAction* action : ToolBar->actions())
        if (action->objectName() == actionName)
            return qobject_cast<QToolButton*>(ToolBar->widgetForAction(action));
    return nullptr;
}

// The bar's contents from left to right as catalogue IDs, with -1 for each separator; empty before
// the bar exists.
QList<int> TMainForm::ToolBarTags() const
{
    QList<int> tags;
    if (ToolBar)
        for (QAction* action : ToolBar->actions())
            tags << action->property(TagProperty).toInt();
    return tags;
}

void TMainForm::ToolBarAdjustActionExecute()
{
    // The modal window still processes events, so the command can arrive again while it is open;
    // the second call is ignored.
    if (ToolBarAdjustForm)
        return;
    TToolBarAdjustForm form(this);
    ToolBarAdjustForm = &form;
    const int result = form.Execute(MainToolBarAdjustTarget());
    // The form lives on the stack, so the pointer is cleared before the function can leave it
    // dangling.
    ToolBarAdjustForm = nullptr;
    // The window was modal: the main window may be on its way out.
    if (result == 1 && !Destroyed)
        RestoreToolBarLayout();
}

// Describes the main toolbar to the adjust window: where its layout is stored, the caption switch
// and one entry for each catalogue line, separators included.
TToolBarAdjustTarget TMainForm::MainToolBarAdjustTarget()
{
    TToolBarAdjustTarget target;
    target.LayoutSetting = QStringLiteral("ToolButtons");
    target.Store = SettingsStore;
    // The window writes through this pointer on OK, so the option changes directly and
    // CaptionsChanged only has to mark the options for saving.
    target.Captions = OptionsObject ? &OptionsObject->UseToolButtonCaption : nullptr;
    target.CaptionsChanged = [this] { SaveOptionsPending = true; };
    for (const TTBButton& button : Catalogue()) {
        TToolBarAdjustEntry entry{button.ID, button.Default, !button.Action, {}, {}};
        if (button.Action) {
            const QAction* action = ActionList->Action(QString::fromLatin1(button.Action));
            // The action's present text and picture come first; the catalogue name and the default
            // picture serve where the action is missing or has none.
            entry.Caption = action && !action->text().isEmpty() ? action->text()
                                                                : InterfaceText(lsMainForm, button.TextID);
            entry.Picture =
                action && !action->icon().isNull() ? action->icon() : DefaultPicture(button.Action);
        }
        target.Entries.push_back(entry);
    }
    return target;
}
