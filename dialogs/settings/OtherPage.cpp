/*
 * Builds the page with the history settings and the export, import and reset buttons. The
 * constructor makes the controls and joins the dialog's History steps, after which Fill and Store
 * copy between the controls and the form's options. The kit carries the use-history box alone; the
 * by-date box and the record limit are copied by hand. The buttons do not wait for Store: they act
 * at once through the form's main host, and a confirmed reset ends the program.
 */
#include "dialogs/settings/OtherPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

using namespace OptionsControls;

namespace {

// Fill looks the saved limit up by its text, so these must be plain decimal numbers without
// separators, and Store converts the chosen one back with toInt.
const char* const RecordCounts[] = {"500", "1000", "2000", "3000", "5000", "7000", "10000", "20000"};
// The limit Store writes when the list has no selection.
constexpr int NoChoiceRecords = 2000;
// A history file this small holds no record.
constexpr qint64 EmptyHistorySize = 200;

class TOtherPage : public TOptionsPage {
public:
    TOtherPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        // The controls must exist before Join, which sets the texts at once and so runs
        // ApplyLanguageTexts on these pointers. The call reaches this class's override because its
        // own constructor body is already running.
        CreateControls(sheet);
        Join(TOptionsFill::History, TOptionsStore::History);
    }

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    void Fill() override;
    TStoreResult Store() override;
    void SetDefaultBitBtnClick();

    // The controls belong to their Qt parents; these pointers only refer to them.
    QGroupBox* HistoryGroupBox = nullptr;
    QCheckBox* UseHistoryCheckBox = nullptr;
    QCheckBox* ShowHistoryByDateAddedCheckBox = nullptr;
    QLabel* MaxNumberRecordsInHistoryLabel = nullptr;
    QComboBox* MaxNumberRecordsInHistoryComboBox = nullptr;
    QPushButton* ClearHistoryButton = nullptr;
    QGroupBox* ImportExportGroupBox = nullptr;
    QPushButton* ExportBitBtn = nullptr;
    QPushButton* ImportBitBtn = nullptr;
    QPushButton* SetDefaultBitBtn = nullptr;
};

void TOtherPage::CreateControls(QWidget* sheet)
{
    HistoryGroupBox = Named(new QGroupBox(sheet), "HistoryGroupBox");
    // Its caption comes from the lsMainForm section instead of the kit's default. The table has
    // one row, so front() is the box just made.
    UseHistoryCheckBox =
        Kit.Checks({{"UseHistoryCheckBox", 12081, &TProgrammOptions::UseHistory, lsMainForm}}).front();
    // Stored by hand: a change reloads the category view.
    ShowHistoryByDateAddedCheckBox = Kit.Check("ShowHistoryByDateAddedCheckBox", 15481);
    MaxNumberRecordsInHistoryLabel = Named(new QLabel(HistoryGroupBox), "MaxNumberRecordsInHistoryLabel");
    MaxNumberRecordsInHistoryComboBox =
        Named(new QComboBox(HistoryGroupBox), "MaxNumberRecordsInHistoryComboBox");
    for (const char* count : RecordCounts)
        MaxNumberRecordsInHistoryComboBox->addItem(QLatin1String(count));
    ClearHistoryButton = Named(new QPushButton(HistoryGroupBox), "ClearHistoryButton");
    auto* history = new QGridLayout(HistoryGroupBox);
    // The kit made both check boxes as children of the sheet; adding them to this layout moves
    // them into the group box.
    history->addWidget(UseHistoryCheckBox, 0, 0, 1, 3);
    history->addWidget(ShowHistoryByDateAddedCheckBox, 1, 0, 1, 3);
    history->addWidget(MaxNumberRecordsInHistoryLabel, 2, 0);
    history->addWidget(MaxNumberRecordsInHistoryComboBox, 2, 1);
    history->addWidget(ClearHistoryButton, 3, 0);
    history->setColumnStretch(2, 1);

    ImportExportGroupBox = Named(new QGroupBox(sheet), "ImportExportGroupBox");
    ExportBitBtn = Named(new QPushButton(ImportExportGroupBox), "ExportBitBtn");
    ImportBitBtn = Named(new QPushButton(ImportExportGroupBox), "ImportBitBtn");
    SetDefaultBitBtn = Named(new QPushButton(ImportExportGroupBox), "SetDefaultBitBtn");
    auto* transfer = new QHBoxLayout(ImportExportGroupBox);
    // In a QDialog, Enter on a focused auto-default button would press it, and these buttons
    // clear, import or reset.
    for (QPushButton* button : {ClearHistoryButton, ExportBitBtn, ImportBitBtn, SetDefaultBitBtn})
        button->setAutoDefault(false);
    for (QPushButton* button : {ExportBitBtn, ImportBitBtn, SetDefaultBitBtn})
        transfer->addWidget(button);
    transfer->addStretch();
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(HistoryGroupBox);
    layout->addWidget(ImportExportGroupBox);
    layout->addStretch();

    // This list is not made by the kit, so its Apply signal is connected here. activated ignores
    // the setCurrentIndex in Fill.
    connect(MaxNumberRecordsInHistoryComboBox, &QComboBox::activated, &Form,
            &TOptionsForm::ApplyBtnStateChange);
    // With the page as context object, the connection ends when the page is destroyed.
    connect(ClearHistoryButton, &QPushButton::clicked, this, [this] { Form.MainHost().ClearHistory(); });
    connect(ExportBitBtn, &QPushButton::clicked, this, [this] { Form.MainHost().ImportExport(true, &Form); });
    connect(ImportBitBtn, &QPushButton::clicked, this,
            [this] { Form.MainHost().ImportExport(false, &Form); });
    connect(SetDefaultBitBtn, &QPushButton::clicked, this, &TOtherPage::SetDefaultBitBtnClick);
}

void TOtherPage::ApplyLanguageTexts()
{
    // Only controls made outside the kit are listed here; the two check boxes get their captions
    // from Kit.Translate, which runs just before. The blanks around a group title match what
    // SetCaption does.
    HistoryGroupBox->setTitle(' ' + InterfaceText(lsOptionsForm, 15480) + ' ');
    MaxNumberRecordsInHistoryLabel->setText(InterfaceText(lsOptionsForm, 15482));
    ClearHistoryButton->setText(InterfaceText(lsOptionsForm, 15483));
    ImportExportGroupBox->setTitle(' ' + InterfaceText(lsOptionsForm, 15000) + ' ');
    ExportBitBtn->setText(InterfaceText(lsMainMenu, 11031));
    ExportBitBtn->setToolTip(InterfaceText(lsOptionsForm, 15484));
    ImportBitBtn->setText(InterfaceText(lsMainMenu, 11034));
    ImportBitBtn->setToolTip(InterfaceText(lsOptionsForm, 15485));
    SetDefaultBitBtn->setText(InterfaceText(lsGeneralMessages, 13087));
    SetDefaultBitBtn->setToolTip(InterfaceText(lsOptionsForm, 15486));
}

void TOtherPage::Fill()
{
    const TProgrammOptions& options = *Form.Options;
    // Sets the use-history box, the only one bound in the kit.
    TOptionsPage::Fill();
    ShowHistoryByDateAddedCheckBox->setChecked(options.ShowHistoryByDateAdded);
    // A saved limit that is not in the list, such as 1500, is found at -1 and shows no selection;
    // Store then writes 2000.
    MaxNumberRecordsInHistoryComboBox->setCurrentIndex(
        MaxNumberRecordsInHistoryComboBox->findText(QString::number(options.MaxNumberRecordsInHistory)));
    // A missing file has size 0, so the button is disabled then as well; 200 bytes still disables
    // it, 201 enables it. The name is appended directly, so DataFolder must end with a separator.
    ClearHistoryButton->setEnabled(QFileInfo(MainWindowServices()->DataFolder() + "history.xml").size() >
                                   EmptyHistorySize);
    // Export and import are not offered in portable mode; the reset button stays enabled.
    ExportBitBtn->setEnabled(!PortableMode);
    ImportBitBtn->setEnabled(!PortableMode);
}

TStoreResult TOtherPage::Store()
{
    TProgrammOptions& options = *Form.Options;
    TOptionsPage::Store();
    // Compared first so that the category view is reloaded only on a real change, and the option
    // is set before the reload so that the new value is already in place.
    if (ShowHistoryByDateAddedCheckBox->isChecked() != options.ShowHistoryByDateAdded) {
        options.ShowHistoryByDateAdded = ShowHistoryByDateAddedCheckBox->isChecked();
        Form.MainHost().ReloadCategoryView();
    }
    options.MaxNumberRecordsInHistory = MaxNumberRecordsInHistoryComboBox->currentIndex() < 0
                                            ? NoChoiceRecords
                                            : MaxNumberRecordsInHistoryComboBox->currentText().toInt();
    return TStoreResult::Stored;
}

// The settings are reset at the next start, which reads the mark; nothing changes while the program runs.
void TOtherPage::SetDefaultBitBtnClick()
{
    IMainWindowServices* window = MainWindowServices();
    // Any result other than mrYes leaves everything as it was, and the default button is CANCEL.
    if (window->ShowMessageDialog({.Kind = mkError,
                                   .Title = InterfaceText(lsOptionsForm, 15486),
                                   .Text = InterfaceText(lsOptionsForm, 15487),
                                   .Seconds = 60,
                                   .Buttons = QStringLiteral("YES CANCEL"),
                                   .DefaultButton = QStringLiteral("CANCEL")}) != mrYes)
        return;
    T3RKRegistry* store = Form.MainHost().SettingsStore();
    // Without a settings store the mark cannot be written, so the program neither shows the notice
    // nor ends.
    if (!store)
        return;
    store->WriteSetting(QStringLiteral("IsManualReset"), QStringLiteral("Yes"));
    store->WriteSetting(QStringLiteral("ShowBasket"), QString());
    // Shown after the settings are written and before Terminate, while the program can still show
    // a message.
    window->ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                               .Text = InterfaceText(lsOptionsForm, 15488),
                               .Seconds = 20});
    Form.MainHost().Terminate();
}

} // namespace

void BuildOtherPage(TOptionsForm& form, QWidget* sheet)
{
    // No pointer is kept: the page is a QObject child of the sheet, which deletes it.
    new TOtherPage(form, sheet);
}
