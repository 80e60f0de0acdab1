/*
 * Edits one category node in a fixed-size modal window and writes the result back only after OK
 * has passed its checks. Execute has Prepare store the node's address and fill the controls, then
 * runs the window, so the node must stay alive until it closes. Choices of schedule type and
 * trigger go into ScheduleCopy, and ShowSchedule then rearranges the controls from it, while the
 * flag Showing keeps their signals from coming back in. Changes run one way: the schedule feeds
 * the automatic name, and the name of a new node feeds its folder. OK checks name, folder and
 * extensions, writes the node, and last offers to redirect its unfinished downloads.
 */
#include "mainwindow/tree/EditNodeF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <cmath>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/Named.h"
#include "mainwindow/tree/TreeViewImages.h"

namespace {

// Pixels. FieldWidth comes to 317 - 2 * 8 = 301.
constexpr int ClientWidth = 317;
constexpr int Margin = 8;
constexpr int FieldWidth = ClientWidth - 2 * Margin;
constexpr int ScheduleHeight = 246;

// A time is stored as a part of a day of 86400000 ms: 06:00 is 21600000 ms and gives 0.25.
double DayFraction(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// The reverse of DayFraction. Whole days are dropped first, so 2.75 leaves 0.75, which is 18:00.
QTime TimeOfDay(double value)
{
    const double fraction = value - std::floor(value);
    // Rounding makes up for the inexact fraction. A value just below 1 can round to 86400000,
    // which is no valid QTime, so the remainder turns it into midnight.
    return QTime::fromMSecsSinceStartOfDay(int(std::llround(fraction * 86400000.0)) % 86400000);
}

// The unfinished downloads of a category follow its new folder (check only: whether there are any).
bool ApplyCategoryFolder(int categoryID, const QString& folder, bool checkOnly)
{
    TDownloadFileList* list = DownloadFileList();
    bool any = false;
    for (int index = 0; list && index < list->Count(); ++index) {
        TDownloadFileData* record = list->At(index);
        if (!record || record->NodeID != categoryID || record->State == dsComplete)
            continue;
        // The first match answers the check, before anything is changed.
        if (checkOnly)
            return true;
        record->SaveDir = IncludeBackslash(folder);
        record->RefreshRow();
        any = true;
    }
    // The list is marked once after the loop, and not at all if no record was touched.
    if (any)
        list->SetModified();
    return any;
}

} // namespace

TEditNodeForm::TEditNodeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditNodeForm"));
    setWindowTitle(QStringLiteral("EditNodeForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // PlaceControls positions the controls of both builders, so it comes last. The texts stay
    // empty until Prepare calls ApplyLanguageTexts.
    BuildControls();
    BuildScheduleGroup();
    PlaceControls();
}

// Defined here because the header only declares TNodeSheduleData, and the unique_ptr needs the
// complete type to delete it.
TEditNodeForm::~TEditNodeForm() = default;

void TEditNodeForm::BuildControls()
{
    NameLabel = Named(new QLabel(this), "NameLabel");
    NameEdit = Named(new QLineEdit(this), "NameEdit");
    NameEdit->setMaxLength(256);
    IconLabel = Named(new QLabel(this), "IconLabel");
    ImageComboBoxEx = Named(new QComboBox(this), "ImageComboBoxEx");
    const QList<QIcon>& images = TreeViewImages();
    // The last picture of the list is not offered: five pictures give the items 0 to 3. An item's
    // position is the value stored as ImageIndex.
    for (int index = 0; index + 1 < images.size(); ++index)
        ImageComboBoxEx->addItem(images[index], QString::number(index));
    SaveToLabel = Named(new QLabel(this), "SaveToLabel");
    SaveToComboBox = Named(new QComboBox(this), "SaveToComboBox");
    SaveToComboBox->setEditable(true);
    SaveToComboBox->setInsertPolicy(QComboBox::NoInsert);
    ChangeDirSpeedButton = Named(new QPushButton(this), "ChangeDirSpeedButton");
    ChangeDirSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ExtListLabel = Named(new QLabel(this), "ExtListLabel");
    ExtListEdit = Named(new QLineEdit(this), "ExtListEdit");
    ExtListEdit->setMaxLength(256);
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    OkSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    CancelSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // textChanged also reports names set by code, so a name made by FollowSchedule moves the
    // folder of a new node too.
    connect(NameEdit, &QLineEdit::textChanged, this, &TEditNodeForm::NameEditChange);
    // Only the user's own change of the folder stops it from following the name.
    connect(SaveToComboBox->lineEdit(), &QLineEdit::textEdited, this, [this] { FolderFollowsName = false; });
    connect(SaveToComboBox, &QComboBox::activated, this, [this] { FolderFollowsName = false; });
    connect(ChangeDirSpeedButton, &QPushButton::clicked, this, &TEditNodeForm::ChangeDirSpeedButtonClick);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TEditNodeForm::OkSpeedButtonClick);
    connect(CancelSpeedButton, &QPushButton::clicked, this, &TEditNodeForm::reject);
}

void TEditNodeForm::keyPressEvent(QKeyEvent* event)
{
    // F1 stops here even without a help handler. Other keys must reach QDialog, which handles
    // Enter and Esc.
    if (event->key() != Qt::Key_F1) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (ShowHelp)
        ShowHelp(QStringLiteral("::/tutorial_category.htm"));
}

void TEditNodeForm::BuildScheduleGroup()
{
    StartShGroupBox = Named(new QGroupBox(this), "StartShGroupBox");
    // Stays hidden and disabled until Prepare is given an automatic-update node that has a
    // schedule.
    StartShGroupBox->hide();
    StartShGroupBox->setEnabled(false);
    QGroupBox* g = StartShGroupBox;
    StartShCheckBox = Named(new QCheckBox(g), "StartShCheckBox");
    TypeShLabel = Named(new QLabel(g), "TypeShLabel");
    ShedulerTypeComboBox = Named(new QComboBox(g), "ShedulerTypeComboBox");
    // Empty rows for ApplyLanguageTexts to fill, since setItemText needs existing items. The row
    // number is stored as SType, so the order must not change; the same holds for the four rows of
    // SActionType below.
    ShedulerTypeComboBox->addItems({QString(), QString(), QString()});
    WhenSHLabel = Named(new QLabel(g), "WhenSHLabel");
    ShedulerWhenComboBox = Named(new QComboBox(g), "ShedulerWhenComboBox");
    ShedulerWhenComboBox->addItems({QString(), QString(), QString(), QString()});
    TimeShLabel = Named(new QLabel(g), "TimeShLabel");
    TimeStartShPicker = Named(new QTimeEdit(g), "TimeStartShPicker");
    TimeStartShPicker->setDisplayFormat(QStringLiteral("HH:mm"));
    CurrTimeSh1SpeedButton = Named(new QToolButton(g), "CurrTimeSh1SpeedButton");
    CurrTimeSh1SpeedButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    PeriodSpinEdit = Named(new QSpinBox(g), "PeriodSpinEdit");
    // Minutes, as CategoryUpdateDue multiplies the period by 60 to get seconds. A stored period
    // below 5 would be shown as 5, and OK would then save 5.
    PeriodSpinEdit->setRange(5, 1000000);
    PeriodSpinEdit->setSingleStep(5);
    PeriodSpinEdit->setValue(60);
    MinLabel = Named(new QLabel(g), "MinLabel");
    DaysOfWeekSHLabel = Named(new QLabel(g), "DaysOfWeekSHLabel");
    DayShRxCheckListBox = Named(new QListWidget(g), "DayShRxCheckListBox");
    // Row 0 stands for the digit '1' in SDaysOfWeek and row 6 for '7'. Setting a check state is
    // what gives a row its box.
    for (int day = 0; day < 7; ++day) {
        auto* item = new QListWidgetItem(DayShRxCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }

    // clicked is not raised by setChecked, so ShowSchedule calls the handler itself when it first
    // fills the window.
    connect(StartShCheckBox, &QCheckBox::clicked, this, &TEditNodeForm::StartShCheckBoxClick);
    connect(ShedulerTypeComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Without the test of Showing, the setCurrentIndex in ShowSchedule would lead straight
        // back into ShowSchedule.
        if (Showing || !ScheduleCopy || index < 0)
            return;
        ScheduleCopy->SType = quint8(index);
        // False keeps the time, period and days the user has already set; only the choice of
        // visible controls is renewed.
        ShowSchedule(false);
    });
    connect(ShedulerWhenComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Showing || !ScheduleCopy || index < 0)
            return;
        ScheduleCopy->SActionType = quint8(index);
        ShowSchedule(false);
    });
    connect(TimeStartShPicker, &QTimeEdit::timeChanged, this, &TEditNodeForm::FollowSchedule);
    connect(PeriodSpinEdit, &QSpinBox::valueChanged, this, &TEditNodeForm::FollowSchedule);
    connect(DayShRxCheckListBox, &QListWidget::itemChanged, this, &TEditNodeForm::FollowSchedule);
    connect(CurrTimeSh1SpeedButton, &QToolButton::clicked, this, [this] {
        TimeStartShPicker->setTime(QTime::currentTime());
        FollowSchedule();
    });
}

void TEditNodeForm::PlaceControls()
{
    constexpr int browse = 27;
    NameLabel->setGeometry(Margin, 8, FieldWidth, 17);
    NameEdit->setGeometry(Margin, 26, FieldWidth, 23);
    IconLabel->setGeometry(Margin, 56, FieldWidth, 17);
    ImageComboBoxEx->setGeometry(Margin, 74, 90, 24);
    SaveToLabel->setGeometry(Margin, 106, FieldWidth, 17);
    SaveToComboBox->setGeometry(Margin, 124, FieldWidth - browse - 4, 23);
    ChangeDirSpeedButton->setGeometry(ClientWidth - Margin - browse, 124, browse, 23);
    ExtListLabel->setGeometry(Margin, 156, FieldWidth, 17);
    ExtListEdit->setGeometry(Margin, 174, FieldWidth, 23);
    // The group begins at 124 + 23 + 8 = 155 and so covers the place of the file type fields,
    // which Prepare hides when it shows the group. bottom() is the last row inside a rectangle,
    // hence the + 1.
    StartShGroupBox->setGeometry(Margin, SaveToComboBox->geometry().bottom() + 1 + 8, FieldWidth,
                                 ScheduleHeight);
    StartShCheckBox->setGeometry(8, 6, FieldWidth - 16, 20);
    constexpr int left = 8, field = 118, fieldWidth = FieldWidth - field - 8;
    TypeShLabel->setGeometry(left, 36, field - left, 17);
    ShedulerTypeComboBox->setGeometry(field, 33, fieldWidth, 23);
    WhenSHLabel->setGeometry(left, 66, field - left, 17);
    ShedulerWhenComboBox->setGeometry(field, 63, fieldWidth, 23);
    TimeShLabel->setGeometry(left, 96, field - left, 17);
    TimeStartShPicker->setGeometry(field, 93, 80, 23);
    CurrTimeSh1SpeedButton->setGeometry(field + 84, 93, 23, 23);
    // Shares its place with the time picker; ShowSchedule shows at most one of the two.
    PeriodSpinEdit->setGeometry(field, 93, 80, 23);
    MinLabel->setGeometry(field + 84, 96, 60, 17);
    DaysOfWeekSHLabel->setGeometry(left, 126, field - left, 17);
    DayShRxCheckListBox->setGeometry(field, 123, fieldWidth, ScheduleHeight - 131);
    // The layout without a schedule: buttons at 174 + 23 + 12 = 209 and a window height of 209 +
    // 26 + 7 = 242. Prepare moves them when the schedule is shown.
    const int buttonsTop = ExtListEdit->geometry().bottom() + 1 + 12;
    CancelSpeedButton->setGeometry(ClientWidth - 7 - 90, buttonsTop, 90, 26);
    OkSpeedButton->setGeometry(CancelSpeedButton->x() - 10 - 90, buttonsTop, 90, 26);
    setFixedSize(ClientWidth, OkSpeedButton->geometry().bottom() + 1 + 7);
}

void TEditNodeForm::ApplyLanguageTexts()
{
    NameLabel->setText(InterfaceText(lsOtherForms, 31410));
    IconLabel->setText(InterfaceText(lsOtherForms, 31411));
    SaveToLabel->setText(InterfaceText(lsOtherForms, 31412));
    ExtListLabel->setText(InterfaceText(lsOtherForms, 31413));
    ExtListLabel->setToolTip(InterfaceText(lsOtherForms, 31414));
    ExtListEdit->setToolTip(InterfaceText(lsOtherForms, 31414));
    ChangeDirSpeedButton->setToolTip(InterfaceText(lsGeneralMessages, 13081));
    StartShGroupBox->setTitle(QString());
    StartShCheckBox->setText(InterfaceText(lsOtherForms, 31420));
    TypeShLabel->setText(InterfaceText(lsOtherForms, 31421));
    WhenSHLabel->setText(InterfaceText(lsOtherForms, 31422));
    DaysOfWeekSHLabel->setText(InterfaceText(lsOtherForms, 31423));
    MinLabel->setText(InterfaceText(lsOtherForms, 31432));
    ShedulerTypeComboBox->setItemText(0, InterfaceText(lsOtherForms, 31428));
    ShedulerTypeComboBox->setItemText(1, InterfaceText(lsOptionsForm, 15305));
    ShedulerTypeComboBox->setItemText(2, InterfaceText(lsOptionsForm, 15304));
    // The first trigger has two wordings; ShowSchedule picks one by the schedule type.
    WhenFirstAlways = InterfaceText(lsOtherForms, 31426);
    WhenFirstTimed = InterfaceText(lsOtherForms, 31427);
    ShedulerWhenComboBox->setItemText(0, WhenFirstAlways);
    ShedulerWhenComboBox->setItemText(1, InterfaceText(lsOtherForms, 31429));
    ShedulerWhenComboBox->setItemText(2, InterfaceText(lsOtherForms, 31430));
    ShedulerWhenComboBox->setItemText(3, InterfaceText(lsOtherForms, 31431));
    PeriodLabelText = InterfaceText(lsOtherForms, 31424);
    TimeLabelText = InterfaceText(lsOtherForms, 31425);
    // In row order. The text of row 0 must be that of Sunday, because CategoryUpdateDue counts
    // Sunday as '1'.
    static constexpr int Days[] = {15311, 15312, 15313, 15314, 15315, 15316, 15317};
    for (int day = 0; day < 7; ++day)
        DayShRxCheckListBox->item(day)->setText(InterfaceText(lsOptionsForm, Days[day]));
    CurrTimeSh1SpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15326));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    // Narrows the check box from the 285 pixels given by PlaceControls to its text plus 21 for the
    // box, so it has to be redone whenever the text changes.
    StartShCheckBox->setFixedWidth(StartShCheckBox->fontMetrics().horizontalAdvance(StartShCheckBox->text()) +
                                   21);
}

// ------------------------------------------------------------------------------------ showing a node

int TEditNodeForm::Execute(TMyNode& node, bool fromAddDialog)
{
    Prepare(node, fromAddDialog);
    if (!StartShGroupBox->isHidden())
        ShedulerTypeComboBox->setFocus();
    // Returns what done() was given: 1 from OK, 2 from reject.
    return exec();
}

void TEditNodeForm::Prepare(TMyNode& node, bool fromAddDialog)
{
    Node = &node;
    FromAddDialog = fromAddDialog;
    ApplyLanguageTexts();
    // An empty name is the only sign of a new node.
    const bool isNew = node.Name.isEmpty();
    setWindowTitle(InterfaceText(lsOtherForms, isNew ? 31401 : 31400));
    // Off while the stored name is filled in, so that this does not touch the folder. Afterwards
    // it is on for a new node only, as the folder of an existing category must not move when it is
    // renamed.
    FolderFollowsName = false;
    NameEdit->setText(node.Name);
    FolderFollowsName = isNew;
    ExtListEdit->setText(node.ExtList);
    QStringList folders;
    LoadRecentEntries(MainWindowServices()->TempFolder(), QStringLiteral("SaveToComboBox"), folders, false);
    SaveToComboBox->clear();
    SaveToComboBox->addItems(folders);
    // Comes after addItems, because the first item added to an empty combo box becomes current and
    // puts its own text into the edit field.
    SaveToComboBox->setEditText(node.SaveTo);
    // An index outside the offered pictures goes to the nearest one, so -1 selects picture 0.
    ImageComboBoxEx->setCurrentIndex(std::clamp(node.ImageIndex, 0, ImageComboBoxEx->count() - 1));
    if (node.ParentID == nidAutoUpdate && node.Schedule) {
        for (QWidget* w : std::initializer_list<QWidget*>{ExtListLabel, ExtListEdit}) {
            // Being hidden has a meaning later: OkSpeedButtonClick stores an empty extension list
            // when it finds this field hidden.
            w->setEnabled(false);
            w->hide();
        }
        ExtListEdit->clear();
        StartShGroupBox->show();
        StartShGroupBox->setEnabled(true);
        // With the group shown the buttons go to 155 + 246 + 8 = 409, and the window becomes 409 +
        // 26 + 7 = 442 high.
        const int buttonsTop = StartShGroupBox->geometry().bottom() + 1 + 8;
        OkSpeedButton->move(OkSpeedButton->x(), buttonsTop);
        CancelSpeedButton->move(CancelSpeedButton->x(), buttonsTop);
        setFixedSize(ClientWidth, OkSpeedButton->geometry().bottom() + 1 + 7);
        // The combo boxes and the check box change this copy, so cancelling leaves the node's
        // schedule as it was. The group is already shown here, which FollowSchedule needs to
        // produce a name.
        ScheduleCopy = std::make_unique<TNodeSheduleData>(*node.Schedule);
        ShowSchedule(true);
    }
}

bool TEditNodeForm::ScheduleShown() const
{
    // isHidden tells what was set on the group itself. isVisible would still be false while
    // Prepare runs, before the window is on screen.
    return ScheduleCopy && !StartShGroupBox->isHidden();
}

// With init the days, period and time are loaded from the copy as well; without it just the type,
// trigger and visibility are brought up to date.
void TEditNodeForm::ShowSchedule(bool init)
{
    if (!ScheduleCopy)
        return;
    const TNodeSheduleData& s = *ScheduleCopy;
    Showing = true;
    ShedulerTypeComboBox->setCurrentIndex(std::clamp<int>(s.SType, 0, 2));
    ShedulerWhenComboBox->setCurrentIndex(std::clamp<int>(s.SActionType, 0, 3));
    // A time or a period counts only with trigger 0. Type 2 with trigger 1, for example, shows the
    // days but neither time nor period.
    const bool interval = s.SType == 0 && s.SActionType == 0;
    const bool timed = (s.SType == 1 || s.SType == 2) && s.SActionType == 0;
    const bool days = s.SType == 2;
    ShedulerWhenComboBox->setItemText(0, s.SType == 0 ? WhenFirstAlways : WhenFirstTimed);
    for (QWidget* w : std::initializer_list<QWidget*>{PeriodSpinEdit, MinLabel}) {
        w->setVisible(interval);
        w->setEnabled(interval);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{TimeStartShPicker, CurrTimeSh1SpeedButton}) {
        w->setVisible(timed);
        w->setEnabled(timed);
    }
    TimeShLabel->setVisible(interval || timed);
    for (QWidget* w : std::initializer_list<QWidget*>{DayShRxCheckListBox, DaysOfWeekSHLabel}) {
        w->setVisible(days);
        w->setEnabled(days);
    }
    if (init) {
        for (int day = 0; day < 7; ++day)
            DayShRxCheckListBox->item(day)->setCheckState(
                s.SDaysOfWeek.contains(QChar('1' + day)) ? Qt::Checked : Qt::Unchecked);
        // Zero means that nothing is stored, which is what WriteSchedule leaves in the field a
        // schedule does not use. The user then starts from 60 minutes or, below, from the current
        // time.
        PeriodSpinEdit->setValue(s.SPeriod == 0 ? 60 : s.SPeriod);
        TimeStartShPicker->setTime(s.STime == 0 ? QTime::currentTime() : TimeOfDay(s.STime));
    }
    TimeShLabel->setText(interval ? PeriodLabelText : TimeLabelText);
    StartShCheckBox->setChecked(s.SActive != 0);
    // Must be off before FollowSchedule, which does nothing while it is set.
    Showing = false;
    // Runs after the loops above, which enable the controls they show: a schedule that is switched
    // off has to grey them out again.
    if (init)
        StartShCheckBoxClick();
    FollowSchedule();
}

void TEditNodeForm::StartShCheckBoxClick()
{
    if (!ScheduleCopy)
        return;
    const bool on = StartShCheckBox->isChecked();
    ScheduleCopy->SActive = on ? 1 : 0;
    // The check box itself is left alone, otherwise a schedule once switched off could not be
    // switched on again.
    for (QWidget* w : StartShGroupBox->findChildren<QWidget*>())
        if (w != StartShCheckBox)
            w->setEnabled(on);
}

// Builds the text from the controls, not from ScheduleCopy. With Sunday and Tuesday ticked and a
// time of 09:30, type and trigger are followed by a part such as "(S_T____, 09:30)", where the
// letters are the first ones of the day names.
QString TEditNodeForm::DescribeSchedule() const
{
    if (!ScheduleShown())
        return {};
    QString text = ShedulerTypeComboBox->currentText() + ' ' + ShedulerWhenComboBox->currentText().toLower();
    const bool timeShown = !TimeStartShPicker->isHidden();
    bool dayPart = false;
    if (ShedulerTypeComboBox->currentIndex() == 2) {
        text += QStringLiteral(" (");
        for (int day = 0; day < 7; ++day) {
            const QListWidgetItem* item = DayShRxCheckListBox->item(day);
            text += item->checkState() == Qt::Checked ? item->text().left(1) : QStringLiteral("_");
        }
        // The bracket stays open when a time follows, and the time then closes it.
        text += timeShown ? QStringLiteral(", ") : QStringLiteral(")");
        dayPart = true;
    }
    // Never meets the day part: the period belongs to type 0 and the days to type 2.
    if (!PeriodSpinEdit->isHidden())
        text += " (" + QString::number(PeriodSpinEdit->value()) + ' ' + MinLabel->text() + ')';
    if (timeShown)
        text +=
            (dayPart ? QString() : QStringLiteral(" (")) + TimeStartShPicker->time().toString("HH:mm") + ')';
    return text;
}

// The name follows the schedule until the user types a name of his own.
void TEditNodeForm::FollowSchedule()
{
    if (Showing || !ScheduleShown())
        return;
    const QString description = DescribeSchedule();
    const QString name = NameEdit->text();
    // Replaced only if empty or still equal to the last automatic name. On opening an existing
    // category AutoName is empty, so its name stays.
    if (name.isEmpty() || name.compare(AutoName, Qt::CaseInsensitive) == 0)
        NameEdit->setText(description);
    // A name that matches the description, apart from upper and lower case, counts as automatic
    // from now on, even one that was stored or typed. Any other name clears AutoName and stops the
    // following.
    AutoName = NameEdit->text().compare(description, Qt::CaseInsensitive) == 0 ? NameEdit->text() : QString();
}

void TEditNodeForm::NameEditChange()
{
    // Starts from the folder in the node, not from the edit field, so typing does not pile up:
    // with SaveTo "D:\Get\" the names "M" and "Mu" give "D:\Get\M" and "D:\Get\Mu".
    if (FolderFollowsName && Node)
        SaveToComboBox->setEditText(Node->SaveTo + NameEdit->text());
}

void TEditNodeForm::ChangeDirSpeedButtonClick()
{
    const QString title = InterfaceText(lsUserMessages, 14117);
    const QString start = SaveToComboBox->currentText();
    const QString chosen =
        ChooseFolder ? ChooseFolder(title, start) : QFileDialog::getExistingDirectory(this, title, start);
    if (chosen.isEmpty())
        return;
    // Selecting no item clears the edit field, so the chosen folder has to be set after it.
    SaveToComboBox->setCurrentIndex(-1);
    SaveToComboBox->setEditText(IncludeBackslash(chosen));
    // setEditText does not raise textEdited, so the flag is cleared by hand; otherwise the next
    // change of the name would overwrite the chosen folder.
    FolderFollowsName = false;
    if (!ExtListEdit->isHidden())
        ExtListEdit->setFocus();
}

void TEditNodeForm::reject()
{
    // Cancel, Esc and closing the window all come through here. The base class would end with 0
    // instead of the 2 that callers are promised.
    done(2);
}

// ------------------------------------------------------------------------------------ OK

int TEditNodeForm::Message(int kind, int titleID, const QString& text, const QString& buttons,
                           const QString& defaultButton)
{
    // The thousands of the ID choose the text section: 14114 / 1000 is 14 and reads the user
    // messages, 13053 / 1000 is 13 and reads the general ones.
    const int section = titleID / 1000 == 14 ? lsUserMessages : lsGeneralMessages;
    return MainWindowServices()->ShowMessageDialog({.Kind = kind,
                                                    .Title = InterfaceText(section, titleID),
                                                    .Text = text,
                                                    .Seconds = 30,
                                                    .Buttons = buttons,
                                                    .DefaultButton = defaultButton,
                                                    .OnTop = true,
                                                    .Owner = this});
}

bool TEditNodeForm::CheckName()
{
    const QString name = NameEdit->text();
    const TMyNodeList* nodes = MyNodeList();
    // Without a node list only an empty name is refused.
    if (!name.isEmpty() && !(nodes && nodes->SiblingNameExists(name, Node->ID, Node->ParentID)))
        return true;
    Message(mkWarning, 13053, InterfaceText(lsUserMessages, 14130), "OK", "OK");
    return false;
}

// On success the caller gets the trimmed path after IncludeBackslash, which is the form
// OkSpeedButtonClick compares with the node and stores.
bool TEditNodeForm::CheckFolder(QString& folder)
{
    folder = SaveToComboBox->currentText().trimmed();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        Message(mkWarning, 13053, InterfaceText(lsUserMessages, 14112), "OK", "OK");
        return false;
    }
    folder = IncludeBackslash(folder);
    if (QFileInfo(folder).isDir())
        return true;
    // Declining to create the folder still accepts the path; the category then points to a folder
    // that does not exist yet. Only a failed creation holds OK back.
    if (Message(mkQuestion, 13054, InterfaceText(lsUserMessages, 14113), "YES NO", "YES") != mrYes)
        return true;
    if (QDir().mkpath(folder))
        return true;
    Message(mkWarning, 14114, FormatMessageText(InterfaceText(lsUserMessages, 14115), folder), "OK", "OK");
    return false;
}

bool TEditNodeForm::CheckExtensions()
{
    const QString extensions = ExtListEdit->text().trimmed();
    const TMyNodeList* nodes = MyNodeList();
    // An automatic-update category ends here, as Prepare has emptied its extension field.
    if (extensions.isEmpty() || !nodes)
        return true;
    QString extension, owner;
    // A negative result means no conflict. Otherwise it is the ID of the other category, and the
    // call has filled in the extension and the owner's name for the question.
    const int other = nodes->FindExtensionConflict(extensions, Node->ID, extension, owner);
    if (other < 0)
        return true;
    const QString text = FormatMessageText(InterfaceText(lsUserMessages, 14132), extension, owner);
    if (Message(mkError, 13052, text, "YES CANCEL", "YES") != mrYes)
        return false;
    // The question was open: the tree is asked again.
    if (TMyNodeList* current = MyNodeList())
        current->RemoveExtension(other, extension);
    return true;
}

// Reads the controls directly. SLastUpdateTime is not written, so editing a schedule does not make
// its last check forgotten.
void TEditNodeForm::WriteSchedule(TNodeSheduleData& schedule) const
{
    schedule.SActive = StartShCheckBox->isChecked() ? 1 : 0;
    schedule.SType = quint8(ShedulerTypeComboBox->currentIndex());
    schedule.SActionType = quint8(ShedulerWhenComboBox->currentIndex());
    const bool byTime = schedule.SActionType == 0;
    // Only the value in use is kept and the other becomes 0. Type 1 at 09:30 stores 34200000 /
    // 86400000, about 0.396, and a period of 0.
    schedule.STime = byTime && schedule.SType != 0 ? DayFraction(TimeStartShPicker->time()) : 0;
    schedule.SPeriod = byTime && schedule.SType == 0 ? PeriodSpinEdit->value() : 0;
    // Emptied first because the loop appends. The days are saved for every type, though
    // CategoryUpdateDue looks at them for type 2 alone.
    schedule.SDaysOfWeek.clear();
    for (int day = 0; day < 7; ++day)
        if (DayShRxCheckListBox->item(day)->checkState() == Qt::Checked)
            schedule.SDaysOfWeek += QChar('1' + day);
}

void TEditNodeForm::OkSpeedButtonClick()
{
    QString folder;
    // The first refusal ends OK with the window still open and the node unchanged. The extensions
    // come last because that check may take one away from another category, which must not happen
    // if the name or folder is then refused.
    if (!Node || !CheckName() || !CheckFolder(folder) || !CheckExtensions())
        return;
    const int id = Node->ID;
    // Compared before the node takes the new folder, since afterwards the two would be equal.
    const bool folderChanged = folder != Node->SaveTo;
    const bool unfinished =
        folderChanged && DownloadFileList() && id > 0 && ApplyCategoryFolder(id, folder, true);
    Node->Name = NameEdit->text();
    Node->SaveTo = folder;
    Node->ExtList = ExtListEdit->isHidden() ? QString() : ExtListEdit->text().trimmed();
    Node->ImageIndex = ImageComboBoxEx->currentIndex();
    if (ScheduleShown() && Node->Schedule)
        WriteSchedule(*Node->Schedule);
    // Asked once the node is written, so "NO" leaves the category with its new folder and the
    // downloads with their old one. After the question only the local id and folder are used, not
    // Node.
    if (unfinished &&
        Message(mkQuestion, 13054, InterfaceText(lsUserMessages, 14131), "YES NO", "YES") == mrYes)
        ApplyCategoryFolder(id, folder, false);
    done(1);
}
