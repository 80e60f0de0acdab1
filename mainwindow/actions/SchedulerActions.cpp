/*
 * Keeps the commands for scheduling, for what happens once the downloads are done and for dial-up
 * in step with the program options. Each command is registered with an update member that copies
 * options into its check mark, caption or picture, and usually an execute member that changes
 * them. The choices for afterwards go through a question from the host, then set the options and
 * save them. Update members use the options without a test, so they must be reached through Update
 * or the registered callback, which both check first. DialTag carries the dial-up progress from
 * one update to the next.
 */
#include "mainwindow/actions/SchedulerActions.h"

#include <QAction>
#include <QPushButton>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/MyRas.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/actions/DialUpF.h"
#include "mainwindow/toolbar/ActionPictures.h"

namespace {

// Page numbers passed to ShowOptionsDialog; they must match the order of pages in that dialog.
constexpr int SchedulerPage = 11;
constexpr int DialUpPage = 3;

// A finished download has nothing left to start, and one in the recycle bin is out of the queue.
bool MaySchedule(const TDownloadFileData& record)
{
    return record.NodeID != kRecycleBinNodeID && record.State != dsComplete;
}

// The selected downloads that may be scheduled, top to bottom.
QList<TDownloadFileData*> SchedulableSelection(const ISchedulerActionsHost& form)
{
    // Used by both the update and the execute member, so the downloads toggled are chosen by the
    // same rule as those that set the check mark. IDs without a record are skipped.
    QList<TDownloadFileData*> records;
    TDownloadFileList* list = DownloadFileList();
    if (!list || form.IsHistoryShown())
        return records;
    for (int id : form.SelectedDownloadIDs())
        if (TDownloadFileData* record = list->FindByID(id); record && MaySchedule(*record))
            records << record;
    return records;
}

} // namespace

// All action pointers must be set before the closing Update, which writes to every one of them.
// The callbacks capture this, so the object has to live as long as the actions are used.
TSchedulerActions::TSchedulerActions(ISchedulerActionsHost& form, TMainActionList& actions)
    : Form(form), ActionList(actions)
{
    using T = TSchedulerActions;
    SheduleFileAction =
        Register("SheduleFileAction", true, &T::SheduleFileActionExecute, &T::SheduleFileActionUpdate);
    ShedulerAction = Register("ShedulerAction", true, &T::ShedulerActionExecute, &T::ShedulerActionUpdate);
    AutoShutDownAction =
        Register("AutoShutDownAction", true, &T::AutoShutDownActionExecute, &T::AutoShutDownActionUpdate);
    AutoHangUpAction =
        Register("AutoHangUpAction", true, &T::AutoHangUpActionExecute, &T::AutoHangUpActionUpdate);
    // Heads the group of choices for afterwards and does nothing when triggered, hence no execute
    // member; only its caption and check mark change.
    AutoShutParentAction = Register("AutoShutParentAction", false, nullptr, &T::AutoShutParentActionUpdate);
    AutoQuitAction = Register("AutoQuitAction", true, &T::AutoQuitActionExecute, &T::AutoQuitActionUpdate);
    AutoHibernateAction =
        Register("AutoHibernateAction", true, &T::AutoHibernateActionExecute, &T::AutoHibernateActionUpdate);
    AutoStandByAction =
        Register("AutoStandByAction", true, &T::AutoStandByActionExecute, &T::AutoStandByActionUpdate);
    DialAction = Register("DialAction", false, &T::DialActionExecute, &T::DialActionUpdate);
    // These two captions are set once, because the matching update members do not touch the text.
    SheduleFileAction->setText(InterfaceText(lsMainMenu, 11024));
    ShedulerAction->setText(InterfaceText(lsMainMenu, 11045));
    Update();
}

// Binds a pair of members to a named action. A null execute member is allowed and makes the
// trigger do nothing; the update member is required.
QAction* TSchedulerActions::Register(const char* name, bool checkable, void (TSchedulerActions::*execute)(),
                                     void (TSchedulerActions::*update)())
{
    QAction* action = ActionList.Add(
        QString::fromLatin1(name),
        [this, execute](TMainActionList::TSender) {
            if (execute)
                (this->*execute)();
        },
        [this, update](QAction&) {
            // Spares each update member its own test for missing options.
            if (ProgrammOptions())
                (this->*update)();
        });
    action->setCheckable(checkable);
    return action;
}

// Bracketed addition to a caption, shown while the matching option for a single use is set.
QString TSchedulerActions::OnceSuffix() const
{
    return QStringLiteral(" (") + InterfaceText(lsGeneralMessages, 13099) + ')';
}

void TSchedulerActions::Update()
{
    if (!ProgrammOptions())
        return;
    // A command added in the constructor has to be added here as well, or its state stays unset
    // until the action list runs its own update.
    for (void (TSchedulerActions::*update)() :
         {&TSchedulerActions::SheduleFileActionUpdate, &TSchedulerActions::ShedulerActionUpdate,
          &TSchedulerActions::AutoShutDownActionUpdate, &TSchedulerActions::AutoHangUpActionUpdate,
          &TSchedulerActions::AutoShutParentActionUpdate, &TSchedulerActions::AutoQuitActionUpdate,
          &TSchedulerActions::AutoHibernateActionUpdate, &TSchedulerActions::AutoStandByActionUpdate,
          &TSchedulerActions::DialActionUpdate})
        (this->*update)();
}

void TSchedulerActions::SheduleFileActionUpdate()
{
    const QList<TDownloadFileData*> records = SchedulableSelection(Form);
    bool anyScheduled = false;
    bool mixed = false;
    for (const TDownloadFileData* record : records) {
        anyScheduled = anyScheduled || record->Sheduled;
        // Compares each record with the first one. One scheduled and one unscheduled download give
        // mixed, which disables and unchecks the command because a toggle would pull them in
        // opposite directions; two scheduled ones leave it enabled and checked. With no records
        // the loop does not run and first() is not reached.
        mixed = mixed || bool(record->Sheduled) != bool(records.first()->Sheduled);
    }
    SheduleFileAction->setEnabled(!records.isEmpty() && !mixed);
    SheduleFileAction->setChecked(anyScheduled && !mixed);
}

void TSchedulerActions::SheduleFileActionExecute()
{
    TDownloadFileList* list = DownloadFileList();
    if (!list)
        return;
    QString ids;
    // Builds the form the list expects, each ID followed by a blank, such as "12 15 ".
    for (const TDownloadFileData* record : SchedulableSelection(Form))
        ids += QString::number(record->ID) + ' ';
    // Must be read before the toggle, which can change it.
    const bool hadScheduled = list->HasScheduled;
    list->ToggleScheduleByIDs(ids);
    Form.RequestListRefresh();
    // The first scheduled download has no effect while the scheduled start is off, so the
    // scheduler settings are opened right away.
    if (!hadScheduled && ProgrammOptions() && !ProgrammOptions()->UseStartShedule)
        ShedulerActionExecute();
}

void TSchedulerActions::ShedulerActionUpdate()
{
    const TProgrammOptions& options = *ProgrammOptions();
    // Either half of the schedule, start or stop, is enough for the check mark.
    ShedulerAction->setChecked(options.UseStartShedule || options.UseStopShedule);
    ShedulerAction->setToolTip(Form.ShedulerActionHint());
    // A scheduled start under way has a picture of its own; otherwise the picture follows the check mark.
    const int count = Form.OwnActionPictureCount();
    if (Form.IsRunningScheduledStart())
        Form.ShowActionPicture(*ShedulerAction, ActionPictures::ForScheduledStart(),
                               ActionPictures::ForScheduledStart(), false);
    else
        Form.ShowActionPicture(*ShedulerAction, ActionPictures::ForAction("ShedulerAction", count),
                               ActionPictures::ForCheckedAction("ShedulerAction", count), false);
}

void TSchedulerActions::ShedulerActionExecute()
{
    // A plug-in that replaces the scheduler shows its own settings instead of the settings page.
    if (!Form.IsSchedulerReplacedByPlugin(true))
        Form.ShowOptionsDialog(SchedulerPage);
    // Triggering a checkable action flips its check mark. That is taken back here, and the next
    // update sets it from the options.
    ShedulerAction->setChecked(false);
}

// Three commands share the one option AutoShutDown, so at most one of them is checked at a time.
void TSchedulerActions::PowerChoiceUpdate(QAction* action, int value, int captionID)
{
    const TProgrammOptions& options = *ProgrammOptions();
    const bool checked = options.AutoShutDown == value;
    action->setChecked(checked);
    action->setText(InterfaceText(lsMainMenu, captionID) +
                    (checked && options.AutoShutDownOnce ? OnceSuffix() : QString()));
    action->setToolTip(action->text());
}

void TSchedulerActions::PowerChoiceExecute(int value, int captionID)
{
    // Choosing the active value proposes to switch it off, choosing another proposes to switch to
    // it. The question can change checked and once, and both are read back afterwards.
    bool checked = ProgrammOptions()->AutoShutDown != value;
    bool once = false;
    Form.ConfirmAfterDoneAction(InterfaceText(lsMainMenu, 11096) + ' ' + InterfaceText(lsMainMenu, captionID),
                                checked, once);
    // The question ran its own event loop: the settings are looked up again.
    TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return;
    options->AutoShutDownOnce = once;
    // With AutoShutDown at 1, accepting 2 stores 2. Declining 2 leaves the 1 alone, since only the
    // command's own value is cleared. Switching 1 off stores 0.
    if (checked)
        options->AutoShutDown = value;
    else if (options->AutoShutDown == value)
        options->AutoShutDown = 0;
    // A power choice and quitting exclude each other; AutoQuitActionExecute clears the other side
    // in the same way.
    if (options->AutoShutDown > 0)
        options->AutoQuit = false;
    options->SaveOptions();
}

// The pairs of value and caption, 1 with 11062, 2 with 11097 and 3 with 11098, are repeated in
// AutoShutParentActionUpdate and must be changed together.
void TSchedulerActions::AutoShutDownActionUpdate()
{
    PowerChoiceUpdate(AutoShutDownAction, 1, 11062);
}

void TSchedulerActions::AutoShutDownActionExecute()
{
    PowerChoiceExecute(1, 11062);
}

void TSchedulerActions::AutoHibernateActionUpdate()
{
    PowerChoiceUpdate(AutoHibernateAction, 2, 11097);
}

void TSchedulerActions::AutoHibernateActionExecute()
{
    PowerChoiceExecute(2, 11097);
}

void TSchedulerActions::AutoStandByActionUpdate()
{
    PowerChoiceUpdate(AutoStandByAction, 3, 11098);
}

void TSchedulerActions::AutoStandByActionExecute()
{
    PowerChoiceExecute(3, 11098);
}

void TSchedulerActions::AutoHangUpActionUpdate()
{
    const TProgrammOptions& options = *ProgrammOptions();
    AutoHangUpAction->setChecked(options.AutoHangUp);
    // The addition needs both options, because the one for a single use can remain set after
    // hanging up was switched off.
    AutoHangUpAction->setText(InterfaceText(lsMainMenu, 11061) +
                              (options.AutoHangUp && options.AutoHangUpOnce ? OnceSuffix() : QString()));
    AutoHangUpAction->setToolTip(AutoHangUpAction->text());
}

void TSchedulerActions::AutoHangUpActionExecute()
{
    // Hanging up is independent of the power choices and of quitting, so none of those options is
    // touched here.
    bool checked = !ProgrammOptions()->AutoHangUp;
    bool once = false;
    Form.ConfirmAfterDoneAction(InterfaceText(lsMainMenu, 11096) + ' ' + InterfaceText(lsMainMenu, 11061),
                                checked, once);
    TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return;
    options->AutoHangUpOnce = once;
    options->AutoHangUp = checked;
    // Without the system's dial-up service there is no line to hang up: the option goes back to
    // off, the user is told, and the settings are not saved on this path.
    if (checked && !TMyRas::IsRasAvailable()) {
        options->AutoHangUp = false;
        Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                .Text = InterfaceText(lsUserMessages, 14066),
                                .Seconds = 30});
        return;
    }
    options->SaveOptions();
}

void TSchedulerActions::AutoShutParentActionUpdate()
{
    const TProgrammOptions& options = *ProgrammOptions();
    QString caption = InterfaceText(lsMainMenu, 11096);
    bool checked = true;
    // A power choice is looked at before quitting. With AutoShutDown at 2 for a single use, the
    // caption is the base text, the hibernate text and the bracketed addition. Values other than 2
    // and 3 use the shut down text.
    if (options.AutoShutDown >= 1) {
        const int id = options.AutoShutDown == 2 ? 11097 : options.AutoShutDown == 3 ? 11098 : 11062;
        caption +=
            ' ' + InterfaceText(lsMainMenu, id) + (options.AutoShutDownOnce ? OnceSuffix() : QString());
    } else if (options.AutoQuit) {
        caption += ' ' + InterfaceText(lsMainMenu, 11078) + (options.AutoQuitOnce ? OnceSuffix() : QString());
    } else {
        checked = false;
    }
    // Made checkable first, because a check mark only shows on a checkable action. With nothing
    // chosen the entry is a plain one.
    AutoShutParentAction->setCheckable(checked);
    AutoShutParentAction->setChecked(checked);
    AutoShutParentAction->setText(caption);
}

void TSchedulerActions::AutoQuitActionUpdate()
{
    const TProgrammOptions& options = *ProgrammOptions();
    AutoQuitAction->setChecked(options.AutoQuit);
    AutoQuitAction->setText(InterfaceText(lsMainMenu, 11078) +
                            (options.AutoQuit && options.AutoQuitOnce ? OnceSuffix() : QString()));
}

void TSchedulerActions::AutoQuitActionExecute()
{
    // Works like PowerChoiceExecute with a yes or no option: the click proposes the opposite of
    // the current state.
    bool checked = !ProgrammOptions()->AutoQuit;
    bool once = false;
    Form.ConfirmAfterDoneAction(InterfaceText(lsMainMenu, 11096) + ' ' + InterfaceText(lsMainMenu, 11078),
                                checked, once);
    TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return;
    options->AutoQuitOnce = once;
    options->AutoQuit = checked;
    // Only switching quitting on clears the power choice; declining or switching it off leaves
    // AutoShutDown as it was.
    if (checked)
        options->AutoShutDown = 0;
    options->SaveOptions();
}

void TSchedulerActions::DialActionUpdate()
{
    TProgrammOptions& options = *ProgrammOptions();
    TMyRas* ras = Form.DialUp();
    // Tries to set up dial-up once. The tag drops to -2, which no longer passes this test, so
    // later updates do not repeat a failed attempt while it stays there.
    if (DialTag >= -1 && !ras) {
        DialTag = -2;
        DialAction->setEnabled(Form.InitDialUp());
        ras = Form.DialUp();
    }
    if (ras) {
        DialAction->setEnabled(true);
        // Looks once for a connection of the configured name that is already open. The tag moves
        // to -8 before the search, so the following updates do not search again.
        if (!ras->HasConnection() && options.UseDialUp && DialTag == -2 &&
            !options.DialUpConnectionName.isEmpty()) {
            DialTag = -8;
            ras->FindRasConnection(options.DialUpConnectionName);
        }
        // With dial-up present from the start, a tag of 0 becomes -2 in this update and the search
        // runs in the next one.
        if (DialTag == 0)
            DialTag = -2;
        // A held line is watched once a second of the main timer.
        if (ras->HasConnection() && LastDisconnectCheck != Form.TimerSeconds()) {
            // Updates can come more often than the timer ticks; remembering the second limits the
            // check to one for each timer value. Its result is not needed here.
            LastDisconnectCheck = Form.TimerSeconds();
            ras->IsDisconnected();
        }
    }
    DialAction->setText(InterfaceText(lsMainMenu, 11245));
    DialAction->setToolTip(DialActionHint());
}

void TSchedulerActions::DialActionExecute()
{
    const TProgrammOptions& options = *ProgrammOptions();
    TMyRas* ras = Form.DialUp();
    if (options.UseDialUp && ras && ras->HasConnection()) {
        // Moves the tag away from -2, so the next update does not look for the connection that is
        // just being closed.
        DialTag = -8;
        // While the dial-up window is open its own cancel button does the hanging up, so the
        // window can react as to a real click. The button is found by object name and must keep
        // it.
        if (TDialUpForm* window = Form.DialUpWindow(); window && window->isVisible())
            window->findChild<QPushButton*>(QStringLiteral("CancelSpeedButton"))->click();
        else
            ras->HangUp();
    } else if (options.UseDialUp && !options.DialUpConnectionName.isEmpty()) {
        // Dialling needs a connection name. Without one, or with dial-up switched off, the
        // settings page opens instead.
        Form.Dial();
    } else {
        Form.ShowOptionsDialog(DialUpPage);
    }
}

QString TSchedulerActions::DialActionHint() const
{
    const TProgrammOptions& options = *ProgrammOptions();
    const TMyRas* ras = Form.DialUp();
    // Tells what a click would do: a held line gives the text with the connection name for 11247,
    // a configured one that for 11246, and otherwise the plain caption is used.
    if (ras && ras->HasConnection())
        return FormatMessageText(InterfaceText(lsMainMenu, 11247), options.DialUpConnectionName);
    if (options.UseDialUp && !options.DialUpConnectionName.isEmpty())
        return FormatMessageText(InterfaceText(lsMainMenu, 11246), options.DialUpConnectionName);
    return InterfaceText(lsMainMenu, 11245);
}
