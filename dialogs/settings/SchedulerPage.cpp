/*
 * Builds the scheduler page and moves its values between the widgets and TProgrammOptions. Build
 * creates the controls and registers the page with the form, whose fill, store and language passes
 * then lead to Fill, Store and ApplyLanguageTexts. The start mode is one number shared by the
 * combo box row, the stored SheduleMode and the captions, and it decides whether the date or the
 * day list shows. The start and stop check boxes enable their own controls and jointly the finish
 * boxes. Store has to write the start fields to the options before StartIsInThePast judges them.
 */
#include "dialogs/settings/SchedulerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

namespace {

using T = TProgrammOptions;

const QString SchedulerPluginId = QStringLiteral("{F853D393-2807-465C-A401-9C03BC9A6ABE}");
// The index given to the form's SelectPage, so it has to follow if the plug-ins page moves.
const int PluginsPage = 19;
// The values are the combo box rows and are stored as SheduleMode, so their order is fixed:
// choosing row 1 stores 1, which is smWeekdays and has text 15304.
enum TScheduleMode { smOnce, smWeekdays, smDaily };

// Fill and Store do not name these options; Kit.FillChecks and Kit.StoreChecks handle them. The
// order matters too, since BuildFinishGroup inserts the hang-up box at position 2.
const std::vector<TBoundCheck> FinishChecks = {
    {"ShutDownShCheckBox", 15322, &T::SheduledShutDown},
    {"QuitShCheckBox", 15323, &T::SheduledQuit},
    {"SheduledUncheckFilesCheckBox", 15325, &T::SheduledUncheckFiles},
};
const std::vector<TBoundCheck> StopChecks = {{"AlwaysStopShCheckBox", 15320, &T::ShedulerAlwaysStop}};
const std::vector<TBoundCheck> AllChecks = {
    {"UseSheduleForAllDownloadsCheckBox", 15306, &T::UseSheduleForAllDownloads}};

const int ModeIds[] = {15303, 15304, 15305};
// Row i of the day list takes text i and is stored as the digit i + 1, so the order here is tied
// to the stored format.
const int DayIds[] = {15311, 15312, 15313, 15314, 15315, 15316, 15317};

class TSchedulerPage : public TOptionsPage {
public:
    // Build runs in this body, not in the base constructor: by now the null initialisers below
    // have run and cannot wipe the pointers it sets, and virtual calls reach this class's
    // overrides.
    TSchedulerPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet) { Build(); }

private:
    void Build();
    QGroupBox* BuildStartGroup();
    QGroupBox* BuildStopGroup();
    QGroupBox* BuildFinishGroup();
    QTimeEdit* TimePicker(const char* name);
    QPushButton* PickerButton(const char* name);
    void ShedulerWhenComboBoxChange(bool bySender);
    void UseSheduleStartActionUpdate();
    void UseSheduleStopActionUpdate();
    void EnableScheduleFinishBoxes(bool enable);
    void AdvSchedulerBitBtnClick();
    void Fill() override;
    TStoreResult Store() override;
    bool StartIsInThePast(TProgrammOptions& options);
    void ApplyLanguageTexts() override;

    QCheckBox* StartShCheckBox = nullptr;
    QComboBox* ShedulerWhenComboBox = nullptr;
    QLabel* DayShLabel = nullptr;
    QDateEdit* DateShPicker = nullptr;
    QListWidget* DayShRxCheckListBox = nullptr;
    QTimeEdit* TimeStartShPicker = nullptr;
    QPushButton* CurrTimeSh1SpeedButton = nullptr;
    QPushButton* CurrDateShSpeedButton = nullptr;
    QCheckBox* StopShCheckBox = nullptr;
    QTimeEdit* TimeStopShPicker = nullptr;
    QPushButton* CurrTimeSh2SpeedButton = nullptr;
    QCheckBox* AlwaysStopShCheckBox = nullptr;
    QCheckBox* HangUpShCheckBox = nullptr;
    std::vector<QCheckBox*> FinishBoxes;
    // Without the system's dial-up service the scheduled hang-up is never offered.
    bool NoDialUp = false;
};

void TSchedulerPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(Kit.Checks(AllChecks).front());
    layout->addWidget(BuildStartGroup());
    layout->addWidget(BuildStopGroup());
    layout->addWidget(BuildFinishGroup());
    QPushButton* advanced = Kit.Button("AdvSchedulerBitBtn", 15352);
    layout->addWidget(advanced, 0, Qt::AlignRight);
    layout->addStretch();
    QObject::connect(advanced, &QPushButton::clicked, Sheet, [this] { AdvSchedulerBitBtnClick(); });
    // Setting the combo box row in Fill does not emit activated, so the controls that depend on
    // the mode get a fill step of their own.
    Form.OnFill(TOptionsFill::ScheduleModeControls, [this] { ShedulerWhenComboBoxChange(false); });
    Join(TOptionsFill::Schedule, TOptionsStore::Scheduler);
}

QTimeEdit* TSchedulerPage::TimePicker(const char* name)
{
    auto* picker = new QTimeEdit(Sheet);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The current-time buttons merely call setTime; a changed time reaches the Apply button
    // through this signal.
    QObject::connect(picker, &QTimeEdit::timeChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    return picker;
}

QPushButton* TSchedulerPage::PickerButton(const char* name)
{
    auto* button = new QPushButton(QStringLiteral("..."), Sheet);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QGroupBox* TSchedulerPage::BuildStartGroup()
{
    auto* group = new QGroupBox(Sheet);
    group->setObjectName(QStringLiteral("StartShGroupBox"));
    StartShCheckBox = Kit.Check("StartShCheckBox", 15301);
    // The three rows must exist beforehand: ApplyLanguageTexts captions them with setItemText,
    // which does nothing for a missing row.
    ShedulerWhenComboBox = Kit.List("ShedulerWhenComboBox", {QString(), QString(), QString()});
    DayShLabel = Kit.Label("DayShLabel", 15309);
    DateShPicker = new QDateEdit(Sheet);
    DateShPicker->setObjectName(QStringLiteral("DateShPicker"));
    DateShPicker->setCalendarPopup(true);
    DayShRxCheckListBox = new QListWidget(Sheet);
    DayShRxCheckListBox->setObjectName(QStringLiteral("DayShRxCheckListBox"));
    for (int i = 0; i < int(std::size(DayIds)); ++i) {
        auto* item = new QListWidgetItem(DayShRxCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box for an item once it has a check state, so one is set even though
        // the row starts unchecked. The text follows in ApplyLanguageTexts.
        item->setCheckState(Qt::Unchecked);
    }
    TimeStartShPicker = TimePicker("TimeStartShPicker");
    CurrTimeSh1SpeedButton = PickerButton("CurrTimeSh1SpeedButton");
    CurrDateShSpeedButton = PickerButton("CurrDateShSpeedButton");

    auto* grid = new QGridLayout(group);
    grid->addWidget(StartShCheckBox, 0, 0, 1, 3);
    grid->addWidget(Kit.Label("WhenShLabel", 15302), 1, 0);
    grid->addWidget(ShedulerWhenComboBox, 1, 1, 1, 2);
    grid->addWidget(DayShLabel, 2, 0);
    grid->addWidget(DateShPicker, 2, 1);
    grid->addWidget(CurrDateShSpeedButton, 2, 2);
    grid->addWidget(DayShRxCheckListBox, 3, 1, 1, 2);
    grid->addWidget(Kit.Label("TimeShLabel", 15318), 4, 0);
    grid->addWidget(TimeStartShPicker, 4, 1);
    grid->addWidget(CurrTimeSh1SpeedButton, 4, 2);
    grid->setColumnStretch(1, 1);

    QObject::connect(StartShCheckBox, &QCheckBox::toggled, Sheet, [this] { UseSheduleStartActionUpdate(); });
    QObject::connect(ShedulerWhenComboBox, &QComboBox::activated, Sheet,
                     [this] { ShedulerWhenComboBoxChange(true); });
    QObject::connect(DayShRxCheckListBox, &QListWidget::itemChanged, &Form,
                     &TOptionsForm::ApplyBtnStateChange);
    // Past days cannot be picked; a stored date already past is shown as it is (a minimum above it would
    // move it to today), so that storing can refuse it.
    QObject::connect(DateShPicker, &QDateEdit::dateChanged, Sheet, [this] {
        if (DateShPicker->date() >= QDate::currentDate())
            DateShPicker->setMinimumDate(QDate::currentDate());
        Form.ApplyBtnStateChange();
    });
    QObject::connect(CurrTimeSh1SpeedButton, &QPushButton::clicked, Sheet,
                     [this] { TimeStartShPicker->setTime(QTime::currentTime()); });
    QObject::connect(CurrDateShSpeedButton, &QPushButton::clicked, Sheet,
                     [this] { DateShPicker->setDate(QDate::currentDate()); });
    return group;
}

QGroupBox* TSchedulerPage::BuildStopGroup()
{
    auto* group = new QGroupBox(Sheet);
    group->setObjectName(QStringLiteral("StopShGroupBox"));
    StopShCheckBox = Kit.Check("StopShCheckBox", 15319);
    TimeStopShPicker = TimePicker("TimeStopShPicker");
    CurrTimeSh2SpeedButton = PickerButton("CurrTimeSh2SpeedButton");
    AlwaysStopShCheckBox = Kit.Checks(StopChecks).front();
    auto* grid = new QGridLayout(group);
    grid->addWidget(StopShCheckBox, 0, 0, 1, 3);
    grid->addWidget(Kit.Label("TimeStopShLabel", 15318), 1, 0);
    grid->addWidget(TimeStopShPicker, 1, 1);
    grid->addWidget(CurrTimeSh2SpeedButton, 1, 2);
    grid->addWidget(AlwaysStopShCheckBox, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    QObject::connect(StopShCheckBox, &QCheckBox::toggled, Sheet, [this] { UseSheduleStopActionUpdate(); });
    QObject::connect(CurrTimeSh2SpeedButton, &QPushButton::clicked, Sheet,
                     [this] { TimeStopShPicker->setTime(QTime::currentTime()); });
    return group;
}

QGroupBox* TSchedulerPage::BuildFinishGroup()
{
    QGroupBox* group = Kit.Group("WhenSuccessShGroupBox", 15321);
    auto* layout = new QVBoxLayout(group);
    FinishBoxes = Kit.Checks(FinishChecks);
    HangUpShCheckBox = Kit.Check("HangUpShCheckBox", 15324);
    // Kit.Checks gives shut down, quit, uncheck; inserting at 2 puts the hang-up box between quit
    // and uncheck. It is kept out of FinishChecks because its state also depends on NoDialUp.
    FinishBoxes.insert(FinishBoxes.begin() + 2, HangUpShCheckBox);
    for (QCheckBox* box : FinishBoxes)
        layout->addWidget(box);
    return group;
}

// Once: a date; on weekdays: the days; daily: neither.
void TSchedulerPage::ShedulerWhenComboBoxChange(bool bySender)
{
    // Mode 1, for example, shows the label with text 15310 and the day list, and hides the date
    // and its button; mode 2 hides all four.
    const int mode = ShedulerWhenComboBox->currentIndex();
    const bool once = mode == smOnce;
    DayShLabel->setVisible(mode != smDaily);
    DayShLabel->setText(InterfaceText(lsOptionsForm, once ? 15309 : 15310));
    for (QWidget* control : std::initializer_list<QWidget*>{DateShPicker, CurrDateShSpeedButton})
        control->setVisible(once);
    DayShRxCheckListBox->setVisible(mode == smWeekdays);
    if (bySender)
        Form.ApplyBtnStateChange();
}

void TSchedulerPage::UseSheduleStartActionUpdate()
{
    const bool on = StartShCheckBox->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ShedulerWhenComboBox, TimeStartShPicker, CurrTimeSh1SpeedButton,
                                         CurrDateShSpeedButton, DayShRxCheckListBox, DateShPicker})
        control->setEnabled(on);
    // The finish boxes serve start and stop alike and go off when both are off. With start
    // unchecked and stop still checked this is skipped, so they stay as the stop side left them.
    if (on || !StopShCheckBox->isChecked())
        EnableScheduleFinishBoxes(on);
}

void TSchedulerPage::UseSheduleStopActionUpdate()
{
    const bool on = StopShCheckBox->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{TimeStopShPicker, CurrTimeSh2SpeedButton, AlwaysStopShCheckBox})
        control->setEnabled(on);
    // The mirror of the rule for start: unchecking stop while start is checked leaves the finish
    // boxes enabled.
    if (on || !StartShCheckBox->isChecked())
        EnableScheduleFinishBoxes(on);
}

void TSchedulerPage::EnableScheduleFinishBoxes(bool enable)
{
    for (QCheckBox* box : FinishBoxes)
        box->setEnabled(enable && !(box == HangUpShCheckBox && NoDialUp));
}

void TSchedulerPage::Fill()
{
    const TProgrammOptions& options = Options();
    // Read first: the check box changes below can run the toggled handlers, which consult NoDialUp
    // through EnableScheduleFinishBoxes.
    NoDialUp = !IsRasAvailable();
    Kit.FillChecks(options);
    // setCheckState emits itemChanged, which would report a change to the Apply button while the
    // stored days are being loaded.
    const QSignalBlocker quietDays(DayShRxCheckListBox);
    StartShCheckBox->setChecked(options.UseStartShedule);
    ShedulerWhenComboBox->setCurrentIndex(options.SheduleMode);
    TimeStartShPicker->setTime(options.SheduleStartTime);
    // Row 0 looks for '1' and row 6 for '7': stored days of "135" check rows 0, 2 and 4.
    for (int i = 0; i < DayShRxCheckListBox->count(); ++i)
        DayShRxCheckListBox->item(i)->setCheckState(
            options.SheduleDays.contains(QChar('1' + i)) ? Qt::Checked : Qt::Unchecked);
    // Lowers the minimum that the dateChanged handler may have raised to today; otherwise setDate
    // would move an earlier stored date up to it.
    DateShPicker->setMinimumDate(QDate(2000, 1, 1));
    DateShPicker->setDate(options.SheduleDate);
    StopShCheckBox->setChecked(options.UseStopShedule);
    TimeStopShPicker->setTime(options.SheduleStopTime);
    HangUpShCheckBox->setChecked(!NoDialUp && options.SheduledHangUp);
    // toggled is not emitted when a box already had the value, so both updates are called
    // outright. Together they settle the finish boxes whatever the earlier state: with start off
    // and stop on, the first call skips them and the second enables them.
    UseSheduleStartActionUpdate();
    UseSheduleStopActionUpdate();
}

// A weekday schedule without a day quietly switches the start off; a one-time start that is not in the
// future is refused with a message. The rest is stored either way.
TStoreResult TSchedulerPage::Store()
{
    TProgrammOptions& options = Options();
    Kit.StoreChecks(options);
    options.UseStartShedule = StartShCheckBox->isChecked();
    options.SheduleMode = ShedulerWhenComboBox->currentIndex();
    options.SheduleStartTime = TimeStartShPicker->time();
    QString days;
    for (int i = 0; i < DayShRxCheckListBox->count(); ++i)
        if (DayShRxCheckListBox->item(i)->checkState() == Qt::Checked)
            days += QChar('1' + i);
    options.SheduleDays = days;
    if (options.SheduleMode == smWeekdays && days.isEmpty())
        options.UseStartShedule = false;
    options.SheduleDate = DateShPicker->date();
    // Needs the start switch, mode, time and date in the options already. The result is kept
    // rather than returned at once, so that the stop side is stored and the host told even when
    // the start is refused.
    const bool refused = StartIsInThePast(options);
    options.UseStopShedule = StopShCheckBox->isChecked();
    options.SheduleStopTime = TimeStopShPicker->time();
    // Without dial-up, Fill left this box unchecked and disabled, so false is stored.
    options.SheduledHangUp = HangUpShCheckBox->isChecked();
    // Called after the last field is written, so the host finds the complete schedule in the
    // options.
    Form.DialogHost().ScheduleChanged();
    return refused ? TStoreResult::Refused : TStoreResult::Stored;
}

// Judges one-time starts that are switched on; otherwise the answer is false. The start must be
// strictly later than now: 10:00:00 today, stored at 10:00:05, is refused, and so is a start equal
// to the current moment.
bool TSchedulerPage::StartIsInThePast(TProgrammOptions& options)
{
    const QDateTime start(options.SheduleDate, options.SheduleStartTime);
    if (!options.UseStartShedule || options.SheduleMode != smOnce || start > QDateTime::currentDateTime())
        return false;
    // Cleared before the message opens, so the refused start is already off in the options while
    // the user reads it.
    options.UseStartShedule = false;
    const QLocale locale;
    const QString when = locale.toString(start.date(), QLocale::ShortFormat) + ' ' +
                         locale.toString(start.time(), QLocale::ShortFormat);
    MainWindowServices()->ShowMessageDialog(
        {.Kind = mkWarning,
         .Title = InterfaceText(lsUserMessages, 14076),
         .Text = FormatMessageText(InterfaceText(lsUserMessages, 14077), when),
         .Seconds = 30,
         .Owner = &Form});
    return true;
}

// The scheduler plug-in, where one is installed, has its own settings; otherwise the user may look it up.
void TSchedulerPage::AdvSchedulerBitBtnClick()
{
    IOptionsDialogHost& host = Form.DialogHost();
    // May be null; the loop condition then ends the search at once and the question below is
    // asked.
    IOptionsPlugins* plugins = host.Plugins();
    for (int index = 0; plugins && index < plugins->Count(); ++index)
        if (plugins->Info(index, IOptionsPlugins::Id) == SchedulerPluginId) {
            Form.SelectPage(PluginsPage);
            plugins->ShowSettings(index);
            return;
        }
    const int answer =
        MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                 .Title = InterfaceText(lsGeneralMessages, 13054),
                                                 .Text = InterfaceText(lsOptionsForm, 15353),
                                                 .Seconds = 60,
                                                 .Buttons = "YES NO",
                                                 .DefaultButton = "YES",
                                                 .Owner = &Form});
    if (answer == mrYes)
        Form.DialogHost().OpenProductPage(QStringLiteral("/kv"));
}

void TSchedulerPage::ApplyLanguageTexts()
{
    for (int i = 0; i < int(std::size(ModeIds)); ++i)
        ShedulerWhenComboBox->setItemText(i, InterfaceText(lsOptionsForm, ModeIds[i]));
    // setText emits itemChanged as setCheckState does, and a new language is no change to the
    // options.
    const QSignalBlocker quietDays(DayShRxCheckListBox);
    // The texts come before the height below, which is measured from row 0. With a row of 18 and a
    // frame of 1 the list gets 7 * 18 + 2 = 128 pixels.
    for (int i = 0; i < int(std::size(DayIds)); ++i)
        DayShRxCheckListBox->item(i)->setText(InterfaceText(lsOptionsForm, DayIds[i]));
    // All seven days show at once, without scrolling; the rows' height follows the texts' font.
    DayShRxCheckListBox->setFixedHeight(DayShRxCheckListBox->count() *
                                            DayShRxCheckListBox->sizeHintForRow(0) +
                                        2 * DayShRxCheckListBox->frameWidth());
    CurrTimeSh1SpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15326));
    CurrTimeSh2SpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15326));
    CurrDateShSpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15327));
    // DayShLabel has a caption chosen by the mode, so it is set again in the new language, without
    // touching the Apply button.
    ShedulerWhenComboBoxChange(false);
}

} // namespace

// The pointer is not kept here, yet the form's callbacks and the signal handlers capture the page,
// so it must live for as long as they can run.
void BuildSchedulerPage(TOptionsForm& form, QWidget* sheet)
{
    new TSchedulerPage(form, sheet);
}
