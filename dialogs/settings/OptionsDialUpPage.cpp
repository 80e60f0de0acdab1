/*
 * Builds the dial-up page and keeps its controls in line with three things: whether RAS is
 * available, whether dial-up is switched on, and which phone book entry is selected.
 * UseDialUPCheckBoxClick is the central refresh: it sets the dependent controls, loads the entries
 * when first needed and passes on to ConnectionComboBoxChange, which reads the login. Fill ends
 * with that refresh, and Store writes the settings back. The login takes another path: ReadLogin
 * and ApplyLogin exchange it directly with the phone book, outside Store.
 */
#include "dialogs/settings/OptionsConnectionPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyRas.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

using namespace OptionsPageLayout;

namespace {

// These are only proposals: the box is editable, so another speed can be typed or the field left
// blank.
const QStringList MinSpeeds = {"115200", "57600", "52000", "50000", "48000", "46600",
                               "42000",  "40000", "33600", "31200", "28800", "24000",
                               "21600",  "19200", "16800", "14400", "9600",  "4800"};

struct TDialUpPage : TOptionsPage {
    TDialUpPage(TOptionsForm& form, QWidget* sheet);

    // Set at the start of Fill and read by DialUpOn, so the state of the controls means nothing
    // before the first fill.
    bool RasMissing = false;

    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(Sheet, name); }
    QComboBox* Connections() const { return Find<QComboBox>(Sheet, "ConnectionComboBox"); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(Sheet, name); }
    QSpinBox* Spin(const char* name) const { return Find<QSpinBox>(Sheet, name); }
    // Fields the user types or chooses in are also repainted, while labels and check boxes are
    // only enabled or disabled. Each name must exist on the sheet, because the result of Find is
    // used without a test.
    void Enable(std::initializer_list<const char*> names, bool on) const
    {
        for (const char* name : names) {
            auto* control = Find<QWidget>(Sheet, name);
            control->setEnabled(on);
            if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QSpinBox*>(control))
                OptionsControls::PaintUsable(control, on);
        }
    }
    // The box must be enabled as well as ticked, and RAS must be there. The other handlers ask
    // this instead of reading the box themselves.
    bool DialUpOn() const
    {
        return Box("UseDialUPCheckBox")->isChecked() && Box("UseDialUPCheckBox")->isEnabled() && !RasMissing;
    }
    // Only UseDialUPCheckBoxClick passes true. The other callers pass false and cope with a null
    // result.
    TMyRas* Ras(bool create) const { return Form.DialogHost().DialUp(create); }

    void UseDialUPCheckBoxClick();
    void FillEntries(TMyRas& ras);
    void ConnectionComboBoxChange();
    void ReadLogin();
    void NotLimitClick();
    // The speed can be edited only if its box is both ticked and enabled, so this has to run after
    // anything that changes the box's enabled state.
    void MinSpeedClick()
    {
        Enable({"DialUpMinSpeedComboBox"}, Box("UseDialUpMinSpeedCheckBox")->isChecked() &&
                                               Box("UseDialUpMinSpeedCheckBox")->isEnabled());
    }
    void CallbackClick() { Enable({"CallbackEdit"}, Box("CallbackCheckBox")->isChecked()); }
    void ApplyLogin();
    void Fill() override;
    TStoreResult Store() override;
    void ApplyLanguageTexts() override;
    void Build();
    void Bind();
};

// Runs on each click and at the end of Fill. The order matters: the check boxes are enabled first,
// then the entries are loaded, and only then are the parts that depend on both brought up to date.
void TDialUpPage::UseDialUPCheckBoxClick()
{
    const bool on = DialUpOn();
    Enable({"DialUpConnectionLabel", "DontConnectIfOtherConnectionActiveCheckBox", "ConnectionComboBox",
            "UseDialUpMinSpeedCheckBox", "CallbackCheckBox"},
           on);
    if (on) {
        CallbackClick();
        // The phone book is read only once dial-up is on and while the list is still empty, so
        // switching the box off and on again keeps the chosen entry.
        if (TMyRas* ras = Ras(true); ras && Connections()->count() == 0)
            FillEntries(*ras);
    } else {
        // The number is greyed out even if its own box is ticked, because dial-up as a whole is
        // off.
        Enable({"CallbackEdit"}, false);
    }
    // This needs the selection made by FillEntries; called earlier, it would find index -1 and
    // leave the login fields disabled.
    ConnectionComboBoxChange();
    MinSpeedClick();
}

void TDialUpPage::FillEntries(TMyRas& ras)
{
    QStringList names;
    ras.GetEntryNames(names);
    Connections()->addItems(names);
    // The stored connection is selected if it still exists, otherwise the first entry. With the
    // entries "Home" and "Work", a stored "Work" gives index 1 and an unknown name gives 0; an
    // empty phone book gives -1.
    const int chosen = Connections()->findText(Form.Options->DialUpConnectionName);
    Connections()->setCurrentIndex(chosen >= 0 ? chosen : names.isEmpty() ? -1 : 0);
}

void TDialUpPage::ConnectionComboBoxChange()
{
    // The login fields are about to be read afresh or disabled, so there is no edited login left
    // to apply.
    Find<QPushButton>(Sheet, "DialUpApplySpeedButton")->setEnabled(false);
    const bool on = Connections()->currentIndex() >= 0 && DialUpOn();
    Enable({"DialUpUserLabel", "DialUpLoginEdit", "DialUpPasswordLabel", "DialUpPasswordEdit",
            "NumberRedialLabel", "PauseBetweenRedialLabel", "DialUpNumberAttemptsNotLimitCheckBox",
            "SecLabel", "PauseBetweenRedialSpinEdit"},
           on);
    // The redial count is missing from the list above because it also depends on the "not limited"
    // box, which this call takes into account.
    NotLimitClick();
    if (on)
        ReadLogin();
}

// The login lives in the system's phone book, not in the settings; filling the fields is no user change.
void TDialUpPage::ReadLogin()
{
    QString user;
    QString password;
    TMyRas* ras = Ras(false);
    // If the entry cannot be read, both texts are emptied, so the login of the entry selected
    // before does not stay in the fields.
    if (!ras || !ras->GetEntryDialParams(Connections()->currentText(), user, password))
        user.clear(), password.clear();
    Edit("DialUpLoginEdit")->setText(user);
    Edit("DialUpPasswordEdit")->setText(password);
}

void TDialUpPage::NotLimitClick()
{
    // The count can be edited only while redials are limited, dial-up is on and there is an entry
    // to dial.
    Enable({"NumberRedialSpinEdit"}, !Box("DialUpNumberAttemptsNotLimitCheckBox")->isChecked() &&
                                         DialUpOn() && Connections()->count() > 0);
}

// Writes the login to the phone book at once, without waiting for the form's own Apply. The button
// is disabled only on success, so after a failure the user can try again.
void TDialUpPage::ApplyLogin()
{
    TMyRas* ras = Ras(false);
    if (ras && ras->SetEntryDialParams(Connections()->currentText(), Edit("DialUpLoginEdit")->text(),
                                       Edit("DialUpPasswordEdit")->text()))
        Find<QPushButton>(Sheet, "DialUpApplySpeedButton")->setEnabled(false);
}

void TDialUpPage::Fill()
{
    const TProgrammOptions& o = *Form.Options;
    // Comes first because the boxes below and DialUpOn depend on it.
    RasMissing = !IsRasAvailable();
    for (const auto& [name, value] :
         {std::pair{"UseDialUPCheckBox", o.UseDialUp},
          std::pair{"DontConnectIfOtherConnectionActiveCheckBox", o.DontConnectIfOtherConnectionActive}}) {
        // Without RAS both boxes are greyed out and unticked whatever the settings say, and a
        // later Store takes over that unticked state.
        Box(name)->setEnabled(!RasMissing);
        Box(name)->setChecked(!RasMissing && value);
    }
    Spin("NumberRedialSpinEdit")->setValue(o.DialUpNumberRedials);
    Spin("PauseBetweenRedialSpinEdit")->setValue(o.DialUpPauseBetweenRedial);
    Box("DialUpNumberAttemptsNotLimitCheckBox")->setChecked(o.DialUpUseNumberRedialsNotLimited);
    Box("UseDialUpMinSpeedCheckBox")->setChecked(o.UseDialUpMinSpeed);
    // A speed of 0 means none is set and shows as a blank field, matching the way Store reads a
    // blank back as 0.
    Find<QComboBox>(Sheet, "DialUpMinSpeedComboBox")
        ->setEditText(o.DialUpMinSpeed > 0 ? QString::number(o.DialUpMinSpeed) : QString());
    Box("CallbackCheckBox")->setChecked(o.UseCallBack);
    Edit("CallbackEdit")->setText(o.CallBackNumber);
    CallbackClick();
    // The refresh goes last because it reads the boxes set above. It also has the final say on the
    // call-back number, which the line before judged by its own box alone.
    UseDialUPCheckBoxClick();
}

TStoreResult TDialUpPage::Store()
{
    TProgrammOptions& o = *Form.Options;
    o.UseDialUp = Box("UseDialUPCheckBox")->isChecked();
    o.DontConnectIfOtherConnectionActive = Box("DontConnectIfOtherConnectionActiveCheckBox")->isChecked();
    // With no entry selected there is nothing to dial, so dial-up is stored as off and the earlier
    // connection name is kept. That is also the case when the list was never loaded because
    // dial-up was off.
    if (Connections()->currentIndex() < 0)
        o.UseDialUp = false;
    else
        o.DialUpConnectionName = Connections()->currentText();
    o.DialUpNumberRedials = Spin("NumberRedialSpinEdit")->value();
    o.DialUpPauseBetweenRedial = Spin("PauseBetweenRedialSpinEdit")->value();
    o.DialUpUseNumberRedialsNotLimited = Box("DialUpNumberAttemptsNotLimitCheckBox")->isChecked();
    QComboBox* minSpeed = Find<QComboBox>(Sheet, "DialUpMinSpeedComboBox");
    // Text that is not a whole number gives 0: "33600" is stored as 33600, while "fast", a blank
    // or "-5" ends up as 0 in the branch below.
    o.DialUpMinSpeed = minSpeed->currentText().trimmed().toInt();
    if (o.DialUpMinSpeed < 1) {
        o.DialUpMinSpeed = 0;
        minSpeed->setEditText(QString());
        // The box is cleared before it is read below, so the minimum is never stored as in use
        // without a speed.
        Box("UseDialUpMinSpeedCheckBox")->setChecked(false);
    }
    o.UseDialUpMinSpeed = Box("UseDialUpMinSpeedCheckBox")->isChecked();
    QLineEdit* callback = Edit("CallbackEdit");
    callback->setText(callback->text().trimmed());
    // The same rule holds here: a number made of blanks is trimmed to nothing and switches the
    // call-back off before its box is read.
    if (callback->text().isEmpty())
        Box("CallbackCheckBox")->setChecked(false);
    o.UseCallBack = Box("CallbackCheckBox")->isChecked();
    o.CallBackNumber = callback->text();
    return TStoreResult::Stored;
}

// The field has no parent yet; it gets one when the grid is added to the sheet's layout, and from
// then on Find can reach it.
QLineEdit* AddEdit(QGridLayout* grid, int row, int column, const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    grid->addWidget(edit, row, column);
    return edit;
}

QSpinBox* AddSpin(QBoxLayout* layout, const char* name, int minimum)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(QString::fromLatin1(name));
    // Values outside the range are pulled in when filled: with a minimum of 2, a stored pause of 0
    // shows as 2 and is stored as 2 the next time.
    spin->setRange(minimum, 1000000);
    layout->addWidget(spin);
    return spin;
}

void TDialUpPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    AddCheckBox(layout, "UseDialUPCheckBox");
    AddCheckBox(layout, "DontConnectIfOtherConnectionActiveCheckBox");
    auto* grid = new QGridLayout;
    const char* labels[] = {"DialUpConnectionLabel", "DialUpUserLabel", "DialUpPasswordLabel"};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(labels[row]));
        grid->addWidget(label, row, 0);
    }
    auto* entries = new QComboBox;
    entries->setObjectName(QStringLiteral("ConnectionComboBox"));
    grid->addWidget(entries, 0, 1);
    AddEdit(grid, 1, 1, "DialUpLoginEdit")->setMaxLength(256);
    QLineEdit* password = AddEdit(grid, 2, 1, "DialUpPasswordEdit");
    password->setMaxLength(256);
    password->setEchoMode(QLineEdit::Password);
    auto* apply = new QPushButton;
    apply->setObjectName(QStringLiteral("DialUpApplySpeedButton"));
    apply->setAutoDefault(false);
    grid->addWidget(apply, 2, 2);
    auto* edit = new QPushButton;
    edit->setObjectName(QStringLiteral("EditDialUpSpeedButton"));
    // A widget hidden explicitly stays hidden when its parent is shown.
    edit->setVisible(false);
    edit->setEnabled(false);
    grid->addWidget(edit, 0, 2);
    layout->addLayout(grid);
    auto* redials = new QHBoxLayout;
    AddLabel(redials, "NumberRedialLabel");
    AddSpin(redials, "NumberRedialSpinEdit", 1);
    AddCheckBox(redials, "DialUpNumberAttemptsNotLimitCheckBox");
    redials->addStretch();
    layout->addLayout(redials);
    auto* pause = new QHBoxLayout;
    AddLabel(pause, "PauseBetweenRedialLabel");
    AddSpin(pause, "PauseBetweenRedialSpinEdit", 2);
    AddLabel(pause, "SecLabel");
    pause->addStretch();
    layout->addLayout(pause);
    auto* minSpeed = new QHBoxLayout;
    AddCheckBox(minSpeed, "UseDialUpMinSpeedCheckBox");
    QComboBox* speeds = AddComboBox(minSpeed, "DialUpMinSpeedComboBox");
    speeds->setEditable(true);
    // Filling the empty box selects its first speed; Fill then replaces the text with the stored
    // one or a blank.
    speeds->addItems(MinSpeeds);
    minSpeed->addStretch();
    layout->addLayout(minSpeed);
    auto* callback = new QHBoxLayout;
    AddCheckBox(callback, "CallbackCheckBox");
    auto* number = new QLineEdit;
    number->setObjectName(QStringLiteral("CallbackEdit"));
    callback->addWidget(number, 1);
    layout->addLayout(callback);
    layout->addStretch();
}

void TDialUpPage::Bind()
{
    // Wraps a handler so that the form's Apply button is enabled after it has run. The handler is
    // copied into the returned lambda, so it outlives this function.
    const auto withApply = [this](auto handler) {
        return [this, handler] {
            handler();
            Form.ApplyBtnStateChange();
        };
    };
    QObject::connect(Box("UseDialUPCheckBox"), &QCheckBox::clicked, &Form,
                     withApply([this] { UseDialUPCheckBoxClick(); }));
    // activated comes only from the user's choice, so loading the entries neither runs this
    // handler nor counts as a change.
    QObject::connect(Connections(), &QComboBox::activated, &Form,
                     withApply([this] { ConnectionComboBoxChange(); }));
    QObject::connect(Box("DialUpNumberAttemptsNotLimitCheckBox"), &QCheckBox::clicked, &Form,
                     withApply([this] { NotLimitClick(); }));
    QObject::connect(Box("UseDialUpMinSpeedCheckBox"), &QCheckBox::clicked, &Form,
                     withApply([this] { MinSpeedClick(); }));
    QObject::connect(Box("CallbackCheckBox"), &QCheckBox::clicked, &Form,
                     withApply([this] { CallbackClick(); }));
    // Typing a login enables only the button beside it, not the form's Apply, because Store does
    // not write the login. Without a RAS object the button stays disabled, as there would be
    // nothing to write to.
    for (const char* name : {"DialUpLoginEdit", "DialUpPasswordEdit"})
        QObject::connect(Edit(name), &QLineEdit::textEdited, &Form, [this] {
            if (Ras(false))
                Find<QPushButton>(Sheet, "DialUpApplySpeedButton")->setEnabled(true);
        });
    QObject::connect(Find<QPushButton>(Sheet, "DialUpApplySpeedButton"), &QPushButton::clicked, &Form,
                     [this] { ApplyLogin(); });
    BindApply(Form, Sheet, {"DontConnectIfOtherConnectionActiveCheckBox"});
    for (const char* name : {"NumberRedialSpinEdit", "PauseBetweenRedialSpinEdit"})
        QObject::connect(Spin(name), &QSpinBox::valueChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    QObject::connect(Find<QComboBox>(Sheet, "DialUpMinSpeedComboBox"), &QComboBox::editTextChanged, &Form,
                     &TOptionsForm::ApplyBtnStateChange);
    QObject::connect(Edit("CallbackEdit"), &QLineEdit::textEdited, &Form, &TOptionsForm::ApplyBtnStateChange);
}

TDialUpPage::TDialUpPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
{
    Build();
    Bind();
    // The fill step is the one the connection page uses too, while the store step is this page's
    // own.
    Join(TOptionsFill::ConnectionDialUp, TOptionsStore::DialUp);
}

void TDialUpPage::ApplyLanguageTexts()
{
    SetTexts(Sheet, {{"UseDialUPCheckBox", 15052},
                     {"DontConnectIfOtherConnectionActiveCheckBox", 15059},
                     {"DialUpConnectionLabel", 15053},
                     {"DialUpUserLabel", 13017, 3},
                     {"DialUpPasswordLabel", 13018, 3},
                     {"DialUpApplySpeedButton", 13015, 3},
                     {"EditDialUpSpeedButton", 15054},
                     {"NumberRedialLabel", 15055},
                     {"DialUpNumberAttemptsNotLimitCheckBox", 15056},
                     {"PauseBetweenRedialLabel", 15057},
                     {"SecLabel", 13071, 3},
                     {"UseDialUpMinSpeedCheckBox", 15081},
                     {"CallbackCheckBox", 15082}});
}

} // namespace

void BuildDialUpPage(TOptionsForm& form, QWidget* sheet)
{
    // No pointer is kept here, but the slots connected in Bind hold one, so the object has to stay
    // alive as long as the form can call them.
    new TDialUpPage(form, sheet);
}
