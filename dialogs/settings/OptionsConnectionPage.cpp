/*
 * Builds the page for the kind of connection and the speed modes, and carries its values between
 * the options and the widgets. Fill and FillSpeedModes load the controls, the handlers connected
 * in Bind react to the user, and Store writes the result back. One speed field and one section
 * list serve both the average and the slow mode, so their limits pass through working copies on
 * the form, and ShowSpeedMode moves values between copies and controls. Build has to run first,
 * since the other methods reach the widgets through the pointers it sets or by object name.
 */
#include "dialogs/settings/OptionsConnectionPages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

using namespace OptionsPageLayout;

namespace {

// Entries are separated by single spaces. The whole text is compared with the field to decide
// whether the reset button has anything to do.
const QString DefaultSmartPrograms =
    QStringLiteral("iexplore.exe firefox.exe:80 opera.exe:80 avant.exe maxthon.exe myie.exe");
// The position is the mode number: 0 unlimited, 1 average, 2 slow, 3 smart. Showing, storing and
// connecting the buttons all count on this order.
const char* const ModeButtons[] = {"UnlimitedRadioButton", "AverageRadioButton", "SlowRadioButton",
                                   "SmartRadioButton"};
// This mode has no radio button here, so its number lies one past the last position in
// ModeButtons.
constexpr int ManualMode = 4;
constexpr int UnlimitedSpinValue = 1000000;

struct TConnectionPage : TOptionsPage {
    TConnectionPage(TOptionsForm& form, QWidget* sheet);

    QComboBox* TypeSpeedComboBox = nullptr;
    QLabel* SpeedLabel = nullptr;
    QSpinBox* SMMaxSpeedSpinEdit = nullptr;
    QComboBox* SMMaxSectionsComboBox = nullptr;
    QComboBox* SmartModeComboBox = nullptr;
    QLineEdit* SmartProgramsEdit = nullptr;
    QPushButton* ResetSmartProgramsBitBtn = nullptr;
    QPushButton* AddProgramBitBtn = nullptr;

    bool NetworkCheck() const { return Form.DialogHost().NetworkActivityAvailable(); }
    void Enable(const char* name, bool on) const { Find<QWidget>(Sheet, name)->setEnabled(on); }
    // Reads the number shown, not the index. An empty list yields no number, and then the caller's
    // fallback counts.
    int SelectedSections(int fallback) const
    {
        bool ok = false;
        const int value = SMMaxSectionsComboBox->currentText().toInt(&ok);
        return ok ? value : fallback;
    }
    // Any mode but 1 gives the slow copy, so callers make sure first that the mode is 1 or 2.
    int* WorkingSpeed(int mode) const { return mode == 1 ? &Form.AverageSpeed : &Form.SlowSpeed; }
    int* WorkingSections(int mode) const { return mode == 1 ? &Form.AverageSections : &Form.SlowSections; }

    void ShowSpeedMode(int mode, bool fromOptions);
    void ShowLimitControls(int mode);
    void ShowSmartControls(int mode);
    void TypeSpeedComboBoxChange(bool byUser);
    void ProposeTypeLimits(const TConnectionType& type);
    void Fill() override;
    void FillSpeedModes();
    TStoreResult Store() override;
    void ApplyLanguageTexts() override;
    void Build();
    void Bind();
};

// Average and slow keep what was typed for each while the user switches between the modes.
void TConnectionPage::ShowSpeedMode(int mode, bool fromOptions)
{
    // Loading from the options refreshes both pairs of copies whatever the mode, so a later switch
    // finds the stored limits of each. Otherwise only the mode being left is saved: going from
    // average to slow puts the typed speed into AverageSpeed.
    if (fromOptions) {
        const TProgrammOptions& o = Options();
        Form.AverageSpeed = o.SpeedModePar10;
        Form.AverageSections = o.SpeedModePar11;
        Form.SlowSpeed = o.SpeedModePar20;
        Form.SlowSections = o.SpeedModePar21;
        for (int button = 0; button < 4; ++button)
            Find<QRadioButton>(Sheet, ModeButtons[button])->setChecked(button == mode);
    } else if ((Form.ShownSpeedMode == 1 || Form.ShownSpeedMode == 2) && Form.ShownSpeedMode != mode) {
        *WorkingSpeed(Form.ShownSpeedMode) = SMMaxSpeedSpinEdit->value();
        *WorkingSections(Form.ShownSpeedMode) = SelectedSections(1);
    }
    // This overwrites the fields from the copies, so it has to follow the saving above.
    // ShownSpeedMode changes last because the saving needs the mode that was shown before.
    ShowLimitControls(mode);
    ShowSmartControls(mode);
    Form.ShownSpeedMode = mode;
}

void TConnectionPage::ShowLimitControls(int mode)
{
    const bool limited = mode == 1 || mode == 2;
    for (const char* name :
         {"SMMaxSpeedLabel", "SMMaxSpeedSpinEdit", "SMMaxSectionPerDownloadLabel", "SMMaxSectionsComboBox"})
        Enable(name, limited);
    // At least one entry is offered even if the option holds 0, so the indexes set below exist.
    const int maxSections = qMax(1, Options().MaxNumberSections);
    SMMaxSectionsComboBox->clear();
    for (int count = 1; count <= maxSections; ++count)
        SMMaxSectionsComboBox->addItem(QString::number(count));
    if (limited) {
        SMMaxSpeedSpinEdit->setValue(*WorkingSpeed(mode));
        int& sections = *WorkingSections(mode);
        // The reference writes the bounded number back to the form. With a maximum of 8, a stored
        // 12 becomes 8 and selects index 7, while a stored 0 becomes 1 and selects index 0.
        sections = qBound(1, sections, maxSections);
        SMMaxSectionsComboBox->setCurrentIndex(sections - 1);
        return;
    }
    // Smart mode leaves the speed field at its last value. Unlimited and manual show a fixed high
    // speed and the largest section count, both greyed out.
    if (mode != 3) {
        SMMaxSpeedSpinEdit->setValue(UnlimitedSpinValue);
        SMMaxSectionsComboBox->setCurrentIndex(maxSections - 1);
    }
}

// Without the network-activity check the programs field says so, and storing leaves the list alone.
void TConnectionPage::ShowSmartControls(int mode)
{
    const bool smart = mode == 3;
    Enable("SmartModeLabel", smart);
    SmartModeComboBox->setEnabled(smart);
    SmartProgramsEdit->setText(Options().SmartPrograms);
    // The list of programs counts only for the first kind of smart mode; the second kind, stored
    // as SmartType, greys it out.
    const bool programs = smart && NetworkCheck() && SmartModeComboBox->currentIndex() == 0;
    if (smart && !NetworkCheck())
        SmartProgramsEdit->setText(QStringLiteral("                   Working on Windows XP only"));
    Enable("SmartProgramsLabel", programs);
    SmartProgramsEdit->setEnabled(programs);
    AddProgramBitBtn->setEnabled(programs);
    ResetSmartProgramsBitBtn->setEnabled(programs && SmartProgramsEdit->text() != DefaultSmartPrograms);
}

// A new kind of connection proposes new limits for everything: the user confirms that first.
void TConnectionPage::TypeSpeedComboBoxChange(bool byUser)
{
    const int index = TypeSpeedComboBox->currentIndex();
    const auto& types = Options().ConnectionTypes;
    // Entry 0 stands before the types and has no record behind it, so entry n of the box belongs
    // to element n - 1.
    if (index <= 0 || index > int(types.size())) {
        SpeedLabel->setText(QStringLiteral("Unknown"));
        return;
    }
    // Picking the current entry again asks nothing and keeps the limits already set.
    if (byUser && index == Form.ConnectionTypeIndex)
        return;
    if (byUser) {
        // The form may go away while the question is open. The guard is null then, and no member
        // may be touched any more.
        QPointer<QComboBox> guard = TypeSpeedComboBox;
        const int answer = Form.DialogHost().Ask(3, InterfaceText(3, 13054), InterfaceText(5, 15067), 60,
                                                 "OK CANCEL", "OK", &Form);
        if (!guard)
            return;
        // A refusal puts the previous entry back. setCurrentIndex does not emit activated, so this
        // handler is not entered a second time.
        if (answer != 1) {
            TypeSpeedComboBox->setCurrentIndex(Form.ConnectionTypeIndex);
            return;
        }
    }
    // The element is looked up after the question, so no reference to it is held while the dialog
    // waits for an answer.
    const TConnectionType& type = Options().ConnectionTypes[size_t(index - 1)];
    Form.ConnectionTypeIndex = index;
    SpeedLabel->setText(type.SpeedText);
    // Only the first word counts: a text beginning with "256000 " gives 256000 and a step of 1024.
    // A word that is not a number gives 0 and so the smallest step, 512.
    const int speed = type.SpeedText.section(' ', 0, 0).toInt();
    SMMaxSpeedSpinEdit->setSingleStep(speed >= 1000000 ? 2048 : speed >= 200000 ? 1024 : 512);
    if (byUser)
        ProposeTypeLimits(type);
}

// The downloads page's lists take the type's limits when that page is offered.
void TConnectionPage::ProposeTypeLimits(const TConnectionType& type)
{
    const std::pair<const char*, int> lists[] = {{"MaxSectionsComboBox", type.MaxSections},
                                                 {"MaxDownloadsComboBox", type.MaxDownloads},
                                                 {"MinSectionSizeComboBox", type.MinSectionSize}};
    // Find searches the whole form because these lists belong to another page. A value the list
    // does not offer leaves its selection as it was.
    for (const auto& [name, value] : lists)
        if (auto* list = Find<QComboBox>(&Form, name))
            if (const int item = list->findText(QString::number(value)); item >= 0)
                list->setCurrentIndex(item);
    Form.AverageSpeed = type.AverageSpeed;
    Form.AverageSections = type.AverageSections;
    Form.SlowSpeed = type.SlowSpeed;
    Form.SlowSections = type.SlowSections;
    // Passing the mode already shown skips the saving of the fields, which would otherwise put the
    // old limits over the ones just set.
    ShowSpeedMode(Form.ShownSpeedMode, false);
}

void TConnectionPage::Fill()
{
    const TProgrammOptions& o = Options();
    TypeSpeedComboBox->clear();
    TypeSpeedComboBox->addItem("-= " + InterfaceText(5, 15058) + " =-");
    for (const TConnectionType& type : o.ConnectionTypes)
        TypeSpeedComboBox->addItem(type.Name);
    // A stored type beyond the list falls back to the last entry: with five types the box has six
    // entries, so 9 becomes 5. A negative one becomes 0.
    TypeSpeedComboBox->setCurrentIndex(qBound(0, o.ConnectionType, TypeSpeedComboBox->count() - 1));
    // The call below returns early for entry 0 without noting it, so the index is recorded here.
    Form.ConnectionTypeIndex = TypeSpeedComboBox->currentIndex();
    // With false there is no question and no new limits are proposed, so the stored limits stand.
    TypeSpeedComboBoxChange(false);
}

void TConnectionPage::FillSpeedModes()
{
    // ShowSmartControls reads this index to decide whether the programs can be edited, so it is
    // set before the mode is shown.
    SmartModeComboBox->setCurrentIndex(Options().SmartType ? 1 : 0);
    ShowSpeedMode(Options().SpeedMode, true);
}

TStoreResult TConnectionPage::Store()
{
    TProgrammOptions& o = Options();
    o.ConnectionType = TypeSpeedComboBox->currentIndex();
    o.UpdateConnectionSpeed();
    // With no button checked SpeedMode keeps its value, so a mode without a button, such as
    // ManualMode, survives storing.
    for (int mode = 0; mode < 4; ++mode)
        if (Find<QRadioButton>(Sheet, ModeButtons[mode])->isChecked())
            o.SpeedMode = mode;
    // The fields hold the newest limits of the chosen mode, while those of the other are already
    // in its copy. If the list shows no number, average falls back to 3 sections and slow to 1.
    if (o.SpeedMode == 1 || o.SpeedMode == 2) {
        *WorkingSpeed(o.SpeedMode) = SMMaxSpeedSpinEdit->value();
        *WorkingSections(o.SpeedMode) = SelectedSections(o.SpeedMode == 1 ? 3 : 1);
    }
    if (o.SpeedMode != ManualMode)
        Form.DialogHost().SetSpeedTrackBarVisible(false);
    if (NetworkCheck())
        o.SmartPrograms = SmartProgramsEdit->text().trimmed();
    // Both pairs are written whatever the mode, so limits typed for a mode the user then left are
    // kept too.
    o.SpeedModePar10 = Form.AverageSpeed;
    o.SpeedModePar11 = Form.AverageSections;
    o.SpeedModePar20 = Form.SlowSpeed;
    o.SpeedModePar21 = Form.SlowSections;
    o.SmartType = SmartModeComboBox->currentIndex() == 1;
    return TStoreResult::Stored;
}

// The object names are lookup keys for Enable, Bind and ApplyLanguageTexts, so renaming a widget
// means changing those lookups as well.
void TConnectionPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    QBoxLayout* typeBox = nullptr;
    AddGroup(layout, "ConnectionTypeGroupBox", &typeBox);
    TypeSpeedComboBox = AddComboBox(typeBox, "TypeSpeedComboBox");
    SpeedLabel = AddLabel(typeBox, "SpeedLabel");
    QBoxLayout* modes = nullptr;
    AddGroup(layout, "SpeedModeGroupBox", &modes);
    auto* buttons = new QHBoxLayout;
    // Radio buttons with the same parent exclude each other in Qt, so no button group is needed.
    for (const char* name : ModeButtons) {
        auto* button = new QRadioButton;
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
    }
    modes->addLayout(buttons);
    auto* limits = new QHBoxLayout;
    AddLabel(limits, "SMMaxSpeedLabel");
    SMMaxSpeedSpinEdit = new QSpinBox;
    SMMaxSpeedSpinEdit->setObjectName(QStringLiteral("SMMaxSpeedSpinEdit"));
    // setValue is held to this range: a working speed of 100 shows as 512. UnlimitedSpinValue has
    // to stay within it.
    SMMaxSpeedSpinEdit->setRange(512, 10000000);
    SMMaxSpeedSpinEdit->setSingleStep(512);
    limits->addWidget(SMMaxSpeedSpinEdit);
    AddLabel(limits, "SMMaxSectionPerDownloadLabel");
    SMMaxSectionsComboBox = AddComboBox(limits, "SMMaxSectionsComboBox");
    modes->addLayout(limits);
    auto* smart = new QHBoxLayout;
    AddLabel(smart, "SmartModeLabel");
    SmartModeComboBox = AddComboBox(smart, "SmartModeComboBox");
    smart->addStretch();
    modes->addLayout(smart);
    AddLabel(modes, "SmartProgramsLabel");
    auto* programs = new QHBoxLayout;
    SmartProgramsEdit = new QLineEdit;
    SmartProgramsEdit->setObjectName(QStringLiteral("SmartProgramsEdit"));
    programs->addWidget(SmartProgramsEdit, 1);
    // Without auto-default, Enter stays with the dialog's own default button when one of these has
    // the focus.
    for (QPushButton** button : {&AddProgramBitBtn, &ResetSmartProgramsBitBtn}) {
        *button = new QPushButton;
        (*button)->setAutoDefault(false);
        programs->addWidget(*button);
    }
    AddProgramBitBtn->setObjectName(QStringLiteral("AddProgramBitBtn"));
    ResetSmartProgramsBitBtn->setObjectName(QStringLiteral("ResetSmartProgramsBitBtn"));
    modes->addLayout(programs);
    layout->addStretch();
}

// The signals activated, clicked and textEdited do not come from the setters, so filling the page
// does not run these handlers. The spin box's valueChanged does fire on setValue.
void TConnectionPage::Bind()
{
    QObject::connect(TypeSpeedComboBox, &QComboBox::activated, &Form, [this] {
        TypeSpeedComboBoxChange(true);
        Form.ApplyBtnStateChange();
    });
    for (int mode = 0; mode < 4; ++mode)
        QObject::connect(Find<QRadioButton>(Sheet, ModeButtons[mode]), &QRadioButton::clicked, &Form,
                         [this, mode] {
                             ShowSpeedMode(mode, false);
                             Form.ApplyBtnStateChange();
                         });
    // The box can be used only in smart mode, so 3 is the mode already shown and the call just
    // refreshes the controls.
    QObject::connect(SmartModeComboBox, &QComboBox::activated, &Form, [this] {
        ShowSpeedMode(3, false);
        Form.ApplyBtnStateChange();
    });
    QObject::connect(SmartProgramsEdit, &QLineEdit::textEdited, &Form, [this](const QString& text) {
        ResetSmartProgramsBitBtn->setEnabled(text != DefaultSmartPrograms);
        Form.ApplyBtnStateChange();
    });
    // setText emits no textEdited, so the handler sets the button's state and reports the change
    // itself.
    QObject::connect(ResetSmartProgramsBitBtn, &QPushButton::clicked, &Form, [this] {
        SmartProgramsEdit->setText(DefaultSmartPrograms);
        ResetSmartProgramsBitBtn->setEnabled(false);
        Form.ApplyBtnStateChange();
    });
    QObject::connect(AddProgramBitBtn, &QPushButton::clicked, &Form, [this] {
        const QString file =
            QFileDialog::getOpenFileName(&Form, InterfaceText(5, 15074), QStringLiteral("/usr/bin"));
        // A cancelled file dialog returns an empty name.
        if (file.isEmpty() || !SmartProgramsEdit)
            return;
        // Only the file name is added: choosing /usr/bin/wget turns "opera.exe" into "opera.exe
        // wget". The leading space an empty list would get is trimmed in Store.
        SmartProgramsEdit->setText(SmartProgramsEdit->text() + ' ' + QFileInfo(file).fileName());
        Form.ApplyBtnStateChange();
    });
    QObject::connect(SMMaxSpeedSpinEdit, &QSpinBox::valueChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    QObject::connect(SMMaxSectionsComboBox, &QComboBox::activated, &Form, &TOptionsForm::ApplyBtnStateChange);
}

TConnectionPage::TConnectionPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
{
    Build();
    Bind();
    // Joining comes last, when the widgets that the page's methods work on exist.
    Join(TOptionsFill::ConnectionDialUp, TOptionsStore::Connection);
}

void TConnectionPage::ApplyLanguageTexts()
{
    SetTexts(Sheet, {{"ConnectionTypeGroupBox", 15051},
                     {"SpeedModeGroupBox", 15060},
                     {"UnlimitedRadioButton", 15061},
                     {"AverageRadioButton", 15062},
                     {"SlowRadioButton", 15063},
                     {"SmartRadioButton", 15064},
                     {"SMMaxSpeedLabel", 15065},
                     {"SMMaxSectionPerDownloadLabel", 15066},
                     {"SmartProgramsLabel", 15070},
                     {"ResetSmartProgramsBitBtn", 13087, 3},
                     {"AddProgramBitBtn", 13084, 3}});
    Find<QRadioButton>(Sheet, "SmartRadioButton")->setToolTip(InterfaceText(5, 15068));
    SmartProgramsEdit->setToolTip(InterfaceText(5, 15071));
    // Clearing the list drops the selection, so it is remembered and set again. Before the first
    // filling the index is -1, which becomes 0.
    const int index = SmartModeComboBox->currentIndex();
    SmartModeComboBox->clear();
    SmartModeComboBox->addItems({InterfaceText(5, 15075), InterfaceText(5, 15076)});
    SmartModeComboBox->setCurrentIndex(qMax(0, index));
}

} // namespace

void BuildConnectionPage(TOptionsForm& form, QWidget* sheet)
{
    auto* page = new TConnectionPage(form, sheet);
    // The speed modes are filled in a step of their own, besides the one given to Join. The lambda
    // holds a bare pointer, so the page has to live as long as the form can run its steps.
    form.OnFill(TOptionsFill::SpeedModes, [page] { page->FillSpeedModes(); });
}
