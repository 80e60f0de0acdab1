// The speed modes (the toolbar's speed button, the Action menu, the hot keys, the manual track bar) and
// the notices to the browsers' toolbar bands: settings changes, a speed sample every second, the whole
// graph on request and the closing notice.
#include "mainwindow/MainF.h"
#include "mainwindow/listview/MainStatusBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/skins/SkinMenuStyle.h"
#include "mainwindow/toolbar/ActionPictures.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"

namespace {

// The place of "ManualSMAction" in SpeedModes. ActionPictures.cpp keeps its own constant for this
// mode, and the two must agree.
constexpr int ManualMode = 4;
constexpr int ModeCount = 5;
constexpr int TrackBarWidth = 90;
// The scale that, with speed 0, tells the bands the program is closing.
constexpr int ClosingScale = 666;
// Lies below SampleCode, so a sample with a scale of 0 or more can't be taken for the closing
// notice.
constexpr int ClosingCode = 201;
constexpr int SampleCode = 1000;
// A band list this long lost its dead entries' cleanup: the oldest ones go.
constexpr int BandListCap = 50;
// How many of the oldest entries go at once. It must stay below BandListCap, so that the newest
// ones remain.
constexpr int BandListTrim = 40;

// A mode's action and the desktop style's picture it shows when the skin has none.
struct TSpeedModeEntry {
    const char* Action;
    QStyle::StandardPixmap Picture;
};
// The index is the mode number kept in OptionsObject->SpeedMode, so changing the order would
// change the meaning of saved options.
const TSpeedModeEntry SpeedModes[ModeCount] = {
    {"UnlimitedSMAction", QStyle::SP_MediaSeekForward},    {"AverageSMAction", QStyle::SP_MediaPlay},
    {"SlowSMAction", QStyle::SP_MediaSeekBackward},        {"SmartSMAction", QStyle::SP_BrowserReload},
    {"ManualSMAction", QStyle::SP_FileDialogDetailedView},
};

// The entries of "IEBarHandle": each text before a "#", as long as one stands before the next "#".
QStringList BandEntries(QString text, QString* rest = nullptr, int drop = 0)
{
    // "12#34##56#" gives "12" and "34": the empty entry puts a mark at position 0 and ends the
    // loop, so "56" is not read. Text after the last "#" is left out too. When `rest` is given, it
    // receives what follows the first `drop` entries and stays untouched if there are fewer.
    QStringList entries;
    for (qsizetype mark = text.indexOf('#'); !text.isEmpty() && mark >= 1; mark = text.indexOf('#')) {
        entries << text.left(mark);
        text.remove(0, mark + 1);
        if (rest && entries.size() == drop)
            *rest = text;
    }
    return entries;
}

QList<TWindowHandle> BandWindows(const QStringList& entries)
{
    // Entries are decimal window handles. Text that is no number, and 0, are passed over without
    // ending the list.
    QList<TWindowHandle> windows;
    for (const QString& entry : entries) {
        bool ok = false;
        const TWindowHandle window = entry.trimmed().toULongLong(&ok);
        if (ok && window != 0)
            windows << window;
    }
    return windows;
}

} // namespace

// Has to run before AddSpeedModeMenu, which takes the actions of the pop-up menu filled here.
void TMainForm::RegisterSpeedModeActions()
{
    ActionList->Add(
        QStringLiteral("SpeedModeAction"), [this](TMainActionList::TSender) { SpeedModeActionExecute(); },
        [this](QAction& action) { SpeedModeActionUpdate(action); });
    SpeedModePopupMenu = new QMenu(this);
    SpeedModePopupMenu->setObjectName(QStringLiteral("SpeedModePopupMenu"));
    auto* group = new QActionGroup(this);
    for (int mode = 0; mode < ModeCount; ++mode) {
        // The callbacks run long after the loop has ended, so they capture `mode` by value.
        QAction* action = ActionList->Add(
            QString::fromLatin1(SpeedModes[mode].Action),
            [this, mode](TMainActionList::TSender) { SetSpeedMode(mode); },
            [this, mode](QAction& action) {
                action.setChecked(OptionsObject && OptionsObject->SpeedMode == mode);
            });
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setIcon(style()->standardIcon(SpeedModes[mode].Picture));
        SpeedModePopupMenu->addAction(action);
    }
    // Refreshes the check marks just before the menu opens, as the mode can also change elsewhere,
    // for instance by a right click on the button.
    connect(SpeedModePopupMenu, &QMenu::aboutToShow, ActionList, &TMainActionList::UpdateAll);
}

void TMainForm::ApplySkinToSpeedModes()
{
    const int count = SkinActionCount();
    for (int mode = 0; mode < ModeCount; ++mode)
        if (QAction* action = ActionList->Action(QString::fromLatin1(SpeedModes[mode].Action))) {
            // The manual mode gets picture 31 in a strip of more than 36 pictures and 14 in a
            // shorter one; mode 2 gets 16 in both.
            const int picture = ActionPictures::ForModeAction(mode, count);
            const QIcon skinned = SkinActionPicture(picture);
            action->setIcon(skinned.isNull() ? style()->standardIcon(SpeedModes[mode].Picture) : skinned);
            // These actions live in menus only: their pictures are the menu strips' own.
            action->setProperty(TSkinMenuStyle::PictureProperty, picture);
        }
    // The button shows the current mode's picture, so a new skin changes it as well.
    if (QAction* action = ActionList->Action(QStringLiteral("SpeedModeAction")))
        SpeedModeActionUpdate(*action);
}

// The Action menu's speed-mode item opens the same five modes.
void TMainForm::AddSpeedModeMenu()
{
    QMenu* actionMenu = ActionList->Menu(QStringLiteral("ActionMenuItem"));
    auto* item = new QMenu(actionMenu);
    item->setObjectName(QStringLiteral("SpeedModeActionMenuItem"));
    // The same action objects as in the pop-up menu, so check marks, icons and handlers are shared
    // by both menus.
    item->addActions(SpeedModePopupMenu->actions());
    QAction* before = ActionList->Action(QStringLiteral("OptionsAction"));
    // With a null `before` the sub-menu goes to the end of the Action menu.
    actionMenu->insertMenu(actionMenu->actions().contains(before) ? before : nullptr, item);
    connect(item, &QMenu::aboutToShow, ActionList, &TMainActionList::UpdateAll);
    // From here on SpeedModeActionUpdate also keeps this sub-menu's title, icon and menu picture
    // current.
    SpeedModeMenuItem = item;

    SpeedTrackBar = new QSlider(Qt::Horizontal, this);
    SpeedTrackBar->setObjectName(QStringLiteral("SpeedTrackBar"));
    // Raises the slider's value from 0 to 500, which emits valueChanged. The signal is connected
    // further down for that reason: connected earlier, it would overwrite the saved manual limit
    // with 500.
    SpeedTrackBar->setRange(500, 5000000);
    SpeedTrackBar->setSingleStep(100);
    SpeedTrackBar->setPageStep(1);
    SpeedTrackBar->setFixedWidth(TrackBarWidth);
    statusBar()->addPermanentWidget(SpeedTrackBar);
    connect(SpeedTrackBar, &QSlider::valueChanged, this, &TMainForm::SpeedTrackBarChange);
    SetSpeedTrackBarVisible(OptionsObject->SpeedMode == ManualMode);
}

void TMainForm::SetSpeedMode(int mode)
{
    if (!OptionsObject)
        return;
    OptionsObject->SpeedMode = mode;
    OptionsObject->SaveOptions();
    SetSpeedTrackBarVisible(mode == ManualMode);
    ActionList->RequestUpdate();
    // The rest is a notice for the first choice of mode 0; the stored setting keeps it from coming
    // again.
    if (mode != 0 || !SettingsStore->ReadSetting(QStringLiteral("SpeedHotKeyInfo")).isEmpty())
        return;
    // Written before the dialog is shown, so choosing mode 0 again while it is open does not bring
    // a second one.
    SettingsStore->WriteSetting(QStringLiteral("SpeedHotKeyInfo"), QStringLiteral("1"));
    ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                       .Text = FormatMessageText(InterfaceText(lsUserMessages, 14273), ApplicationTitle),
                       .Seconds = 60});
}

void TMainForm::SpeedModeToolButtonMouseUp(Qt::MouseButton button)
{
    if (button != Qt::RightButton || !OptionsObject)
        return;
    // A right click steps to the next mode and wraps around: 4 gives (4 + 1) % 5 = 0. It does not
    // go through SetSpeedMode, so reaching mode 0 this way shows no notice.
    OptionsObject->SpeedMode = (OptionsObject->SpeedMode + 1) % ModeCount;
    OptionsObject->SaveOptions();
    SetSpeedTrackBarVisible(OptionsObject->SpeedMode == ManualMode);
    ActionList->UpdateAll();
}

// The menu opens below the speed button; without one on the toolbar nothing opens.
void TMainForm::SpeedModeActionExecute()
{
    QToolButton* button = ToolButtonOf(QStringLiteral("SpeedModeAction"));
    if (!button)
        return;
    // popup takes screen coordinates, so the point below the button, 3 pixels in from its left
    // edge, is converted first.
    SpeedModePopupMenu->popup(button->mapToGlobal(QPoint(3, button->height())));
}

void TMainForm::SpeedModeActionUpdate(QAction& action)
{
    if (!OptionsObject)
        return;
    // A stored mode outside the table is drawn as the nearest valid one, 7 as 4 for example; the
    // option itself is not changed.
    const int mode = qBound(0, OptionsObject->SpeedMode, ModeCount - 1);
    const int count = SkinActionCount();
    const QIcon skinned = SkinActionPicture(ActionPictures::ForSpeedMode(mode, count));
    action.setIcon(skinned.isNull() ? style()->standardIcon(SpeedModes[mode].Picture) : skinned);
    if (SpeedModeMenuItem) {
        // The manual mode has two pictures: in a strip of 40 the button shows 36 and the menu item
        // 31. For the other modes both functions give the same number.
        const int manualPicture = ActionPictures::ForModeAction(mode, count);
        const QIcon manual = SkinActionPicture(manualPicture);
        // Falls back to the action's icon, which is why that one is set first.
        SpeedModeMenuItem->setIcon(mode == ManualMode && !manual.isNull() ? manual : action.icon());
        SpeedModeMenuItem->setTitle(action.text());
        SpeedModeMenuItem->menuAction()->setProperty(
            TSkinMenuStyle::PictureProperty,
            mode == ManualMode ? manualPicture : ActionPictures::ForSpeedMode(mode, count));
    }
    action.setToolTip(SpeedModeActionHint());
}

QString TMainForm::SpeedModeActionHint() const
{
    const TProgrammOptions& o = *OptionsObject;
    // Mode 3 has texts of its own instead of the limit and section count. SmartType selects
    // between a hint that depends on the user being active and one that can name the active
    // program.
    if (o.SpeedMode == 3) {
        if (o.SmartType) {
            QString hint = InterfaceText(lsOptionsForm, 15077);
            if (UserActive)
                hint += "\r\n" + InterfaceText(lsOptionsForm, 15078);
            return hint;
        }
        QString hint = InterfaceText(lsOptionsForm, 15068);
        if (!ActiveProgramName.isEmpty())
            hint += "\r\n" + FormatMessageText(InterfaceText(lsOptionsForm, 15072), ActiveProgramName);
        return hint;
    }
    // Clamped like the picture, so that hint and icon speak of the same mode. Both actions must
    // have been registered by RegisterSpeedModeActions, as their texts are read directly.
    const int mode = qBound(0, o.SpeedMode, ModeCount - 1);
    const QAction* modeAction = ActionList->Action(QString::fromLatin1(SpeedModes[mode].Action));
    const QAction* speedAction = ActionList->Action(QStringLiteral("SpeedModeAction"));
    const int limit = o.CurrentSpeedLimit();
    // The unlimited value is a marker, so it is shown as a text instead of a number with its unit.
    const QString limitText = limit == TProgrammOptions::UnlimitedSpeed
                                  ? InterfaceText(lsMainForm, 12053)
                                  : QString::number(limit) + ' ' + InterfaceText(lsMainForm, 12052);
    return speedAction->text() + ": " + modeAction->text().toLower() + ".  " +
           InterfaceText(lsMainForm, 12050) + ' ' + limitText + "  " + InterfaceText(lsMainForm, 12051) +
           ' ' + QString::number(o.CurrentMaxSections());
}

void TMainForm::SetSpeedTrackBarVisible(bool show)
{
    if (!SpeedTrackBar || !OptionsObject)
        return;
    if (show) {
        // Without the blocker setValue would call SpeedTrackBarChange, which stores the position
        // as the manual limit and asks for a save. The slider cuts a limit of 100 to 500, for
        // example, and merely showing the bar would then change the option.
        const QSignalBlocker quiet(SpeedTrackBar);
        SpeedTrackBar->setValue(OptionsObject->CurrentSpeedLimit());
    }
    StatusPanels->ShowTrackBar(SpeedTrackBar, show);
}

void TMainForm::SpeedTrackBarChange(int position)
{
    if (!OptionsObject)
        return;
    OptionsObject->ManualSpeedLimit = position;
    const QString hint = FormatMessageText(InterfaceText(lsMainForm, 12036), QString::number(position));
    SpeedTrackBar->setToolTip(hint);
    // The tip follows the cursor while the bar is being moved; a hidden bar only has its stored
    // hint updated.
    if (SpeedTrackBar->isVisible())
        QToolTip::showText(QCursor::pos(), hint, SpeedTrackBar);
    // Dragging sends many changes, so saving is only requested here, while SetSpeedMode saves at
    // once.
    SaveOptionsPending = true;
}

void TMainForm::BroadcastSettingsChanged()
{
    if (!Intake)
        return;
    // The broadcast reaches top-level windows only; the windows in the band list are then notified
    // one by one.
    PostMessage(HWND_BROADCAST, Intake->NotifyMessage, 0, 0);
    NotifyBandsSettingsChanged();
}

// Without a settings store the list is empty, and so nothing is posted to any band. Reading and
// trimming pass the same PublishHandleInRegistry, so the shortened list goes back to where it came
// from.
QString TMainForm::BandList() const
{
    return SettingsStore ? SettingsStore->ReadSetting(QStringLiteral("IEBarHandle"), PublishHandleInRegistry)
                         : QString();
}

void TMainForm::NotifyBandsSettingsChanged()
{
    const QString value = BandList();
    QString rest;
    // `rest` becomes the list without its 40 oldest entries, as new ones are expected at the end.
    const QStringList entries = BandEntries(value, &rest, BandListTrim);
    for (TWindowHandle window : BandWindows(entries))
        PostMessage(window, Intake->NotifyMessage, 0, 0);
    // Trimming comes after the posts, so the entries being dropped still get this notice. With 51
    // entries 11 are left; with 50 the list stays as it is. A list this long also means that
    // SettingsStore exists, since BandList returned it.
    if (entries.size() > BandListCap && !rest.isEmpty())
        SettingsStore->WriteSetting(QStringLiteral("IEBarHandle"), rest, PublishHandleInRegistry);
}

void TMainForm::SendSpeedToBands(int speed, int scale)
{
    if (!Intake)
        return;
    // Both values must match. Scale 666 with speed 0 is sent as code 201 with value 0, while scale
    // 666 with speed 50 is an ordinary sample with code 1666.
    const bool closing = scale == ClosingScale && speed == 0;
    for (TWindowHandle window : BandWindows(BandEntries(BandList())))
        PostMessage(window, Intake->NotifyMessage, closing ? ClosingCode : scale + SampleCode,
                    closing ? 0 : speed);
}

// The whole ring, oldest sample first, so that a band that just opened draws the same graph.
void TMainForm::ReplaySpeedGraph(TWindowHandle target)
{
    if (!SpeedIndicator || !Intake || target == 0)
        return;
    const int count = SpeedIndicator->GetGraphWidth();
    if (count <= 0)
        return;
    // TimerTag's slot counts as the newest. The loop steps on before it sends, so it starts with
    // the slot after that one and ends with the newest: for a width of 5 and a TimerTag of 7 the
    // order is 3, 4, 0, 1, 2.
    int index = TimerTag % count;
    for (int i = 0; i < count; ++i) {
        index = (index + 1) % count;
        // A band that takes no message now (its process busy or gone) gets no more: each try may wait
        // for the connection, and the window would stall for all of them.
        if (!PostMessage(target, Intake->NotifyMessage, SpeedIndicator->GetScale() + SampleCode,
                         SpeedIndicator->GetSample(index)))
            return;
    }
}
