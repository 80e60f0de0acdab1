/*
 * Lets the user pick one letter and seven key combinations, each combination shown on a button
 * that opens a window to change it. A row number ties everything together: it indexes the caption
 * table, the labels, the buttons and the list of settings fields. The letter reaches the options
 * only in Store, while a combination is written by its window and merely flagged in the form.
 * Store reads that flag to decide whether the keys have to be registered anew.
 */
#include "dialogs/settings/HotKeysPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/HotKeys.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/SetHotKeyF.h"

using namespace OptionsControls;

namespace {

// The rows of the hot-key group in the order of HotKeySettings: label, button and caption text.
struct THotKeyRow {
    const char* Label;
    const char* Button;
    int Section;
    int CaptionId;
};
// Reorder these rows only together with HotKeySettings, or a button would edit another row's key.
// Row 0 is also special: ApplyLanguageTexts adds the product name to its caption.
constexpr THotKeyRow HotKeyRows[] = {{"OpenCloseHKLabel", "OpenCloseHKBitBtn", lsMainMenu, 11017},
                                     {"StartStopHKLabel", "StartStopHKBitBtn", lsOptionsForm, 15473},
                                     {"MaxSpHKLabel", "MaxSpHKBitBtn", lsOptionsForm, 15474},
                                     {"MedSpHKLabel", "MedSpHKBitBtn", lsOptionsForm, 15475},
                                     {"LowSpHKLabel", "LowSpHKBitBtn", lsOptionsForm, 15476},
                                     {"AutoSpHKLabel", "AutoSpHKBitBtn", lsOptionsForm, 15477},
                                     {"ManSpHKLabel", "ManSpHKBitBtn", lsOptionsForm, 15478}};
// Compares the lengths only; two rows swapped in one of the tables would still compile.
static_assert(std::size(HotKeyRows) == std::tuple_size_v<decltype(HotKeySettings)>);
const QString ProductName = QStringLiteral("Kelvane");

// Every letter but "C", which is never offered.
QStringList ForceStartLetters()
{
    QStringList letters;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter != 'C')
            letters << QString(QLatin1Char(letter));
    return letters;
}

class THotKeysPage : public TOptionsPage {
public:
    THotKeysPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        // The controls come before Join because Fill, Store and ApplyLanguageTexts use their
        // pointers without a null test.
        CreateControls(sheet);
        Join(TOptionsFill::SoundsHotKeys, TOptionsStore::SoundsHotKeys);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    void Fill() override;
    void ShowHotKeys();
    TStoreResult Store() override;
    void OpenCloseHKBitBtnClick(int row);

    QLabel* ForceStartLetterLabel = nullptr;
    QComboBox* ForceStartLetterComboBox = nullptr;
    QLabel* OtherShortcutHelpLabel = nullptr;
    QGroupBox* GlobalHotKeysGroupBox = nullptr;
    std::vector<QLabel*> Labels;
    std::vector<QPushButton*> Buttons;
};

void THotKeysPage::CreateControls(QWidget* sheet)
{
    ForceStartLetterLabel = Named(new QLabel(sheet), "ForceStartLetterLabel");
    ForceStartLetterComboBox = Named(new QComboBox(sheet), "ForceStartLetterComboBox");
    OtherShortcutHelpLabel = Named(new QLabel(sheet), "OtherShortcutHelpLabel");
    OtherShortcutHelpLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse release is caught in eventFilter.
    OtherShortcutHelpLabel->installEventFilter(this);
    GlobalHotKeysGroupBox = Named(new QGroupBox(sheet), "GlobalHotKeysGroupBox");
    auto* keys = new QGridLayout(GlobalHotKeysGroupBox);
    for (int row = 0; row < int(std::size(HotKeyRows)); ++row) {
        Labels.push_back(Named(new QLabel(GlobalHotKeysGroupBox), HotKeyRows[row].Label));
        Buttons.push_back(Named(new QPushButton(GlobalHotKeysGroupBox), HotKeyRows[row].Button));
        // In a dialog a focused auto-default button is pressed by Enter; switching that off leaves
        // Enter to the dialog's own default button.
        Buttons.back()->setAutoDefault(false);
        keys->addWidget(Labels.back(), row, 0);
        keys->addWidget(Buttons.back(), row, 1);
        connect(Buttons.back(), &QPushButton::clicked, this, [this, row] { OpenCloseHKBitBtnClick(row); });
    }
    auto* letter = new QGridLayout;
    letter->addWidget(ForceStartLetterLabel, 0, 0);
    letter->addWidget(ForceStartLetterComboBox, 0, 1);
    letter->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(letter);
    layout->addWidget(OtherShortcutHelpLabel);
    layout->addWidget(GlobalHotKeysGroupBox);
    layout->addStretch();
    // activated is emitted for a choice by the user, not for setCurrentIndex, so Fill does not
    // make the page look changed.
    connect(ForceStartLetterComboBox, &QComboBox::activated, &Form, &TOptionsForm::ApplyBtnStateChange);
}

bool THotKeysPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OtherShortcutHelpLabel && event->type() == QEvent::MouseButtonRelease)
        Form.HelpSpeedButton->click();
    // The event is passed on even after the help button was clicked, so the label still handles
    // its own release.
    return false;
}

void THotKeysPage::ApplyLanguageTexts()
{
    ForceStartLetterLabel->setText(InterfaceText(lsOptionsForm, 15471));
    OtherShortcutHelpLabel->setText(InterfaceText(lsOptionsForm, 15472));
    GlobalHotKeysGroupBox->setTitle(' ' + InterfaceText(lsOptionsForm, 15479) + ' ');
    for (size_t row = 0; row < Labels.size(); ++row)
        Labels[row]->setText(InterfaceText(HotKeyRows[row].Section, HotKeyRows[row].CaptionId) +
                             (row == 0 ? ' ' + ProductName : QString()));
    // ShowHotKeys reads through Form.Options, so while there are no options the buttons stay as
    // they are until Fill runs.
    if (Form.Options)
        ShowHotKeys();
}

void THotKeysPage::Fill()
{
    // Fill can run more than once; without clearing, the letters would be listed twice.
    ForceStartLetterComboBox->clear();
    ForceStartLetterComboBox->addItems(ForceStartLetters());
    // findText answers -1 for a letter that is not offered, such as "C". The box then shows no
    // text, and Store keeps the stored letter.
    ForceStartLetterComboBox->setCurrentIndex(
        ForceStartLetterComboBox->findText(QString(Form.Options->ForceStartDownloadLetter)));
    ShowHotKeys();
}

void THotKeysPage::ShowHotKeys()
{
    for (size_t row = 0; row < Buttons.size(); ++row)
        Buttons[row]->setText(TProgrammOptions::HotKeyText(Form.Options->*HotKeySettings[row].Field, true));
}

// The setting changes at once; registering waits for the dialog to store, or for the next start.
void THotKeysPage::OpenCloseHKBitBtnClick(int row)
{
    TSetHotKeyForm window(&Form);
    // Serves all seven rows. A window that is cancelled returns here, leaving the flag and the
    // Apply button as they were.
    if (!Form.Options ||
        !window.Execute(Labels[size_t(row)]->text(), Form.Options->*HotKeySettings[row].Field))
        return;
    Form.HotKeysChanged = true;
    ShowHotKeys();
    Form.ApplyBtnStateChange();
}

TStoreResult THotKeysPage::Store()
{
    TProgrammOptions& options = *Form.Options;
    if (!ForceStartLetterComboBox->currentText().isEmpty())
        options.ForceStartDownloadLetter = ForceStartLetterComboBox->currentText().at(0);
    // The old registrations are dropped before the new ones are made, and the main window is told
    // last. Clearing the flag keeps a second Apply without further changes from registering
    // everything again.
    if (Form.HotKeysChanged) {
        options.UnregisterHotKeys();
        options.RegisterHotKeys();
        Form.MainHost().ApplyHotKeys();
        Form.HotKeysChanged = false;
    }
    return TStoreResult::Stored;
}

} // namespace

void BuildHotKeysPage(TOptionsForm& form, QWidget* sheet)
{
    new THotKeysPage(form, sheet);
}
