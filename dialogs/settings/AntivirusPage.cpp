/*
 * The options page for checking downloads with a virus scanner: whether to check, which program,
 * its command line, and whether just certain extensions are checked. Fill copies the options into
 * the controls and Store copies them back, refusing a setup that could not run. In between, the
 * click and change handlers keep the enabled states consistent and suggest a command line for
 * scanners found in the table. Handlers that also run from code take a flag, so that filling the
 * page does not count as a change by the user.
 */
#include "dialogs/settings/AntivirusPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

namespace {

// Stands for the file to check in the parameters; alone it is the default command line.
const QString FileNameMarker = QStringLiteral("[FileName]");
// The key of the recent programs: Fill reads the list under it and the AntivirusRecent step adds
// to it, so both have to use the same text.
const QString RecentBox = QStringLiteral("AntivirusFileNameComboBox");
const int AntivirusPageIndex = 9;

// Scanners whose command line is known, searched in this order: "n32scan.exe" must win over the
// "scan.exe" it contains.
struct TKnownScanner {
    // Looked for anywhere in the program's text, without regard to case.
    const char* FileName;
    const char* Parameters;
};
// The first match wins, so a name that contains another one has to stand before it.
const TKnownScanner KnownScanners[] = {
    {"avp32.exe", "[FileName] /s /n /q"},
    {"DrWeb32W.exe", "[FileName] /SHELL /NI /AR /UP /QU /SS-"},
    {"DrWebWCL.exe", "[FileName] /NI /AR /OK /UP"},
    {"f-prot.exe", "/NOBOOT /NOMEM /LIST [FileName]"},
    {"ibmavsp.exe", "-nlog -nmbr [FileName]"},
    {"ibmasn.exe", "-nlog -nmbr [FileName]"},
    {"im.exe", "/N /UN /B /VL /CF=[FileName]"},
    {"navw32.exe", "[FileName] /s"},
    {"n32scan.exe", "[FileName] /s"},
    {"n32scanw.exe", "[FileName] /s"},
    {"navwnt.exe", "[FileName] /s"},
    {"scan95.exe", "[FileName] /autoscan /nosplash"},
    {"scan32.exe", "[FileName] /autoscan /nosplash"},
    {"scan.exe", "[FileName] /nomem /all"},
    {"stop.exe", "/NOAUTO /UPDATE /QUITAFTERSCAN [FileName]"},
    {"wfindv32.exe", "[FileName]"},
    {"lguard32.exe", "[FileName] /B /Q"},
    {"kav.exe", "[FileName] /silent"},
    {"avp.exe", "scan [FileName]"},
    {"avp.com", "scan [FileName]"},
    // The scanners of this system: the daemon's client hands clamd the open file, so that it can read a
    // download the daemon's own user may not; both list only what they found.
    {"clamdscan", "--fdpass --no-summary --infected [FileName]"},
    {"clamscan", "--no-summary --infected [FileName]"},
};

class TAntivirusPage : public TOptionsPage {
public:
    TAntivirusPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet) { Build(); }

private:
    void Build();
    QGroupBox* BuildGroup();
    void AntiVirusCheckBoxClick(bool bySender);
    void AntivirusCheckWithFollowingExtensionCheckBoxClick(bool bySender);
    void FindAVPathSpeedButtonClick();
    void AntivirusFileNameComboBoxChange();
    void Fill() override;
    TStoreResult Store() override;
    void Message(int kind, int titleId, int textId, int seconds, const QString& value = {});

    QCheckBox* AntiVirusCheckBox = nullptr;
    QComboBox* AntivirusFileNameComboBox = nullptr;
    QLineEdit* AntiVirusParametersEdit = nullptr;
    QCheckBox* AntivirusCheckWithFollowingExtensionCheckBox = nullptr;
    QLineEdit* AntiVirusExtensionsEdit = nullptr;
    std::vector<QWidget*> Followers; // enabled while checking is on
};

// Uses textEdited, which typing emits and setText does not, so Fill can set the text without
// marking the options as changed.
QLineEdit* MakeEdit(const char* name, QWidget* sheet, TOptionsForm& form)
{
    auto* edit = new QLineEdit(sheet);
    edit->setObjectName(QString::fromLatin1(name));
    QObject::connect(edit, &QLineEdit::textEdited, &form, &TOptionsForm::ApplyBtnStateChange);
    return edit;
}

void TAntivirusPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(BuildGroup());
    layout->addStretch();
    // The recent list is stored in a step of its own, apart from Store. It takes the text as it
    // stands in the box and always reports success.
    Form.OnStore(TOptionsStore::AntivirusRecent, [this] {
        AddRecentEntry(MainWindowServices()->TempFolder(), RecentBox,
                       AntivirusFileNameComboBox->currentText(), 20);
        return TStoreResult::Stored;
    });
    Join(TOptionsFill::AutomationAntivirus, TOptionsStore::Antivirus);
}

QGroupBox* TAntivirusPage::BuildGroup()
{
    // The check box heads the group: the group has no caption of its own.
    auto* group = new QGroupBox(Sheet);
    group->setObjectName(QStringLiteral("AntiVirusGroupBox"));
    AntiVirusCheckBox = Kit.Check("AntiVirusCheckBox", 15205);
    AntivirusFileNameComboBox = Kit.EditableBox("AntivirusFileNameComboBox");
    AntivirusFileNameComboBox->lineEdit()->setMaxLength(250);
    QPushButton* find = Kit.Button("FindAVPathSpeedButton", 13082, lsGeneralMessages);
    AntiVirusParametersEdit = MakeEdit("AntiVirusParametersEdit", Sheet, Form);
    AntivirusCheckWithFollowingExtensionCheckBox =
        Kit.Check("AntivirusCheckWithFollowingExtensionCheckBox", 15214);
    AntiVirusExtensionsEdit = MakeEdit("AntiVirusExtensionsEdit", Sheet, Form);
    QLabel* programLabel = Kit.Label("AntivirusFileNameLabel", 15206);
    QLabel* parametersLabel = Kit.Label("AntivirusParamsLabel", 15207);
    // The extensions edit is left out on purpose: it depends on both check boxes, and the click
    // handlers set it separately.
    Followers = {programLabel,    AntivirusFileNameComboBox, find,
                 parametersLabel, AntiVirusParametersEdit,   AntivirusCheckWithFollowingExtensionCheckBox};

    auto* grid = new QGridLayout(group);
    grid->addWidget(AntiVirusCheckBox, 0, 0, 1, 3);
    grid->addWidget(programLabel, 1, 0, 1, 3);
    grid->addWidget(AntivirusFileNameComboBox, 2, 0, 1, 2);
    grid->addWidget(find, 2, 2);
    grid->addWidget(parametersLabel, 3, 0, 1, 3);
    grid->addWidget(AntiVirusParametersEdit, 4, 0, 1, 3);
    grid->addWidget(AntivirusCheckWithFollowingExtensionCheckBox, 5, 0, 1, 3);
    grid->addWidget(AntiVirusExtensionsEdit, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // The clicked signal comes from the user and not from setChecked, so Fill has to call the
    // handler itself. Sheet is the context object of these connections, which end when it is
    // destroyed.
    QObject::connect(AntiVirusCheckBox, &QCheckBox::clicked, Sheet, [this] { AntiVirusCheckBoxClick(true); });
    QObject::connect(AntivirusCheckWithFollowingExtensionCheckBox, &QCheckBox::clicked, Sheet,
                     [this] { AntivirusCheckWithFollowingExtensionCheckBoxClick(true); });
    QObject::connect(find, &QPushButton::clicked, Sheet, [this] { FindAVPathSpeedButtonClick(); });
    // Choosing from the list and typing are reported by two different signals. Neither is sent by
    // setEditText, so code that sets the program calls the handler directly.
    QObject::connect(AntivirusFileNameComboBox, &QComboBox::textActivated, Sheet,
                     [this] { AntivirusFileNameComboBoxChange(); });
    QObject::connect(AntivirusFileNameComboBox->lineEdit(), &QLineEdit::textEdited, Sheet,
                     [this] { AntivirusFileNameComboBoxChange(); });
    return group;
}

// Passes the state of the main check box on to the controls that depend on it. bySender is true
// for a click and false when Fill calls, which must not enable Apply.
void TAntivirusPage::AntiVirusCheckBoxClick(bool bySender)
{
    for (QWidget* control : Followers)
        control->setEnabled(AntiVirusCheckBox->isChecked());
    // Sets the edit by the main box first, then the call below narrows it. With checking on and
    // the extension box off, the edit is enabled here and disabled again there.
    AntiVirusExtensionsEdit->setEnabled(AntiVirusCheckBox->isChecked());
    AntivirusCheckWithFollowingExtensionCheckBoxClick(false);
    if (bySender)
        Form.ApplyBtnStateChange();
}

void TAntivirusPage::AntivirusCheckWithFollowingExtensionCheckBoxClick(bool bySender)
{
    // With checking off the edit is already disabled and has to stay so, whatever this box says.
    if (AntiVirusCheckBox->isChecked())
        AntiVirusExtensionsEdit->setEnabled(AntivirusCheckWithFollowingExtensionCheckBox->isChecked());
    if (bySender)
        Form.ApplyBtnStateChange();
}

// Lets the user pick the scanner, beginning at the present one or, without one, in /usr/bin. A
// cancelled dialog changes nothing.
void TAntivirusPage::FindAVPathSpeedButtonClick()
{
    QString start = AntivirusFileNameComboBox->currentText();
    if (start.isEmpty())
        start = QStringLiteral("/usr/bin");
    // The file dialog runs an event loop in which the page may be destroyed. The guarded pointer
    // is then null, and the method has to return before it touches any member.
    const QPointer<QComboBox> box = AntivirusFileNameComboBox;
    const QString chosen = QFileDialog::getOpenFileName(
        Sheet, QString(), start,
        QStringLiteral("Antivirus programs (clamscan clamdscan *.exe);;All files (*)"));
    if (chosen.isEmpty() || !box)
        return;
    box->setEditText(QFileInfo(chosen).absoluteFilePath());
    Form.ApplyBtnStateChange();
    AntivirusFileNameComboBoxChange();
}

// Suggests parameters for the program now in the box; while the user types, this runs at each
// keystroke. An unknown program keeps the parameters already there, unless they are empty.
void TAntivirusPage::AntivirusFileNameComboBoxChange()
{
    const QString program = AntivirusFileNameComboBox->currentText();
    if (AntiVirusParametersEdit->text().isEmpty() || program.isEmpty())
        AntiVirusParametersEdit->setText(FileNameMarker);
    const QString known = KnownScannerParameters(program);
    // A known scanner replaces the parameters even if they were edited by hand:
    // "/usr/bin/clamscan" sets "--no-summary --infected [FileName]".
    if (!known.isEmpty())
        AntiVirusParametersEdit->setText(known);
    Form.ApplyBtnStateChange();
}

void TAntivirusPage::Fill()
{
    const TProgrammOptions& options = Options();
    AntiVirusCheckBox->setChecked(options.UseAntivirusCheckingWhenDownload);
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), RecentBox, history, false);
    AntivirusFileNameComboBox->clear();
    AntivirusFileNameComboBox->addItems(history);
    // Has to follow addItems: the first item added to an empty box becomes the current one and
    // would overwrite the text.
    AntivirusFileNameComboBox->setEditText(options.AntivirusFileName);
    AntiVirusParametersEdit->setText(options.AntivirusFileNameParameters);
    AntivirusCheckWithFollowingExtensionCheckBox->setChecked(options.UseAntiVirusForFollowingExtentions);
    AntiVirusExtensionsEdit->setText(options.AntiVirusForFollowingExtentions);
    // Comes last because it derives the enabled states from the check boxes set above.
    AntiVirusCheckBoxClick(false);
}

void TAntivirusPage::Message(int kind, int titleId, int textId, int seconds, const QString& value)
{
    MainWindowServices()->ShowMessageDialog(
        {.Kind = kind,
         .Title = InterfaceText(lsUserMessages, titleId),
         .Text = FormatMessageText(InterfaceText(lsUserMessages, textId), value),
         .Seconds = seconds,
         .Owner = &Form});
}

// Checking without a scanner, or with one that is not there, is refused with a message; what else the
// page holds is stored all the same. A missing scanner with checking off is quietly not taken.
TStoreResult TAntivirusPage::Store()
{
    // Reads the controls from top to bottom and keeps the worst outcome in result. A refusal does
    // not end the method, so the parameters and extensions are stored in any case.
    TProgrammOptions& options = Options();
    TStoreResult result = TStoreResult::Stored;
    const QString program = AntivirusFileNameComboBox->currentText();
    if (AntiVirusCheckBox->isChecked() && program.isEmpty()) {
        Message(mkInformation, 14072, 14073, 90);
        result = TStoreResult::Refused;
        // Checking is switched off before the option is read from the box below, so it is never
        // stored as on without a program.
        AntiVirusCheckBox->setChecked(false);
    }
    options.UseAntivirusCheckingWhenDownload = AntiVirusCheckBox->isChecked();
    // The program has to be given with its path: a bare name is looked up in the current
    // directory, not along PATH. A missing file leaves the stored program name as it was.
    if (!program.isEmpty() && !QFileInfo(program).isFile()) {
        if (options.UseAntivirusCheckingWhenDownload) {
            // Brings the page to the front before the message, so the user sees the field it
            // speaks of.
            Form.SelectPage(AntivirusPageIndex);
            Message(mkWarning, 14074, 14075, 60, program);
            result = TStoreResult::Refused;
        }
    } else {
        // Reached for an existing file and also for an empty box, which clears the stored name.
        options.AntivirusFileName = program;
        if (AntiVirusParametersEdit->text().isEmpty() && program.isEmpty())
            AntiVirusParametersEdit->setText(FileNameMarker);
    }
    options.AntivirusFileNameParameters = AntiVirusParametersEdit->text();
    options.UseAntiVirusForFollowingExtentions = AntivirusCheckWithFollowingExtensionCheckBox->isChecked();
    options.AntiVirusForFollowingExtentions = AntiVirusExtensionsEdit->text();
    return result;
}

} // namespace

// Compares in lower case on both sides, as the table has mixed spellings. The whole text is
// searched, folders included: "/opt/AVP.EXE" contains "avp.exe" and gives "scan [FileName]". An
// empty result means the scanner is not known.
QString KnownScannerParameters(const QString& program)
{
    const QString lower = program.toLower();
    for (const TKnownScanner& scanner : KnownScanners)
        if (lower.contains(QString::fromLatin1(scanner.FileName).toLower()))
            return QString::fromLatin1(scanner.Parameters);
    return QString();
}

// The constructor lays out the sheet and joins the page to the form's fill and store steps, so
// there is nothing further to call here.
void BuildAntivirusPage(TOptionsForm& form, QWidget* sheet)
{
    new TAntivirusPage(form, sheet);
}
