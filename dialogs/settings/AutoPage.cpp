/*
 * Builds one options page and moves its values between the widgets and the program's options. The
 * constructor creates the widgets and registers callbacks with the form, which fill the page,
 * store it and set its texts. The update check has fill and store steps of its own, apart from
 * those that Join registers for the page. Ticks that map to one bool go through the tables of
 * bound checks, while the switch-off box is translated to and from a number by hand.
 */
#include "dialogs/settings/AutoPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

namespace {

using T = TProgrammOptions;

// The update check's group names the program.
const QString ProgramTitle = QStringLiteral("Kelvane");

// AutoShutDown holds the power action chosen for the end of the downloads; the box edits only the
// switch-off (1) and leaves the other actions chosen elsewhere as they are.
const int SwitchOff = 1;

// A row ties a check box to its text and to the bool it edits. Build takes front() of the boxes
// made from each table, so a second row here would create a box that no group lays out.
const std::vector<TBoundCheck> StartChecks = {{"AutoStartAllCheckBox", 15211, &T::AutoStartAll}};
const std::vector<TBoundCheck> OtherChecks = {{"AutoReconnectCheckBox", 15213, &T::AutoReconnect}};
const std::vector<TBoundCheck> HangUpChecks = {{"AutoHangUpCheckBox", 15202, &T::AutoHangUp}};

class TAutoPage : public TOptionsPage {
public:
    TAutoPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet) { Build(); }

private:
    void Build();
    QGroupBox* Grouped(const char* name, int textId, const std::vector<QWidget*>& controls);
    void AutoHangUpCheckBoxClick();
    void UseFastUpdateCheckBoxClick();
    void Fill() override;
    TStoreResult Store() override;
    void ApplyLanguageTexts() override;

    QCheckBox* AutoShutDownCheckBox = nullptr;
    QCheckBox* AutoHangUpCheckBox = nullptr;
    QCheckBox* UseFastUpdateCheckBox = nullptr;
    QComboBox* FUIntervalComboBox = nullptr;
    QGroupBox* FastUpdateGroupBox = nullptr;
};

// The controls stand from top to bottom in the order given, and adding them to the group's layout
// makes the group their parent.
QGroupBox* TAutoPage::Grouped(const char* name, int textId, const std::vector<QWidget*>& controls)
{
    QGroupBox* group = Kit.Group(name, textId);
    auto* layout = new QVBoxLayout(group);
    for (QWidget* control : controls)
        layout->addWidget(control);
    return group;
}

void TAutoPage::Build()
{
    AutoHangUpCheckBox = Kit.Checks(HangUpChecks).front();
    AutoShutDownCheckBox = Kit.Check("AutoShutDownCheckBox", 15203);
    UseFastUpdateCheckBox = Kit.Check("UseFastUpdateCheckBox", 15209);
    FUIntervalComboBox = Kit.List("FUIntervalComboBox", {"1", "2", "3", "4", "5", "10", "15", "20", "30"});
    // The list and its unit label share a plain widget, so Grouped can take them as one control
    // and still show them side by side.
    auto* interval = new QWidget(Sheet);
    auto* row = new QHBoxLayout(interval);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FUIntervalComboBox);
    row->addWidget(Kit.Label("FastUpdateDaysLabel", 13073, lsGeneralMessages));
    row->addStretch();

    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(Grouped("AutoOffGroupBox", 15201, {AutoShutDownCheckBox, AutoHangUpCheckBox}));
    FastUpdateGroupBox = Grouped("FastUpdateGroupBox", 15208, {UseFastUpdateCheckBox, interval});
    layout->addWidget(FastUpdateGroupBox);
    layout->addWidget(Grouped("OnStartGroupBox", 15210, {Kit.Checks(StartChecks).front()}));
    layout->addWidget(Grouped("OtherAutoGroupBox", 15212, {Kit.Checks(OtherChecks).front()}));
    layout->addStretch();

    // clicked comes only from the user, so neither filling the page nor taking the tick back in
    // the handler runs the dial-up check again. toggled, used for the next box, also follows
    // changes made by code.
    QObject::connect(AutoHangUpCheckBox, &QCheckBox::clicked, Sheet, [this] { AutoHangUpCheckBoxClick(); });
    QObject::connect(UseFastUpdateCheckBox, &QCheckBox::toggled, Sheet,
                     [this] { UseFastUpdateCheckBoxClick(); });
    Form.OnFill(TOptionsFill::UpdateCheck, [this] {
        UseFastUpdateCheckBox->setChecked(Form.Options->UseAutoFU);
        SelectNumberItem(FUIntervalComboBox, Form.Options->FUInterval);
        // setChecked sends no toggled when the tick already matches the stored value, so the
        // interval list is enabled or disabled here in any case.
        UseFastUpdateCheckBoxClick();
    });
    Form.OnStore(TOptionsStore::UpdateCheck, [this] {
        Form.Options->UseAutoFU = UseFastUpdateCheckBox->isChecked();
        Form.Options->FUInterval = NumberItem(FUIntervalComboBox, 5);
        return TStoreResult::Stored;
    });
    Join(TOptionsFill::AutomationAntivirus, TOptionsStore::Automation);
}

// Hanging up needs the system's dial-up service; without it the box cannot be ticked.
void TAutoPage::AutoHangUpCheckBoxClick()
{
    if (AutoHangUpCheckBox->isChecked() && !IsRasAvailable()) {
        AutoHangUpCheckBox->setChecked(false);
        MainWindowServices()->ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                                 .Text = InterfaceText(lsUserMessages, 14066),
                                                 .Seconds = 30,
                                                 .Owner = &Form});
    }
    Form.ApplyBtnStateChange();
}

void TAutoPage::UseFastUpdateCheckBoxClick()
{
    FUIntervalComboBox->setEnabled(UseFastUpdateCheckBox->isChecked());
}

void TAutoPage::Fill()
{
    Kit.FillChecks(Options());
    AutoShutDownCheckBox->setChecked(Form.Options->AutoShutDown == SwitchOff);
}

TStoreResult TAutoPage::Store()
{
    TProgrammOptions& options = Options();
    Kit.StoreChecks(options);
    // A stored 3 stays 3 while the box is clear and becomes 1 when it is ticked; a stored 1
    // becomes 0 once the box is cleared.
    if (AutoShutDownCheckBox->isChecked())
        options.AutoShutDown = SwitchOff;
    else if (options.AutoShutDown == SwitchOff)
        options.AutoShutDown = 0;
    return TStoreResult::Stored;
}

void TAutoPage::ApplyLanguageTexts()
{
    FastUpdateGroupBox->setTitle(' ' + FormatMessageText(InterfaceText(lsOptionsForm, 15208), ProgramTitle) +
                                 ' ');
}

} // namespace

void BuildAutoPage(TOptionsForm& form, QWidget* sheet)
{
    // The registered lambdas hold this page's address, so it has to stay alive for as long as the
    // form may call them.
    new TAutoPage(form, sheet);
}
