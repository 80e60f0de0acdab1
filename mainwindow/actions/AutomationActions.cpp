/*
 * Registers the global switches as named actions and carries them out against the shared program
 * options, the settings store and the download list. An action pairs an execute rule, run on a
 * click, with an update rule that reads the current state back into the check mark, caption or
 * tooltip, so no switch state is kept in this class. The constructor registers the actions before
 * it builds the maximum-downloads menu, because that menu is attached to an action found by its
 * name. The timed start runs from the typed text through ParseStartMoment to the host, and into
 * the settings as a day number.
 */
#include "mainwindow/actions/AutomationActions.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <limits>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/actions/DownloadActions.h"

namespace {

using TSender = TMainActionList::TSender;

// The setting itself may lie outside 1 to 10; then no item of the menu is checked.
constexpr int kMaxDownloadsChoices = 10;
const char* const kStartMomentName = "TimeForAutoStartAllDateTime";
const char* const kStartAnswerName = "AutoStartAllDateTimeUserString";

// Days since 30 December 1899, the form the settings keep moments in.
QString DayNumberText(const QDateTime& moment)
{
    // Eight decimals of a day resolve just under a millisecond. 36 hours after the epoch gives
    // "1.50000000"; an invalid moment gives "0", which stands for no timed start.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return moment.isValid() ? QString::number(double(epoch.msecsTo(moment)) / 86400000.0, 'f', 8)
                            : QStringLiteral("0");
}

// Zero, a negative size and the largest qint64 all count as unknown.
bool SizeUnknown(const TDownloadFileData& record)
{
    return record.Size <= 0 || record.Size == std::numeric_limits<qint64>::max();
}

} // namespace

TAutomationActions::TAutomationActions(IAutomationActionsHost& form, TMainActionList& actions)
    : Form(form), Actions(actions)
{
    Register();
    BuildMaxDownloadsMenu();
}

void TAutomationActions::Register()
{
    // Only the update rule is wrapped in a check for the options, so update rules passed in here
    // may dereference ProgrammOptions() directly. While there are no options the action keeps its
    // last look.
    const auto checkable = [this](const char* name, TMainActionList::TExecuteRule execute,
                                  TMainActionList::TUpdateRule update) {
        Actions
            .Add(name, std::move(execute),
                 [update](QAction& action) {
                     if (ProgrammOptions())
                         update(action);
                 })
            ->setCheckable(true);
    };
    // A plain switch of one setting, saved at once.
    const auto flip = [checkable](const char* name, bool TProgrammOptions::*setting) {
        // The new value comes from the stored setting, not from the action: a checkable QAction
        // flips its own mark when triggered, and the update rule brings it back in line with the
        // setting. `setting` is captured by value because both rules outlive this call.
        checkable(
            name,
            [setting](TSender) {
                ProgrammOptions()->*setting = !(ProgrammOptions()->*setting);
                ProgrammOptions()->SaveOptions();
            },
            [setting](QAction& action) { action.setChecked(ProgrammOptions()->*setting); });
    };
    flip("UseSoundsAction", &TProgrammOptions::UseSounds);
    flip("AutoReconnectAction", &TProgrammOptions::AutoReconnect);
    checkable(
        "AutoStartAllAction", [this](TSender) { ExecuteAutoStartAll(false); },
        [this](QAction& action) { UpdateAutoStartAll(action, false); });
    checkable(
        "AutoStartAllOnInetFireAction", [this](TSender) { ExecuteAutoStartAll(true); },
        [this](QAction& action) { UpdateAutoStartAll(action, true); });
    checkable(
        "AutoStartAllOnTimeAction", [this](TSender) { ExecuteAutoStartAllOnTime(); },
        [this](QAction& action) { UpdateAutoStartAllOnTime(action); });
    Actions.Add(
        "MaxNumberSimultaneouslyDownloadsAction", [this](TSender) { ExecuteMaxDownloadsButton(); },
        [](QAction& action) {
            if (ProgrammOptions())
                action.setToolTip(InterfaceText(lsOptionsForm, 15103) + ' ' +
                                  QString::number(ProgrammOptions()->MaxNumberSimultaneouslyDownloads));
        });
    Actions.Add(
        "GetSizeAction",
        [this](TSender) {
            // The IDs are gathered afresh on the click, as the selection may have changed since
            // the update rule last ran.
            const QList<int> ids = SizeCheckIDs();
            if (ids.isEmpty())
                return;
            DownloadFileList()->StartDownloads(IDText(ids), false, true);
            Form.SelectDownloadIDs(ids);
        },
        [this](QAction& action) {
            const bool any = !SizeCheckIDs().isEmpty();
            action.setVisible(any);
            action.setEnabled(any);
        });
}

// ---- the automatic start of all downloads ----

void TAutomationActions::UpdateAutoStartAll(QAction& action, bool online)
{
    // `online` picks one of two independent pairs of options. The "once" remark needs both flags:
    // a once flag left set while the switch is off does not show in the caption.
    const TProgrammOptions& options = *ProgrammOptions();
    const bool on = online ? options.AutoStartAllOnInetFire : options.AutoStartAll;
    const bool once = online ? options.AutoStartAllOnInetFireOnce : options.AutoStartAllOnce;
    action.setChecked(on);
    QString caption = InterfaceText(lsMainMenu, online ? 11067 : 11065);
    if (on && once)
        caption += " (" + InterfaceText(lsGeneralMessages, 13099) + ')';
    action.setText(caption);
    action.setToolTip(caption);
}

// The update rule ran just before and shows the setting: the click asks for its opposite.
void TAutomationActions::ExecuteAutoStartAll(bool online)
{
    TProgrammOptions* options = ProgrammOptions();
    // With the switch off, `checked` goes into the question as true; if the host clears it, false
    // is stored and the switch stays off.
    bool checked = !(online ? options->AutoStartAllOnInetFire : options->AutoStartAll);
    bool once = false;
    Form.ConfirmAfterDoneAction(InterfaceText(lsMainMenu, online ? 11067 : 11065), checked, once);
    // Fetched again because the question can run its own event loop, in which the options may have
    // gone.
    options = ProgrammOptions();
    if (!options)
        return;
    (online ? options->AutoStartAllOnInetFireOnce : options->AutoStartAllOnce) = once;
    (online ? options->AutoStartAllOnInetFire : options->AutoStartAll) = checked;
    options->SaveOptions();
    // Runs after the flags are stored, whether the switch was turned on or off.
    if (online)
        Form.WatchConnectionForAutoStart();
}

void TAutomationActions::UpdateAutoStartAllOnTime(QAction& action)
{
    const QDateTime due = Form.TimedStartAll();
    action.setChecked(due.isValid());
    if (!due.isValid()) {
        action.setText(InterfaceText(lsMainMenu, 11068));
    } else {
        const QLocale locale = QLocale::system();
        // A moment later today is shown as a time only; one past midnight needs its date as well,
        // or 01:00 would look like a time already gone.
        const QString when = due.date() == Form.Now().date()
                                 ? locale.toString(due.time(), QLocale::ShortFormat)
                                 : locale.toString(due, QLocale::ShortFormat);
        action.setText(InterfaceText(lsMainMenu, 11069).replace("%1", when));
    }
    action.setToolTip(action.text());
}

// The colon decides how the text is read: without one it can only be a number of minutes, so a
// date alone is refused. With one, the bare times are tried before the full dates, and the first
// format that fits the whole text wins.
QDateTime TAutomationActions::ParseStartMoment(const QString& answer, const QDateTime& now)
{
    const QString text = answer.trimmed();
    if (!text.contains(':')) {
        bool ok = false;
        const int minutes = text.toInt(&ok);
        // "90" typed at 22:45 gives 00:15 of the next day, and "0" gives `now` itself. "-5", "1.5"
        // and an empty text give an invalid moment.
        return ok && minutes >= 0 ? now.addSecs(qint64(minutes) * 60) : QDateTime();
    }
    for (const char* format : {"H:mm", "H:mm:ss"}) {
        const QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid()) {
            const QDateTime today(now.date(), time);
            // At 08:00, "7:30" means tomorrow and "9:15" today. The comparison is strict, so a
            // time equal to `now` also moves to tomorrow.
            return today > now ? today : today.addDays(1);
        }
    }
    // The system's own short format comes first, so a text that fits several formats is read the
    // way the user's locale writes it. Unlike a bare time, a dated moment is never moved forward.
    const QLocale locale = QLocale::system();
    for (const QDateTime& moment :
         {locale.toDateTime(text, QLocale::ShortFormat), QDateTime::fromString(text, "yyyy-MM-dd H:mm"),
          QDateTime::fromString(text, "d.M.yyyy H:mm"), QDateTime::fromString(text, Qt::ISODate)})
        if (moment.isValid())
            return moment;
    return {};
}

void TAutomationActions::ExecuteAutoStartAllOnTime()
{
    T3RKRegistry* store = Form.Registry();
    if (!store)
        return;
    // The action works as a toggle: with a start already set, the click clears it without a
    // question and stores "0".
    if (Form.TimedStartAll().isValid()) {
        Form.SetTimedStartAll(QDateTime());
        store->WriteSetting(kStartMomentName, DayNumberText(QDateTime()));
        return;
    }
    bool accepted = false;
    // The raw text of the last accepted answer is offered again, not the moment it led to, so a
    // stored "90" again counts from the new present.
    const QString answer = QInputDialog::getText(Form.Window(), InterfaceText(lsUserMessages, 14240),
                                                 InterfaceText(lsUserMessages, 14241), QLineEdit::Normal,
                                                 store->ReadSetting(kStartAnswerName), &accepted);
    // The question ran an event loop, so the store is looked up again before it is used.
    store = Form.Registry();
    if (!accepted || answer.trimmed().isEmpty() || !store)
        return;
    // The present is read after the question closes: minutes count from the moment of accepting.
    // An unreadable answer leaves both stored settings as they were.
    const QDateTime start = ParseStartMoment(answer, Form.Now());
    if (!start.isValid()) {
        Form.ShowMessageDialog({.Kind = mkWarning,
                                .Title = InterfaceText(lsGeneralMessages, 13053),
                                .Text = InterfaceText(lsUserMessages, 14242),
                                .Seconds = 10});
        return;
    }
    Form.SetTimedStartAll(start);
    store->WriteSetting(kStartMomentName, DayNumberText(start));
    store->WriteSetting(kStartAnswerName, answer);
}

// ---- the number of downloads that run at once ----

void TAutomationActions::BuildMaxDownloadsMenu()
{
    MaxDownloadsPopupMenu = new QMenu(Form.Window());
    MaxDownloadsPopupMenu->setObjectName("MaxDownloadsPopupMenu");
    MaxDownloadsPopupMenu->setTitle(InterfaceText(lsOptionsForm, 15103));
    for (int count = 1; count <= kMaxDownloadsChoices; ++count) {
        QAction* item = MaxDownloadsPopupMenu->addAction(QString::number(count));
        item->setObjectName("MaxDownloadsMenuItem" + QString::number(count));
        item->setCheckable(true);
        // The menu is the context object of its connections, so they end when the window deletes
        // the menu.
        QObject::connect(item, &QAction::triggered, MaxDownloadsPopupMenu,
                         [this, item] { MaxDownloadsMenuItemClick(item->text()); });
    }
    // The check marks are set just before the menu opens, which also picks up a limit changed
    // elsewhere.
    QObject::connect(MaxDownloadsPopupMenu, &QMenu::aboutToShow, MaxDownloadsPopupMenu,
                     [this] { MaxDownloadsPopupMenuPopup(); });
    // In a menu the action opens the choices as its sub-menu.
    if (QAction* action = Actions.Action("MaxNumberSimultaneouslyDownloadsAction"))
        action->setMenu(MaxDownloadsPopupMenu);
}

// The menu opens below the action's tool button, where the speed-mode menu opens too.
void TAutomationActions::ExecuteMaxDownloadsButton()
{
    QAction* action = Actions.Action("MaxNumberSimultaneouslyDownloadsAction");
    // The first tool button that carries the action gets the menu, at its lower edge; without such
    // a button nothing opens.
    for (QObject* object : action ? action->associatedObjects() : QList<QObject*>()) {
        if (auto* button = qobject_cast<QToolButton*>(object)) {
            MaxDownloadsPopupMenu->popup(button->mapToGlobal(QPoint(3, button->height())));
            return;
        }
    }
}

void TAutomationActions::MaxDownloadsPopupMenuPopup()
{
    // Without options the text is empty and matches no caption, so every item is unchecked.
    const QString current =
        ProgrammOptions() ? QString::number(ProgrammOptions()->MaxNumberSimultaneouslyDownloads) : QString();
    for (QAction* item : MaxDownloadsPopupMenu->actions())
        item->setChecked(item->text() == current);
}

void TAutomationActions::MaxDownloadsMenuItemClick(const QString& caption)
{
    bool ok = false;
    const int value = caption.toInt(&ok);
    TProgrammOptions* options = ProgrammOptions();
    if (!ok || !options || value == options->MaxNumberSimultaneouslyDownloads)
        return;
    // The old limit is kept to tell the direction: from 5 to 3 the list enforces the lower limit,
    // from 3 to 5 it is asked to start more. The new value is stored first, so code that reads the
    // setting during these calls finds it.
    const int before = options->MaxNumberSimultaneouslyDownloads;
    options->MaxNumberSimultaneouslyDownloads = value;
    options->SaveOptions();
    if (TDownloadFileList* list = DownloadFileList())
        value < before ? list->EnforceSimultaneousLimit() : list->StartNext(false);
}

// ---- the size check ----

QList<int> TAutomationActions::SizeCheckIDs() const
{
    // Both rules of the size action use this one filter, so the action is shown exactly when a
    // click would find something to do. A record passes when it is paused or waiting, outside the
    // recycle bin, of unknown size and with nothing downloaded yet.
    QList<int> ids;
    TDownloadFileList* list = DownloadFileList();
    if (!list || Form.IsHistoryShown())
        return ids;
    for (const TDownloadFileData* record : list->SelectedRecords(IDText(Form.SelectedDownloadIDs())))
        if (record->NodeID != kRecycleBinNodeID &&
            (record->State == dsPaused || record->State == dsWaiting) && SizeUnknown(*record) &&
            record->DownloadedSize <= 0)
            ids << record->ID;
    return ids;
}
