/*
 * Edits how links are marked by extension for one source: not at all, by the general list, or by a
 * list of its own. Prepare stores the source number and loads the fields from the options;
 * FilterValue and OwnList map that number to the option fields, for reading and for writing alike.
 * The options change only in Accept, which runs on OK and saves them at once. Prepare must
 * therefore come before Accept, or the values would go to the wrong source.
 */
#include "dialogs/download/AllFilterF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/Named.h"

// Builds the controls without texts, which Prepare sets because some depend on the source. The
// options are held by reference and must outlive the window.
TAllFilterForm::TAllFilterForm(QWidget* parent, TProgrammOptions& options) : QDialog(parent), Options(options)
{
    setObjectName("AllFilterForm");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    auto* group = new QGroupBox(this);
    NotUseRadioButton = Named(new QRadioButton(group), "NotUseRadioButton");
    UseFilterGeneralRadioButton = Named(new QRadioButton(group), "UseFilterGeneralRadioButton");
    UseFilterRadioButton = Named(new QRadioButton(group), "UseFilterRadioButton");
    ExtentionsMemo = Named(new QPlainTextEdit(group), "ExtentionsMemo");
    ResetToDefaultExtSpeedButton = Named(new QToolButton(group), "ResetToDefaultExtSpeedButton");
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    for (QRadioButton* radio : {NotUseRadioButton, UseFilterGeneralRadioButton, UseFilterRadioButton})
        connect(radio, &QRadioButton::toggled, this, &TAllFilterForm::ApplyMode);
    connect(ResetToDefaultExtSpeedButton, &QToolButton::clicked, this, [this] {
        // Setting the text again would clear the undo history and move the cursor, so a memo that
        // already holds the default list is left alone.
        if (ExtentionsMemo->toPlainText() != Options.DefaultDownloadExtensions)
            ExtentionsMemo->setPlainText(Options.DefaultDownloadExtensions);
    });
    // The fields are stored before done ends the modal loop, so the options are already up to date
    // when Execute returns 1.
    connect(OkSpeedButton, &QPushButton::clicked, this, [this] {
        Accept();
        done(1);
    });
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(NotUseRadioButton);
    groupLayout->addWidget(UseFilterGeneralRadioButton);
    groupLayout->addWidget(UseFilterRadioButton);
    groupLayout->addWidget(ExtentionsMemo);
    groupLayout->addWidget(ResetToDefaultExtSpeedButton, 0, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addSpacing(10);
    buttons->addWidget(CancelSpeedButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

// Returns a reference so that Prepare can read and Accept can write through the same mapping.
// Source 0 and numbers without a case, such as 4, use the general field.
int& TAllFilterForm::FilterValue()
{
    switch (Source) {
    case 1:
        return Options.UseFilterModeImp;
    case 2:
        return Options.UseFilterModeGroup;
    case 3:
        return Options.UseFilterModeFTP;
    case 5:
        return Options.UseFilterModeZIP;
    case 6:
        return Options.UseFilterModeFTPExp;
    default:
        return Options.UseFilterMode;
    }
}

// Sources 1 to 3 have separate modes but share one extension list with source 0, so editing it for
// one of them changes it for the others.
QString& TAllFilterForm::OwnList()
{
    if (Source == 5)
        return Options.ZIPDownloadExtensions;
    if (Source == 6)
        return Options.FTPExpDownloadExtensions;
    return Options.CDownloadExtensions;
}

void TAllFilterForm::ApplyMode()
{
    const bool own = UseFilterRadioButton->isChecked();
    ExtentionsMemo->setEnabled(own);
    ResetToDefaultExtSpeedButton->setEnabled(own);
}

void TAllFilterForm::Prepare(int source)
{
    // Has to be set first: FilterValue and OwnList below choose their fields by it.
    Source = source;
    const bool explorer = source == 6;
    setWindowTitle(InterfaceText(8, explorer ? 31101 : 31100));
    NotUseRadioButton->setText(InterfaceText(8, 31110));
    UseFilterGeneralRadioButton->setText(InterfaceText(8, explorer ? 31113 : 31111));
    UseFilterRadioButton->setText(InterfaceText(8, explorer ? 31114 : 31112) + " ");
    ResetToDefaultExtSpeedButton->setText(InterfaceText(3, 13087));
    ResetToDefaultExtSpeedButton->setToolTip(InterfaceText(3, 13088));
    OkSpeedButton->setText(InterfaceText(3, 13015));
    CancelSpeedButton->setText(InterfaceText(3, 13014));
    // A stored value other than 1 or 2 shows as "not used", and OK then writes it back as 0.
    const int value = FilterValue();
    (value == 2   ? UseFilterRadioButton
     : value == 1 ? UseFilterGeneralRadioButton
                  : NotUseRadioButton)
        ->setChecked(true);
    // Called explicitly because setChecked emits no signal when the right button was already
    // checked.
    ApplyMode();
    ExtentionsMemo->setPlainText(OwnList());
}

int TAllFilterForm::Execute(int source)
{
    Prepare(source);
    return exec();
}

// The list is stored in capitals, so "zip" becomes "ZIP", and it is stored even when another mode
// is chosen, so it is there when the user returns to it.
void TAllFilterForm::Accept()
{
    OwnList() = ExtentionsMemo->toPlainText().toUpper();
    FilterValue() = UseFilterRadioButton->isChecked() ? 2 : UseFilterGeneralRadioButton->isChecked() ? 1 : 0;
    Options.SaveOptions();
}
